#include "cli/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "model/file_error.h"

namespace zelmora::cli {
namespace {

int createFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    throw FileError::cannotOpen(path, systemReason(errno));
  }
  return descriptor;
}

}  // namespace

void FileOutput::Buffer::check() {
  if (failure() != 0) {
    throw FileError::ioError(m_path, "записать в «" + m_path + "»", m_written,
                             systemReason(failure()));
  }
}

FileOutput::Buffer::int_type FileOutput::Buffer::overflow(int_type c) {
  const std::int64_t buffered = pptr() - pbase();
  const int_type result = DescriptorOutput::overflow(c);
  check();
  m_written += buffered;
  return result;
}

int FileOutput::Buffer::sync() {
  const std::int64_t buffered = pptr() - pbase();
  const int result = DescriptorOutput::sync();
  check();
  m_written += buffered;
  return result;
}

FileOutput::FileOutput(std::string path)
    : m_path(std::move(path)),
      m_descriptor(createFile(m_path)),
      m_buffer(m_descriptor, m_path),
      m_stream(&m_buffer) {
  // A write rethrows the buffer's own FileError only when badbit is an exception.
  m_stream.exceptions(std::ios::badbit);
}

FileOutput::~FileOutput() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
  }
}

void FileOutput::finish() {
  m_stream.flush();
  const int descriptor = m_descriptor;
  m_descriptor = -1;
  if (::close(descriptor) != 0) {
    throw FileError::ioError(m_path, "закрыть «" + m_path + "»", 0, systemReason(errno));
  }
}

}  // namespace zelmora::cli
