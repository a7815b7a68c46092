/*
 * Gives Python a cache.bin file as objects: opening it reads the part table and the parts' values,
 * tables of objects are read on request, and a save writes back the slots that differ. A part's
 * values live in a numpy array that Python changes in place, next to the bits they were read with,
 * and a save compares the two. A FileObject and its tables share one OpenedState, by which a save
 * recognises its own tables. The long file work runs with the GIL released, so Python objects are
 * built or checked before or after it.
 */
#include "python/file_object.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "actions/open_file.h"
#include "batch/apply/apply_batch.h"
#include "batch/change_json.h"
#include "batch/json_writer.h"
#include "batch/object_table.h"
#include "batch/table_save.h"
#include "model/cache_file.h"
#include "model/display_name.h"
#include "model/file_error.h"
#include "model/format.h"
#include "model/value_blocks.h"
#include "python/error_binding.h"
#include "python/table_object.h"

namespace py = pybind11;

namespace zelmora::python {
namespace {

// readParts makes these without the GIL and leaves values null; the constructor of FileObject then
// fills values from read, or with None when read is empty. error has a text only in the latter
// case.
struct PartObject {
  std::int32_t index = 0;
  std::string rawName;
  // What a save compares values with: the bits the file held when they were read or saved.
  std::optional<PartValues> read;
  py::object values;  // float32 array of the values, writable; None when they did not read
  std::string error;  // why the values did not read, when they did not
  std::int32_t objectCount = 0;
};

// Every change a save lists, as the dry run's JSON array.
class ChangeList : public ChangeListener {
 public:
  // The array is opened here and closed by document(), which can therefore be called only once.
  ChangeList() { m_writer.beginArray(); }
  // Called during a save that runs without the GIL, so the entries go to a C++ stream and not into
  // a Python list.
  void change(const BatchChange& change) override { writeChange(m_writer, change); }
  [[nodiscard]] std::string document() {
    m_writer.endArray().finish();
    return m_out.str();
  }

 private:
  std::ostringstream m_out;
  JsonWriter m_writer{m_out};
};

// The undo list's file, made before the save reads anything; removed when the batch is refused.
class UndoFile : public UndoOutput {
 public:
  explicit UndoFile(std::string path) : m_path(std::move(path)) {
    m_out.open(m_path, std::ios::binary | std::ios::trunc);
    if (!m_out) {
      throw FileError::cannotOpen(m_path, systemReason(errno));
    }
  }

  std::ostream& stream() override { return m_out; }
  void finish() override {
    // Buffered bytes may fail to reach the file only at this point, so the stream is tested after
    // the close, which can set the fail bit as well.
    m_out.flush();
    m_out.close();
    if (m_out.fail()) {
      throw FileError::ioError(m_path, "записать файл отката «" + m_path + "»", std::nullopt,
                               systemReason(errno));
    }
  }
  void discard() override {
    // Closed before the removal, as some platforms refuse to delete an open file. The error code
    // keeps a failed removal from throwing.
    m_out.close();
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }

 private:
  std::string m_path;
  std::ofstream m_out;
};

class FileObject {
 public:
  explicit FileObject(std::string path) {
    // Filled here while still mutable, then kept through a pointer to const, so the offsets and
    // sizes a later save relies on stay as they were at the open.
    auto state = std::make_shared<OpenedState>();
    state->path = std::move(path);
    std::vector<PartObject> parts;
    {
      const py::gil_scoped_release unlocked;
      state->opened = openFile(state->path);
      parts = readParts(*state);
    }
    m_state = std::move(state);
    for (PartObject& part : parts) {
      // The array gets its own copy of the bits: Python writes into the array, while read keeps
      // the old ones for the next save to compare with.
      if (part.read) {
        py::array_t<float> values(format::kPartValueCount);
        std::copy(part.read->begin(), part.read->end(), values.mutable_data());
        part.values = std::move(values);
      } else {
        part.values = py::none();
      }
      m_partList.append(std::move(part));
    }
  }

  [[nodiscard]] py::str path() const { return text(state().path); }

  [[nodiscard]] py::list parts() const {
    static_cast<void>(state());
    return m_partList;
  }

  [[nodiscard]] TableObject objects(std::optional<std::int64_t> part) const {
    const OpenedState& opened = state();
    const std::int32_t count = opened.opened.table.partCount();
    // Checked in 64 bits before the narrowing cast below, so a huge index fails here too. Negative
    // numbers do not count from the end as in a Python list: with 5 parts, 0 to 4 are accepted,
    // while -1 and 5 raise IndexError.
    if (part && (*part < 0 || *part >= count)) {
      // The command line's words for the same index.
      throw py::index_error(
          count == 0 ? "в файле нет частей, часть " + std::to_string(*part) + " не существует"
                     : "часть " + std::to_string(*part) + " не существует: номер части от 0 до " +
                           std::to_string(count - 1));
    }
    ObjectTable table;
    {
      const py::gil_scoped_release unlocked;
      table =
          readObjectTable(opened.path, opened.opened, FileSystem::system(),
                          part ? std::optional(static_cast<std::int32_t>(*part)) : std::nullopt);
    }
    return TableObject(m_state, std::move(table));
  }

