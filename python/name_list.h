// zelmora.NameList: a table's names as a read-only sequence, each str (or bytes) made when it is
// asked for, since millions of them cost more than the table's columns.
#pragma once

#include <pybind11/pybind11.h>

#include "batch/object_table.h"

namespace zelmora::python {

// The names of column, which table (the Python object that holds it) keeps alive: each as
// zelmora-cli shows it (str), or with raw the bytes the record holds.
struct NameList {
  pybind11::object table;
  const NameColumn* column = nullptr;
  bool raw = false;

  [[nodiscard]] std::int64_t size() const { return column->size(); }
  [[nodiscard]] pybind11::object item(std::int64_t r) const;
};

// Defines NameList in module.
void bindNameList(pybind11::module_& module);

}  // namespace zelmora::python
