/*
 * Saves a run's report as a text file and a JSON file that share one name. SaveReport takes the
 * folders in order, asks DatedReportFiles for a name free in that folder and hands the pair to
 * WriteReportFiles; a Failure there is noted and the next folder is tried. The caller gets a
 * sentence either way, with the reasons joined by "; " when no folder worked.
 */
#include "app/report_files.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/failure.h"
#include "core/local_time.h"
#include "core/paths.h"

namespace sorvan {
namespace {

void WriteWhole(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  // A stream keeps trouble in its state and does not throw by default, so without this flush a
  // full disk would show up only in the destructor, which tells nobody.
  if (!out.flush()) {
    throw Failure("não foi possível gravar " + PathToUtf8(file) + " (a pasta aceita gravação? há espaço no disco?)");
  }
}

}  // namespace

void WriteReportFiles(const RunReport& report, const ReportFiles& files) {
  for (const std::filesystem::path* file : {&files.text, &files.json}) {
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    if (error) {
      throw Failure("não foi possível criar a pasta " + PathToUtf8(file->parent_path()) + ": " + error.message());
    }
  }
  WriteWhole(files.text, ReportText(report, ReportLists::kWhole));
  WriteWhole(files.json, ReportJson(report));
}

ReportFiles DatedReportFiles(const std::filesystem::path& folder, std::time_t when) {
  const auto files_named = [&folder](const std::string& name) {
    return ReportFiles{folder / (name + ".txt"), folder / (name + ".json")};
  };
  const std::string name =
      FirstFreeName(LocalTimeText(std::chrono::system_clock::from_time_t(when), "importacao-%Y%m%d-%H%M%S"),
                    [&files_named](const std::string& candidate) {
                      const ReportFiles files = files_named(candidate);
                      std::error_code error;
                      // One file of the pair is enough to make the name taken, so the two carry
                      // the same suffix.
                      return std::filesystem::exists(files.text, error) || std::filesystem::exists(files.json, error);
                    });
  return files_named(name);
}

std::string SaveReport(const RunReport& report, const std::vector<std::filesystem::path>& folders, std::time_t when) {
  std::string problems;
  for (const std::filesystem::path& folder : folders) {
    if (folder.empty()) continue;
    const ReportFiles files = DatedReportFiles(folder, when);
    try {
      WriteReportFiles(report, files);
      return "Relatório completo: " + PathToUtf8(files.text) + " (e " + PathToUtf8(files.json.filename()) + ").";
    } catch (const Failure& f) {
      problems += (problems.empty() ? "" : "; ") + std::string(f.what());
    }
  }
  return "O relatório não pôde ser gravado: " + problems + ".";
}

}  // namespace sorvan
