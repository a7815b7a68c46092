/*
 * Puts a layer over the real file system that passes calls on unless a test has marked them to
 * fail. Path operations first ask shouldFail, which counts the call, and a marked one stops before
 * the real system is reached, so it changes nothing on disk. open wraps the real file in a
 * FailingFile that asks the same owner, so the counts run across all files opened through one
 * FailingFileSystem. That object has to outlive its files, as they hold a reference to it.
 */
#include "tests/support/failing_file_system.h"

#include "model/cache_error.h"
#include "model/file_error.h"

namespace zelmora::test {
namespace {

// The reason given when failCall got no error number.
constexpr const char* kReason = "сбой, вызванный тестом";

class FailingFile : public PlatformFile {
 public:
  FailingFile(FailingFileSystem& owner, std::unique_ptr<PlatformFile> real)
      : m_owner(owner), m_real(std::move(real)) {}
  // Balances the increment in open. The count drops just before m_real is destroyed, as a
  // destructor's body runs ahead of its members' destruction.
  ~FailingFile() override { m_owner.fileClosed(); }
  FailingFile(const FailingFile&) = delete;
  FailingFile& operator=(const FailingFile&) = delete;

  std::int64_t length() override {
    if (m_owner.shouldFail(FailingFileSystem::Call::Length)) {
      throw CacheError::ioError("прочитать длину файла", 0,
                                m_owner.reason(FailingFileSystem::Call::Length));
    }
    return m_real->length();
  }

  std::size_t readSome(std::int64_t offset, std::span<std::byte> buffer) override {
    // Comes before shouldFail, so a stalled read is not counted in calls() and cannot use up a
    // failure set with failCall.
    if (m_owner.makesNoProgress(FailingFileSystem::Call::Read)) {
      return 0;
    }
    if (m_owner.shouldFail(FailingFileSystem::Call::Read)) {
      throw CacheError::ioError("прочитать файл", offset,
                                m_owner.reason(FailingFileSystem::Call::Read));
    }
    return m_real->readSome(offset, buffer);
  }

  std::size_t writeSome(std::int64_t offset, std::span<const std::byte> bytes) override {
    // Stalls as readSome does: the caller sees 0 bytes taken and no exception, so a loop that only
    // waits for the rest to be written would not end.
    if (m_owner.makesNoProgress(FailingFileSystem::Call::Write)) {
      return 0;
    }
    // Throws before any of these bytes are written, while what earlier calls wrote stays in the
    // file.
    if (m_owner.shouldFail(FailingFileSystem::Call::Write)) {
      throw CacheError::ioError("записать в файл", offset,
                                m_owner.reason(FailingFileSystem::Call::Write));
    }
    return m_real->writeSome(offset, bytes);
  }

  void sync() override {
    if (m_owner.shouldFail(FailingFileSystem::Call::Sync)) {
      throw CacheError::ioError("сбросить данные на диск", 0,
                                m_owner.reason(FailingFileSystem::Call::Sync));
    }
    m_real->sync();
  }

  FileAttributes attributes() override {
    // Counted as Status, apart from the Attributes kind of the lookup by path, so a test can fail
    // one and let the other through.
    if (m_owner.shouldFail(FailingFileSystem::Call::Status)) {
      throw CacheError::ioError("прочитать атрибуты файла", 0,
                                m_owner.reason(FailingFileSystem::Call::Status));
    }
    return m_real->attributes();
  }

