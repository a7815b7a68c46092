/*
 * Gives the model its files and folders through POSIX calls. PosixFile makes single positioned
 * calls on one descriptor, and PlatformFile's readAt and writeAt repeat them until the whole span
 * is done. PosixFileSystem opens files, under an exclusive lock when they are to be written, and
 * offers the steps that replace a file: create a temporary one, give it the attributes, rename it,
 * sync the folder. The temporary's path stays in a table shared with the signal handler from
 * createTemporary until rename or remove. The FileSystem defaults at the end forward to the one
 * system() object.
 */
#include "model/file_system.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "model/cache_error.h"
#include "model/file_error.h"

namespace zelmora {
namespace {

// How often a writer that waits for another one's lock tries again.
constexpr std::chrono::milliseconds kLockRetry{10};

// The bytes that read gives, a call of listxattr or getxattr with a buffer and its size: asked
// for the size first, and again if the attribute grew in between. The system caps both sizes.
template <typename Read>
std::vector<char> attributeBytes(const std::string& path, const std::string& name, Read read) {
  // An empty name stands for the call that lists the names: it selects the message and lets
  // ENOTSUP count as an empty list.
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    std::vector<char> bytes(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
    // A failed size call skips the read and takes the same error path, with errno still as that
    // call left it.
    const ssize_t got = size < 0 ? size : read(bytes.data(), bytes.size());
    if (got >= 0) {
      // The attribute may have shrunk since its size was asked, so the buffer is cut to what came.
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    // A file system without extended attributes: the file has none.
    if (name.empty() && errno == ENOTSUP) {
      return {};
    }
    // ERANGE means the buffer became too small, and the loop asks for the size again; other errors
    // are final.
    if (errno != ERANGE) {
      const std::string what = name.empty() ? "прочитать список расширенных атрибутов"
                                            : "прочитать расширенный атрибут «" + name + "»";
      throw FileError::ioError(path, what, std::nullopt, systemReason(errno));
    }
  }
}

// The temporary files that an ending signal removes: paths in static buffers, as the handler
// may touch nothing else, each set and cleared under the mutex. A save and its undo file's
// output are two at once.
constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kRemovedOnSignal = 4;
std::array<char[PATH_MAX], kRemovedOnSignal> g_removedOnSignal;
// One flag per path buffer. volatile sig_atomic_t is the type a signal handler may read while
// ordinary code writes it.
std::array<volatile std::sig_atomic_t, kRemovedOnSignal> g_armed{};
std::mutex g_signalMutex;
// True while removeAndEnd is installed; guarded by the mutex, like g_before, which holds the
// signal actions to put back.
bool g_handling = false;
std::array<struct sigaction, kEndingSignals.size()> g_before{};

// Takes no lock, as the interrupted thread may hold the mutex, and makes only calls that POSIX
// allows in a handler. Restoring the default action and raising the signal again makes the process
// end by that signal, so its parent sees the real cause.
extern "C" void removeAndEnd(int signal) {
  for (std::size_t i = 0; i < kRemovedOnSignal; ++i) {
    if (g_armed[i] != 0) {
      ::unlink(g_removedOnSignal[i]);
    }
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Puts path into a free slot and, for the first one, installs the handler. keepOnSignal is the
// counterpart that frees the slot.
void removeOnSignal(const std::string& path) {
  const std::lock_guard lock(g_signalMutex);
  const auto free = std::find(g_armed.begin(), g_armed.end(), 0);
  // A path too long for the buffer, or one too many at once, is left to the next sweep of
  // leftovers.
  if (free == g_armed.end() || path.size() >= PATH_MAX) {
    return;
  }
  const auto slot = static_cast<std::size_t>(free - g_armed.begin());
  // The extra byte is the terminator; the length check above leaves room for it.
  std::memcpy(g_removedOnSignal[slot], path.c_str(), path.size() + 1);
  // The flag is set after the whole path is in place, so a handler that runs in between skips the
  // slot instead of unlinking half a name.
  g_armed[slot] = 1;
  // Installing twice would store removeAndEnd itself in g_before, and the original actions would
  // be lost.
  if (g_handling) {
    return;
  }
  g_handling = true;
  struct sigaction handler {};
  handler.sa_handler = removeAndEnd;
  sigemptyset(&handler.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &g_before[i]);
    // A signal the process ignores (started with nohup, say) stays ignored.
    if (g_before[i].sa_handler != SIG_IGN) {
      ::sigaction(kEndingSignals[i], &handler, nullptr);
    }
  }
}

// Frees the slots that hold path and, in the same pass, notes whether another one is still armed.
// A path that was never stored changes no slot.
void keepOnSignal(const std::string& path) {
  const std::lock_guard lock(g_signalMutex);
  bool armed = false;
  for (std::size_t i = 0; i < kRemovedOnSignal; ++i) {
    if (g_armed[i] != 0 && path == g_removedOnSignal[i]) {
      g_armed[i] = 0;
    }
    armed = armed || g_armed[i] != 0;
  }
  // The original actions come back only when the last temporary file is gone; until then the
  // handler still has work.
  if (armed || !g_handling) {
    return;
  }
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &g_before[i], nullptr);
  }
  g_handling = false;
}

// How many names createTemporary tries before it gives up.
constexpr int kUniqueAttempts = 100;
// uniqueSuffix writes this many characters and temporaryOwner counts them back from the end of a
// name, so both must use the same length.
constexpr std::size_t kUniqueLength = 6;

// Six letters and digits, different at each call as those of mkstemp are.
std::string uniqueSuffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Each thread has its own generator, seeded once, so calls need no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Both bounds are inclusive, hence the size less one.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string suffix(kUniqueLength, ' ');
  for (char& c : suffix) {
    c = kAlphabet[pick(random)];
  }
  return suffix;
}

// The id of the process that made name with createTemporary(prefix) in its folder, if it did.
std::optional<pid_t> temporaryOwner(const std::string& name, const std::string& prefix) {
  // The shortest match has one digit, the '-' and the suffix after the prefix. With the prefix
  // "cache.", the name "cache.4321-aB3dE9" has 17 characters, so the '-' must stand at index 17 -
  // 6 - 1 = 10 and the digits at 6 to 9.
  if (!name.starts_with(prefix) || name.size() < prefix.size() + 2 + kUniqueLength ||
      name[name.size() - kUniqueLength - 1] != '-') {
    return std::nullopt;
  }
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size() - kUniqueLength - 1;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(first, last, pid);
  // The number must fill the whole stretch, so "43x1" is refused. Zero and negative ids are
  // refused because kill would take them for process groups.
  if (error != std::errc() || end != last || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

// The mask keeps the permission, set-ID and sticky bits and drops the file type that st_mode also
// holds.
FileAttributes attributesOf(const struct stat& status) {
  return {status.st_uid, status.st_gid, status.st_mode & 07777,
          status.st_dev, status.st_ino, status.st_nlink};
}

class PosixFile : public PlatformFile {
 public:
  explicit PosixFile(int descriptor) : m_descriptor(descriptor) {}
  ~PosixFile() override { ::close(m_descriptor); }
  // The object owns its descriptor; a copy would close the same number twice, perhaps after
  // another file had received it.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::int64_t length() override {
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) {
      throw CacheError::ioError("прочитать длину файла", 0, systemReason(errno));
    }
    return status.st_size;
  }

  std::size_t readSome(std::int64_t offset, std::span<std::byte> buffer) override {
    for (;;) {
      // pread takes its own offset and leaves the descriptor's position alone. A short count goes
      // back as it is, for readAt to continue from; an interrupted call is repeated.
      const ssize_t got =
          ::pread(m_descriptor, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        throw CacheError::ioError("прочитать файл", offset, systemReason(errno));
      }
    }
  }

  std::size_t writeSome(std::int64_t offset, std::span<const std::byte> bytes) override {
    for (;;) {
      const ssize_t put =
          ::pwrite(m_descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (put >= 0) {
        return static_cast<std::size_t>(put);
      }
      if (errno != EINTR) {
        throw CacheError::ioError("записать в файл", offset, systemReason(errno));
      }
    }
  }

  void sync() override {
    if (::fsync(m_descriptor) != 0) {
      throw CacheError::ioError("сбросить данные на диск", 0, systemReason(errno));
    }
  }

  FileAttributes attributes() override {
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0) {
      throw CacheError::ioError("прочитать атрибуты файла", 0, systemReason(errno));
    }
    return attributesOf(status);
  }

  // Takes the exclusive lock, trying until deadline; false when another holder keeps it so long.
  bool lockBy(std::chrono::steady_clock::time_point deadline, const std::string& path) {
    // Asks without blocking and sleeps between tries, because a blocking flock could not keep to
    // the deadline. The lock lasts until the descriptor is closed, which the destructor does.
    for (;;) {
      if (::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0) {
        return true;
      }
      if (errno == EINTR) {
        continue;
      }
      if (errno != EWOULDBLOCK) {
        throw CacheError::cannotOpen(path, "не удаётся заблокировать файл: " + systemReason(errno));
      }
      // Checked after a failed try, so even a deadline already past allows one attempt.
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
  }

 private:
  int m_descriptor;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    // Readers take no lock, so a writer does not hold them up.
    if (mode == OpenMode::Read) {
      return openFile(path, mode);
    }
    // One deadline covers all rounds of the loop, so a file that keeps being replaced cannot
    // prolong the wait without end.
    const auto deadline = std::chrono::steady_clock::now() + kWriteLockWait;
    for (;;) {
      std::unique_ptr<PosixFile> file = openFile(path, mode);
      if (!file->lockBy(deadline, path) || std::chrono::steady_clock::now() > deadline) {
        throw CacheError::cannotOpen(path, "файл записывает другая программа: он занят дольше " +
                                               std::to_string(kWriteLockWait.count() / 1000) +
                                               " с; ничего не записано");
      }
      // While this one waited, another writer may have renamed a new version over the file:
      // the lock then holds a file that path no longer names.
      struct stat named {};
      if (::stat(path.c_str(), &named) != 0) {
        throw CacheError::cannotOpen(path, systemReason(errno));
      }
      // On a mismatch file is destroyed at the end of the round, which closes the old version and
      // releases its lock; the next round opens whatever path names by then.
      if (attributesOf(named).sameFile(file->attributes())) {
        return file;
      }
    }
  }

  std::string resolve(const std::string& path) override {
    std::error_code error;
    // canonical follows symbolic links to the real file and fails when the path does not exist.
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) {
      throw FileError::cannotOpen(path, error.message());
    }
    return resolved.string();
  }

