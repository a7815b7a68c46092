// apply: writes the values of an EDITS input into the file, all or nothing, after checking
// every row against it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "actions/batch_save.h"
#include "actions/open_file.h"
#include "cli/apply_address.h"
#include "cli/apply_edits.h"
#include "cli/apply_resolver.h"
#include "cli/command.h"
#include "cli/export_json.h"
#include "cli/export_name.h"
#include "cli/export_output.h"
#include "cli/json_values.h"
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

std::string columnName(const SlotChange& change) {
  return change.object ? objectSlotName(change.slot) : partSlotName(change.slot);
}

// The dry run's list, kept in a temporary file until the batch is known to be accepted.
class DryRunList : public ChangeListener {
 public:
  explicit DryRunList(bool json) : m_json(json), m_spool(std::tmpfile()) {
    if (m_spool == nullptr) {
      throw CacheError::ioError("создать временный файл", 0, std::strerror(errno));
    }
  }
  ~DryRunList() override { std::fclose(m_spool); }
  DryRunList(const DryRunList&) = delete;
  DryRunList& operator=(const DryRunList&) = delete;

  void change(const SlotChange& change) override {
    std::string line;
    const std::string address = addressText(change.part, change.object);
    const std::string name = exportedName(change.nameBytes);
    if (m_json) {
      Json entry = {{"address", address},
                    {"name", name},
                    {"slot", change.slot},
                    {"column", columnName(change)},
                    {"old", valueJson(change.oldValue)},
                    {"new", valueJson(change.newValue)}};
      line = (m_count > 0 ? "," : "") + entry.dump();
    } else {
      line = address + "\t" + name + "\t" + std::to_string(change.slot) + " (" +
             columnName(change) + ")\t" + formatValue(change.oldValue) + "\t" +
             formatValue(change.newValue) + "\n";
    }
    ++m_count;
    if (std::fwrite(line.data(), 1, line.size(), m_spool) != line.size()) {
      throw CacheError::ioError("записать временный файл", 0, std::strerror(errno));
    }
  }

  void print(Output& output) {
    if (m_json) {
      output.append("{\"dryRun\":true,\"changes\":[");
    } else {
      output.append("адрес\tимя\tслот\tбыло\tстанет\n");
    }
    std::rewind(m_spool);
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, m_spool)) > 0;) {
      output.append({chunk, got});
    }
    output.append(m_json ? "]}\n" : "");
    if (!m_json) {
      output.append("Изменится значений: " + std::to_string(m_count) + ", ничего не записано\n");
    }
    output.finish();
  }

 private:
  static Json valueJson(float value) {
    Json json = {{"bits", bitsText(value)}, {"text", formatValue(value)}};
    json["value"] = std::isfinite(value) ? Json::parse(shortestDecimal(value)) : Json(nullptr);
    return json;
  }

  bool m_json;
  std::FILE* m_spool;
  std::int64_t m_count = 0;
};

// The undo file: a JSON list of edits that writes every changed slot's old bits back.
class UndoFile : public ChangeListener {
 public:
  explicit UndoFile(const std::string& path)
      : m_path(path),
        m_stdout(std::make_unique<std::ostringstream>()),
        m_output(*m_stdout, path),
        m_writer(m_output) {
    m_writer->StartArray();
  }

  void change(const SlotChange& change) override {
    m_writer->StartObject();
    m_writer.key("address");
    m_writer.string(addressText(change.part, change.object));
    m_writer.key("name");
    m_writer.string(exportedName(change.nameBytes));
    m_writer.key("slot");
    m_writer->Int(change.slot);
    m_writer.key("bits");
    m_writer.string(bitsText(change.oldValue));
    m_writer->EndObject();
    m_output.flushIfFull();
  }

  void finish() {
    m_writer->EndArray();
    m_output.append("\n");
    m_output.finish();
  }
  void remove() { std::filesystem::remove(m_path); }

 private:
  std::string m_path;
  std::unique_ptr<std::ostringstream> m_stdout;
  Output m_output;
  JsonWriter m_writer;
};

