// A failure the command has written into the JSON document it was streaming, as its "error"
// member: the tool exits with status 1 and prints nothing more.
#pragma once

#include <stdexcept>

namespace zelmora::cli {

class ReportedError : public std::runtime_error {
 public:
  ReportedError() : std::runtime_error("the error is in the output") {}
};

}  // namespace zelmora::cli
