// The file an option names for output (export -o OUT, apply --undo OUT) as a stream: buffered
// as stdout is, with a failed write told as a failure of that file, not of stdout, and put in
// place only when finished (cli/staged_file.h).
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/staged_file.h"
#include "cli/standard_output.h"

namespace zelmora::cli {

class FileOutput {
 public:
  // Throws as StagedFile does.
  FileOutput(const std::string& option, const std::string& path,
             std::span<const CommandInput> inputs, FileSystem& files,
             const LeftoverListener& leftoverRemoved);

  // The first write that fails throws FileError (io-error) naming the file, through every
  // write of the stream.
  [[nodiscard]] std::ostream& stream() { return m_stream; }
  // Writes what is buffered and makes it durable on the disk. Throws FileError (io-error).
  void sync();
  // Syncs and puts the file in place. Throws FileError (io-error) as above; until it returns,
  // the name holds what it held before.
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

  StagedFile m_file;
  Buffer m_buffer;
  std::ostream m_stream;
};

}  // namespace zelmora::cli
