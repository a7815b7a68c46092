// zelmora.ObjectTable: a file's objects as numpy columns, with what its save checks.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "actions/open_file.h"
#include "batch/object_table.h"

namespace zelmora::python {

// What a File holds of its open: every table read from it keeps it, to be saved back into it.
struct OpenedState {
  std::string path;
  OpenedFile opened;
};

class TableObject {
 public:
  // Hands the columns of table to numpy without a copy.
  TableObject(std::shared_ptr<const OpenedState> file, ObjectTable table);

  [[nodiscard]] const std::shared_ptr<const OpenedState>& file() const { return m_file; }
  [[nodiscard]] TableOrigin& origin() { return m_origin; }
  [[nodiscard]] std::int64_t rowCount() const { return m_names.size(); }

  [[nodiscard]] const pybind11::array_t<float>& values() const { return m_values; }
  [[nodiscard]] const pybind11::array_t<std::int32_t>& part() const { return m_part; }
  [[nodiscard]] const pybind11::array_t<std::int32_t>& index() const { return m_index; }
  [[nodiscard]] pybind11::object column(int slot) const;
  [[nodiscard]] const NameColumn& names() const { return m_names; }
  [[nodiscard]] pybind11::array_t<bool> match(const std::string& pattern) const;
  [[nodiscard]] const pybind11::list& unread() const { return m_unread; }

 private:
  std::shared_ptr<const OpenedState> m_file;
  TableOrigin m_origin;
  NameColumn m_names;
  pybind11::array_t<float> m_values;
  pybind11::array_t<std::int32_t> m_part;
  pybind11::array_t<std::int32_t> m_index;
  pybind11::list m_unread;
};

// Defines ObjectTable and UnreadPart in module.
void bindTable(pybind11::module_& module);

}  // namespace zelmora::python
