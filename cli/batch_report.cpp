/*
 * Runs a batch of edits through a callback and shows its outcome: a dry run's list, a count of
 * written values, or a refusal. runBatch sets up a DryRunList or an UndoFile, never both, and
 * gives the run an ApplyNotes, which passes changes to the list and prints its notes to err at
 * once. The list stays in its spool until the run returns, so a batch refused halfway leaves no
 * partial list on stdout. A refusal leaves runBatch as an exception, after its details are
 * printed.
 */
#include "cli/batch_report.h"

#include "actions/batch_save.h"
#include "batch/address.h"
#include "batch/change_json.h"
#include "batch/export/exported_name.h"
#include "batch/input_error.h"
#include "batch/json_values.h"
#include "cli/saved_report.h"
#include "cli/usage_error.h"
#include "model/file_error.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// What the command shows as the engine reads the edits: the dry run's list, and the lists of a
// diff document that are not applied.
class ApplyNotes : public ApplyListener {
 public:
  ApplyNotes(DryRunList* dryRun, std::ostream& err) : m_dryRun(dryRun), m_err(err) {}

  void change(const BatchChange& change) override {
    if (m_dryRun != nullptr) {
      m_dryRun->change(change);
    }
  }
  void notApplied(const std::string& line) override {
    m_err << "zelmora-cli: не применяются записи списка " << line << '\n';
  }
  void leftoverRemoved(const std::string& path) override { tellLeftoverRemoved(m_err, path); }

 private:
  // Null when the run is not dry. Not owned, so the list must outlive this listener.
  DryRunList* m_dryRun;
  std::ostream& m_err;
};

// The refusal as --json prints it, its problems written by each, and the cells that only round
// when there are.
template <typename Problems>
void printRefusal(std::ostream& out, Problems&& problems, const RoundedList* rounded = nullptr) {
  // problems is called inside the open array, so it may write only array elements. The "rounded"
  // object is left out when rounded is null or its count is 0.
  JsonWriter json(out);
  json.beginObject().key("error");
  writeError(json, "refused", "пакет правок отклонён, ничего не записано");
  json.key("problems").beginArray();
  problems(json);
  json.endArray();
  if (rounded != nullptr && rounded->count() > 0) {
    json.key("rounded").beginObject().key("count").number(rounded->count());
    json.key("first").beginArray();
    for (const std::string& line : rounded->shown()) {
      json.string(line);
    }
    json.endArray().endObject();
  }
  json.endObject().finish();
}

// How many cells only round, with what the user may say of them.
std::string roundedSummary(const RoundedList& rounded) {
  // shown() can hold fewer lines than count(): 3 of 3 ends in "(выше)", while 20 of 57 says that
  // the first 20 are above. The caller must therefore print the shown lines before this summary.
  const auto shown = static_cast<std::int64_t>(rounded.shown().size());
  return "ячеек, которые лишь округляют значение файла: " + std::to_string(rounded.count()) +
         (shown == rounded.count() ? " (выше)" : " (первые " + std::to_string(shown) + " выше)") +
         "; --rounded keep оставит в них значения файла, --rounded write запишет их как в "
         "правках";
}

[[noreturn]] void reportRejection(const BatchRejected& rejected, const CommandContext& context) {
  const RoundedList& rounded = rejected.rounded();
  if (context.json) {
    printRefusal(
        context.out,
        [&](JsonWriter& json) {
          rejected.forEachProblem([&](const std::string& line) { json.string(line); });
        },
        &rounded);
  } else {
    rejected.forEachProblem(
        [&](const std::string& line) { context.err << "zelmora-cli: " << line << '\n'; });
    for (const std::string& line : rounded.shown()) {
      context.err << "zelmora-cli: " << line << '\n';
    }
  }
  // Goes to err with --json too, since the document holds only the count and the lines, not the
  // --rounded choices.
  if (rounded.count() > 0) {
    context.err << "zelmora-cli: " << roundedSummary(rounded) << '\n';
  }
  throw UsageError(rejected.what());
}

void reportWritten(std::int64_t written, const CommandContext& context) {
  if (context.json) {
    JsonWriter json(context.out);
    json.beginObject().key("written").number(written).endObject().finish();
  } else if (written == 0) {
    context.out << "Нечего менять: правки не меняют ни одного значения файла\n";
  } else {
    context.out << "Записано значений: " << written << '\n';
  }
}

}  // namespace