  FileAttributes attributes(const std::string& path) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      throw FileError::cannotOpen(path, systemReason(errno));
    }
    return attributesOf(status);
  }

  std::string createTemporary(const std::string& prefix, std::uint32_t mode) override {
    // An ending signal waits until the file is named to its handler, so that none comes between.
    const EndingSignalsHeld held;
    for (int attempt = 0;; ++attempt) {
      // The process id in the name is what temporaryOwner reads back when removeLeftovers looks
      // for abandoned files.
      std::string name = prefix + std::to_string(::getpid()) + "-" + uniqueSuffix();
      // As mkstemp makes one, with the permission bits asked for instead of 0600.
      const int descriptor =
          ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
      if (descriptor >= 0) {
        ::close(descriptor);
        removeOnSignal(name);
        return name;
      }
      // O_EXCL refuses a name that exists, so another's file is never opened here. Only that
      // refusal leads to a new name; a missing folder, say, fails at once.
      if (errno != EEXIST || attempt == kUniqueAttempts) {
        throw FileError::cannotOpen(name, systemReason(errno));
      }
    }
  }

  std::vector<std::string> removeLeftovers(const std::string& prefix) override {
    // The prefix is a path: "data/cache." means the folder "data" and names that begin with
    // "cache.". Without a folder part the current one is searched.
    const std::filesystem::path start(prefix);
    const std::filesystem::path folder =
        start.parent_path().empty() ? std::filesystem::path(".") : start.parent_path();
    const std::string namePrefix = start.filename().string();
    std::vector<std::string> removed;
    std::error_code error;
    // A folder that cannot be opened yields an empty iteration through error, and so an empty
    // result.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      // Names without the id and suffix pattern have no owner and are left alone. Signal 0 in the
      // kill below delivers nothing and only asks whether the process exists; if the id has been
      // reused, the file stays.
      const std::optional<pid_t> owner =
          temporaryOwner(entry.path().filename().string(), namePrefix);
      // Only a process that no longer exists; one of another user's still answers EPERM.
      if (owner && *owner != ::getpid() && ::kill(*owner, 0) != 0 && errno == ESRCH &&
          ::unlink(entry.path().c_str()) == 0) {
        removed.push_back(entry.path().string());
      }
    }
    return removed;
  }

  void giveAttributes(const std::string& path, const FileAttributes& attributes) override {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (::chown(path.c_str(), attributes.owner, attributes.group) != 0) {
      throw FileError::ioError(path,
                               "дать новой версии владельца и группу файла (" +
                                   std::to_string(attributes.owner) + ":" +
                                   std::to_string(attributes.group) + ")",
                               std::nullopt, systemReason(errno));
    }
    // Sets the set-ID bits again after chown, and, unlike the mode given to open, is not reduced
    // by the umask.
    if (::chmod(path.c_str(), attributes.mode) != 0) {
      throw FileError::ioError(path, "дать новой версии права доступа файла", std::nullopt,
                               systemReason(errno));
    }
  }

  void copyExtendedAttributes(const std::string& from, const std::string& to) override {
    // The l-variants of these calls act on a symbolic link itself, not on the file it leads to.
    const std::vector<char> names = attributeBytes(from, "", [&](char* buffer, std::size_t size) {
      return ::llistxattr(from.c_str(), buffer, size);
    });
    // The list is a run of zero-terminated names. For "user.a" and "user.bc" the position at goes
    // 0, 7, 15, and 15 is the end of the list.
    for (std::size_t at = 0; at < names.size();) {
      const std::string name(names.data() + at);
      at += name.size() + 1;
      const std::vector<char> value =
          attributeBytes(from, name, [&](char* buffer, std::size_t size) {
            return ::lgetxattr(from.c_str(), name.c_str(), buffer, size);
          });
      // With flags 0 an attribute is created or replaced, so one that the new file already has is
      // no error.
      if (::lsetxattr(to.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        throw FileError::ioError(to, "дать новой версии расширенный атрибут «" + name + "»",
                                 std::nullopt, systemReason(errno));
      }
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      throw FileError::ioError(to, "заменить файл новой версией", std::nullopt,
                               systemReason(errno));
    }
    // Disarmed only after the rename succeeded: until then an ending signal must still remove the
    // temporary file. A signal in between finds the old name gone and its unlink does nothing.
    keepOnSignal(from);
  }

  void remove(const std::string& path) noexcept override {
    ::unlink(path.c_str());
    // Runs whether or not the unlink succeeded, so the slot is free for the next temporary file.
    keepOnSignal(path);
  }

  void syncFolderOf(const std::string& path) override {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    // A rename changes the folder, not the file, so the folder needs its own fsync for the new
    // name to survive a power loss.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
      throw FileError::ioError(folder, "открыть папку файла", std::nullopt, systemReason(errno));
    }
    const int synced = ::fsync(descriptor);
    // The reason is saved before close, which may overwrite errno.
    const std::string reason = synced != 0 ? systemReason(errno) : "";
    ::close(descriptor);
    if (synced != 0) {
      throw FileError::ioError(folder, "сбросить папку файла на диск", std::nullopt, reason);
    }
  }

 private:
  static std::unique_ptr<PosixFile> openFile(const std::string& path, OpenMode mode) {
    const int access = mode == OpenMode::Read ? O_RDONLY : O_RDWR;
    // Non-blocking so that a FIFO chosen by mistake cannot hang the open; no O_CREAT ever.
    const int descriptor = ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
      throw CacheError::cannotOpen(path, systemReason(errno));
    }
    // From here the object owns the descriptor, so each throw below also closes it.
    auto file = std::make_unique<PosixFile>(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
      throw CacheError::cannotOpen(path, systemReason(errno));
    }
    // Opening a folder for reading succeeds, so the type has to be checked on the open descriptor.
    if (!S_ISREG(status.st_mode)) {
      throw CacheError::cannotOpen(path, "это не обычный файл");
    }
    // The flag was wanted for the open alone; the other flags are kept as they are.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      throw CacheError::cannotOpen(path, systemReason(errno));
    }
    return file;
  }
};

}  // namespace

