#include "cli/map/output_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/cache_error.h"

namespace zelmora::cli {

OutputDevice::OutputDevice(std::string path) : m_path(std::move(path)) {
  m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_descriptor < 0) {
    throw CacheError(CacheErrorKind::IoError,
                     "не удаётся записать картинку в " + m_path + ": " + std::strerror(errno));
  }
  QIODevice::open(QIODevice::WriteOnly);
}

OutputDevice::~OutputDevice() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
    ::unlink(m_path.c_str());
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

void OutputDevice::fail(int error) {
  ::unlink(m_path.c_str());
  throw CacheError(CacheErrorKind::IoError,
                   "не удаётся записать картинку в " + m_path + ": " + std::strerror(error));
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
