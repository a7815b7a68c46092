// apply: writes the values of an EDITS input into the file, all or nothing, after checking
// every row against it (batch/apply/apply_batch.h); the command shows what came of it.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "actions/batch_save.h"
#include "batch/address.h"
#include "batch/apply/apply_batch.h"
#include "batch/export/exported_name.h"
#include "batch/json_values.h"
#include "batch/json_writer.h"
#include "batch/spool.h"
#include "cli/commands/commands.h"
#include "cli/file_output.h"
#include "cli/usage_error.h"
#include "model/file_error.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string edits;
  bool dryRun = false;
  std::string undoPath;
};

// The dry run's list, spooled until the batch is known to be accepted.
class DryRunList : public ChangeListener {
 public:
  explicit DryRunList(bool json) : m_json(json), m_stream(&m_spool), m_writer(m_stream) {
    m_stream.exceptions(std::ios::badbit);
    if (m_json) {
      m_writer.beginArray();
    }
  }

  void change(const BatchChange& change) override {
    const std::string address = addressText(change.address);
    const std::string name = exportedName(change.nameBytes);
    ++m_count;
    if (m_json) {
      m_writer.beginObject()
          .key("address")
          .string(address)
          .key("name")
          .string(name)
          .key("slot")
          .number(change.slot)
          .key("column")
          .string(slotName(blockKind(change.address), change.slot))
          .key("old");
      writeValue(m_writer, change.oldValue);
      m_writer.key("new");
      writeValue(m_writer, change.newValue);
      m_writer.endObject();
      return;
    }
    m_stream << address << '\t' << name << '\t' << slotText(blockKind(change.address), change.slot)
             << '\t' << formatValue(change.oldValue) << '\t' << formatValue(change.newValue)
             << '\n';
  }

  void print(std::ostream& out) {
    if (m_json) {
      JsonWriter json(out);
      json.beginObject().key("dryRun").boolean(true).key("changes").splicedArray(m_writer, m_spool);
      json.endObject().finish();
      return;
    }
    out << "адрес\tимя\tслот\tбыло\tстанет\n";
    m_stream.flush();
    m_spool.release(out);
    out << "Изменится значений: " << m_count << ", ничего не записано\n";
  }

 private:
  bool m_json;
  Spool m_spool;
  std::ostream m_stream;
  JsonWriter m_writer;
  std::int64_t m_count = 0;
};

// The undo file --undo names.
class UndoFile : public UndoOutput {
 public:
  explicit UndoFile(const std::string& path) : m_path(path), m_output(path) {}

  std::ostream& stream() override { return m_output.stream(); }
  void finish() override { m_output.finish(); }
  void discard() override { std::filesystem::remove(m_path); }

 private:
  std::string m_path;
  FileOutput m_output;
};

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

 private:
  DryRunList* m_dryRun;
  std::ostream& m_err;
};

[[noreturn]] void reportRejection(const BatchRejected& rejected, const CommandContext& context) {
  if (context.json) {
    JsonWriter json(context.out);
    json.beginObject().key("error");
    writeError(json, "refused", "пакет правок отклонён, ничего не записано");
    json.key("problems").beginArray();
    rejected.forEachProblem([&](const std::string& line) { json.string(line); });
    json.endArray().endObject().finish();
  } else {
    rejected.forEachProblem(
        [&](const std::string& line) { context.err << "zelmora-cli: " << line << '\n'; });
  }
  throw UsageError(rejected.what());
}

void reportWritten(std::int64_t written, const CommandContext& context) {
  if (context.json) {
    JsonWriter json(context.out);
    json.beginObject().key("written").number(written).endObject().finish();
  } else if (written == 0) {
    context.out << "Нечего менять: все значения правок уже в файле\n";
  } else {
    context.out << "Записано значений: " << written << '\n';
  }
}

// The edits ПРАВКИ names: stdin for "-", else the file, opened into file.
std::istream& openEdits(const std::string& edits, std::ifstream& file) {
  if (edits == "-") {
    return std::cin;
  }
  file.open(edits, std::ios::binary);
  if (!file) {
    throw FileError::cannotOpen(edits, systemReason(errno));
  }
  return file;
}

void run(const Arguments& arguments, const CommandContext& context) {
  ApplyBatch batch(arguments.path, context.files);
  std::ifstream file;
  std::istream& edits = openEdits(arguments.edits, file);
  std::optional<DryRunList> dryRun;
  std::optional<UndoFile> undo;
  if (arguments.dryRun) {
    dryRun.emplace(context.json);
  } else if (!arguments.undoPath.empty()) {
    undo.emplace(arguments.undoPath);
  }
  ApplyNotes notes(dryRun ? &*dryRun : nullptr, context.err);
  std::int64_t written = 0;
  try {
    written =
        batch.run(edits, {.dryRun = arguments.dryRun, .undo = undo ? &*undo : nullptr}, notes);
  } catch (const BatchRejected& rejected) {
    reportRejection(rejected, context);
  } catch (const BatchRefused& error) {
    throw UsageError(std::string("пакет правок отклонён: ") + error.what());
  }
  if (dryRun) {
    dryRun->print(context.out);
  } else {
    reportWritten(written, context);
  }
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "ПРАВКИ", arguments.edits, "правки; «-» — читать из stdin");
  command.add_flag("--dry-run", arguments.dryRun,
                   "только показать, что изменится (адрес, имя, слот, было, станет)");
  command
      .add_option("--undo", arguments.undoPath,
                  "сначала записать в файл ОТКАТ правки, которые вернут прежние значения")
      ->type_name("ОТКАТ");
}

}  // namespace

const CommandSetup kApplySetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
