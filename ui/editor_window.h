// Form1: the editor's one window, with its start-up, open flow, About box, browsing and saves.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>

#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/file_system.h"
#include "ui/editor_state.h"
#include "ui/form.h"
#include "ui/search_controller.h"

namespace zelmora {

class Toolkit;

class EditorWindow : public QMainWindow, private SearchTarget {
  Q_OBJECT

 public:
  // Runs the start-up before returning, so the window is first shown in its start state.
  explicit EditorWindow(Toolkit& toolkit, FileSystem& fileSystem = FileSystem::system(),
                        QWidget* parent = nullptr);

  // The menu commands and the save buttons, as their clicks run them.
  void openFlow();
  // The open flow for path, as if the dialog had returned it; a failure is told as there.
  void openPath(const QString& path);
  void showAbout();
  void savePart();
  void saveObject();

  // Selects row k of List1 (row j of List2) and runs the same handler as the user's click,
  // also when the row is selected already. A row outside the list changes nothing.
  void selectPart(int k);
  void selectObject(int j);
  // The selected row of List1 (List2), -1 when none.
  [[nodiscard]] int selectedPart() const;
  [[nodiscard]] int selectedObject() const;

  // The width of the search's progress bar mpb, in twips.
  void setProgressWidth(int twips) override;
  // The cover is out of view once a file has been loaded.
  [[nodiscard]] bool isFileLoaded() const noexcept { return m_fileLoaded; }

  [[nodiscard]] EditorState& state() noexcept { return m_state; }
  [[nodiscard]] const EditorState& state() const noexcept { return m_state; }
  [[nodiscard]] const FormControls& controls() const noexcept { return m_controls; }
  [[nodiscard]] const SearchController& searchController() const noexcept { return *m_search; }

 signals:
  // An open flow has completed: a new file is in use, its parts are listed and the cover is
  // away. Emitted where the flow puts the coordinate search back to its start, just before
  // it sets the width of mpb to 0.
  void fileLoaded();

 protected:
  // A close during a coordinate search pass stops the pass; the window closes once it has ended.
  void closeEvent(QCloseEvent* event) override;

 private:
  void startUp();
  void setCoverLeft(int twips);
  void onPartSelected(int k);
  void onObjectSelected(int j);
  void clearObjectBoxes();
  void clearPartBoxes();
  void saveBoxes(ValueBlockKind kind);
  [[nodiscard]] QString boxDescription(ValueBlockKind kind, int slot) const;
  void showError(const std::string& text);
  bool selectPartRow(std::int32_t k) override;
  bool selectObjectRow(std::int32_t j) override;

  Toolkit& m_toolkit;
  FileSystem& m_fileSystem;
  EditorState m_state;
  FormControls m_controls;
  std::unique_ptr<SearchController> m_search;
  bool m_fileLoaded = false;
  // Why the last part or object selection failed, for the search that made it.
  std::optional<CacheError> m_selectionError;
};

}  // namespace zelmora
