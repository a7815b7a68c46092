// Wires the two searches to the window: Command4 and Command5 run the name search on List1 and
// List2, Command6 the coordinate search; an edit of kX, kY, kZ or pog and a completed open
// put the coordinate search back to its start. Holds the three cursors for the window.
#pragma once

#include <QObject>

#include "model/file_system.h"
#include "search/coordinate_search.h"
#include "search/find_next.h"

namespace zelmora {

class EditorWindow;
class Toolkit;

class SearchPanel : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of window and connects to its controls.
  SearchPanel(EditorWindow& window, Toolkit& toolkit, FileSystem& fileSystem);

  // The clicks of Command4, Command5 and Command6.
  void findPart();
  void findObject();
  void searchCoordinates();

  [[nodiscard]] FindCursor partFindCursor() const noexcept { return m_partFindCursor; }
  [[nodiscard]] FindCursor objectFindCursor() const noexcept { return m_objectFindCursor; }
  [[nodiscard]] const SearchCursor& searchCursor() const noexcept { return m_searchCursor; }

 private:
  EditorWindow& m_window;
  Toolkit& m_toolkit;
  FileSystem& m_fileSystem;
  FindCursor m_partFindCursor = 0;
  FindCursor m_objectFindCursor = 0;
  SearchCursor m_searchCursor;
};

}  // namespace zelmora
