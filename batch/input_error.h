// A batch input that cannot be taken: an index or address that is no decimal digits, edits of no
// known form, a table that is not well-formed. The front end decides what it means for its user
// (the command line exits with status 2, as for a wrong command line).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelmora {

class InputError : public std::runtime_error {
 public:
  // Where in the input it is, when the reader knows: a row ("строка", 12) and a column.
  struct Where {
    const char* word = nullptr;
    std::int64_t number = 0;
    std::string column;
  };

  explicit InputError(const std::string& message) : std::runtime_error(message) {}
  InputError(const std::string& message, Where where)
      : std::runtime_error(message), m_where(std::move(where)) {}

  [[nodiscard]] const Where& where() const { return m_where; }

 private:
  Where m_where;
};

}  // namespace zelmora
