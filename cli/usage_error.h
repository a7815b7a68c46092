// A wrong command line or an index outside the file: the tool exits with status 2.
#pragma once

#include <stdexcept>

namespace zelmora::cli {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zelmora::cli
