// Wires the two searches to the window's controls: Command4 and Command5 run the name search on
// List1 and List2, Command6 the coordinate search on the texts of kX, kY, kZ and pog. An edit of
// one of those boxes puts the coordinate search back to its start. Holds the three cursors.
// A coordinate search pass is busy work (ui/busy_work.h): the window stays painted and can be
// closed while it runs, and the user's clicks and keys meanwhile are dropped.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

#include "model/file_system.h"
#include "search/coordinate_search.h"
#include "search/find_next.h"
#include "ui/editor_state.h"
#include "ui/form.h"

namespace zelmora {

class BusyWork;
class Toolkit;

// What the coordinate search does to the window on its way.
class SearchTarget {
 public:
  virtual ~SearchTarget() = default;

  // Select row k of List1 (row j of List2) as a click would; false when there is no such row.
  // Throws the CacheError of a selection that failed, after telling the user as a click does.
  [[nodiscard]] virtual bool selectPartRow(std::int32_t k) = 0;
  [[nodiscard]] virtual bool selectObjectRow(std::int32_t j) = 0;
  virtual void setProgressWidth(int twips) = 0;
};

class SearchController : public QObject {
  Q_OBJECT

 public:
  // Connects to the controls; state is the window's file, read at each click.
  SearchController(const FormControls& controls, const EditorState& state, SearchTarget& target,
                   Toolkit& toolkit, FileSystem& fileSystem);

  // The clicks of Command4, Command5 and Command6.
  void findPart();
  void findObject();
  void searchCoordinates();
  // A new file is in use: the coordinate search starts again from its beginning.
  void restartCoordinateSearch() noexcept { m_searchCursor.reset(); }
  // Whether a coordinate search pass is running, inside the click of Command6.
  [[nodiscard]] bool isSearching() const noexcept { return m_pass != nullptr; }
  // Ends the running pass before its next entry: nothing more is read or selected, the cursor
  // stands where that entry's walk would have begun, and searchStopped follows. Nothing happens
  // without a pass.
  void stopSearch() noexcept;

  [[nodiscard]] FindCursor partFindCursor() const noexcept { return m_partFindCursor; }
  [[nodiscard]] FindCursor objectFindCursor() const noexcept { return m_objectFindCursor; }
  [[nodiscard]] const SearchCursor& searchCursor() const noexcept { return m_searchCursor; }

 signals:
  // A pass has ended on stopSearch, and the busy cursor is gone.
  void searchStopped();

 private:
  // One pass as busy work; no value when it was stopped.
  [[nodiscard]] std::optional<SearchResult> runPass();

  const FormControls& m_controls;
  const EditorState& m_state;
  SearchTarget& m_target;
  Toolkit& m_toolkit;
  FileSystem& m_fileSystem;
  FindCursor m_partFindCursor = 0;
  FindCursor m_objectFindCursor = 0;
  SearchCursor m_searchCursor;
  BusyWork* m_pass = nullptr;
};

}  // namespace zelmora
