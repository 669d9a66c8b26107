// ImportRun's copy of what it replaces, and the run that puts such a copy
// back (see import_run_impl.h).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/copy_words.h"
#include "app/import_run_impl.h"
#include "core/byte_sink.h"
#include "core/failure.h"
#include "core/local_time.h"
#include "core/paths.h"
#include "core/platform.h"
#include "stages/stage_table.h"
#include "target/store_copy_restore.h"
#include "target/store_copy_writer.h"

namespace sorvan {

namespace {

// The copies of the database `identity` in `folders` kept after `made_at`,
// oldest first. A file that is not a readable copy is no copy.
std::vector<LaterCopy> LaterCopies(const std::vector<std::filesystem::path>& folders, const std::string& identity,
                                   const std::string& made_at, const std::filesystem::path& self) {
  // Times are compared as text, in the filter and in the sort, so the LocalTimeText format that
  // KeepCopy writes decides what counts as later.
  std::vector<LaterCopy> later;
  std::vector<std::filesystem::path> seen;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    // A folder that cannot be opened gives an empty iteration through the error code, so a copy
    // folder that does not exist yet adds nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::filesystem::path file = entry.path();
      if (file.extension() != ".sql") continue;
      std::error_code same;
      if (std::filesystem::equivalent(file, self, same)) continue;
      // The caller passes the restored copy's folder and the configured one, often the same.
      // Comparing the files themselves rather than their paths keeps a copy from being listed
      // twice when one path is relative and the other absolute.
      if (std::any_of(seen.begin(), seen.end(),
                      [&](const std::filesystem::path& s) { return std::filesystem::equivalent(s, file, same); })) {
        continue;
      }
      // Recorded before the header is read, so a file that turns out not to be a copy is not
      // opened again through the second folder.
      seen.push_back(file);
      try {
        const target::CopyFileHeader header = target::ReadCopyHeader(file);
        if (header.identity == identity && header.made_at > made_at) {
          later.push_back({PathToUtf8(file), header.made_at, header.made_by});
        }
      } catch (const std::exception&) {
        // Not a copy of ours: nothing to compare.
      }
    }
  }
  std::sort(later.begin(), later.end(), [](const LaterCopy& a, const LaterCopy& b) { return a.made_at < b.made_at; });
  return later;
}

}  // namespace

// Writes the rows the purge will remove, and the generators, to a new .sql file. A dry run sends
// the same rows through a counting sink, so it reports size and row count without creating the
// folder or the file. A restoring run comes here too and marks its copy "desfazer".
void ImportRun::Impl::KeepCopy() {
  target::Connection& connection = components_.IB_Torvale;
  const auto now = std::chrono::system_clock::now();
  const std::filesystem::path folder = inputs_.settings.copy_folder.empty()
                                           ? ProgramFolder() / kCopyFolderName
                                           : PathFromUtf8(inputs_.settings.copy_folder);
  const auto file_named = [&folder](const std::string& name) { return folder / PathFromUtf8(name + ".sql"); };
  // The probe checks the full path with its .sql ending, as the file will be created, so an
  // earlier copy's name is not reused.
  const std::filesystem::path file =
      file_named(FirstFreeName(CopyFileName(inputs_.settings.database, now), [&](const std::string& name) {
        std::error_code probe;
        return std::filesystem::exists(file_named(name), probe);
      }));
  const std::string shown = PathToUtf8(file);
  phase_ = Phase::kCopying;
  ReportKeeper::PhaseTimer timer(keeper_, RunPhase::kCopying);
  StartStep(kCopyCaption);
  int64_t rows = 0;
  for (const TableRowsBefore& t : keeper_.Report().rows_before) rows += t.rows;
  // The sum is kept in 64 bits and capped for the observer's 32-bit count: 3,000,000,000 rows are
  // announced as 2,147,483,647. Only the progress total is capped, not what is copied.
  observer_.RecordsToWalk(static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX)));
  // The same `now` dates the file name and the header. The identity stored here is what
  // CheckTheCopy later compares with the connected database.
  const target::CopyHeader header{connection.DatabaseName(), target::DatabaseIdentity(connection), LocalTimeText(now),
                                  Restoring() ? "desfazer" : "importacao",
                                  std::string("importacao-sorvan ") + SORVAN_VERSION};
  const auto each_row = [this] {
    observer_.RecordDone();
    StopIfAsked();
  };
  try {
    if (inputs_.dry_run) {
      CountingSink counted;
      const target::CopyFigures figures =
          target::WriteStoreCopy(connection, purge_plan_, stages::GeneratorOrder(), header, counted, each_row);
      keeper_.Copy({shown, static_cast<int64_t>(counted.Bytes()), figures.total_rows, false});
      return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      // Thrown inside the try so that a folder that cannot be made reaches the operator in the
      // same wording as a file that cannot be written.
      throw FileNotWritten(PathToUtf8(folder),
                           "a pasta das cópias não pôde ser criada (sem permissão? um arquivo com o mesmo nome?)");
    }
    FileSink sink(file);
    const target::CopyFigures figures =
        target::WriteStoreCopy(connection, purge_plan_, stages::GeneratorOrder(), header, sink, each_row);
    // Reached only when WriteStoreCopy has returned, so a copy that failed halfway is not reported
    // as kept. The last value tells a written copy from a dry run's estimate.
    keeper_.Copy({shown, figures.bytes, figures.total_rows, true});
  } catch (const FileNotWritten& e) {
    throw Failure(CopyNotWrittenText(shown, e.Reason()));
  } catch (const target::CopyImpossible& e) {
    throw Failure(CopyImpossibleText(shown, e.what()));
  }
}

