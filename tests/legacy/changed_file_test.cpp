// A legacy file written while the run holds it open (the old system still
// running): every record read is checked against what the open read, and a
// look at the whole file says whether it is still what was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "core/failure.h"
#include "legacy/dbf_file.h"
#include "legacy/legacy_table.h"
#include "support/dbf_writer.h"
#include "support/temp_dir.h"

namespace sorvan::legacy {
namespace {

using sorvan::testing::DbfWriter;
using sorvan::testing::TempDir;

constexpr FieldDecl kFields[] = {{"CODE", FieldKind::kText, 100}};
const TableDecl kCodes{"TBCodes", "CODES01.DBF", kFields};
constexpr int kRecords = 20000;  // 2 MB: several read blocks of 256 KiB

// Overwrites `bytes` at `offset` of `file`.
void WriteAt(const std::filesystem::path& file, std::streamoff offset, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Edit {
  const char* name;
  std::function<void(const std::filesystem::path&)> change;
  const char* told;  // what the message says changed; nullptr: nothing did
};

class ChangedFile : public ::testing::TestWithParam<Edit> {
 protected:
  void SetUp() override {
    DbfWriter writer({{"CODE", 'C', 100}});
    for (int i = 1; i <= kRecords; ++i) writer.Add({"C" + std::to_string(i)});
    file = writer.WriteTo(dir.path() / "CODES01.DBF");
    table.SetDatabaseName(dir.path().string());
    table.Open();
  }
  TempDir dir;
  std::filesystem::path file;
  LegacyTable table{kCodes};
};

// The header (32 bytes, one field descriptor of 32, the terminator) comes
// first; then records of 101 bytes (the flag and CODE).
std::streamoff RecordOffset(int number) { return 32 + 32 + 1 + std::streamoff{number - 1} * 101; }

// Windows lets no one write a file the table holds open: the write itself
// is refused (below), so there is no change to see.
#ifdef _WIN32
#define SKIP_WHERE_WRITES_ARE_REFUSED() GTEST_SKIP() << "Windows refuses the write itself"
#else
#define SKIP_WHERE_WRITES_ARE_REFUSED() (void)0
#endif

TEST_P(ChangedFile, IsToldNamingTheFileAndWhatChanged) {
  SKIP_WHERE_WRITES_ARE_REFUSED();
  GetParam().change(file);
  if (GetParam().told == nullptr) {
    EXPECT_NO_THROW(table.CheckUnchanged());
    return;
  }
  try {
    table.CheckUnchanged();
    FAIL() << "no change seen";
  } catch (const LegacyFileChanged& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("O arquivo " + file.string() + " foi alterado durante a importação"), std::string::npos)
        << text;
    EXPECT_NE(text.find(GetParam().told), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, ChangedFile,
                         ::testing::Values(Edit{"untouched", [](const std::filesystem::path&) {}, nullptr},
                                           Edit{"a record appended",
                                                [](const std::filesystem::path& f) {
                                                  std::ofstream(f, std::ios::app | std::ios::binary) << " C99999    ";
                                                },
                                                "o tamanho mudou"},
                                           Edit{"a record edited in place",
                                                [](const std::filesystem::path& f) {
                                                  const auto before = std::filesystem::last_write_time(f);
                                                  WriteAt(f, RecordOffset(2) + 1, "X");
                                                  std::filesystem::last_write_time(f, before + std::chrono::seconds(2));
                                                },
                                                "a data de modificação mudou"},
                                           Edit{"a record edited in place, its time put back",
                                                [](const std::filesystem::path& f) {
                                                  const auto before = std::filesystem::last_write_time(f);
                                                  WriteAt(f, RecordOffset(2) + 1, "X");
                                                  std::filesystem::last_write_time(f, before);
                                                },
                                                "o registro 2 mudou"},
                                           Edit{"the file removed",
                                                [](const std::filesystem::path& f) { std::filesystem::remove(f); },
                                                "o arquivo não pode mais ser lido"}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(ChangedFile, WalkStopsAtARecordEditedAfterTheOpen) {
  SKIP_WHERE_WRITES_ARE_REFUSED();
  const auto before = std::filesystem::last_write_time(file);
  WriteAt(file, RecordOffset(15000) + 1, "EDITADO");
  std::filesystem::last_write_time(file, before);
  int walked = 0;
  try {
    for (table.First(); !table.Eof(); table.Next(), ++walked) table.AsString("CODE");
    FAIL() << "the edited record was read";
  } catch (const LegacyFileChanged& e) {
    EXPECT_NE(std::string(e.what()).find("o registro 15000 mudou"), std::string::npos) << e.what();
  }
  // Every record before the edited one, read as it was.
  EXPECT_LT(walked, 15000);
}

#ifdef _WIN32
// The old system, still open on a till, is told the file is in use while
// the run holds it; once the table is closed it may write again.
TEST_F(ChangedFile, WriteIsRefusedWhileTheTableHoldsTheFile) {
  EXPECT_FALSE(std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).is_open());
  EXPECT_TRUE(std::ifstream(file, std::ios::binary).is_open());  // reading is shared
  table.Close();
  EXPECT_TRUE(std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).is_open());
}
#endif

// What the check relies on: a record edited in any one byte, to any other
// value, no longer matches what was read at the open; records of every
// length, so whole eight-byte words and the bytes after them are covered.
TEST(RecordFingerprint, ChangesWithAnySingleByteOfTheRecord) {
  for (size_t length = 1; length <= 41; ++length) {
    std::vector<uint8_t> record(length);
    for (size_t i = 0; i < length; ++i) record[i] = static_cast<uint8_t>('A' + i % 26);
    const uint32_t read = RecordFingerprintOf(record);
    for (size_t at = 0; at < length; ++at) {
      for (const uint8_t delta : {uint8_t{1}, uint8_t{0x20}, uint8_t{0x80}, uint8_t{0xff}}) {
        std::vector<uint8_t> edited = record;
        edited[at] = static_cast<uint8_t>(edited[at] ^ delta);
        EXPECT_NE(RecordFingerprintOf(edited), read) << "length " << length << ", byte " << at;
      }
    }
  }
}

}  // namespace
}  // namespace sorvan::legacy