  // Saves (or with dryRun counts, or with changes lists) what table (or None) and the parts
  // hold that differs from what they were read with.
  std::int64_t save(TableObject* table, bool dryRun, const py::object& undo,
                    ChangeListener* changes = nullptr) {
    const OpenedState& opened = state();
    // Compares the shared state and not the path: a table read through another File of the same
    // path is refused, since it belongs to a different opening.
    if (table != nullptr && table->file() != m_state) {
      throw py::value_error("таблица прочитана не из этого файла");
    }
    std::span<const float> slots;
    TableOrigin noTable;
    if (table != nullptr) {
      const py::array_t<float>& values = table->values();
      // The span below takes the array as one block, so its rows must follow each other without
      // gaps: 3 rows need shape (3, 14) and give 42 floats, with slot s of row r at 14 * r + s.
      if (values.ndim() != 2 || values.shape(0) != table->rowCount() ||
          values.shape(1) != format::kObjectValueCount || !(values.flags() & py::array::c_style)) {
        throw py::value_error("у значений таблицы другая форма: нужно (" +
                              std::to_string(table->rowCount()) + ", 14)");
      }
      slots = std::span(values.data(), static_cast<std::size_t>(values.size()));
    }
    std::vector<HeldPartValues> parts = heldParts();
    std::optional<UndoFile> undoFile;
    if (!undo.is_none() && !dryRun) {
      // Made after the checks above, so a closed file, a foreign table or a wrong shape leaves an
      // existing undo file untouched. A dry run makes none.
      undoFile.emplace(pathArgument(undo));
    }
    std::int64_t written = 0;
    {
      const py::gil_scoped_release unlocked;
      written =
          saveObjectTable(opened.path, opened.opened, FileSystem::system(),
                          table != nullptr ? table->origin() : noTable, slots, parts,
                          {.dryRun = dryRun, .undo = undoFile ? &*undoFile : nullptr}, changes);
    }
    // Reached only when the save did not throw. The read bits are taken back from the held copies,
    // so the next save compares with these; a dry run leaves the parts as they were.
    if (!dryRun) {
      for (const HeldPartValues& held : parts) {
        m_partList[static_cast<std::size_t>(held.k)].cast<PartObject&>().read = held.read;
      }
    }
    return written;
  }

  py::list changes(TableObject* table) {
    ChangeList list;
    // A dry run with a listener: the save reports each change to list, its count is dropped, and
    // Python's json module turns the text into dicts.
    static_cast<void>(save(table, true, py::none(), &list));
    return py::module_::import("json").attr("loads")(text(list.document()));
  }

  void close() { m_closed = true; }
  [[nodiscard]] bool closed() const { return m_closed; }

 private:
  // Methods reach m_state through here, so that a closed file raises ValueError instead of being
  // used.
  const OpenedState& state() const {
    if (m_closed) {
      throw py::value_error("файл закрыт");
    }
    return *m_state;
  }

  // The values of every part that read them, as the Part objects hold them now.
  [[nodiscard]] std::vector<HeldPartValues> heldParts() const {
    std::vector<HeldPartValues> held;
    for (const py::handle item : m_partList) {
      const PartObject& part = item.cast<const PartObject&>();
      // Parts that did not read have None for values and nothing to compare with, so a save passes
      // over them. Positions in held can therefore differ from part numbers, which is why each
      // entry keeps its k.
      if (!part.read) {
        continue;
      }
      const auto values = py::reinterpret_borrow<py::array_t<float>>(part.values);
      // The setter of Part.values never replaces the array made by the constructor, so the
      // unchecked borrow gets the right type. Python can still change the array's shape in place,
      // hence the test before 19 floats are copied in a row.
      if (values.size() != format::kPartValueCount || !(values.flags() & py::array::c_style)) {
        throw py::value_error("у значений части " + std::to_string(part.index) +
                              " другая форма: нужно 19");
      }
      HeldPartValues& entry = held.emplace_back();
      entry.k = part.index;
      entry.read = *part.read;
      std::copy(values.data(), values.data() + format::kPartValueCount, entry.wanted.begin());
    }
    return held;
  }

  // Every part's values in one reading opening, each as export's parts table reads it.
  static std::vector<PartObject> readParts(const OpenedState& state) {
    const PartTable& table = state.opened.table;
    std::vector<PartObject> parts;
    parts.reserve(static_cast<std::size_t>(table.partCount()));
    CacheFile file = CacheFile::openRead(state.path);
    for (std::int32_t k = 0; k < table.partCount(); ++k) {
      PartObject& part = parts.emplace_back();
      part.index = k;
      part.rawName = table.entry(k).name;
      part.objectCount = state.opened.counts[static_cast<std::size_t>(k)];
      // Caught for each part, so a block that cannot be read leaves an error text and an empty
      // read while the loop goes on. A failure to open the file is not caught here and ends the
      // whole opening.
      try {
        part.read = readPartValues(file, table.entry(k).valueOffset);
      } catch (const CacheError& error) {
        part.error = error.what();
      }
    }
    file.close();
    return parts;
  }

