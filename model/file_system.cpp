#include "model/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/cache_error.h"

namespace zelmora {
namespace {

std::string errnoText(int error) {
  return std::strerror(error);
}

class PosixFile : public PlatformFile {
 public:
  explicit PosixFile(int descriptor) : m_descriptor(descriptor) {}
  ~PosixFile() override { ::close(m_descriptor); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::int64_t length() override {
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) {
      throw CacheError::ioError("прочитать длину файла", 0, errnoText(errno));
    }
    return status.st_size;
  }

  std::size_t readAt(std::int64_t offset, std::span<std::byte> buffer) override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = ::pread(m_descriptor, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (got < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw CacheError::ioError("прочитать файл", offset, errnoText(errno));
      }
      if (got == 0) {
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  void writeAt(std::int64_t offset, std::span<const std::byte> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::pwrite(m_descriptor, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (put < 0) {
        if (errno == EINTR) {
          continue;
        }
        throw CacheError::ioError("записать в файл", offset, errnoText(errno));
      }
      done += static_cast<std::size_t>(put);
    }
  }

  void sync() override {
    if (::fsync(m_descriptor) != 0) {
      throw CacheError::ioError("сбросить данные на диск", 0, errnoText(errno));
    }
  }

 private:
  int m_descriptor;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    const int access = mode == OpenMode::Read ? O_RDONLY : O_RDWR;
    // Non-blocking so that a FIFO chosen by mistake cannot hang the open; no O_CREAT ever.
    const int descriptor = ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
      throw CacheError::cannotOpen(path, errnoText(errno));
    }
    auto file = std::make_unique<PosixFile>(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      throw CacheError::cannotOpen(path, errnoText(errno));
    }
    if (!S_ISREG(status.st_mode)) {
      throw CacheError::cannotOpen(path, "это не обычный файл");
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      throw CacheError::cannotOpen(path, errnoText(errno));
    }
    return file;
  }
};

}  // namespace

FileSystem& FileSystem::system() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace zelmora
