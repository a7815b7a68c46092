/*
 * Puts /dev/null on the closed ones among descriptors 0 to 2 and buffers bytes for one descriptor
 * behind the std::streambuf hooks. Both overflow and sync drain the buffer through writeBuffer,
 * which records the first error in m_failure. outputFailureMessage later finds that error again
 * through the stream's rdbuf.
 */
#include "cli/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelmora::cli {

bool occupyClosedStandardDescriptors() {
  bool stdoutClosed = false;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    // Just EBADF means that the number is free; any other outcome leaves the descriptor as it is.
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    stdoutClosed = stdoutClosed || descriptor == 1;
    // The lowest free number is the closed one, since those below it are open by now.
    static_cast<void>(::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY));
  }
  return stdoutClosed;
}

DescriptorOutput::DescriptorOutput(int descriptor) : m_descriptor(descriptor) {
  setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!writeBuffer()) {
    return traits_type::eof();
  }
  // The successful writeBuffer has emptied the buffer, so c has room. An eof here carries no
  // character and asks for the flush alone.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorOutput::sync() {
  return writeBuffer() ? 0 : -1;
}

bool DescriptorOutput::writeBuffer() {
  if (m_failure != 0) {
    return false;
  }
  const char* next = pbase();
  while (next < pptr()) {
    // A write may take fewer bytes than asked: if 4096 of 65536 go out, next moves on and the
    // following turn offers the other 61440.
    const ssize_t written = ::write(m_descriptor, next, static_cast<std::size_t>(pptr() - next));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // A write that returns 0 sets no errno, so EIO keeps m_failure from staying 0 after a
      // failure.
      m_failure = written < 0 ? errno : EIO;
      return false;
    }
    next += written;
  }
  setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
  return true;
}

std::string outputFailureMessage(const std::ostream& out) {
  std::string message = "не удалось записать в стандартный вывод";
  const auto* descriptor = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  if (descriptor != nullptr && descriptor->failure() != 0) {
    message += ": ";
    message += std::strerror(descriptor->failure());
  }
  return message;
}

}  // namespace zelmora::cli
