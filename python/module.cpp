// The Python module zelmora: the reads and the all-or-nothing saves of zelmora-cli, with the
// values as numpy arrays.
#include <pybind11/pybind11.h>

#include "python/diff_binding.h"
#include "python/error_binding.h"
#include "python/file_object.h"
#include "python/name_list.h"
#include "python/table_object.h"

PYBIND11_MODULE(_zelmora, module) {
  namespace python = zelmora::python;
  module.doc() = "The compiled part of the zelmora package; import zelmora instead.";
  // numpy's arrays are handed out by every table; importing it here fails early and clearly.
  pybind11::module_::import("numpy");
  python::bindErrors(module);
  python::bindNameList(module);
  python::bindTable(module);
  python::bindFile(module);
  python::bindDiff(module);
}
