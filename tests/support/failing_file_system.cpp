#include "tests/support/failing_file_system.h"

#include "model/cache_error.h"

namespace zelmora::test {
namespace {

class FailingFile : public PlatformFile {
 public:
  FailingFile(FailingFileSystem& owner, std::unique_ptr<PlatformFile> real)
      : m_owner(owner), m_real(std::move(real)) {}
  ~FailingFile() override { m_owner.fileClosed(); }
  FailingFile(const FailingFile&) = delete;
  FailingFile& operator=(const FailingFile&) = delete;

  std::int64_t length() override {
    if (m_owner.shouldFail(FailingFileSystem::Call::Length)) {
      throw CacheError::ioError("прочитать длину файла", 0, "сбой, вызванный тестом");
    }
    return m_real->length();
  }

  std::size_t readSome(std::int64_t offset, std::span<std::byte> buffer) override {
    if (m_owner.makesNoProgress(FailingFileSystem::Call::Read)) {
      return 0;
    }
    if (m_owner.shouldFail(FailingFileSystem::Call::Read)) {
      throw CacheError::ioError("прочитать файл", offset, "сбой, вызванный тестом");
    }
    return m_real->readSome(offset, buffer);
  }

  std::size_t writeSome(std::int64_t offset, std::span<const std::byte> bytes) override {
    if (m_owner.makesNoProgress(FailingFileSystem::Call::Write)) {
      return 0;
    }
    if (m_owner.shouldFail(FailingFileSystem::Call::Write)) {
      throw CacheError::ioError("записать в файл", offset, "сбой, вызванный тестом");
    }
    return m_real->writeSome(offset, bytes);
  }

  void sync() override {
    if (m_owner.shouldFail(FailingFileSystem::Call::Sync)) {
      throw CacheError::ioError("сбросить данные на диск", 0, "сбой, вызванный тестом");
    }
    m_real->sync();
  }

 private:
  FailingFileSystem& m_owner;
  std::unique_ptr<PlatformFile> m_real;
};

}  // namespace

void FailingFileSystem::failCall(Call call, int n) {
  m_failAt[static_cast<std::size_t>(call)] = n;
}

int FailingFileSystem::calls(Call call) const {
  return m_calls[static_cast<std::size_t>(call)];
}

bool FailingFileSystem::shouldFail(Call call) {
  const auto kind = static_cast<std::size_t>(call);
  return m_calls[kind]++ == m_failAt[kind];
}

std::unique_ptr<PlatformFile> FailingFileSystem::open(const std::string& path, OpenMode mode) {
  if (shouldFail(Call::Open)) {
    throw CacheError::cannotOpen(path, "сбой, вызванный тестом");
  }
  auto real = FileSystem::system().open(path, mode);
  ++m_openFiles;
  return std::make_unique<FailingFile>(*this, std::move(real));
}

}  // namespace zelmora::test
