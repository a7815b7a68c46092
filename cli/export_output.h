// Where export and apply write what may be large: stdout or a file named by -o, through a
// buffer, with every failed write turned into an error of exit status 1.
#pragma once

#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

namespace zelmora::cli {

class Output {
 public:
  // out itself when path is empty or "-", else the file at path, created or truncated.
  // Throws CacheError (cannot open) when the file cannot be created.
  Output(std::ostream& out, const std::string& path);

  // The buffer to append to; written out whenever it grows past a chunk.
  [[nodiscard]] std::string& buffer() { return m_buffer; }
  void append(std::string_view text) {
    m_buffer += text;
    flushIfFull();
  }
  void flushIfFull() {
    if (m_buffer.size() >= kChunk) {
      writeBuffer();
    }
  }
  // Writes what is buffered and flushes the stream. Throws CacheError (io-error) if the
  // stream failed at any point.
  void finish();

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  void writeBuffer();

  std::ofstream m_file;
  std::ostream* m_out;
  std::string m_buffer;
  std::string m_name;
};

}  // namespace zelmora::cli
