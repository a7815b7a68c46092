#include "actions/batch_save.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <span>
#include <vector>

#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/file_error.h"
#include "model/format.h"
#include "model/little_endian.h"
#include "model/record_check.h"
#include "model/value_blocks.h"

namespace zelmora {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;
// The copy is the owner's alone until it is given the original's attributes.
constexpr std::uint32_t kOwnerOnly = 0600;

// What else a failed step may need: room for a whole copy, or a folder the user may write.
enum class Need { Nothing, Space, Folder };

// The save's steps, whose failures name the user's file and the step instead of the hidden
// temporary file, and say what apply needs that set does not when that is the reason.
class SaveSteps {
 public:
  SaveSteps(std::string original, std::int64_t length)
      : m_original(std::move(original)), m_length(length) {}

  // Runs step; a CacheError or FileError becomes a FileError of kind for the step named what
  // (or of the failure's own kind and operation when what is empty).
  template <typename Step>
  auto run(std::string_view what, Step&& step, Need need = Need::Nothing,
           FileErrorKind kind = FileErrorKind::IoError) const {
    try {
      return step();
    } catch (const CacheError& error) {
      throw failure(kind, what, error.reason(), need);
    } catch (const FileError& error) {
      throw failure(error.kind(), what.empty() ? error.operation() : what, error.reason(), need);
    }
  }

 private:
  [[nodiscard]] FileError failure(FileErrorKind kind, std::string_view what,
                                  const std::string& reason, Need need) const {
    std::string message =
        "«" + m_original + "» не сохранён: не удалось " + std::string(what) + ": " + reason;
    const auto is = [&reason](int error) { return reason == systemReason(error); };
    if (need == Need::Space && (is(ENOSPC) || is(EDQUOT))) {
      message +=
          ". Новая версия пишется рядом с файлом, и apply нужно свободное место на полную "
          "копию (" +
          std::to_string(m_length) + " байт); set пишет на место и места не требует";
    } else if (need == Need::Folder && (is(EACCES) || is(EROFS) || is(EPERM))) {
      message +=
          ". Новая версия пишется рядом с файлом, и apply нужна папка, доступная для "
          "записи; set пишет на место и без неё";
    }
    return {kind, m_original, std::string(what), reason, message};
  }

