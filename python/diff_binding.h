// zelmora.diff: the entries of zelmora-cli diff --json, as Python dicts.
#pragma once

#include <pybind11/pybind11.h>

namespace zelmora::python {

void bindDiff(pybind11::module_& module);

}  // namespace zelmora::python