// Runs before RestoreTheCopy and leaves it two things: restored_, the verified header, and
// restorer_, already checked against the store. The file is verified first, because the identity
// and date used in the next tests come from it.
void ImportRun::Impl::CheckTheCopy() {
  target::Connection& connection = components_.IB_Torvale;
  const std::filesystem::path file = PathFromUtf8(inputs_.restore_copy);
  try {
    restored_ = target::VerifyCopyFile(file);
  } catch (const target::CopyFileRefused& e) {
    throw Failure(CopyRefusedText(e));
  }
  const std::string identity = target::DatabaseIdentity(connection);
  if (restored_.identity != identity) throw Failure(OtherDatabaseText(inputs_.restore_copy, restored_, identity));
  // A bare file name has an empty parent path, which cannot be listed, so "." stands for the
  // current folder.
  const std::vector<LaterCopy> later =
      LaterCopies({file.parent_path().empty() ? "." : file.parent_path(), PathFromUtf8(inputs_.settings.copy_folder)},
                  identity, restored_.made_at, file);
  if (!later.empty()) {
    // Later copies mean the store was replaced again after this one was made. Going back past them
    // needs restore_older, and even then the operator is told which copies are skipped.
    if (!inputs_.restore_older) throw Failure(LaterCopiesRefusal(inputs_.restore_copy, later));
    Tell(LaterCopiesNotice(inputs_.restore_copy, later));
  }
  Checkpoint();
  // Every table, column and generator the copy names is one the run may
  // write, and each statement prepares against the store as it is now.
  restorer_ = std::make_unique<target::CopyRestorer>(connection, stages::PurgeOrder(), stages::GeneratorOrder());
  restorer_->Check(file);
}

void ImportRun::Impl::RestoreTheCopy() {
  // Turns the restorer's callbacks into the run's report and progress. A table has no closing
  // callback in use here: it ends when the next one starts or when this object is destroyed.
  class Progress final : public target::RestoreProgress {
   public:
    Progress(Impl& run, std::string file) : run_(run), file_(std::move(file)) {}
    // Closes the last table, which no further TableStarted follows, and also the open one when
    // Restore leaves by an exception.
    ~Progress() override { End(); }
    void TableStarted(std::string_view table) override {
      End();
      run_.stage_table_ = std::string(table);
      // The lambda reads rows_ through this object, so the keeper may call it only while Progress
      // is alive.
      run_.keeper_.StartTable(table, {file_, [this] { return static_cast<uint32_t>(rows_); }});
      open_ = true;
      rows_ = 0;
    }
    void RowDone() override {
      // Counted before StopIfAsked, so a row already restored is in the figures even if the run
      // stops on it.
      ++rows_;
      run_.keeper_.RecordDone();
      run_.observer_.RecordDone();
      run_.StopIfAsked();
    }
    void End() {
      // Makes End harmless before the first table and when it is called twice for the same one.
      if (!open_) return;
      run_.keeper_.EndTable(rows_, rows_);
      run_.stage_table_.clear();
      open_ = false;
    }

   private:
    Impl& run_;
    std::string file_;
    bool open_ = false;
    int64_t rows_ = 0;
  };
  StartStep(kRestoreCaption);
  observer_.RecordsToWalk(static_cast<int32_t>(std::min<int64_t>(restored_.rows, INT32_MAX)));
  const std::filesystem::path file = PathFromUtf8(inputs_.restore_copy);
  // The restorer that checked the copy, with the columns it read.
  target::CopyRestorer& restorer = *restorer_;
  {
    // The inner scope destroys Progress here, so the last table is closed in the report before the
    // generators are set.
    Progress progress(*this, FileNameOf(inputs_.restore_copy));
    restorer.Restore(file, progress);
  }
  restorer.SetGenerators(restored_);
}

}  // namespace sorvan
