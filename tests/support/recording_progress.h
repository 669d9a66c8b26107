// RecordingProgress: what a stage reports, kept for tests that run a stage
// alone ("walk 3", "done", "dropped CODE", "stock0 CODE",
// "left TABELA.COLUNA").
#pragma once

#include <string>
#include <vector>

#include "stages/stage_progress.h"

namespace sorvan::testing {

// The lines of `log` that start with `prefix`, in order.
inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : log) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

class RecordingProgress : public stages::StageProgress {
 public:
  void RecordsToWalk(int32_t count) override { log.push_back("walk " + std::to_string(count)); }
  void RecordDone() override { log.push_back("done"); }
  void ProductDropped(const std::string& code, const std::string&, uint32_t) override {
    log.push_back("dropped " + code);
  }
  void StockZeroed(const std::string& code, const std::string&) override { log.push_back("stock0 " + code); }
  void ValueLeftOut(std::string_view table, std::string_view column, std::string_view, std::string_view) override {
    log.push_back("left " + std::string(table) + "." + std::string(column));
  }

  // Lines that start with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const { return LinesStartingWith(log, prefix); }

  std::vector<std::string> log;
};

}  // namespace sorvan::testing
