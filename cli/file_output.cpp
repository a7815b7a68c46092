/*
 * Wraps a descriptor's stream buffer so that a failed write throws an error naming the file and
 * the bytes written before it, and puts the file in place only at finish().
 */
#include "cli/file_output.h"

#include "model/file_error.h"

namespace zelmora::cli {

void FileOutput::Buffer::check() {
  if (failure() != 0) {
    throw FileError::ioError(m_path, "записать в «" + m_path + "»", m_written,
                             systemReason(failure()));
  }
}

FileOutput::Buffer::int_type FileOutput::Buffer::overflow(int_type c) {
  // Measured before the base call, which moves the pointers, and added after check(), so a failure
  // reports the count from before this write.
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

FileOutput::FileOutput(const std::string& option, const std::string& path,
                       std::span<const CommandInput> inputs, FileSystem& files,
                       const LeftoverListener& leftoverRemoved)
    : m_file(option, path, inputs, files, leftoverRemoved),
      m_buffer(m_file.descriptor(), m_file.path()),
      m_stream(&m_buffer) {
  // A write rethrows the buffer's own FileError only when badbit is an exception.
  m_stream.exceptions(std::ios::badbit);
}

void FileOutput::sync() {
  m_stream.flush();
  m_file.sync();
}

void FileOutput::finish() {
  // Flushed first, as bytes still in the stream's buffer would be missing from the committed file.
  m_stream.flush();
  m_file.commit();
}

}  // namespace zelmora::cli