// The stream is built on the spool and the writer on the stream, so the three members must stay
// declared in this order.
DryRunList::DryRunList(bool json) : m_json(json), m_stream(&m_spool), m_writer(m_stream) {
  // A failed write to the spool then throws at the insertion instead of silently losing lines of
  // the list.
  m_stream.exceptions(std::ios::badbit);
  if (m_json) {
    // Opened once for the whole list. Each change adds an element, and print hands this same
    // writer to splicedArray with the spool.
    m_writer.beginArray();
  }
}

void DryRunList::change(const BatchChange& change) {
  ++m_count;
  if (m_json) {
    writeChange(m_writer, change);
    return;
  }
  // The five columns must keep the order of the header line that print writes.
  m_stream << addressText(change.address) << '\t' << exportedName(change.nameBytes) << '\t'
           << slotText(blockKind(change.address), change.slot) << '\t'
           << formatValue(change.oldValue) << '\t' << formatValue(change.newValue) << '\n';
}

void DryRunList::print(std::ostream& out) {
  if (m_json) {
    JsonWriter json(out);
    json.beginObject().key("dryRun").boolean(true).key("changes").splicedArray(m_writer, m_spool);
    json.endObject().finish();
    return;
  }
  out << "адрес\tимя\tслот\tбыло\tстанет\n";
  // The header has gone straight to out, and the flush syncs the spool before its rows are
  // released after it.
  m_stream.flush();
  m_spool.release(out);
  out << "Изменится значений: " << m_count << ", ничего не записано\n";
}

UndoFile::UndoFile(const std::string& path, std::span<const CommandInput> inputs,
                   const CommandContext& context) {
  // The callback holds context by reference, so context must outlive this object.
  m_output.emplace("--undo", path, inputs, context.files, [&context](const std::string& removed) {
    tellLeftoverRemoved(context.err, removed);
  });
}

void UndoFile::keep() {
  try {
    // This step puts the undo file in place; UndoFile::finish only syncs it. It must not follow
    // discard, which empties m_output.
    m_output->finish();
  } catch (const FileError& error) {
    // Kind, path, operation and reason are carried over, so the error is still reported under its
    // own kind; only the message changes, to say that the edits themselves were saved.
    throw FileError(
        error.kind(), error.path(), error.operation(), error.reason(),
        std::string("правки записаны в файл, но файл отката не записан: ") + error.what());
  }
}

// The parser writes into dryRun and undoPath by reference, so both must live until parsing ends.
// runBatch takes an empty undoPath to mean that no undo file is wanted.
void declareBatchOptions(CLI::App& command, bool& dryRun, std::string& undoPath) {
  command.add_flag("--dry-run", dryRun,
                   "только показать, что изменится (адрес, имя, слот, было, станет)");
  command
      .add_option(
          "--undo", undoPath,
          "записать в файл ОТКАТ правки, которые вернут прежние значения; он остаётся, только "
          "если файл сохранён")
      ->type_name("ОТКАТ");
}

void runBatch(const BatchRun& run, bool dryRun, const std::string& undoPath,
              std::span<const CommandInput> inputs, const CommandContext& context) {
  // Checked before any output is opened or the batch is run, and in a dry run as well.
  if (undoPath == "-") {
    throw ArgumentError(
        "--undo: «-» не принимается — список отката пишется только в файл: в стандартный вывод "
        "идёт отчёт команды, а список должен лечь на диск раньше, чем файл будет заменён");
  }
  std::optional<DryRunList> list;
  std::optional<UndoFile> undo;
  // A dry run takes precedence: given both options, no undo file is created.
  if (dryRun) {
    list.emplace(context.json);
  } else if (!undoPath.empty()) {
    undo.emplace(undoPath, inputs, context);
  }
  ApplyNotes notes(list ? &*list : nullptr, context.err);
  std::int64_t written = 0;
  try {
    written = run({.dryRun = dryRun, .undo = undo ? &*undo : nullptr}, notes);
  } catch (const BatchRejected& rejected) {
    // Does not return, so the code after the try block sees written only from a run that
    // completed.
    reportRejection(rejected, context);
  } catch (const InputError& error) {
    // Edits that do not read to their end are a refused batch too.
    if (context.json) {
      printRefusal(context.out, [&](JsonWriter& json) { json.string(error.what()); });
    }
    // Rethrown as it is, so that the caller's InputError handler adds the message and the help
    // pointer on err.
    throw;
  } catch (const BatchRefused& error) {
    throw UsageError(std::string("пакет правок отклонён: ") + error.what());
  }
  if (list) {
    list->print(context.out);
  } else if (written == 0) {
    reportWritten(written, context);
  } else {
    // Only a run that wrote something is reported as a save. inputs must not be empty, and its
    // first entry must be the saved file.
    reportSaved(inputs.front().path, context, [&] { reportWritten(written, context); });
  }
}

}  // namespace zelmora::cli
