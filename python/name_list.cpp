/*
 * Presents a table's names to Python as a read-only sequence and converts a name only when it is
 * read. Each name is made by NameList::item: single indexes are checked by rowOf first, slices,
 * equality and repr go through slice, and searches go through find. The list copies no names. It
 * reads the column through a pointer that stays valid because the list also holds a reference to
 * the Python table.
 */
#include "python/name_list.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "model/display_name.h"
#include "python/error_binding.h"

namespace py = pybind11;

namespace zelmora::python {
namespace {

// Its own copy of the NameList carries the reference to the table, so a loop goes on working after
// the caller has dropped both.
struct NameIterator {
  NameList names;
  std::int64_t next = 0;
};

// The row of a Python index, counted from the end when negative, as a list's.
std::int64_t rowOf(const NameList& names, std::int64_t index) {
  // With 5 rows, -1 becomes 4 and passes, while -6 becomes -1 and raises IndexError, as 5 does.
  const std::int64_t row = index < 0 ? index + names.size() : index;
  if (row < 0 || row >= names.size()) {
    throw py::index_error("номер строки " + std::to_string(index) + " вне таблицы из " +
                          std::to_string(names.size()) + " строк");
  }
  return row;
}

py::list slice(const NameList& names, const py::slice& range) {
  py::ssize_t start = 0;
  py::ssize_t stop = 0;
  py::ssize_t step = 0;
  py::ssize_t length = 0;
  // compute clamps the bounds to the rows, so start needs no rowOf. A step of 0 fails here with
  // the Python error already set.
  if (!range.compute(static_cast<py::ssize_t>(names.size()), &start, &stop, &step, &length)) {
    throw py::error_already_set();
  }
  // The new list has unset slots, so the loop must fill all of them. [::-1] over 3 rows reads 2,
  // 1, 0.
  py::list items(static_cast<std::size_t>(length));
  for (py::ssize_t i = 0; i < length; ++i, start += step) {
    items[static_cast<std::size_t>(i)] = names.item(start);
  }
  return items;
}

py::list whole(const NameList& names) {
  return slice(names, py::slice(py::none(), py::none(), py::none()));
}

// The first row of [first, end) whose name equals value, or -1.
std::int64_t find(const NameList& names, const py::object& value, std::int64_t first = 0,
                  std::int64_t end = std::numeric_limits<std::int64_t>::max()) {
  // A value of the other type cannot equal a name, so it is turned away before any name is
  // converted.
  if (names.raw ? !py::isinstance<py::bytes>(value) : !py::isinstance<py::str>(value)) {
    return -1;
  }
  for (std::int64_t r = first; r < std::min(end, names.size()); ++r) {
    if (names.item(r).equal(value)) {
      return r;
    }
  }
  return -1;
}

}  // namespace

py::object NameList::item(std::int64_t r) const {
  const std::string_view bytes = (*column)[r];
  if (raw) {
    // Passing the length keeps zero bytes inside the name.
    return py::bytes(bytes.data(), bytes.size());
  }
  return text(displayName(bytes));
}

void bindNameList(py::module_& module) {
  py::class_<NameIterator>(module, "_NameIterator")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", [](NameIterator& it) {
        if (it.next >= it.names.size()) {
          throw py::stop_iteration();
        }
        return it.names.item(it.next++);
      });

  py::class_<NameList>(
      module, "NameList",
      "A table's names, one per row, as a read-only sequence: len(), [r], [a:b], iteration, in, "
      "index() and count() as a list's, equal to a list of the same names. Each str (bytes for "
      "raw_names) is made when it is asked for; list(names) makes them all.")
      .def("__len__", &NameList::size)
      .def("__getitem__", [](const NameList& names,
                             std::int64_t index) { return names.item(rowOf(names, index)); })
      .def("__getitem__", &slice)
      .def("__iter__", [](const NameList& names) { return NameIterator{names}; })
      .def("__contains__",
           [](const NameList& names, const py::object& value) { return find(names, value) >= 0; })
      .def(
          "index",
          [](const NameList& names, const py::object& value, std::int64_t start,
             std::int64_t stop) {
            // As a list's: an end counted from the back when negative, clamped to the rows.
            const auto clamp = [&](std::int64_t at) {
              // With 5 rows, -2 becomes 3, -9 becomes -4 and then 0, and the default stop becomes
              // 5.
              return std::clamp<std::int64_t>(at < 0 ? at + names.size() : at, 0, names.size());
            };
            const std::int64_t row = find(names, value, clamp(start), clamp(stop));
            if (row < 0) {
              throw py::value_error(py::repr(value).cast<std::string>() + " нет в таблице");
            }
            return row;
          },
          py::arg("value"), py::arg("start") = 0,
          py::arg("stop") = std::numeric_limits<std::int64_t>::max(),
          "The first row of [start, stop) whose name is value; ValueError when there is none.")
      .def(
          "count",
          [](const NameList& names, const py::object& value) {
            std::int64_t count = 0;
            // Each search resumes one row after the last hit, so the rows are read once in total.
            // For a, b, a and the value a, the hits are 0 and 2.
            for (std::int64_t r = find(names, value); r >= 0; r = find(names, value, r + 1)) {
              ++count;
            }
            return count;
          },
          py::arg("value"), "How many rows have the name value.")
      .def("__eq__",
           [](const NameList& names, const py::object& other) -> py::object {
             if (py::isinstance<NameList>(other) || py::isinstance<py::list>(other)) {
               // Both sides become full lists, so one comparison converts every row.
               return py::bool_(whole(names).equal(
                   py::isinstance<NameList>(other) ? whole(other.cast<const NameList&>()) : other));
             }
             // Python then tries the other operand and finally falls back to identity.
             return py::reinterpret_borrow<py::object>(Py_NotImplemented);
           })
      .def("__repr__", [](const NameList& names) { return py::repr(whole(names)); });
  // Registering makes isinstance(names, Sequence) true but adds no methods, so index and count
  // have to be defined above.
  py::module_::import("collections.abc").attr("Sequence").attr("register")(module.attr("NameList"));
}

}  // namespace zelmora::python
