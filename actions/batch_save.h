// Saving many values into one file at once, all or nothing: what `apply` of the command line
// calls, on the window's save rules (records checked before anything is written, a flush
// before the file counts as saved).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "model/file_system.h"
#include "model/record_check.h"

namespace zelmora {

// One value slot a batch writes: where it lies in the file, the bits the batch was checked
// against, and the bits it writes.
struct SlotWrite {
  std::int32_t offset = 0;
  std::uint32_t oldBits = 0;
  std::uint32_t newBits = 0;
};

struct SaveBatch {
  // Every record the batch writes into, and the part of every object it writes into, as the
  // open read them; in increasing offset order, each once. A deque, as the writes.
  std::deque<RecordDigest> records;
  // In increasing offset order, no two overlapping. A deque, so a batch of millions of slots
  // grows without a moment of holding it twice.
  std::deque<SlotWrite> writes;
};

// A batch that cannot be saved as it is; nothing was written. The message is the user's.
class BatchRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the batch into path so that the file is either as before or as after, whatever fails
// and even if the process is killed: the new version is written into a temporary file in the
// same folder (a copy of the original, each slot of the batch replaced as the copy passes it),
// given the original's owner, group, permission bits and extended attributes (its access
// control list included), flushed to the disk and renamed over the original; the folder is
// flushed last. A symbolic link is followed, so the file it points to is replaced. Every
// platform call goes through fileSystem.
//
// The temporary file is named ".NAME.zelmora-PID-XXXXXX" (FileSystem::createTemporary) and
// removed on SIGINT, SIGTERM and SIGHUP; before it is created, the save removes those of the
// same file whose process no longer runs, left by a save that was killed otherwise, and tells
// leftoverRemoved each name.
//
// The original is opened for reading and writing, so a file that the user may not write is not
// replaced even where the folder lets them, and under the opening's lock (OpenMode::ReadWrite)
// until the rename is done: another writer of the program waits, and then checks its records
// and slots against the new version.
//
// Refusals, before anything is created: CacheError (record-past-end) for a write that starts
// past the end of the file, as saveSlotTexts refuses one; BatchRefused when writes are out of
// order, overlap or reach past the end (a batch never grows the file), or records are out of
// order; FileError (io-error) for a file with more than one hard link, as a new version would
// leave its other names with the old content. RecordChanged (actions/slot_save.h) during the
// copy when a record no longer holds its size, name length and name (by their digest), a
// written slot no longer holds its oldBits, or the file got shorter; and before the rename when
// the name no longer names the opened file (a program that takes no lock replaced it).
//
// The platform's failures: CacheError (cannot open, io-error) from the opens (another writer's
// lock held too long included), reads, writes, attributes and flush of the original and the
// temporary file; FileError (cannot open, io-error) from resolving the name, reading the
// attributes the name has, creating the temporary file, giving it the attributes (an owner the
// user may not give included) and extended attributes, the rename and the folder's flush. On
// every throw but the last the temporary file is removed (if the file system can) and the
// original is untouched; when the folder's flush fails, the file is already the new version,
// which the disk may not yet hold.
// The refusals above that need only the batch and the file's length, as a dry run makes them:
// CacheError (record-past-end) or BatchRefused.
void checkBatch(const SaveBatch& batch, std::int64_t length);

// Told the name of each temporary file that a killed save of the same file left behind.
using LeftoverListener = std::function<void(const std::string& removed)>;
// Called as soon as the new version has replaced the file, with SIGINT, SIGTERM and SIGHUP held
// until it returns, so that none comes between (apply puts its undo file in place).
using ReplacedListener = std::function<void()>;

// The start of the hidden names of the temporary files of a new version of path, beside it:
// ".NAME.zelmora-", which FileSystem::createTemporary follows with the process id.
[[nodiscard]] std::string temporaryPrefix(const std::string& path);

void saveBatch(const std::string& path, const SaveBatch& batch,
               FileSystem& fileSystem = FileSystem::system(),
               const LeftoverListener& leftoverRemoved = {}, const ReplacedListener& replaced = {});

}  // namespace zelmora
