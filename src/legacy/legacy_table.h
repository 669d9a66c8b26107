// A legacy table: one dBASE file in the legacy folder, read through its
// declared fields. It opens read-only, shared for reading (on Windows no
// other program may write it while it is open), checks that every declared
// field exists with a compatible type, walks the live records in file order
// (deleted records are never visited, counted or found) and looks records up
// by a field's value through an index built once per field.
//
// The TableDecl given to the constructor must outlive the table. References
// to the table's LegacyField objects stay valid for the table's whole life;
// a field reads the table's current record. Tables are independent of each
// other: a lookup in one never moves another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/currency.h"
#include "legacy/byte_source.h"
#include "legacy/code_page_choice.h"
#include "legacy/field_decl.h"

namespace sorvan::legacy {

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

class LegacyTable;

// A declared field, bound to the file's field of the same name while the
// table is open. Reading a field of a closed table, or with no current record,
// fails.
class LegacyField {
 public:
  // The value as UTF-8 text: text fields without their trailing padding,
  // numbers as stored, without blanks around them.
  std::string AsString() const;
  // The text read as a whole number by the shared integer rule.
  int32_t AsInteger() const;
  // The value as Currency; an empty number reads as 0.
  Currency AsCurrency() const;
  // A logical field's value: true, false or unknown.
  std::optional<bool> AsBoolean() const;

  std::string_view Name() const { return decl_->name; }
  const FieldDecl& Decl() const { return *decl_; }

 private:
  friend class LegacyTable;
  LegacyField(LegacyTable& table, const FieldDecl& decl) : table_(&table), decl_(&decl) {}

  LegacyTable* table_;
  const FieldDecl* decl_;
  int bound_index_ = -1;  // index into the open table's readers
};

class LegacyTable {
 public:
  explicit LegacyTable(const TableDecl& decl);
  ~LegacyTable();
  LegacyTable(const LegacyTable&) = delete;
  LegacyTable& operator=(const LegacyTable&) = delete;

  // Allowed only while the table is closed.
  void SetDatabaseName(const std::string& folder);
  // The code page to read the text in whatever the file marks (a converter
  // name, see CodePageFromSetting); nothing lets the file decide. Takes
  // effect at the next Open.
  void SetCodePage(std::optional<std::string> code_page) { code_page_setting_ = std::move(code_page); }

  // Opens the declared file in the folder SetDatabaseName gave; nothing
  // happens when the table is open. Fails with the reader's message for a missing or damaged file,
  // "Field '%s' not found" or "Type mismatch for field '%s', expecting: %s
  // actual: %s". On success the first live record is current.
  void Open();
  // Opens the table from `source` instead of the folder (tests, fuzzing),
  // with the text of its code-page file when it has one.
  void OpenFrom(std::unique_ptr<ByteSource> source, std::optional<std::string> cpg_file = std::nullopt);
  void Close();
  bool Active() const;

  // Live records; a walk from First to Eof visits exactly this many. -1 for
  // a count beyond the 32-bit range.
  int32_t RecordCount() const;
  // Fails, naming the file, both figures and what to do, when the file's
  // records and its header's count disagree (see record_count_check.h). The
  // walk reads the records both agree on: it never reaches records the
  // header does not count, and ends before those it counts but the file
  // lacks.
  void CheckRecordCounts() const;
  // Throws LegacyFileChanged, naming the file, when it is no longer what
  // Open read (size, time, any record's bytes, read again). Every record a
  // walk or a lookup reads is checked the same way as it is read.
  void CheckUnchanged() const;
  // The file as opened, for messages.
  const std::string& FileLabel() const;
  // The code page the text is read in, and why (see code_page_choice.h).
  const CodePageChoice& CodePage() const;
  // For an open file without a mark (nor a setting or .cpg that decides for
  // it): how often each byte occurs in its text fields; nullptr otherwise.
  const ByteHistogram* UnmarkedTextBytes() const;
  // Replaces the code page detected for such a file by one decided for its
  // whole folder (see folder_code_page.h), before any text is read.
  void UseFolderCodePage(const CodePageChoice& choice);
  // Up to five distinct text values read so far that hold letters outside
  // ASCII: what the operator checks to see the accents come out right.
  const std::vector<std::string>& AccentedSamples() const { return samples_; }
  void First();
  void Next();
  bool Eof() const;
  // The current record's number in the file, 1-based, deleted records
  // included (what a dBASE browser shows); 0 past the end.
  uint32_t RecNo() const;
  // The declared field read last, "" before any read: the source of a value
  // that failed on its way to the target.
  std::string_view LastFieldRead() const { return last_field_read_; }

  // Field names match without regard to letter case.
  LegacyField& FieldByName(std::string_view name);
  std::string AsString(std::string_view field) { return FieldByName(field).AsString(); }
  int32_t AsInteger(std::string_view field) { return FieldByName(field).AsInteger(); }
  Currency AsCurrency(std::string_view field) { return FieldByName(field).AsCurrency(); }

  // Makes the first live record, in file order, whose `field` equals `key`
  // current and answers true; answers false and keeps the current record when
  // none does. Values compare as the field reads as text; trailing blanks of
  // the key are ignored. loCaseInsensitive ignores letter case; loPartialKey
  // matches values that begin with the key. Whole-value lookups use an index
  // of the field, built at the first lookup.
  bool Locate(std::string_view field, std::string_view key, unsigned options);

 private:
  friend class LegacyField;
  struct OpenState;

  OpenState& State() const;
  uint32_t CurrentIndex() const;
  void Bind(OpenState& state);
  static std::optional<uint32_t> FirstLiveFrom(OpenState& state, uint32_t index);
  static const std::unordered_map<std::string, uint32_t>& IndexOf(OpenState& state, int bound, bool fold);
  static std::optional<uint32_t> ScanForPrefix(OpenState& state, int bound, std::string_view prefix, bool fold);

  const TableDecl* decl_;
  std::string table_name_;
  std::string database_name_;
  std::vector<LegacyField> fields_;
  std::unique_ptr<OpenState> state_;
  std::optional<std::string> code_page_setting_;
  mutable std::string_view last_field_read_;
  mutable std::vector<std::string> samples_;
};

}  // namespace sorvan::legacy
