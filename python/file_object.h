// zelmora.File and zelmora.Part: an opened file, its parts, its tables and their saves.
#pragma once

#include <pybind11/pybind11.h>

namespace zelmora::python {

// Defines open, File and Part in module.
void bindFile(pybind11::module_& module);

// The path as the platform's calls take it: str (encoded as the file system encodes names),
// bytes or os.PathLike.
[[nodiscard]] std::string pathArgument(const pybind11::object& path);

}  // namespace zelmora::python
