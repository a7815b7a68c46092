// A wrong command line or an index outside the file: the tool exits with status 2.
#pragma once

#include <stdexcept>

namespace zelmora::cli {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command's argument or option that does not read as it must: told with where the command's
// help is.
class ArgumentError : public UsageError {
 public:
  using UsageError::UsageError;
};

}  // namespace zelmora::cli
