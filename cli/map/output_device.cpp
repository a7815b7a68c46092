/*
 * Passes the bytes of Qt's writers to a file descriptor and keeps the system's error number, which
 * a bare -1 to the writer would lose. Call finish after the last write: it turns a kept error into
 * an exception.
 */
#include "cli/map/output_device.h"

#include <unistd.h>

#include <cerrno>

#include "model/file_error.h"

namespace zelmora::cli {

OutputDevice::OutputDevice(int descriptor, std::string path)
    : m_path(std::move(path)), m_descriptor(descriptor) {
  QIODevice::open(QIODevice::WriteOnly);
}

void OutputDevice::finish() {
  QIODevice::close();
  if (m_error != 0) {
    const std::string reason = systemReason(m_error);
    throw FileError(FileErrorKind::IoError, m_path, "записать картинку", reason,
                    "не удаётся записать картинку в " + m_path + ": " + reason);
  }
}

qint64 OutputDevice::readData(char*, qint64) {
  return -1;
}

qint64 OutputDevice::writeData(const char* data, qint64 size) {
  // Once a write has failed, later ones are refused, so the first reason survives.
  if (m_error != 0) {
    return -1;
  }
  qint64 written = 0;
  while (written < size) {
    // The system may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t got =
        ::write(m_descriptor, data + written, static_cast<std::size_t>(size - written));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      // A write that returns zero sets no errno, so a full disk is reported for it.
      m_error = got < 0 ? errno : ENOSPC;
      return -1;
    }
    written += got;
  }
  return written;
}

}  // namespace zelmora::cli
