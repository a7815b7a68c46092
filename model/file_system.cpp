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

  std::size_t readSome(std::int64_t offset, std::span<std::byte> buffer) override {
    for (;;) {
      const ssize_t got =
          ::pread(m_descriptor, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        throw CacheError::ioError("прочитать файл", offset, errnoText(errno));
      }
    }
  }

  std::size_t writeSome(std::int64_t offset, std::span<const std::byte> bytes) override {
    for (;;) {
      const ssize_t put =
          ::pwrite(m_descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (put >= 0) {
        return static_cast<std::size_t>(put);
      }
      if (errno != EINTR) {
        throw CacheError::ioError("записать в файл", offset, errnoText(errno));
      }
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

std::size_t PlatformFile::readAt(std::int64_t offset, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const std::size_t got = readSome(at, buffer.subspan(done));
    if (got == 0) {
      // Nothing came back: the end of the file, unless the platform says there are bytes here.
      if (at < length()) {
        throw CacheError::ioError("прочитать файл", at, "система не вернула ни одного байта");
      }
      break;
    }
    done += got;
  }
  return done;
}

void PlatformFile::writeAt(std::int64_t offset, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const std::size_t put = writeSome(at, bytes.subspan(done));
    if (put == 0) {
      throw CacheError::ioError("записать в файл", at, "система не записала ни одного байта");
    }
    done += put;
  }
}

FileSystem& FileSystem::system() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace zelmora