// Blocks the signals for the calling thread and keeps its previous mask. A signal that arrives
// meanwhile stays pending and is not lost.
EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kEndingSignals) {
    sigaddset(&held, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
}

// Puts back the saved mask instead of unblocking, so a nested holder leaves the signals blocked
// for the outer one.
EndingSignalsHeld::~EndingSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

// Returns fewer bytes than asked only at the end of the file. If 6 of 10 bytes come, the next call
// asks for 4 at offset + 6.
std::size_t PlatformFile::readAt(std::int64_t offset, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const std::size_t got = readSome(at, buffer.subspan(done));
    if (got == 0) {
      // Nothing came back: the end of the file, unless the platform says there are bytes here.
      if (at < length()) {
        throw CacheError::ioError("прочитать файл", at, "система не вернула ни одного байта");
      }
      break;
    }
    done += got;
  }
  return done;
}

void PlatformFile::writeAt(std::int64_t offset, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const std::size_t put = writeSome(at, bytes.subspan(done));
    // Zero bytes written would repeat the same call forever, so it counts as a failure. Pieces
    // written before a throw remain in the file.
    if (put == 0) {
      throw CacheError::ioError("записать в файл", at, "система не записала ни одного байта");
    }
    done += put;
  }
}

// This default and those below serve a file system that overrides only some operations.
// PosixFileSystem has to override each of them, or the forwarding call would reach itself again.
std::string FileSystem::resolve(const std::string& path) {
  return system().resolve(path);
}

FileAttributes FileSystem::attributes(const std::string& path) {
  return system().attributes(path);
}

std::string FileSystem::createTemporary(const std::string& prefix, std::uint32_t mode) {
  return system().createTemporary(prefix, mode);
}

std::vector<std::string> FileSystem::removeLeftovers(const std::string& prefix) {
  return system().removeLeftovers(prefix);
}

void FileSystem::giveAttributes(const std::string& path, const FileAttributes& attributes) {
  system().giveAttributes(path, attributes);
}

void FileSystem::copyExtendedAttributes(const std::string& from, const std::string& to) {
  system().copyExtendedAttributes(from, to);
}

void FileSystem::rename(const std::string& from, const std::string& to) {
  system().rename(from, to);
}

void FileSystem::remove(const std::string& path) noexcept {
  system().remove(path);
}

void FileSystem::syncFolderOf(const std::string& path) {
  system().syncFolderOf(path);
}

FileSystem& FileSystem::system() {
  // Built at the first call, with the language guarding against two threads building it at once,
  // and shared by all callers.
  static PosixFileSystem fileSystem;
  return fileSystem;
}

}  // namespace zelmora
