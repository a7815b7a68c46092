// The real file system with platform calls that fail on demand and a count of open files.
#pragma once

#include <array>
#include <cstddef>

#include "model/file_system.h"

namespace zelmora::test {

class FailingFileSystem : public FileSystem {
 public:
  enum class Call { Open, Length, Read, Write, Sync };

  // Makes call number n (0-based, counted per kind since construction) of that kind fail;
  // a failing open throws cannot-open, the others io-error.
  void failCall(Call call, int n);
  // From now on every read or write of that kind returns 0 bytes and leaves the file alone,
  // as a broken file system may.
  void stopProgress(Call call) { m_noProgress[static_cast<std::size_t>(call)] = true; }
  [[nodiscard]] bool makesNoProgress(Call call) const {
    return m_noProgress[static_cast<std::size_t>(call)];
  }
  [[nodiscard]] int calls(Call call) const;
  [[nodiscard]] int openFiles() const { return m_openFiles; }

  [[nodiscard]] std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override;

  // Counts the call and reports whether it is the one to fail.
  bool shouldFail(Call call);
  void fileClosed() { --m_openFiles; }

 private:
  static constexpr std::size_t kCallKinds = 5;
  std::array<int, kCallKinds> m_calls{};
  std::array<int, kCallKinds> m_failAt{-1, -1, -1, -1, -1};
  std::array<bool, kCallKinds> m_noProgress{};
  int m_openFiles = 0;
};

}  // namespace zelmora::test
