// The platform's file calls behind an interface, so tests can make any of them fail.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelmora {

// Read opens the file as it is. ReadWrite opens it for writing under an exclusive lock of the
// file (flock) that lasts until the PlatformFile is destroyed, so that of two writers one
// waits for the other: every writer of the program opens this way for its whole
// read-check-write.
enum class OpenMode { Read, ReadWrite };

// How long an opening for writing waits for another writer's lock before it gives up.
inline constexpr std::chrono::milliseconds kWriteLockWait{5000};

// The owner, group and permission bits of a file, and which file it is.
struct FileAttributes {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;  // the permission bits, 07777 at most
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 1;  // the names the file has in its file system

  // Whether both are the same file of the same file system, whatever their names.
  [[nodiscard]] bool sameFile(const FileAttributes& other) const {
    return device == other.device && inode == other.inode;
  }
};

// SIGINT, SIGTERM and SIGHUP held back from this thread while it lives, and delivered when it
// ends: for steps that no ending signal may come between, as the renames that put a file and
// its undo list in place.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t m_before{};
};

// One open file of the platform. Every call either does what it says or throws CacheError
// (io-error); the destructor closes the file and never throws.
class PlatformFile {
 public:
  virtual ~PlatformFile() = default;

  // The file's length in bytes, as the platform reports it now.
  [[nodiscard]] virtual std::int64_t length() = 0;
  // One platform read of up to buffer.size() bytes at offset: how many came back, 0 at the end
  // of the file.
  [[nodiscard]] virtual std::size_t readSome(std::int64_t offset, std::span<std::byte> buffer) = 0;
  // One platform write of up to bytes.size() bytes at offset: how many went to the file.
  [[nodiscard]] virtual std::size_t writeSome(std::int64_t offset,
                                              std::span<const std::byte> bytes) = 0;
  // Makes every write so far durable on the disk.
  virtual void sync() = 0;
  // The attributes of the open file itself, whatever its name now names.
  [[nodiscard]] virtual FileAttributes attributes() = 0;

  // Reads up to buffer.size() bytes at offset and returns how many came back; fewer only
  // when the file ends first. A read that brings nothing before length() is an io-error.
  [[nodiscard]] std::size_t readAt(std::int64_t offset, std::span<std::byte> buffer);
  // Writes all of bytes at offset; a write past the end extends the file. A write that puts
  // no byte is an io-error.
  void writeAt(std::int64_t offset, std::span<const std::byte> bytes);
};

// Threads: every call of a FileSystem may run on several threads at once, and so may calls on
// different PlatformFiles; one PlatformFile is used by one thread at a time. The readers of
// diff, export and apply open a file of their own on each reading thread.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file; never creates or truncates one. Throws CacheError
  // (cannot open) for a missing file, a folder, a device or a file without permission.
  // ReadWrite waits up to kWriteLockWait for the lock, and then opens path again if path names
  // another file by then (a writer that waited for another one that renamed a new version over
  // the file), so that the file it returns is the one path names; CacheError (cannot open)
  // saying that another program writes the file when the wait runs out.
  [[nodiscard]] virtual std::unique_ptr<PlatformFile> open(const std::string& path,
                                                           OpenMode mode) = 0;

  // The calls that replace a file by a new version of it. Each is the machine's unless
  // overridden, so that a file system made for a test changes only the calls it is about.
  // Every failure is a FileError naming the file, the operation and the system's reason.

  // The absolute name of the existing file path, every symbolic link followed. Throws
  // FileError (cannot open).
  [[nodiscard]] virtual std::string resolve(const std::string& path);
  // The attributes of the existing file path, a symbolic link followed. Throws FileError
  // (cannot open).
  [[nodiscard]] virtual FileAttributes attributes(const std::string& path);
  // Creates a new empty file with the permission bits mode less the umask, as a creation does
  // (0600: for its owner only), named prefix, this process's id, "-" and six characters that no
  // other file has there, and returns the name. Until it is renamed or removed through this
  // file system, SIGINT, SIGTERM or SIGHUP removes it before they end the process, unless they
  // are ignored; so for four such files at once, any more are left to removeLeftovers. Throws
  // FileError (cannot open).
  [[nodiscard]] virtual std::string createTemporary(const std::string& prefix, std::uint32_t mode);
  // Removes the files that createTemporary(prefix) made in processes that no longer run, left
  // behind by a process that was killed, and returns their names; silent about the rest.
  [[nodiscard]] virtual std::vector<std::string> removeLeftovers(const std::string& prefix);
  // Gives the file path the owner, group and permission bits of attributes. Throws FileError
  // (io-error) when any of them cannot be given, as a user who may not give files away cannot
  // give another user's.
  virtual void giveAttributes(const std::string& path, const FileAttributes& attributes);
  // Gives the file to every extended attribute that the file from has, its access control list
  // (system.posix_acl_access) included. Throws FileError (io-error) naming the attribute that
  // cannot be read or given.
  virtual void copyExtendedAttributes(const std::string& from, const std::string& to);
  // Renames from to to in one step, replacing what to names: a failure leaves both as they
  // were. Throws FileError (io-error).
  virtual void rename(const std::string& from, const std::string& to);
  // Removes the file path if it can; silent, as it clears up after another failure.
  virtual void remove(const std::string& path) noexcept;
  // Makes the entries of the folder that holds path (a rename into it) durable on the disk.
  // Throws FileError (io-error).
  virtual void syncFolderOf(const std::string& path);

  // The real file system of the machine.
  [[nodiscard]] static FileSystem& system();
};

}  // namespace zelmora
