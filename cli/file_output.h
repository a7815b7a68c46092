// The file an option names for output (export -o OUT, apply --undo OUT): buffered as stdout is,
// with a failed write told as a failure of that file, not of stdout.
#pragma once

#include <ostream>
#include <string>

#include "cli/standard_output.h"

namespace zelmora::cli {

class FileOutput {
 public:
  // Creates path, or truncates it. Throws FileError (cannot open).
  explicit FileOutput(std::string path);
  ~FileOutput();
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // The first write that fails throws FileError (io-error) naming the file, through every
  // write of the stream.
  [[nodiscard]] std::ostream& stream() { return m_stream; }
  // Writes what is buffered and closes the file. Throws FileError (io-error) as above.
  void finish();

 private:
  class Buffer : public DescriptorOutput {
   public:
    Buffer(int descriptor, const std::string& path) : DescriptorOutput(descriptor), m_path(path) {}
    void check();

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    const std::string& m_path;
    std::int64_t m_written = 0;
  };

  std::string m_path;
  int m_descriptor;
  Buffer m_buffer;
  std::ostream m_stream;
};

}  // namespace zelmora::cli
