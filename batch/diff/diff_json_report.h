// The diff as one JSON document, written as it is found: "changed" streams straight out, the
// other lists wait in a spool (memory up to a chunk, then an anonymous temporary file) and follow
// it, so memory stays flat however many records differ.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "batch/diff/diff_report.h"

namespace zelmora {

class DiffJsonReport : public DiffReport {
 public:
  DiffJsonReport(std::ostream& out, std::string oldPath, std::string newPath);
  ~DiffJsonReport() override;

  void begin() override;
  void partPair(const RecordPair& parts) override;
  void changed(const RecordPair& records, const SlotChange& change) override;
  void renamed(const RecordPair& records) override;
  void moved(const RecordPair& records) override;
  void added(const RecordRef& record) override;
  void removed(const RecordRef& record) override;
  void failed(DiffSide side, const RecordRef& part, const CacheError& error) override;
  // Ends "changed", copies the spooled lists after it and writes the summary and a newline.
  // Throws FileError (io-error) when a spool cannot be written or read back.
  void finish(const DiffSummary& summary) override;

 private:
  struct Streams;
  std::unique_ptr<Streams> m_streams;
  std::string m_oldPath;
  std::string m_newPath;
};

}  // namespace zelmora
