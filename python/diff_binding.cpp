/*
 * Runs a file comparison in C++ and hands its result to Python by way of JSON: diffFiles reports
 * into a string stream, json.loads parses the text, and the entries of its separate lists are
 * joined into one flat list. Each entry gets a 'kind' key naming the list it came from.
 */
#include "python/diff_binding.h"

#include <pybind11/stl.h>

#include <optional>
#include <sstream>
#include <string>

#include "batch/diff/diff_json_report.h"
#include "batch/diff/file_diff.h"
#include "batch/edit_format.h"
#include "python/error_binding.h"
#include "python/file_object.h"

namespace py = pybind11;

namespace zelmora::python {
namespace {

// The lists of the document, in the order it writes them.
constexpr std::string_view kLists[] = {edit_format::kChanged, edit_format::kRenamed,
                                       edit_format::kMoved,   edit_format::kAdded,
                                       edit_format::kRemoved, edit_format::kFailed};

py::list diff(const py::object& oldPath, const py::object& newPath,
              std::optional<double> tolerance) {
  const std::string oldFile = pathArgument(oldPath);
  const std::string newFile = pathArgument(newPath);
  std::ostringstream document;
  {
    // The paths are converted above because that calls Python; the comparison works on C++ data
    // alone, so other Python threads may run meanwhile. The end of the block takes the lock back
    // before the parsing.
    const py::gil_scoped_release unlocked;
    DiffJsonReport report(document, oldFile, newFile);
    static_cast<void>(
        diffFiles(oldFile, newFile, {.tolerance = tolerance}, report, FileSystem::system()));
  }
  const py::dict parsed = py::module_::import("json").attr("loads")(text(document.str()));
  py::list entries;
  for (const std::string_view list : kLists) {
    const py::str name{std::string(list)};
    if (!parsed.contains(name)) {
      continue;
    }
    for (const py::handle entry : parsed[name]) {
      // Borrowing adds a reference to the same dict, so the key is set on the parsed entry itself;
      // parsed is dropped on return.
      py::dict copy = py::reinterpret_borrow<py::dict>(entry);
      copy["kind"] = name;
      entries.append(copy);
    }
  }
  return entries;
}

}  // namespace

void bindDiff(py::module_& module) {
  module.def(
      "diff", &diff, py::arg("old"), py::arg("new"), py::kw_only(),
      py::arg("tolerance") = py::none(),
      "What changed from the file old to the file new, record by record, as "
      "zelmora-cli diff --json finds it: a list of the entries of its lists, each dict "
      "as the document has it plus 'kind' ('changed', 'renamed', 'moved', 'added', "
      "'removed', 'failed'), the changed slots first. tolerance hides numeric changes of at most "
      "that size. Raises FileModelError when either file does not open.");
}

}  // namespace zelmora::python