  std::shared_ptr<const OpenedState> m_state;
  py::list m_partList;
  bool m_closed = false;
};

}  // namespace

std::string pathArgument(const py::object& path) {
  // os.fsencode takes str, bytes or os.PathLike and raises TypeError for anything else. Its bytes
  // become the path unchanged, so a name that is not valid UTF-8 survives.
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

void bindFile(py::module_& module) {
  py::class_<PartObject>(module, "Part", "A part of the file, as zelmora-cli parts lists it.")
      .def_readonly("index", &PartObject::index, "The part's index, from 0.")
      .def_property_readonly(
          "name", [](const PartObject& part) { return text(displayName(part.rawName)); },
          "The name as zelmora-cli shows it (code page 1251 decoded, up to the first zero "
          "byte).")
      .def_property_readonly(
          "raw_name", [](const PartObject& part) { return py::bytes(part.rawName); },
          "The name bytes as the record holds them.")
      .def_property(
          "values", [](const PartObject& part) { return part.values; },
          [](const PartObject& part, const py::object& values) {
            if (part.values.is_none()) {
              throw py::value_error("значения части " + std::to_string(part.index) +
                                    " не прочитаны, их нечем заменить");
            }
            // p.values += 1 ends in p.values = <the array it changed>.
            if (!values.is(part.values)) {
              // Copies into the existing array by numpy's broadcasting (p.values = 0 fills all 19
              // slots), so references Python already holds see the change, and a value whose shape
              // does not fit raises here.
              part.values[py::ellipsis()] = values;
            }
          },
          "float32 array of the part's 19 slots as the file holds their bits, writable in "
          "place (p.values[2] += 1); File.save writes the slots changed. None when they could "
          "not be read (see error).")
      .def_property_readonly(
          "error",
          [](const PartObject& part) {
            return part.read ? py::object(py::none()) : py::object(text(part.error));
          },
          "Why the values could not be read, or None.")
      .def_readonly("object_count", &PartObject::objectCount,
                    "The objects as zelmora-cli parts counts them (the count stops at 1001).")
      .def("__repr__", [](const PartObject& part) {
        return py::str("<zelmora.Part {} {!r}>")
            .format(part.index, text(displayName(part.rawName)));
      });

  py::class_<FileObject>(
      module, "File",
      "A cache.bin file as zelmora-cli opens it: its parts, its objects as tables, and saves "
      "of changed tables. Nothing stays open between calls; use it as a context manager or "
      "call close() to end its use.")
      .def_property_readonly("path", &FileObject::path, "The path the file was opened with.")
      .def_property_readonly("parts", &FileObject::parts, "Every part, a list of Part.")
      .def("objects", &FileObject::objects, py::arg("part") = py::none(),
           "Every object of the file as one ObjectTable, or those of one part. Parts whose "
           "objects cannot be read are left out and listed in the table's errors. Raises "
           "IndexError for a part that does not exist.")
      .def(
          "save",
          [](FileObject& file, TableObject* table, bool dryRun, const py::object& undo) {
            return file.save(table, dryRun, undo);
          },
          py::arg("table") = py::none(), py::kw_only(), py::arg("dry_run") = false,
          py::arg("undo") = py::none(),
          "Writes into the file every slot whose bits differ from those it was read with: those "
          "of table.values (when a table is given) and those of every part's values, all or "
          "nothing in one save, as zelmora-cli apply saves. Returns how many slots change; "
          "with dry_run=True nothing is written (changes() lists them). undo names a file that "
          "gets the edits writing the old bits back, for zelmora-cli apply. Raises Conflict "
          "when a changed row or part, or its records, changed in the file since it was read, "
          "BatchRejected when a slot cannot be written (slot 10 of an object, the separator; a "
          "slot past the end of a cut file), FileModelError or FileError when the save fails; "
          "the file is then as before.")
      .def("changes", &FileObject::changes, py::arg("table") = py::none(),
           "The slots save(table) would write now, after the same checks (and raising as it "
           "does), nothing written: a list of dicts as zelmora-cli apply --dry-run --json lists "
           "them: address ('P/J', or 'P' for a part's values), name, slot, column, and old and "
           "new, each {'bits', 'text', 'value'} (see docs/batch.md).")
      .def("close", &FileObject::close, "Ends the use of the file; later calls raise ValueError.")
      .def_property_readonly("closed", &FileObject::closed, "Whether close() was called.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__",
           [](FileObject& file, const py::args&) {
             // Returning false lets an exception from the with block go on to the caller.
             file.close();
             return false;
           })
      .def("__repr__", [](const FileObject& file) {
        // path() raises on a closed file, so it is called only for an open one.
        return py::str("<zelmora.File {!r}{}>")
            .format(file.closed() ? py::str("") : file.path(), file.closed() ? " closed" : "");
      });

  module.def(
      "open", [](const py::object& path) { return FileObject(pathArgument(path)); },
      py::arg("path"),
      "Opens the cache.bin file at path (str, bytes or os.PathLike) and reads its part table "
      "and its parts' values. Raises FileModelError when it does not open.");
}

}  // namespace zelmora::python
