// The window's open flow and part selection on the offscreen platform, against the model work
// they wrap: loadPartTable + countObjects for the open, readPartValues + listObjects for the
// selection.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "bench/support/bench_support.h"
#include "ui/editor_window.h"
#include "ui/toolkit.h"

namespace zelmora {
namespace {

// Answers every dialog with the same file.
class FixedAnswer final : public Toolkit {
 public:
  explicit FixedAnswer(QString path) : m_path(std::move(path)) {}
  std::optional<QString> chooseExistingFile(QWidget*, const OpenDialogRequest&) override {
    return m_path;
  }
  void showMessage(QWidget*, const QString&, const QString& text) override {
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
  }
  void beep() override {}

 private:
  QString m_path;
};

struct Files {
  std::string largest;  // 2999 parts of 1000 objects: the largest file that opens
  std::string bigPart;  // one part of 3000 objects
};

const Files& files() {
  static const Files made = [] {
    return Files{bench::uniformCacheFile(2999, 1000), bench::uniformCacheFile(1, 3000)};
  }();
  return made;
}

// The open flow as the user runs it, with the events it leaves (the list's layout) handled.
void windowOpen(EditorWindow& window) {
  window.openFlow();
  QCoreApplication::processEvents();
}

// The open flow fails silently, so a bench file that does not open would time nothing.
void requireLoaded(const EditorWindow& window, int parts) {
  if (window.state().partTable.partCount() != parts) {
    std::fprintf(stderr, "the bench file did not open\n");
    std::exit(1);
  }
}

void modelOpen(const std::string& path) {
  benchmark::DoNotOptimize(openFile(path));
}

void windowSelect(EditorWindow& window) {
  window.selectPart(0);
  QCoreApplication::processEvents();
}

void modelSelect(const std::string& path, const PartTable& table) {
  benchmark::DoNotOptimize(selectPart(path, table, 0));
}

void BM_WindowOpenLargest(benchmark::State& state) {
  FixedAnswer toolkit(QString::fromStdString(files().largest));
  EditorWindow window(toolkit);
  window.show();
  for (auto _ : state) {
    windowOpen(window);
  }
  requireLoaded(window, 2999);
}

void BM_ModelOpenLargest(benchmark::State& state) {
  for (auto _ : state) {
    modelOpen(files().largest);
  }
}

void BM_WindowSelect3000Objects(benchmark::State& state) {
  FixedAnswer toolkit(QString::fromStdString(files().bigPart));
  EditorWindow window(toolkit);
  window.show();
  window.openFlow();
  requireLoaded(window, 1);
  for (auto _ : state) {
    windowSelect(window);
  }
}

void BM_ModelSelect3000Objects(benchmark::State& state) {
  const PartTable table = loadPartTable(files().bigPart);
  for (auto _ : state) {
    modelSelect(files().bigPart, table);
  }
}

BENCHMARK(BM_WindowOpenLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelOpenLargest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowSelect3000Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSelect3000Objects)->Unit(benchmark::kMillisecond);

void printRatios() {
  std::printf("\nWindow against the model work it wraps, page cache warm\n");
  {
    FixedAnswer toolkit(QString::fromStdString(files().largest));
    EditorWindow window(toolkit);
    window.show();
    bench::measureRatio({.name = "window / model, open 2999x1000",
                         .numerator = {"window", bench::timed([&] { windowOpen(window); })},
                         .denominator = {"model", bench::timed([] { modelOpen(files().largest); })},
                         .runs = 10});
  }
  {
    FixedAnswer toolkit(QString::fromStdString(files().bigPart));
    EditorWindow window(toolkit);
    window.show();
    window.openFlow();
    const PartTable table = loadPartTable(files().bigPart);
    bench::measureRatio(
        {.name = "window / model, select 3000 objects",
         .numerator = {"window", bench::timed([&] { windowSelect(window); })},
         .denominator = {"model", bench::timed([&] { modelSelect(files().bigPart, table); })},
         .runs = 10});
  }
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  // The window is measured without a display, as in the tests.
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  int qtArgc = 3;
  char* qtArgv[] = {argv[0], platform, offscreen, nullptr};
  QApplication application(qtArgc, qtArgv);
  return zelmora::bench::runBenchmarks(argc, argv, zelmora::printRatios);
}
