/*
 * Holds written bytes in a temporary file until release names a stream, then writes straight to
 * that. No put buffer is set, so single characters arrive through overflow, which hands them to
 * xsputn.
 */
#include "batch/spool.h"

#include <cerrno>
#include <string>

#include "model/file_error.h"

namespace zelmora {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

[[noreturn]] void fail(const char* what) {
  throw FileError::ioError("", std::string(what) + " временный файл", std::nullopt,
                           systemReason(errno));
}

}  // namespace

Spool::~Spool() {
  if (m_file != nullptr) {
    std::fclose(m_file);
  }
}

void Spool::release(std::ostream& out) {
  if (m_file != nullptr) {
    // C requires a reposition between writing a stream and reading it.
    std::rewind(m_file);
    std::string chunk(kCopyChunk, '\0');
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), m_file)) > 0;) {
      out.write(chunk.data(), static_cast<std::streamsize>(got));
    }
    if (std::ferror(m_file) != 0) {
      fail("прочитать");
    }
  }
  // Set last, so that later bytes follow the copied ones and a failed read leaves the spool
  // unreleased.
  m_out = &out;
}

std::streamsize Spool::xsputn(const char* bytes, std::streamsize count) {
  if (m_out != nullptr) {
    m_out->write(bytes, count);
    return count;
  }
  if (m_file == nullptr && (m_file = std::tmpfile()) == nullptr) {
    fail("создать");
  }
  const auto size = static_cast<std::size_t>(count);
  if (std::fwrite(bytes, 1, size, m_file) != size) {
    fail("записать");
  }
  return count;
}

Spool::int_type Spool::overflow(int_type c) {
  // An eof argument carries no byte; not_eof below still returns success for it.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
  }
  return traits_type::not_eof(c);
}

}  // namespace zelmora
