// The coordinate search: the next object whose X, Y and Z lie in a box around typed
// coordinates, resumed from a cursor on every call. Free of any toolkit, so the window, the
// command-line tool and the tests drive it through SearchHost.
//
// A driver without a window implements SearchHost and calls searchNext once per click:
//
//   class Driver : public zelmora::SearchHost {
//     void setProgressWidth(int twips) override { /* ignore, or record */ }
//     bool selectPart(std::int32_t k) override {     // list part k as a click would
//       if (k >= table.partCount()) return false;
//       objects = /* listObjects of part k */; return true;
//     }
//     bool selectObject(std::int32_t j) override { return j < std::ssize(objects); }
//   };
//   zelmora::SearchCursor cursor;                       // (0, 0, 0)
//   const zelmora::SearchResult result = zelmora::searchNext(path, table, counts,
//                                                                {"12.5", "0", "-3", "2"}, cursor,
//                                                                driver);
//   if (result.outcome == zelmora::SearchOutcome::Found) { /* result.part, result.object */ }
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/cache_error.h"
#include "model/file_system.h"
#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora {

// Where the next search starts: entry partIndex, its object objectIndex, whose record lies
// objectOffset bytes into the entry's object area.
struct SearchCursor {
  std::int32_t partIndex = 0;
  std::int16_t objectIndex = 0;
  std::int32_t objectOffset = 0;

  void reset() noexcept { *this = SearchCursor{}; }
  bool operator==(const SearchCursor&) const = default;
};

// The texts of the boxes kX, kY, kZ and pog, in UTF-8.
struct SearchBoxTexts {
  std::string x;
  std::string y;
  std::string z;
  std::string tolerance;
};

// What the search needs from the window, or from whatever stands in for it.
class SearchHost {
 public:
  virtual ~SearchHost() = default;

  // The width of the progress bar mpb, 0 to below 2415 twips; set before each entry's objects.
  // A host may throw from it to end the pass there: the exception leaves searchNext with every
  // opening closed and the cursor at that entry, as it stood before its objects were walked.
  virtual void setProgressWidth(int twips) = 0;
  // On a match: selects row k of List1 as a click would, listing the part's objects. False when
  // the list has no row k; nothing is selected then. Throws CacheError when the part's values or
  // objects cannot be read; the host has dealt with it as a click would.
  [[nodiscard]] virtual bool selectPart(std::int32_t k) = 0;
  // Then selects row j of the part's object list as a click would. False when it has no row j.
  // Throws CacheError when the object's values cannot be read, as selectPart does.
  [[nodiscard]] virtual bool selectObject(std::int32_t j) = 0;
};

enum class SearchOutcome {
  NotRun,      // a box is empty: nothing was read, nothing changed
  Found,       // part and object selected; the cursor stands just after the object
  NotFound,    // a whole pass without a match; the cursor is back at the start
  OutOfRange,  // a bound does not fit in single precision; nothing was read
  // The file could not be opened or read: the cursor is as it was before. Or a selection of a
  // match threw: part and object name the match, and the cursor stands after that part's entry
  // (after the object when selectObject threw), so that the next search goes on from there.
  Failed,
};

enum class Axis { X, Y, Z };

// "X", "Y" or "Z", as the search boxes are labelled.
[[nodiscard]] std::string_view axisName(Axis axis) noexcept;

struct SearchResult {
  SearchOutcome outcome = SearchOutcome::NotRun;
  std::int32_t part = -1;           // Found, or Failed in a selection: the entry k of the match
  std::int32_t object = -1;         // Found, or Failed in a selection: the object j of the match
  std::optional<Axis> axis;         // OutOfRange: the first axis whose bound does not fit
  std::optional<CacheError> error;  // Failed: what went wrong
};

// One search from cursor over the objects of the file at path, in file order, part after part,
// for the box texts; table and counts are those the open loaded from it (one count per entry,
// end entry included). A match whose part or object has no row (selectPart or selectObject false)
// is skipped together with the rest of that entry, and the search goes on; a selection that
// throws ends the search there, so one click meets at most one failed selection. An offset that
// falls below 0 or beyond the signed 32-bit range ends that entry's walk as if it were exhausted.
// File failures come back as Failed, never thrown. A cursor outside its bounds (a negative
// field, or an object index past its entry's count) counts as the start. Throws
// std::invalid_argument when counts does not hold one count per entry of table.
[[nodiscard]] SearchResult searchNext(const std::string& path, const PartTable& table,
                                      const ObjectCounts& counts, const SearchBoxTexts& texts,
                                      SearchCursor& cursor, SearchHost& host,
                                      FileSystem& fileSystem = FileSystem::system());

// The width of the track the progress bar mpb runs along, Shape1's.
inline constexpr int kProgressTrackTwips = 2415;

// trunc((2415 / n) * k) in double precision: the width of mpb before entry k of n.
[[nodiscard]] int progressWidth(std::int32_t k, std::int32_t n) noexcept;

}  // namespace zelmora