 private:
  FailingFileSystem& m_owner;
  std::unique_ptr<PlatformFile> m_real;
};

}  // namespace

void FailingFileSystem::failCall(Call call, int n, int error) {
  // Stored one higher because 0 means that no call fails: n = 2 stores 3, which the third call
  // matches. A later failCall for the same kind replaces this one, and an n already passed never
  // fires.
  m_failAt[static_cast<std::size_t>(call)] = n + 1;
  m_failError[static_cast<std::size_t>(call)] = error;
}

std::string FailingFileSystem::reason(Call call) const {
  const int error = m_failError[static_cast<std::size_t>(call)];
  return error != 0 ? systemReason(error) : kReason;
}

int FailingFileSystem::calls(Call call) const {
  return m_calls[static_cast<std::size_t>(call)];
}

// Call this once per operation, since asking also counts. Only the one call matches, so a retry
// after the failure goes through.
bool FailingFileSystem::shouldFail(Call call) {
  const auto kind = static_cast<std::size_t>(call);
  // One atomic count per call: on several threads, exactly the call numbered n fails.
  return m_calls[kind]++ + 1 == m_failAt[kind];
}

std::unique_ptr<PlatformFile> FailingFileSystem::open(const std::string& path, OpenMode mode) {
  if (shouldFail(Call::Open)) {
    throw CacheError::cannotOpen(path, reason(Call::Open));
  }
  auto real = FileSystem::system().open(path, mode);
  // Incremented only after the real open has returned, so an open that throws leaves openFiles()
  // unchanged.
  ++m_openFiles;
  return std::make_unique<FailingFile>(*this, std::move(real));
}

std::string FailingFileSystem::resolve(const std::string& path) {
  if (shouldFail(Call::Resolve)) {
    throw FileError::cannotOpen(path, reason(Call::Resolve));
  }
  return FileSystem::system().resolve(path);
}

FileAttributes FailingFileSystem::attributes(const std::string& path) {
  if (shouldFail(Call::Attributes)) {
    throw FileError::cannotOpen(path, reason(Call::Attributes));
  }
  return FileSystem::system().attributes(path);
}

// Fails before a file is created, so there is no temporary to clean up and the error can name only
// the prefix.
std::string FailingFileSystem::createTemporary(const std::string& prefix, std::uint32_t mode) {
  if (shouldFail(Call::CreateTemporary)) {
    throw FileError::cannotOpen(prefix, reason(Call::CreateTemporary));
  }
  return FileSystem::system().createTemporary(prefix, mode);
}

void FailingFileSystem::giveAttributes(const std::string& path, const FileAttributes& attributes) {
  if (shouldFail(Call::GiveAttributes)) {
    throw FileError::ioError(path, "дать новой версии владельца, группу и права файла",
                             std::nullopt, reason(Call::GiveAttributes));
  }
  FileSystem::system().giveAttributes(path, attributes);
}

void FailingFileSystem::copyExtendedAttributes(const std::string& from, const std::string& to) {
  if (shouldFail(Call::CopyExtendedAttributes)) {
    throw FileError::ioError(to, "дать новой версии расширенный атрибут", std::nullopt,
                             reason(Call::CopyExtendedAttributes));
  }
  FileSystem::system().copyExtendedAttributes(from, to);
}

// On failure both files stay as they were, the new version still under from; the error names to,
// the file that was to be replaced.
void FailingFileSystem::rename(const std::string& from, const std::string& to) {
  if (shouldFail(Call::Rename)) {
    throw FileError::ioError(to, "заменить файл новой версией", std::nullopt, reason(Call::Rename));
  }
  FileSystem::system().rename(from, to);
}

// Being noexcept, it cannot report a failure: the marked call just leaves the file in place, and a
// test has to look for it there.
void FailingFileSystem::remove(const std::string& path) noexcept {
  if (!shouldFail(Call::Remove)) {
    FileSystem::system().remove(path);
  }
}

// Only the flush is skipped when this throws; a rename done earlier stays in effect.
void FailingFileSystem::syncFolderOf(const std::string& path) {
  if (shouldFail(Call::SyncFolder)) {
    throw FileError::ioError(path, "сбросить папку файла на диск", std::nullopt,
                             reason(Call::SyncFolder));
  }
  FileSystem::system().syncFolderOf(path);
}

}  // namespace zelmora::test
