#include "python/file_object.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/open_file.h"
#include "batch/apply/apply_batch.h"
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

struct PartObject {
  std::int32_t index = 0;
  std::string rawName;
  std::optional<PartValues> values;
  std::string error;  // why the values did not read, when they did not
  std::int32_t objectCount = 0;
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
    m_out.flush();
    m_out.close();
    if (m_out.fail()) {
      throw FileError::ioError(m_path, "записать файл отката «" + m_path + "»", std::nullopt,
                               systemReason(errno));
    }
  }
  void discard() override {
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
    auto state = std::make_shared<OpenedState>();
    state->path = std::move(path);
    {
      const py::gil_scoped_release unlocked;
      state->opened = openFile(state->path);
      m_parts = readParts(*state);
    }
    m_state = std::move(state);
    for (const PartObject& part : m_parts) {
      m_partList.append(part);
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

  std::int64_t save(TableObject& table, bool dryRun, const py::object& undo) {
    const OpenedState& opened = state();
    if (table.file() != m_state) {
      throw py::value_error("таблица прочитана не из этого файла");
    }
    const py::array_t<float>& values = table.values();
    if (values.ndim() != 2 || values.shape(0) != table.rowCount() ||
        values.shape(1) != format::kObjectValueCount || !(values.flags() & py::array::c_style)) {
      throw py::value_error("у значений таблицы другая форма: нужно (" +
                            std::to_string(table.rowCount()) + ", 14)");
    }
    std::optional<UndoFile> undoFile;
    if (!undo.is_none() && !dryRun) {
      undoFile.emplace(pathArgument(undo));
    }
    const std::span<const float> slots(values.data(), static_cast<std::size_t>(values.size()));
    const py::gil_scoped_release unlocked;
    return saveObjectTable(opened.path, opened.opened, FileSystem::system(), table.origin(), slots,
                           {.dryRun = dryRun, .undo = undoFile ? &*undoFile : nullptr}, nullptr);
  }

  void close() { m_closed = true; }
  [[nodiscard]] bool closed() const { return m_closed; }

 private:
  const OpenedState& state() const {
    if (m_closed) {
      throw py::value_error("файл закрыт");
    }
    return *m_state;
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
      try {
        part.values = readPartValues(file, table.entry(k).valueOffset);
      } catch (const CacheError& error) {
        part.error = error.what();
      }
    }
    file.close();
    return parts;
  }

  std::shared_ptr<const OpenedState> m_state;
  std::vector<PartObject> m_parts;
  py::list m_partList;
  bool m_closed = false;
};

py::object partValues(const PartObject& part) {
  if (!part.values) {
    return py::none();
  }
  py::array_t<float> values(format::kPartValueCount, part.values->data());
  values.attr("flags").attr("writeable") = false;
  return values;
}

}  // namespace

std::string pathArgument(const py::object& path) {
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
      .def_property_readonly("values", &partValues,
                             "float32 array of the part's 19 slots, read-only; None when they "
                             "could not be read (see error).")
      .def_property_readonly(
          "error",
          [](const PartObject& part) {
            return part.values ? py::object(py::none()) : py::object(text(part.error));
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
      .def("save", &FileObject::save, py::arg("table"), py::kw_only(), py::arg("dry_run") = false,
           py::arg("undo") = py::none(),
           "Writes into the file every slot whose bits in table.values differ from those the "
           "table was read with, all or nothing, as zelmora-cli apply saves. Returns how many "
           "slots change (with dry_run=True nothing is written). undo names a file that gets "
           "the edits writing the old bits back, for zelmora-cli apply. Raises Conflict when a "
           "changed row or its records changed in the file since the table was read, "
           "BatchRejected when a slot cannot be written (slot 10, the separator; a slot past "
           "the end of a cut file), FileModelError or FileError when the save fails; the file "
           "is then as before.")
      .def("close", &FileObject::close, "Ends the use of the file; later calls raise ValueError.")
      .def_property_readonly("closed", &FileObject::closed, "Whether close() was called.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__",
           [](FileObject& file, const py::args&) {
             file.close();
             return false;
           })
      .def("__repr__", [](const FileObject& file) {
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
