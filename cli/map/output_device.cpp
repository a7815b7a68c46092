#include "cli/map/output_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "model/file_error.h"

namespace zelmora::cli {

OutputDevice::OutputDevice(std::string path) : m_path(std::move(path)) {
  m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_descriptor < 0) {
    fail(errno);
  }
  struct stat status {};
  m_removable = ::fstat(m_descriptor, &status) == 0 && S_ISREG(status.st_mode);
  QIODevice::open(QIODevice::WriteOnly);
}

OutputDevice::~OutputDevice() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
    removeFile();
  }
}

void OutputDevice::finish() {
  QIODevice::close();
  const int descriptor = m_descriptor;
  m_descriptor = -1;
  if (::close(descriptor) != 0 && m_error == 0) {
    m_error = errno;
  }
  if (m_error != 0) {
    fail(m_error);
  }
}

void OutputDevice::removeFile() const {
  if (m_removable) {
    ::unlink(m_path.c_str());
  }
}

void OutputDevice::fail(int error) {
  removeFile();
  const std::string reason = systemReason(error);
  throw FileError(FileErrorKind::IoError, m_path, "записать картинку", reason,
                  "не удаётся записать картинку в " + m_path + ": " + reason);
}

qint64 OutputDevice::readData(char*, qint64) {
  return -1;
}

qint64 OutputDevice::writeData(const char* data, qint64 size) {
  if (m_error != 0) {
    return -1;
  }
  qint64 written = 0;
  while (written < size) {
    const ssize_t got =
        ::write(m_descriptor, data + written, static_cast<std::size_t>(size - written));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      m_error = got < 0 ? errno : ENOSPC;
      return -1;
    }
    written += got;
  }
  return written;
}

}  // namespace zelmora::cli
