// The module's exceptions: zelmora.Error and one subclass per kind of failure, each carrying the
// message the command line prints for it and the kind its JSON names.
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace zelmora::python {

// Defines the exception classes in module and turns the engines' failures into them.
void bindErrors(pybind11::module_& module);

// The text as a str, each invalid UTF-8 sequence as U+FFFD (a path in code page 1251).
[[nodiscard]] pybind11::str text(std::string_view utf8);

}  // namespace zelmora::python
