// The readable diff: changes grouped under their part, one line each, the summary last
// ("частей: 2 изменено, 1 добавлена; объектов: 14 изменено, 3 удалено").
#pragma once

#include <ostream>

#include "batch/diff/diff_report.h"

namespace zelmora::cli {

class DiffTextReport : public DiffReport {
 public:
  explicit DiffTextReport(std::ostream& out) : m_out(out) {}

  void begin() override {}
  void partPair(const RecordPair& parts) override;
  void changed(const RecordPair& records, const SlotChange& change) override;
  void renamed(const RecordPair& records) override;
  void moved(const RecordPair& records) override;
  void added(const RecordRef& record) override;
  void removed(const RecordRef& record) override;
  void failed(DiffSide side, const RecordRef& part, const CacheError& error) override;
  void finish(const DiffSummary& summary) override;

 private:
  // The heading of the current part pair, written before its first line.
  void heading();

  std::ostream& m_out;
  RecordPair m_parts;
  bool m_headingPending = false;
};

}  // namespace zelmora::cli
