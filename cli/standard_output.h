// Standard output as the tool writes it: a failed write is remembered with its reason, so that
// the tool can stop at once and say why, and a closed descriptor never lets a file the tool
// opens take the place of stdout or stderr.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace zelmora::cli {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file opened
// later gets its number. Returns whether descriptor 1 was closed.
[[nodiscard]] bool occupyClosedStandardDescriptors();

// A buffered stream of bytes to one descriptor. The first write that fails makes overflow and
// sync fail (the ostream sets badbit) and keeps the errno; nothing is written after it.
class DescriptorOutput : public std::streambuf {
 public:
  // A descriptor below 0 is a closed one: every write fails as the platform fails it.
  explicit DescriptorOutput(int descriptor);

  // The errno of the first failed write, 0 while none failed.
  [[nodiscard]] int failure() const noexcept { return m_failure; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool writeBuffer();

  int m_descriptor;
  int m_failure = 0;
  std::array<char, 1 << 16> m_bytes{};
};

// The message for a failed write to out: the platform's reason when out writes through a
// DescriptorOutput that kept one.
[[nodiscard]] std::string outputFailureMessage(const std::ostream& out);

}  // namespace zelmora::cli