  std::string m_original;
  std::int64_t m_length;
};

// The temporary file beside the original, removed unless it was renamed over it.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& original, FileSystem& fileSystem, const SaveSteps& steps)
      : m_fileSystem(fileSystem),
        m_path(steps.run(
            "создать временный файл для новой версии в папке «" +
                std::filesystem::path(original).parent_path().string() + "»",
            [&] { return fileSystem.createTemporary(temporaryPrefix(original), kOwnerOnly); },
            Need::Folder, FileErrorKind::CannotOpen)) {}
  ~TemporaryFile() {
    if (!m_path.empty()) {
      m_fileSystem.remove(m_path);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  [[nodiscard]] const std::string& path() const { return m_path; }
  void renameOver(const std::string& original, const SaveSteps& steps) {
    steps.run("", [&] { m_fileSystem.rename(m_path, original); });
    m_path.clear();
  }

 private:
  FileSystem& m_fileSystem;
  std::string m_path;
};

std::size_t readOf(PlatformFile& source, std::int64_t offset, std::span<std::byte> bytes,
                   const SaveSteps& steps) {
  return steps.run("прочитать его", [&] { return source.readAt(offset, bytes); });
}

// Checks each record that starts before end, the chunk's end, against the source: from the
// chunk's bytes when it lies wholly in them, else with a read of its own.
void checkRecords(PlatformFile& source, std::span<const std::byte> chunk, std::int64_t start,
                  std::deque<RecordDigest>::const_iterator& next,
                  std::deque<RecordDigest>::const_iterator last, const SaveSteps& steps) {
  std::array<std::byte, format::kNameOffset + format::kNameBytesHeld> own{};
  const std::int64_t end = start + static_cast<std::int64_t>(chunk.size());
  for (; next != last && next->recordOffset < end; ++next) {
    const auto extent = static_cast<std::size_t>(next->extent());
    std::span<const std::byte> bytes;
    if (next->recordOffset >= start &&
        next->recordOffset + static_cast<std::int64_t>(extent) <= end) {
      bytes = chunk.subspan(static_cast<std::size_t>(next->recordOffset - start), extent);
    } else {
      const std::span<std::byte> read(own.data(), extent);
      std::fill(read.begin(), read.end(), std::byte{0});
      static_cast<void>(readOf(source, next->recordOffset, read, steps));
      bytes = read;
    }
    if (!recordUnchanged(*next, bytes)) {
      throw RecordChanged();
    }
  }
}

// Copies source into target chunk by chunk, each record of the batch checked and each slot
// replaced on the way.
void copyWithWrites(PlatformFile& source, std::int64_t length, PlatformFile& target,
                    const SaveBatch& batch, const SaveSteps& steps) {
  std::vector<std::byte> chunk(kCopyChunk + format::kValueSize);
  auto next = batch.writes.begin();
  auto nextRecord = batch.records.cbegin();
  for (std::int64_t start = 0; start < length;) {
    std::int64_t end = start + std::min<std::int64_t>(kCopyChunk, length - start);
    auto last = next;
    while (last != batch.writes.end() && last->offset + format::kValueSize <= end) {
      ++last;
    }
    // A slot that would straddle the chunk's end is taken whole into this chunk.
    if (last != batch.writes.end() && last->offset < end) {
      end = last->offset + format::kValueSize;
      ++last;
    }
    const std::span<std::byte> bytes(chunk.data(), static_cast<std::size_t>(end - start));
    if (readOf(source, start, bytes, steps) != bytes.size()) {
      throw RecordChanged();
    }
    // Before the slots change the bytes: a record is checked as the file holds it.
    checkRecords(source, bytes, start, nextRecord, batch.records.cend(), steps);
    for (; next != last; ++next) {
      const auto at = static_cast<std::size_t>(next->offset - start);
      const std::span<std::byte> slot = bytes.subspan(at, format::kValueSize);
      if (decodeLittleEndian32(slot.data()) != next->oldBits) {
        throw RecordChanged();
      }
      encodeLittleEndian32(slot.data(), next->newBits);
    }
    steps.run(
        "записать новую версию во временный файл", [&] { target.writeAt(start, bytes); },
        Need::Space);
    start = end;
  }
  // A record that starts past the copied end no longer exists.
  if (nextRecord != batch.records.cend()) {
    throw RecordChanged();
  }
}

// A new version is a new file: the other names of a file with several would keep the old one.
void checkLinks(const std::string& original, const FileAttributes& attributes) {
  if (attributes.links > 1) {
    throw FileError(FileErrorKind::IoError, original, "заменить файл новой версией",
                    "у файла несколько имён",
                    "«" + original + "» не заменён новой версией: жёстких ссылок на файл — " +
                        std::to_string(attributes.links) +
                        ", и под другими именами осталось бы старое содержимое; ничего не "
                        "записано (set пишет значения на место)");
  }
}

}  // namespace

void checkBatch(const SaveBatch& batch, std::int64_t length) {
  std::int64_t previousEnd = 0;
  for (const SlotWrite& write : batch.writes) {
    checkSaveStart(write.offset, length);
    if (write.offset < previousEnd) {
      throw BatchRefused("значения пакета не по порядку смещений или перекрываются (смещение " +
                         std::to_string(write.offset) + ")");
    }
    previousEnd = std::int64_t{write.offset} + format::kValueSize;
    if (previousEnd > length) {
      throw BatchRefused("значение по смещению " + std::to_string(write.offset) +
                         " лежит за концом файла длиной " + std::to_string(length));
    }
  }
  const auto notIncreasing = [](const RecordDigest& a, const RecordDigest& b) {
    return a.recordOffset >= b.recordOffset;
  };
  if (std::adjacent_find(batch.records.begin(), batch.records.end(), notIncreasing) !=
      batch.records.end()) {
    throw BatchRefused("записи пакета не по порядку смещений");
  }
}

std::string temporaryPrefix(const std::string& path) {
  const std::filesystem::path target(path);
  return (target.parent_path() / ("." + target.filename().string() + ".zelmora-")).string();
}

void saveBatch(const std::string& path, const SaveBatch& batch, FileSystem& fileSystem,
               const LeftoverListener& leftoverRemoved, const ReplacedListener& replaced) {
  const std::string original = fileSystem.resolve(path);
  // Opened for writing though only read: a save replaces only a file the user may write, as
  // set's save in place does. The opening's lock keeps every other writer of the program out
  // until the new version has replaced the file.
  const std::unique_ptr<PlatformFile> source = fileSystem.open(original, OpenMode::ReadWrite);
  const std::int64_t length =
      SaveSteps(original, 0).run("прочитать его длину", [&] { return source->length(); });
  const SaveSteps steps(original, length);
  checkBatch(batch, length);
  const FileAttributes attributes =
      steps.run("прочитать его атрибуты", [&] { return source->attributes(); });
  checkLinks(original, attributes);
  for (const std::string& leftover : fileSystem.removeLeftovers(temporaryPrefix(original))) {
    if (leftoverRemoved) {
      leftoverRemoved(leftover);
    }
  }

  TemporaryFile temporary(original, fileSystem, steps);
  {
    const std::unique_ptr<PlatformFile> target = steps.run(
        "открыть временный файл новой версии",
        [&] { return fileSystem.open(temporary.path(), OpenMode::ReadWrite); }, Need::Nothing,
        FileErrorKind::CannotOpen);
    copyWithWrites(*source, length, *target, batch, steps);
    // After the writes, which would clear the set-user-ID bits, and before the flush.
    steps.run("", [&] { fileSystem.giveAttributes(temporary.path(), attributes); });
    steps.run("", [&] { fileSystem.copyExtendedAttributes(original, temporary.path()); });
    steps.run(
        "сбросить новую версию на диск", [&] { target->sync(); }, Need::Space);
  }
  // A program that does not take the lock may have put another file in its place meanwhile.
  if (!steps.run("прочитать его атрибуты", [&] { return fileSystem.attributes(original); })
           .sameFile(attributes)) {
    throw RecordChanged();
  }
  {
    const EndingSignalsHeld held;
    temporary.renameOver(original, steps);
    if (replaced) {
      replaced();
    }
  }
  try {
    fileSystem.syncFolderOf(original);
  } catch (const FileError& error) {
    throw FileError(error.kind(), original, error.operation(), error.reason(),
                    "«" + original + "» заменён новой версией, но не удалось сбросить его папку " +
                        "на диск: " + error.reason());
  }
}

}  // namespace zelmora
