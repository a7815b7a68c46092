// The real file system with platform calls that fail on demand and a count of open files. The
// counts are atomic, so a double serves readers on several threads as the real one does.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

#include "model/file_system.h"

namespace zelmora::test {

class FailingFileSystem : public FileSystem {
 public:
  enum class Call {
    // The file model's: a failing open throws CacheError (cannot open), the others io-error.
    Open,
    Length,
    Read,
    Write,
    Sync,
    Status,  // the open file's attributes
    // A replacement's: a failing resolve, attributes or createTemporary throws FileError (cannot
    // open), giveAttributes, copyExtendedAttributes, rename or syncFolderOf io-error; a failing
    // remove leaves the file.
    Resolve,
    Attributes,
    CreateTemporary,
    GiveAttributes,
    CopyExtendedAttributes,
    Rename,
    Remove,
    SyncFolder,
  };
  static constexpr std::size_t kCallKinds = 14;

  // Makes call number n (0-based, counted per kind since construction) of that kind fail, for
  // the system's reason error (its strerror text) when given.
  void failCall(Call call, int n, int error = 0);
  // The reason a failing call of that kind gives.
  [[nodiscard]] std::string reason(Call call) const;
  // From now on every read or write of that kind returns 0 bytes and leaves the file alone,
  // as a broken file system may.
  void stopProgress(Call call) { m_noProgress[static_cast<std::size_t>(call)] = true; }
  [[nodiscard]] bool makesNoProgress(Call call) const {
    return m_noProgress[static_cast<std::size_t>(call)];
  }
  [[nodiscard]] int calls(Call call) const;
  [[nodiscard]] int openFiles() const { return m_openFiles; }

  [[nodiscard]] std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override;
  [[nodiscard]] std::string resolve(const std::string& path) override;
  [[nodiscard]] FileAttributes attributes(const std::string& path) override;
  [[nodiscard]] std::string createTemporary(const std::string& prefix, std::uint32_t mode) override;
  void giveAttributes(const std::string& path, const FileAttributes& attributes) override;
  void copyExtendedAttributes(const std::string& from, const std::string& to) override;
  void rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) noexcept override;
  void syncFolderOf(const std::string& path) override;

  // Counts the call and reports whether it is the one to fail.
  bool shouldFail(Call call);
  void fileClosed() { --m_openFiles; }

 private:
  std::array<std::atomic<int>, kCallKinds> m_calls{};
  std::array<std::atomic<int>, kCallKinds> m_failAt{};  // the failing call's number + 1; 0 none
  std::array<std::atomic<bool>, kCallKinds> m_noProgress{};
  std::array<std::atomic<int>, kCallKinds> m_failError{};
  std::atomic<int> m_openFiles = 0;
};

}  // namespace zelmora::test
