/*
 * Prints a diff as Russian text while its events arrive. partPair only stores the pair; the next
 * event that goes through heading writes the part's line first, so a pair with nothing to report
 * leaves no output. partPair must therefore precede the events of its pair. A whole added or
 * removed part has a line of its own and drops the pending heading, and finish prints the counts.
 */
#include "cli/diff_text_report.h"

#include <charconv>
#include <string>

#include "batch/diff/slot_difference.h"
#include "cli/text_table.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

std::string quoted(const RecordRef& record) {
  return addressText(record.address) + " «" + cellText(record.name) + "»";
}

// Both sides of a pair, the new one only where it differs from the old.
std::string pairText(const RecordPair& records) {
  const RecordRef& oldRecord = records.oldRecord;
  const RecordRef& newRecord = records.newRecord;
  std::string text = quoted(oldRecord);
  // A changed name repeats the full new record; a changed address alone adds just the address, as
  // in 3 «a» → 4.
  if (newRecord.name != oldRecord.name) {
    text += " → " + quoted(newRecord);
  } else if (const std::string moved = addressText(newRecord.address);
             moved != addressText(oldRecord.address)) {
    text += " → " + moved;
  }
  return text;
}

// The shortest text that reads back to the same double, with the decimal comma of the window.
std::string differenceText(double difference) {
  // The longest such text is 24 characters, as in -2.2250738585072014e-308. to_chars writes no
  // terminator, so result.ptr gives the end.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, difference);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    c = c == '.' ? ',' : c;
  }
  return text;
}

// One count with its participle, agreeing with the number: "1 добавлена", "3 удалено".
std::string countText(std::int64_t n, const char* singular, const char* plural) {
  // 1, 21 and 101 take the singular; 11 and 111 also end in 1 but take the plural.
  const bool one = n % 10 == 1 && n % 100 != 11;
  return std::to_string(n) + " " + (one ? singular : plural);
}

// Zero counts are left out, so first doubles as the sign that nothing was listed. For objects, 1
// changed and 3 moved give "объектов: 1 изменён, 3 перемещено".
std::string countsText(const char* kind, const RecordCounts& counts, bool feminine) {
  struct Item {
    std::int64_t count;
    const char* feminine;
    const char* masculine;
    const char* plural;
  };
  const Item items[] = {
      {counts.changed, "изменена", "изменён", "изменено"},
      {counts.added, "добавлена", "добавлен", "добавлено"},
      {counts.removed, "удалена", "удалён", "удалено"},
      {counts.renamed, "переименована", "переименован", "переименовано"},
      {counts.moved, "перемещена", "перемещён", "перемещено"},
      {counts.failed, "не прочитана", "не прочитан", "не прочитано"},
  };
  std::string text = std::string(kind) + ":";
  bool first = true;
  for (const Item& item : items) {
    if (item.count > 0) {
      text += first ? " " : ", ";
      text += countText(item.count, feminine ? item.feminine : item.masculine, item.plural);
      first = false;
    }
  }
  return first ? text + " без изменений" : text;
}

// A kind of record without a difference reads "без изменений".
std::string summaryLine(const DiffSummary& summary) {
  return countsText("частей", summary.parts, true) + "; " +
         countsText("объектов", summary.objects, false);
}

}  // namespace

void DiffTextReport::heading() {
  if (m_headingPending) {
    m_out << "Часть " << pairText(m_parts) << '\n';
    m_headingPending = false;
  }
}

void DiffTextReport::partPair(const RecordPair& parts) {
  // A copy, since the heading may be written by a later call. A pair whose heading is still
  // pending is simply replaced.
  m_parts = parts;
  m_headingPending = true;
}

void DiffTextReport::changed(const RecordPair& records, const SlotChange& change) {
  heading();
  m_out << "  " << pairText(records) << ": "
        << slotText(blockKind(records.oldRecord.address), change.slot) << ": "
        << formatValue(change.oldValue) << " → " << formatValue(change.newValue);
  // Without a numeric difference the line ends after the two values.
  if (const auto difference = numericDifference(change.oldValue, change.newValue)) {
    m_out << " (разница " << differenceText(*difference) << ')';
  }
  m_out << '\n';
}

void DiffTextReport::renamed(const RecordPair& records) {
  heading();
  m_out << "  " << (records.oldRecord.isPart() ? "переименована часть " : "переименован объект ")
        << quoted(records.oldRecord) << " → " << quoted(records.newRecord) << '\n';
}

void DiffTextReport::moved(const RecordPair& records) {
  heading();
  m_out << "  " << (records.oldRecord.isPart() ? "перемещена часть " : "перемещён объект ")
        << quoted(records.oldRecord) << " → " << addressText(records.newRecord.address) << '\n';
}

void DiffTextReport::added(const RecordRef& record) {
  if (record.isPart()) {
    // Object lines that follow belong under this line, so a heading left from an earlier pair must
    // not come between them.
    m_headingPending = false;
    m_out << "Добавлена часть " << quoted(record) << '\n';
    return;
  }
  heading();
  m_out << "  добавлен объект " << quoted(record) << '\n';
}

void DiffTextReport::removed(const RecordRef& record) {
  if (record.isPart()) {
    m_headingPending = false;
    m_out << "Удалена часть " << quoted(record) << '\n';
    return;
  }
  heading();
  m_out << "  удалён объект " << quoted(record) << '\n';
}

void DiffTextReport::failed(DiffSide side, const RecordRef& part, const CacheError& error) {
  // A failed side still appears under its pair's heading, written here if no line has needed it
  // yet.
  heading();
  m_out << "  часть " << quoted(part) << " не читается в "
        << (side == DiffSide::Old ? "старом" : "новом") << " файле (" << kindName(error.kind())
        << "): " << cellText(error.what()) << '\n';
}

void DiffTextReport::finish(const DiffSummary& summary) {
  m_out << summaryLine(summary) << '\n';
}

}  // namespace zelmora::cli
