// Report files: a run's whole report written where the technician can keep
// it, as text (ReportText, every dropped product listed) and as JSON
// (ReportJson), two files that share a dated name. The window writes one for
// every run that connected; the console when asked (--relatorio).
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run_report.h"

namespace sorvan {

struct ReportFiles {
  std::filesystem::path text;
  std::filesystem::path json;
};

// Writes the report's text to `text` and its JSON to `json`, making their
// folders; throws Failure naming the file that could not be written.
void WriteReportFiles(const RunReport& report, const ReportFiles& files);

// "importacao-AAAAMMDD-HHMMSS.txt" and ".json" in `folder`, at the local
// time `when`; "-2", "-3"... before the extension when such files exist.
ReportFiles DatedReportFiles(const std::filesystem::path& folder, std::time_t when);

// Writes the report into the first of `folders` that takes it and returns
// the sentence that says where ("Relatório completo: ..."), or why no
// folder took it.
std::string SaveReport(const RunReport& report, const std::vector<std::filesystem::path>& folders,
                       std::time_t when = std::time(nullptr));

}  // namespace sorvan
