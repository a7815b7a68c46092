#include "cli/apply_resolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "actions/slot_save.h"
#include "cli/address.h"
#include "cli/export_name.h"
#include "cli/export_table.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"
#include "model/display_name.h"
#include "model/format.h"
#include "model/value_blocks.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {

// The part the rows at hand belong to: its values, and its objects with theirs.
struct EditResolver::LoadedPart {
  std::int32_t k = -1;
  PartValues values{};
  ObjectList objects;
  std::vector<ObjectValues> objectValues;
  std::string listingError;  // why the objects are not known, when they are not
};

// The slots given so far for part k, so that a second one is refused.
struct EditResolver::SeenSlots {
  std::uint32_t part = 0;
  std::vector<std::uint16_t> objects;
  // The objects whose records the batch holds.
  std::vector<bool> objectsInBatch;
};

namespace {

std::optional<std::uint32_t> readBits(std::string_view text) {
  std::uint32_t bits = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  if (text.size() != 8 || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return bits;
}

std::optional<float> readNumber(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> readText(std::string_view text, TextStyle style) {
  switch (style) {
    case TextStyle::Point:
      return readValueText(text, false);
    case TextStyle::Comma:
      return readValueText(text, true);
    case TextStyle::Either:
      break;
  }
  return parseValue(normalizeDecimal(text));
}

std::string quoted(std::string_view text) {
  return "«" + std::string(text) + "»";
}

// The new bits of a cell: those of the one spelling that differs from the file, or the file's
// when none does. A problem when a spelling does not read or two that differ disagree.
std::optional<std::uint32_t> newBits(const CellEdit& cell, std::uint32_t current,
                                     std::string& problem) {
  std::optional<std::uint32_t> changed;
  const auto consider = [&](std::optional<std::uint32_t> bits) {
    if (*bits != current) {
      if (changed && *changed != *bits) {
        problem = "«text», «bits» и «value» называют разные значения";
        return false;
      }
      changed = bits;
    }
    return true;
  };
  if (cell.text) {
    const std::optional<float> value =
        cell.textValue ? cell.textValue : readText(*cell.text, cell.textStyle);
    if (!value) {
      problem = quoted(*cell.text) + " не является значением";
      return std::nullopt;
    }
    if (!consider(std::bit_cast<std::uint32_t>(*value))) {
      return std::nullopt;
    }
  }
  if (cell.bits) {
    const std::optional<std::uint32_t> bits = readBits(*cell.bits);
    if (!bits) {
      problem = "биты " + quoted(*cell.bits) + " — не 8 шестнадцатеричных цифр";
      return std::nullopt;
    }
    if (!consider(*bits)) {
      return std::nullopt;
    }
  }
  if (cell.number) {
    const std::optional<float> value = readNumber(*cell.number);
    if (!value) {
      problem = "число " + std::string(*cell.number) + " вне диапазона float";
      return std::nullopt;
    }
    if (!consider(std::bit_cast<std::uint32_t>(*value))) {
      return std::nullopt;
    }
  }
  return changed.value_or(current);
}

}  // namespace

EditResolver::EditResolver(const std::string& path, const OpenedFile& opened,
                           std::int64_t fileLength, FileSystem& files, ChangeListener* listener)
    : m_path(path),
      m_opened(opened),
      m_fileLength(fileLength),
      m_files(files),
      m_listener(listener),
      m_loaded(std::make_unique<LoadedPart>()),
      m_seen(static_cast<std::size_t>(opened.table.partCount())),
      m_partInBatch(static_cast<std::size_t>(opened.table.partCount())),
      m_problems(std::tmpfile()) {
  if (m_problems == nullptr) {
    throw CacheError::ioError("создать временный файл", 0, std::strerror(errno));
  }
}

EditResolver::~EditResolver() {
  std::fclose(m_problems);
}

EditResolver::LoadedPart& EditResolver::load(std::int32_t k) {
  LoadedPart& loaded = *m_loaded;
  if (loaded.k == k) {
    return loaded;
  }
  loaded = LoadedPart{.k = k};
  try {
    SelectedPart selected = selectPart(m_path, m_opened.table, k, m_files);
    loaded.values = selected.values;
    loaded.objectValues = readObjects(m_path, selected.objects, m_files);
    loaded.objects = std::move(selected.objects);
  } catch (const SelectionFailed& error) {
    if (!error.partValues()) {
      throw;
    }
    loaded.values = *error.partValues();
    loaded.listingError = error.what();
  } catch (const CacheError& error) {
    loaded.objects.clear();
    loaded.objectValues.clear();
    loaded.listingError = error.what();
  }
  return loaded;
}

void EditResolver::problem(const char* whereWord, std::int64_t whereNumber,
                           const std::string& message) {
  ++m_problemCount;
  const std::string line =
      std::string(whereWord) + " " + std::to_string(whereNumber) + ": " + message + "\n";
  if (std::fwrite(line.data(), 1, line.size(), m_problems) != line.size()) {
    throw CacheError::ioError("записать временный файл", 0, std::strerror(errno));
  }
}

void EditResolver::rowProblem(const RowEdit& row, const std::string& message) {
  problem(row.whereWord, row.whereNumber, row.address + ": " + message);
}

void EditResolver::notApplied(const std::string& list, std::int64_t count) {
  m_notApplied.push_back("«" + list + "»: " + std::to_string(count));
}

void EditResolver::row(const RowEdit& row) {
  std::optional<Address> address;
  try {
    address = parseAddress(row.address, "адрес");
  } catch (const UsageError& error) {
    problem(row.whereWord, row.whereNumber, error.what());
    return;
  }
  const std::int32_t partCount = m_opened.table.partCount();
  if (address->part >= partCount) {
    rowProblem(row, "части " + std::to_string(address->part) + " нет: частей в файле " +
                        std::to_string(partCount));
    return;
  }
  LoadedPart* loaded = nullptr;
  try {
    loaded = &load(address->part);
  } catch (const CacheError& error) {
    rowProblem(row, std::string("часть не читается: ") + error.what());
    return;
  }
  const PartEntry& part = m_opened.table.entry(address->part);
  const RecordEntry* record = &part;
  std::span<const float> values = loaded->values;
  const bool isObject = address->object.has_value();
  if (isObject) {
    if (!loaded->listingError.empty()) {
      rowProblem(row, "объекты части не читаются: " + loaded->listingError);
      return;
    }
    const auto j = static_cast<std::size_t>(*address->object);
    if (j >= loaded->objects.size()) {
      rowProblem(row, "объекта " + std::to_string(j) + " нет: объектов в части " +
                          std::to_string(loaded->objects.size()));
      return;
    }
    record = &loaded->objects[j];
    values = loaded->objectValues[j];
  }
  if (row.name) {
    const std::string name = row.nameSpelling == NameSpelling::Exported ? exportedName(record->name)
                                                                        : displayName(record->name);
    if (*row.name != name) {
      rowProblem(row,
                 "имя " + quoted(*row.name) + " не совпадает с именем в файле " + quoted(name));
      return;
    }
  }

  SeenSlots& seen = m_seen[static_cast<std::size_t>(address->part)];
  if (isObject && seen.objects.empty()) {
    seen.objects.resize(loaded->objects.size());
  }
  std::uint16_t* objectMask =
      isObject ? &seen.objects[static_cast<std::size_t>(*address->object)] : nullptr;

  struct Pending {
    int slot;
    std::int32_t offset;
    std::uint32_t oldBits;
    std::uint32_t newBits;
  };
  std::array<Pending, format::kPartValueCount> pending{};
  std::size_t pendingCount = 0;
  bool rowHasProblem = false;
  const auto kind = isObject ? ValueBlockKind::Object : ValueBlockKind::Part;
  const std::span<const int> saved = savedSlots(kind);
  for (const CellEdit& cell : row.cells) {
    if (cell.slot < 0 || cell.slot >= static_cast<int>(values.size())) {
      rowProblem(row, "слот " + std::to_string(cell.slot) + " не существует: слоты " +
                          (isObject ? std::string("объекта 0..13") : std::string("части 0..18")));
      rowHasProblem = true;
      continue;
    }
    const auto named = [&] {
      return "слот " + std::to_string(cell.slot) + " (" +
             (isObject ? objectSlotName(cell.slot) : partSlotName(cell.slot)) + ")";
    };
    const auto bit = static_cast<std::uint32_t>(1) << cell.slot;
    const bool repeated = isObject ? (*objectMask & bit) != 0 : (seen.part & bit) != 0;
    if (repeated) {
      rowProblem(row, named() + " задан ещё раз");
      rowHasProblem = true;
      continue;
    }
    if (isObject) {
      *objectMask = static_cast<std::uint16_t>(*objectMask | bit);
    } else {
      seen.part |= bit;
    }
    const std::uint32_t current =
        std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(cell.slot)]);
    std::string why;
    const std::optional<std::uint32_t> bits = newBits(cell, current, why);
    if (!bits) {
      rowProblem(row, named() + ": " + why);
      rowHasProblem = true;
      continue;
    }
    if (*bits == current) {
      continue;
    }
    if (std::find(saved.begin(), saved.end(), cell.slot) == saved.end()) {
      rowProblem(row, named() + " — разделитель, он не записывается");
      rowHasProblem = true;
      continue;
    }
    std::int32_t offset = 0;
    try {
      offset = slotOffset(record->valueOffset, cell.slot);
    } catch (const CacheError& error) {
      rowProblem(row, named() + ": " + error.what());
      rowHasProblem = true;
      continue;
    }
    if (std::int64_t{offset} + format::kValueSize > m_fileLength) {
      rowProblem(row, named() + " лежит за концом файла (смещение " + std::to_string(offset) + ")");
      rowHasProblem = true;
      continue;
    }
    pending[pendingCount++] = {cell.slot, offset, current, *bits};
  }
  if (rowHasProblem || pendingCount == 0) {
    return;
  }
  const auto written = std::span(pending).first(pendingCount);
  std::sort(written.begin(), written.end(),
            [](const Pending& a, const Pending& b) { return a.offset < b.offset; });
  const auto k = static_cast<std::size_t>(address->part);
  if (!m_partInBatch[k]) {
    m_partInBatch[k] = true;
    addRecord(part);
  }
  if (isObject) {
    if (seen.objectsInBatch.empty()) {
      seen.objectsInBatch.resize(loaded->objects.size());
    }
    const auto j = static_cast<std::size_t>(*address->object);
    if (!seen.objectsInBatch[j]) {
      seen.objectsInBatch[j] = true;
      addRecord(*record);
    }
  }
  for (const Pending& write : written) {
    if (!m_batch.writes.empty() && m_batch.writes.back().offset >= write.offset) {
      m_sorted = false;
    }
    m_batch.writes.push_back({write.offset, write.oldBits, write.newBits});
    if (m_listener != nullptr) {
      m_listener->change({*address, record->name, write.slot, std::bit_cast<float>(write.oldBits),
                          std::bit_cast<float>(write.newBits)});
    }
  }
}

void EditResolver::addRecord(const RecordEntry& record) {
  const RecordDigest digest = recordDigest(record);
  if (!m_batch.records.empty() && m_batch.records.back().recordOffset >= digest.recordOffset) {
    m_recordsSorted = false;
  }
  m_batch.records.push_back(digest);
}

SaveBatch& EditResolver::batch() {
  if (!m_recordsSorted) {
    std::sort(m_batch.records.begin(), m_batch.records.end(),
              [](const RecordDigest& a, const RecordDigest& b) {
                return a.recordOffset < b.recordOffset;
              });
    m_recordsSorted = true;
  }
  if (!m_sorted) {
    std::sort(m_batch.writes.begin(), m_batch.writes.end(),
              [](const SlotWrite& a, const SlotWrite& b) { return a.offset < b.offset; });
    m_sorted = true;
  }
  return m_batch;
}

}  // namespace zelmora::cli
