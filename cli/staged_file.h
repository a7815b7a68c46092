// The file an output option names (export -o, map -o, --undo), kept apart from the command's
// inputs and written so that a failure leaves what the name held: a new file under a temporary
// name beside it, put in its place only when the command has succeeded.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "actions/batch_save.h"
#include "model/file_system.h"

namespace zelmora::cli {

// A file the command reads, which none of its outputs may be: what the user calls it (ФАЙЛ,
// ПРАВКИ) and its name, "-" for standard input.
struct CommandInput {
  std::string what;
  std::string path;
};

// Tells err the name of a leftover removed, as every command that writes says it.
void tellLeftoverRemoved(std::ostream& err, const std::string& path);

class StagedFile {
 public:
  // Refuses with UsageError, before anything is created, when path names the same file as one
  // of inputs (same device and inode, through symbolic and hard links). A path that names a
  // regular file is replaced, a symbolic link followed: it must open for writing, and the new
  // file keeps its permission bits; a new path gets those a creation gives (0666 less the
  // umask). The temporary file is named as a save names its own (".NAME.zelmora-PID-XXXXXX"),
  // removed on SIGINT, SIGTERM and SIGHUP, and leftovers of a killed run are removed first and
  // told to leftoverRemoved. A path that names a device or a pipe is written in place. Throws
  // FileError (cannot open) when the path cannot be written or the temporary file not created.
  StagedFile(const std::string& option, std::string path, std::span<const CommandInput> inputs,
             FileSystem& files, const LeftoverListener& leftoverRemoved);
  // Removes the temporary file unless it was put in place.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Where the output's bytes are written.
  [[nodiscard]] int descriptor() const { return m_descriptor; }
  [[nodiscard]] const std::string& path() const { return m_path; }
  // Makes what was written durable on the disk. Throws FileError (io-error).
  void sync();
  // Syncs, closes and renames the file into place, the folder flushed after. Throws FileError
  // (io-error); the name then holds what it held before.
  void commit();

 private:
  FileSystem& m_files;
  std::string m_path;
  std::string m_target;     // the file the name leads to
  std::string m_temporary;  // empty when the output is written in place
  int m_descriptor = -1;
};

}  // namespace zelmora::cli
