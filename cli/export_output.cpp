/*
 * Gathers text in a buffer and passes it in large pieces to the given stream or to a file it
 * opens, throwing once the stream has failed.
 */
#include "cli/export_output.h"

#include <cerrno>
#include <cstring>

#include "model/cache_error.h"

namespace zelmora::cli {

Output::Output(std::ostream& out, const std::string& path)
    : m_out(&out), m_name(path.empty() || path == "-" ? "стандартный вывод" : path) {
  if (!path.empty() && path != "-") {
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (!m_file) {
      throw CacheError::cannotOpen(path, std::strerror(errno));
    }
    m_out = &m_file;
  }
  // Room for the text that crosses the chunk limit before the next check, so the buffer seldom has
  // to grow.
  m_buffer.reserve(kChunk + 4096);
}

void Output::writeBuffer() {
  m_out->write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
  m_buffer.clear();
  if (!*m_out) {
    throw CacheError::ioError("записать в " + m_name, 0, "запись не удалась");
  }
}

void Output::finish() {
  writeBuffer();
  m_out->flush();
  if (m_file.is_open()) {
    m_file.close();
  }
  // Checked after the flush and the close, as a full disk may show only there.
  if (!*m_out) {
    throw CacheError::ioError("записать в " + m_name, 0, "запись не удалась");
  }
}

}  // namespace zelmora::cli
