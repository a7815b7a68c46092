/*
 * Hands a file's objects to Python as numpy arrays laid over the memory of the columns it is
 * given, so that scripts can edit the values in place. The constructor takes those columns over
 * one by one. From then on values, x, y, z and column() all reach the same float array, and a
 * change made through one shows in the others. Names are served as NameList objects over the
 * column kept in the table.
 */
#include "python/table_object.h"

#include <span>
#include <utility>
#include <vector>

#include "batch/name_pattern.h"
#include "model/format.h"
#include "python/error_binding.h"
#include "python/name_list.h"
#include "text/slot_names.h"

namespace py = pybind11;

namespace zelmora::python {
namespace {

constexpr auto kSlots = static_cast<py::ssize_t>(format::kObjectValueCount);

// The column as a numpy array of that shape that owns it, its bytes not copied.
template <typename T>
py::array_t<T> arrayOf(RowColumn<T>&& column, std::vector<py::ssize_t> shape, bool writable) {
  // The capsule exists before release(), so the memory has an owner even if building the array
  // throws. It becomes the array's base, and its delete[] runs once no array or view needs the
  // memory, which must therefore come from new T[].
  const py::capsule owner(column.data(), [](void* held) { delete[] static_cast<T*>(held); });
  py::array_t<T> array(std::move(shape), column.release(), owner);
  if (!writable) {
    array.attr("flags").attr("writeable") = false;
  }
  return array;
}

// A part of the file that the table leaves out, and why.
struct UnreadPartObject {
  std::int32_t part = 0;
  std::string kind;
  std::string message;
};

template <int kSlot>
py::object columnOf(const TableObject& table) {
  return table.column(kSlot);
}

// t.y += 1 ends in t.y = <the view it changed>: the values are written into the table's own
// array, which stays the one the table saves from.
template <int kSlot>
void assignColumn(const TableObject& table, const py::object& values) {
  // numpy broadcasts here: a single number fills the column in every row, and a shape that does
  // not fit raises an error.
  table.values()[py::make_tuple(py::slice(py::none(), py::none(), py::none()), kSlot)] = values;
}

void assignValues(const TableObject& table, const py::object& values) {
  // t.values += 1 has already changed the array when it assigns that same object back, so no copy
  // is needed. Other values are broadcast into the existing memory, so an array of shape (14,)
  // sets every row.
  if (!values.is(table.values())) {
    table.values()[py::ellipsis()] = values;
  }
}

}  // namespace

TableObject::TableObject(std::shared_ptr<const OpenedState> file, ObjectTable table)
    : m_file(std::move(file)),
      m_origin(std::move(table.origin)),
      m_names(std::move(table.rows.names)) {
  // Read from m_names because table.rows.names has been moved from. The other columns must match
  // this count, as arrayOf takes the shape on trust. Rows lie one after another: with 14 slots,
  // slot 1 of row 2 is element 29.
  const auto rows = static_cast<py::ssize_t>(m_names.size());
  m_values = arrayOf(std::move(table.rows.values), {rows, kSlots}, true);
  m_part = arrayOf(std::move(table.rows.part), {rows}, false);
  m_index = arrayOf(std::move(table.rows.index), {rows}, false);
  for (const UnreadPart& unread : table.unread) {
    // append converts to a Python object, so bindTable must have registered UnreadPartObject
    // before the first table with an unread part is built.
    m_unread.append(UnreadPartObject{unread.k, std::string(kindName(unread.error.kind())),
                                     unread.error.what()});
  }
}

py::object TableObject::column(int slot) const {
  // Indexing with a slice and a number gives a view, not a copy. Writes to it land in m_values,
  // and it keeps that memory alive after the table is gone.
  return m_values[py::make_tuple(py::slice(py::none(), py::none(), py::none()), slot)];
}

py::array_t<bool> TableObject::match(const std::string& pattern) const {
  // The mask starts uninitialised, so matchNames has to set the false elements too.
  py::array_t<bool> mask(static_cast<py::ssize_t>(m_names.size()));
  const std::span<bool> matches(mask.mutable_data(), static_cast<std::size_t>(m_names.size()));
  const NamePattern rule(pattern);
  {
    // Other Python threads may run during the matching, so this block must not touch Python
    // objects. The span is taken beforehand, and no method of the class changes m_names. The lock
    // is held again before mask is returned.
    const py::gil_scoped_release unlocked;
    matchNames(m_names, rule, matches);
  }
  return mask;
}

void bindTable(py::module_& module) {
  py::class_<UnreadPartObject>(module, "UnreadPart",
                               "A part whose objects could not be read, left out of the table "
                               "as zelmora-cli export leaves it out of its rows.")
      .def_readonly("part", &UnreadPartObject::part, "The part's index.")
      .def_property_readonly(
          "kind", [](const UnreadPartObject& unread) { return unread.kind; },
          "The failure's kind, as FileModelError.kind names it.")
      .def_property_readonly(
          "message", [](const UnreadPartObject& unread) { return text(unread.message); },
          "The failure as zelmora-cli says it.")
      .def("__repr__", [](const UnreadPartObject& unread) {
        return py::str("<zelmora.UnreadPart {}: {}>").format(unread.part, text(unread.message));
      });

  // One tuple serves both the columns property and column(), so a name's position in it is its
  // slot number.
  py::tuple columns(format::kObjectValueCount);
  for (int slot = 0; slot < format::kObjectValueCount; ++slot) {
    columns[static_cast<std::size_t>(slot)] = py::str(objectSlotName(slot));
  }
  py::class_<TableObject>(
      module, "ObjectTable",
      "Objects of a file as columns, row r being object index[r] of part part[r], in part "
      "order. Change values in place and pass the table to File.save.")
      .def_property("values", &TableObject::values, assignValues,
                    "float32 array of shape (N, 14), the slots as the file holds their bits; "
                    "writable in place. Assigning to it (t.values += 1) writes into it.")
      .def_property("x", columnOf<0>, assignColumn<0>,
                    "View of values[:, 0]; assigning to it (t.x += 1) writes into values.")
      .def_property("y", columnOf<1>, assignColumn<1>,
                    "View of values[:, 1]; assigning to it (t.y += 1) writes into values.")
      .def_property("z", columnOf<2>, assignColumn<2>,
                    "View of values[:, 2]; assigning to it (t.z += 1) writes into values.")
      .def_property_readonly("part", &TableObject::part, "int32 array: each row's part.")
      .def_property_readonly("index", &TableObject::index,
                             "int32 array: each row's object index within its part.")
      .def_property_readonly(
          "names",
          [](const py::object& self) {
            // Takes self as a Python object so that the NameList can hold a reference to it.
            // Without that, the pointer to the names would dangle when a script keeps t.names but
            // drops t.
            return NameList{self, &self.cast<const TableObject&>().names(), false};
          },
          "Each row's name as zelmora-cli shows it (str; code page 1251 decoded, up to the "
          "first zero byte), a NameList.")
      .def_property_readonly(
          "raw_names",
          [](const py::object& self) {
            return NameList{self, &self.cast<const TableObject&>().names(), true};
          },
          "Each row's name bytes as the record holds them (bytes), a NameList.")
      .def_property_readonly("errors", &TableObject::unread,
                             "The parts left out because their objects could not be read: a "
                             "list of UnreadPart.")
      .def_property_readonly_static(
          "columns", [columns](const py::object&) { return columns; },
          "The slots' names, as export's columns: ('x', 'y', 'z', 'rot0', ...).")
      .def(
          "column",
          [columns](const TableObject& t, const std::string& name) {
            // The comparison is exact, letter case included: 'y' stops at slot 1 and returns the
            // view values[:, 1]. A name that matches no slot reaches the KeyError below.
            for (int slot = 0; slot < format::kObjectValueCount; ++slot) {
              if (py::str(columns[static_cast<std::size_t>(slot)]).cast<std::string>() == name) {
                return t.column(slot);
              }
            }
            throw py::key_error("нет столбца «" + name + "»");
          },
          py::arg("name"), "View of the values of the slot named name (one of columns).")
      .def("match", &TableObject::match, py::arg("pattern"),
           "Boolean mask of the rows whose name matches pattern: a shell glob (*, ?, [...], \\ "
           "quotes), whole name, in any letter case of Latin and Cyrillic. '*tree*' picks "
           "every name containing 'tree'.")
      .def("__len__", &TableObject::rowCount)
      .def("__repr__", [](const TableObject& t) {
        return py::str("<zelmora.ObjectTable of {} objects>").format(t.rowCount());
      });
}

}  // namespace zelmora::python
