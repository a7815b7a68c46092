/*
 * Opens an output either in place or as a temporary file that commit renames over the target. The
 * constructor makes that choice, and an empty m_temporary records it as in place: sync, commit and
 * the destructor all go by it. Callers write to descriptor() and then call commit once; without it
 * the destructor closes the descriptor and removes the temporary file.
 */
#include "cli/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "cli/usage_error.h"
#include "model/file_error.h"

namespace zelmora::cli {
namespace {

// The permission bits of a new output before the umask, as a plain creation asks.
constexpr std::uint32_t kNewOutputMode = 0666;

// "-" is looked up as standard input, so a file redirected into the command is also recognised by
// its device and inode. Any failure of the lookup gives nullopt, not just a missing file.
std::optional<struct stat> statusOf(const std::string& path) {
  struct stat status {};
  const bool found =
      path == "-" ? ::fstat(STDIN_FILENO, &status) == 0 : ::stat(path.c_str(), &status) == 0;
  return found ? std::optional(status) : std::nullopt;
}

void checkApart(const std::string& option, const std::string& path, const struct stat& output,
                std::span<const CommandInput> inputs) {
  for (const CommandInput& input : inputs) {
    const std::optional<struct stat> status = statusOf(input.path);
    if (status && status->st_dev == output.st_dev && status->st_ino == output.st_ino) {
      const std::string named = input.path == "-" ? "стандартный ввод" : "«" + input.path + "»";
      throw UsageError(option + ": «" + path + "» — тот же файл, что " + input.what + " " + named +
                       "; вывод не пишется поверх того, что команда читает, ничего не " +
                       "записано");
    }
  }
}

// Neither O_CREAT nor O_TRUNC is passed here, so opening alone creates nothing and keeps the
// contents. O_NOCTTY stops a terminal from becoming the controlling one.
int openInPlace(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
  if (descriptor < 0) {
    throw FileError::cannotOpen(path, systemReason(errno));
  }
  return descriptor;
}

}  // namespace

void tellLeftoverRemoved(std::ostream& err, const std::string& path) {
  err << "zelmora-cli: удалён временный файл «" << path << "», оставшийся от прерванной записи\n";
}

StagedFile::StagedFile(const std::string& option, std::string path,
                       std::span<const CommandInput> inputs, FileSystem& files,
                       const LeftoverListener& leftoverRemoved)
    : m_files(files), m_path(std::move(path)), m_target(m_path) {
  const std::optional<struct stat> existing = statusOf(m_path);
  std::uint32_t mode = kNewOutputMode;
  if (existing) {
    checkApart(option, m_path, *existing, inputs);
    if (!S_ISREG(existing->st_mode)) {
      m_descriptor = openInPlace(m_path, 0);
      return;
    }
    // Only a file the user may write is replaced, though the folder would let them replace more.
    ::close(openInPlace(m_path, O_NONBLOCK));
    // The rename must replace the file a symbolic link leads to, not the link itself.
    m_target = files.resolve(m_path);
    mode = existing->st_mode & 0777;
  }
  // Built from the target, not from m_path: a link may lead to another file system, and a rename
  // cannot cross between two.
  const std::string prefix = temporaryPrefix(m_target);
  for (const std::string& leftover : files.removeLeftovers(prefix)) {
    if (leftoverRemoved) {
      leftoverRemoved(leftover);
    }
  }
  try {
    m_temporary = files.createTemporary(prefix, mode);
  } catch (const FileError& error) {
    // Thrown anew so that the message names the path the user gave, not the temporary one.
    throw FileError::cannotOpen(m_path, error.reason());
  }
  m_descriptor = ::open(m_temporary.c_str(), O_WRONLY | O_CLOEXEC);
  // The umask took its share of a new file's bits; a replaced one keeps all of its own.
  if (m_descriptor < 0 || (existing && ::fchmod(m_descriptor, mode) != 0)) {
    // The reason is taken first because the removal may change errno. The removal is done here
    // because a constructor that throws does not get its destructor run.
    const std::string reason = systemReason(errno);
    m_files.remove(m_temporary);
    throw FileError::cannotOpen(m_path, reason);
  }
}

StagedFile::~StagedFile() {
  if (m_descriptor >= 0) {
    ::close(m_descriptor);
  }
  if (!m_temporary.empty()) {
    m_files.remove(m_temporary);
  }
}

void StagedFile::sync() {
  // Skipped for output in place, as fsync fails on a pipe.
  if (!m_temporary.empty() && ::fsync(m_descriptor) != 0) {
    throw FileError::ioError(m_path, "сбросить «" + m_path + "» на диск", std::nullopt,
                             systemReason(errno));
  }
}

void StagedFile::commit() {
  sync();
  const int descriptor = m_descriptor;
  // Cleared before the close so that the destructor cannot close the same number again, even if
  // this close fails.
  m_descriptor = -1;
  if (::close(descriptor) != 0) {
    throw FileError::ioError(m_path, "закрыть «" + m_path + "»", std::nullopt, systemReason(errno));
  }
  if (m_temporary.empty()) {
    return;
  }
  try {
    m_files.rename(m_temporary, m_target);
  } catch (const FileError& error) {
    throw FileError::ioError(m_path, "поставить «" + m_path + "» на место", std::nullopt,
                             error.reason());
  }
  // Cleared before the folder is synced: the temporary name is gone by now, and if the sync throws
  // the destructor must not try to remove it.
  m_temporary.clear();
  m_files.syncFolderOf(m_target);
}

}  // namespace zelmora::cli
