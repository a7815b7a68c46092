// apply: writes the values of an EDITS input into the file, all or nothing, after checking
// every row against it.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "actions/batch_save.h"
#include "actions/open_file.h"
#include "cli/address.h"
#include "cli/apply_edits.h"
#include "cli/apply_resolver.h"
#include "cli/bits_text.h"
#include "cli/command.h"
#include "cli/export_name.h"
#include "cli/file_output.h"
#include "cli/json_stream.h"
#include "cli/json_values.h"
#include "cli/spool.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"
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

std::string columnName(const BatchChange& change) {
  return change.address.object ? objectSlotName(change.slot) : partSlotName(change.slot);
}

// The dry run's list, spooled until the batch is known to be accepted.
class DryRunList : public ChangeListener {
 public:
  explicit DryRunList(bool json) : m_json(json), m_stream(&m_spool), m_writer(m_stream) {
    // A failed spool write throws instead of silently dropping changes from the list.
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
          .string(columnName(change))
          .key("old");
      writeValue(m_writer, change.oldValue);
      m_writer.key("new");
      writeValue(m_writer, change.newValue);
      m_writer.endObject();
      return;
    }
    m_stream << address << '\t' << name << '\t' << change.slot << " (" << columnName(change)
             << ")\t" << formatValue(change.oldValue) << '\t' << formatValue(change.newValue)
             << '\n';
  }

  // In JSON mode two writers share the output: json writes the outer object and m_writer the array
  // inside it. Each is flushed before the other's bytes follow, or the pieces would come out of
  // order.
  void print(std::ostream& out) {
    if (m_json) {
      JsonWriter json(out);
      // An empty raw value makes the writer put the separator; the spooled array follows it.
      json.beginObject().key("dryRun").boolean(true).key("changes").raw("", rapidjson::kArrayType);
      json.flush();
      m_writer.flush();
      m_spool.release(out);
      m_writer.endArray();
      m_writer.flush();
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
  // The writer writes to the stream and the stream to the spool, so these three must stay declared
  // in this order, each built before the one that uses it.
  Spool m_spool;
  std::ostream m_stream;
  JsonWriter m_writer;
  std::int64_t m_count = 0;
};

// The undo file: a JSON list of edits that writes every changed slot's old bits back.
class UndoFile : public ChangeListener {
 public:
  explicit UndoFile(const std::string& path)
      : m_path(path), m_output(path), m_writer(m_output.stream()) {
    m_writer.beginArray();
  }

  // Stores the old bits rather than decimal text, so that no rounding comes between the old value
  // and the restored one.
  void change(const BatchChange& change) override {
    m_writer.beginObject()
        .key("address")
        .string(addressText(change.address))
        .key("name")
        .string(exportedName(change.nameBytes))
        .key("slot")
        .number(change.slot)
        .key("bits")
        .string(bitsText(change.oldValue))
        .endObject();
  }

  void finish() {
    m_writer.endArray().finish();
    m_output.finish();
  }
  void remove() { std::filesystem::remove(m_path); }

 private:
  std::string m_path;
  FileOutput m_output;
  JsonWriter m_writer;
};

// Tells both the dry run and the undo file of each change.
class BothListeners : public ChangeListener {
 public:
  // Either pointer may be null. run makes an undo file only without a dry run, so at most one is
  // set there.
  BothListeners(ChangeListener* first, ChangeListener* second) : m_first(first), m_second(second) {}
  void change(const BatchChange& change) override {
    if (m_first != nullptr) {
      m_first->change(change);
    }
    if (m_second != nullptr) {
      m_second->change(change);
    }
  }

 private:
  ChangeListener* m_first;
  ChangeListener* m_second;
};

// The refusal as --json prints it: every problem of the rows read, then what stopped the
// reading, when something did.
void printJsonRefusal(EditResolver& resolver, std::ostream& out, const char* readFailure) {
  JsonWriter json(out);
  json.beginObject().key("error");
  writeError(json, "refused", "пакет правок отклонён, ничего не записано");
  json.key("problems").beginArray();
  resolver.forEachProblem([&](const std::string& line) { json.string(line); });
  if (readFailure != nullptr) {
    json.string(readFailure);
  }
  json.endArray().endObject().finish();
}

// JSON mode puts the problems into the output document, text mode prints them line by line to err.
// Both then throw, so run never goes on to the save.
void reportRefusal(EditResolver& resolver, const CommandContext& context) {
  if (context.json) {
    printJsonRefusal(resolver, context.out, nullptr);
  } else {
    resolver.forEachProblem(
        [&](const std::string& line) { context.err << "zelmora-cli: " << line << '\n'; });
  }
  throw UsageError("пакет правок отклонён (ошибок: " + std::to_string(resolver.problemCount()) +
                   "), ничего не записано");
}

// Reading the edits drives the work: the resolver checks each row, adds its changes to the batch
// and tells the listeners. The batch reaches print or saveBatch only after the whole input was
// read without a problem, so a bad last row also stops the rows before it.
void run(const Arguments& arguments, const CommandContext& context) {
  const OpenedFile opened = openFile(arguments.path, context.files);
  const std::int64_t fileLength = context.files.open(arguments.path, OpenMode::Read)->length();
  std::ifstream file;
  if (arguments.edits != "-") {
    file.open(arguments.edits, std::ios::binary);
    if (!file) {
      throw CacheError::cannotOpen(arguments.edits, std::strerror(errno));
    }
  }
  std::istream& in = arguments.edits == "-" ? std::cin : file;

  std::unique_ptr<DryRunList> dryRun;
  if (arguments.dryRun) {
    dryRun = std::make_unique<DryRunList>(context.json);
  }
  std::unique_ptr<UndoFile> undo;
  // A dry run writes nothing, not even the undo file.
  if (!arguments.undoPath.empty() && !arguments.dryRun) {
    // Built before the edits are read, because the resolver reports changes while rows still
    // arrive; hence the removal in the catch below.
    undo = std::make_unique<UndoFile>(arguments.undoPath);
  }
  BothListeners listeners(dryRun.get(), undo.get());
  EditResolver resolver(arguments.path, opened, fileLength, context.files, &listeners);
  try {
    try {
      // A row the resolver rejects does not throw here: it is counted and reading goes on, so one
      // run can report many problems.
      readEdits(in, resolver);
    } catch (const UsageError& error) {
      // Edits that do not read to their end are a refused batch too.
      if (context.json) {
        printJsonRefusal(resolver, context.out, error.what());
      }
      throw;
    }
    // readCsvEdits takes a failed read for the end of the input, so without this check a table cut
    // off between two rows would pass as complete. A normal end sets eofbit and failbit, not
    // badbit.
    if (in.bad()) {
      throw CacheError::ioError("прочитать правки", 0, std::strerror(errno));
    }
    // These entries are only a warning: they do not add to problemCount, so the batch can still be
    // written.
    for (const std::string& line : resolver.notAppliedLines()) {
      context.err << "zelmora-cli: не применяются записи списка " << line << '\n';
    }
    if (resolver.problemCount() > 0) {
      reportRefusal(resolver, context);
    }
  } catch (...) {
    // Covers every failure up to here, the refusal above included. The save lies outside this
    // block, so the undo file stays when saveBatch throws.
    if (undo) {
      undo->remove();
    }
    throw;
  }
  // batch() sorts writes and records by offset if the rows came in another order; the listeners
  // heard the changes row by row as read.
  const SaveBatch& batch = resolver.batch();
  if (dryRun) {
    dryRun->print(context.out);
    return;
  }
  // The undo file is completed before the save, while the old values are still in the target file.
  if (undo) {
    undo->finish();
  }
  // Empty when every edit equals the value already stored; the save is skipped and the command
  // still succeeds. An undo file then holds an empty list.
  if (!batch.writes.empty()) {
    try {
      saveBatch(arguments.path, batch, context.files);
    } catch (const BatchRefused& error) {
      throw UsageError(std::string("пакет правок отклонён: ") + error.what());
    }
  }
  // The number reported is of changed slots, not rows: a part row with 19 cells of which 2 differ
  // adds 2.
  if (context.json) {
    JsonWriter json(context.out);
    json.beginObject()
        .key("written")
        .number(static_cast<std::int64_t>(batch.writes.size()))
        .endObject()
        .finish();
  } else if (batch.writes.empty()) {
    context.out << "Нечего менять: все значения правок уже в файле\n";
  } else {
    context.out << "Записано значений: " << batch.writes.size() << '\n';
  }
}

}  // namespace

void addApplyCommand(CLI::App& app, Invocation& invocation) {
  // Shared, because parsing fills it and the command reads it after this function has returned.
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(
      app, invocation, "apply",
      "записывает в файл значения из ПРАВОК (таблица export, изменённая, или список правок "
      "JSON) — все или ни одного");
  addArgument(*command, "ФАЙЛ", arguments->path, "файл cache.bin");
  addArgument(*command, "ПРАВКИ", arguments->edits, "правки; «-» — читать из stdin");
  command->add_flag("--dry-run", arguments->dryRun,
                    "только показать, что изменится (адрес, имя, слот, было, станет)");
  command
      ->add_option("--undo", arguments->undoPath,
                   "сначала записать в файл ОТКАТ правки, которые вернут прежние значения")
      ->type_name("ОТКАТ");
  // The callback only stores the work for later and keeps its own share of arguments; invocation
  // is captured by reference, so it must outlive the parsing.
  command->callback([arguments, &invocation] {
    invocation.run = [arguments](const CommandContext& context) { run(*arguments, context); };
  });
}

}  // namespace zelmora::cli