// Tells both the dry run and the undo file of each change.
class BothListeners : public ChangeListener {
 public:
  BothListeners(ChangeListener* first, ChangeListener* second) : m_first(first), m_second(second) {}
  void change(const SlotChange& change) override {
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

void reportRefusal(EditResolver& resolver, bool json, std::ostream& out, std::ostream& err) {
  if (json) {
    Output output(out, "");
    JsonWriter writer(output);
    writer->StartObject();
    writer.key("error");
    writer->StartObject();
    writer.key("kind");
    writer.string("refused");
    writer.key("message");
    writer.string("пакет правок отклонён, ничего не записано");
    writer->EndObject();
    writer.key("problems");
    writer->StartArray();
    resolver.forEachProblem([&](const std::string& line) {
      writer.string(line);
      output.flushIfFull();
    });
    writer->EndArray();
    writer->EndObject();
    output.append("\n");
    output.finish();
  } else {
    resolver.forEachProblem(
        [&](const std::string& line) { err << "zelmora-cli: " << line << '\n'; });
  }
  throw UsageError("пакет правок отклонён (ошибок: " + std::to_string(resolver.problemCount()) +
                   "), ничего не записано");
}

void run(const Arguments& arguments, bool json, std::ostream& out, std::ostream& err) {
  const OpenedFile opened = openFile(arguments.path);
  std::error_code sizeError;
  const auto fileLength = std::filesystem::file_size(arguments.path, sizeError);
  if (sizeError) {
    throw CacheError::cannotOpen(arguments.path, sizeError.message());
  }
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
    dryRun = std::make_unique<DryRunList>(json);
  }
  std::unique_ptr<UndoFile> undo;
  if (!arguments.undoPath.empty()) {
    undo = std::make_unique<UndoFile>(arguments.undoPath);
  }
  BothListeners listeners(dryRun.get(), undo.get());
  EditResolver resolver(arguments.path, opened, static_cast<std::int64_t>(fileLength), &listeners);
  try {
    readEdits(in, resolver);
    if (in.bad()) {
      throw CacheError::ioError("прочитать правки", 0, std::strerror(errno));
    }
    for (const std::string& line : resolver.notAppliedLines()) {
      err << "zelmora-cli: не применяются записи списка " << line << '\n';
    }
    if (resolver.problemCount() > 0) {
      reportRefusal(resolver, json, out, err);
    }
  } catch (...) {
    if (undo) {
      undo->remove();
    }
    throw;
  }
  const SaveBatch& batch = resolver.batch();
  if (dryRun) {
    Output output(out, "");
    dryRun->print(output);
    return;
  }
  if (undo) {
    undo->finish();
  }
  if (!batch.writes.empty()) {
    try {
      saveBatch(arguments.path, batch);
    } catch (const BatchRefused& error) {
      throw UsageError(std::string("пакет правок отклонён: ") + error.what());
    }
  }
  Output output(out, "");
  if (json) {
    output.append("{\"written\":" + std::to_string(batch.writes.size()) + "}\n");
  } else {
    output.append(batch.writes.empty()
                      ? "Нечего менять: все значения правок уже в файле\n"
                      : "Записано значений: " + std::to_string(batch.writes.size()) + "\n");
  }
  output.finish();
}

}  // namespace

void addApplyCommand(CLI::App& app, Invocation& invocation) {
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(
      app, invocation, "apply",
      "записывает в файл значения из EDITS (таблица export, изменённая, или список правок "
      "JSON) — все или ни одного");
  command->positionals_at_end(false);
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  command->add_option("EDITS", arguments->edits, "правки; «-» — читать из stdin")->required();
  command->add_flag("--dry-run", arguments->dryRun,
                    "только показать, что изменится (адрес, имя, слот, было, станет)");
  command
      ->add_option("--undo", arguments->undoPath,
                   "сначала записать в OUT правки, которые вернут прежние значения")
      ->option_text("OUT");
  command->callback([arguments, &invocation] {
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out, *invocation.err);
    };
  });
}

}  // namespace zelmora::cli
