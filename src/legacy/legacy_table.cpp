/*
 * Opens a dBASE file, chooses the code page of its text and ties each declared field to a reader,
 * after which callers walk the live records or look them up. What belongs to an open file sits in
 * one OpenState, so a null state_ means closed, and State() throws in that case. A field holds no
 * value of its own: on each call it asks its table for the current record index and reads that
 * record through the walk's cursor. Lookups read through a separate cursor and change the current
 * record only on a match.
 */
#include "legacy/legacy_table.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "core/failure.h"
#include "core/integer_text.h"
#include "core/text_encoding.h"
#include "core/trim.h"
#include "legacy/case_fold.h"
#include "legacy/code_page.h"
#include "legacy/dbf_file.h"
#include "legacy/dbf_layout.h"
#include "legacy/field_reader.h"
#include "legacy/record_count_check.h"
#include "legacy/table_path.h"

namespace sorvan::legacy {
namespace {

// A whole-number field also accepts a column of type N, but only without decimals: N with 0
// decimals passes, N with 2 is refused. Bind turns a false answer into the type mismatch failure.
bool Accepts(FieldKind kind, const FieldLayout& field) {
  switch (kind) {
    case FieldKind::kText: return field.storage == Storage::kText || field.storage == Storage::kVarText;
    case FieldKind::kFloat:
      return field.storage == Storage::kDecimalText || field.storage == Storage::kDouble ||
             field.storage == Storage::kDoubleOrdered || field.storage == Storage::kCurrency;
    case FieldKind::kSmallInt:
      return field.storage == Storage::kInt32 || field.storage == Storage::kInt32Ordered ||
             (field.type == 'N' && field.decimals == 0);
    case FieldKind::kLogical: return field.storage == Storage::kLogical;
  }
  return false;
}

// A lookup key is taken without its trailing blanks.
bool IsBlank(char c) { return c == ' '; }

// Calls `visit(index, text)` for every live record with the field's value as
// text, through a cursor of its own so that the walk's buffer stays put.
template <typename Visit>
void ForEachLiveValue(const DbfFile& file, const FieldReader& reader, TextDecoder& decoder, Visit visit) {
  RecordCursor cursor(file);
  for (uint32_t index = 0; index < file.RecordCount(); ++index) {
    const auto record = cursor.Record(index);
    if (record[0] != kLiveFlag) continue;
    // The visitor answers false to stop early, as a prefix search does at its first match. The
    // reader gets index + 1, the same 1-based number that RecNo reports.
    if (!visit(index, reader.Text(record, index + 1, decoder))) return;
  }
}

constexpr size_t kAccentedSamples = 5;

bool HasNonAscii(std::string_view text) {
  // Where char is signed, a byte such as 0xE9 is negative and would never reach 0x80 without the
  // cast.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Counts the bytes of the text fields, record by record, until enough of
// them lie outside ASCII to tell code pages apart.
ByteHistogram TextByteHistogram(const DbfFile& file) {
  // The limit is tested between records, so the total may pass 4000 by whatever the last record
  // adds.
  constexpr uint64_t kEnough = 4000;
  ByteHistogram histogram{};
  std::vector<const FieldLayout*> texts;
  for (const FieldLayout& f : file.Layout().fields) {
    if (f.storage == Storage::kText || f.storage == Storage::kVarText) texts.push_back(&f);
  }
  if (texts.empty()) return histogram;
  RecordCursor cursor(file);
  uint64_t high = 0;
  for (uint32_t index = 0; index < file.RecordCount() && high < kEnough; ++index) {
    const auto record = cursor.Record(index);
    if (record[0] != kLiveFlag) continue;
    for (const FieldLayout* f : texts) {
      for (uint32_t i = 0; i < f->length; ++i) {
        // The raw bytes are counted, since no decoder exists yet: the code page is chosen from
        // this very result.
        const uint8_t b = record[f->offset + i];
        if (b >= 0x80) {
          ++histogram[b];
          ++high;
        }
      }
    }
  }
  return histogram;
}

}  // namespace

// The state lives behind a pointer, so handing it from OpenFrom to the table moves no member. The
// file must be declared before the cursor, because members are built in declaration order and the
// cursor is built from the file.
struct LegacyTable::OpenState {
  explicit OpenState(std::unique_ptr<ByteSource> source) : file(std::move(source)), cursor(file) {}

  DbfFile file;
  RecordCursor cursor;  // the walk's own buffer
  CodePageChoice code_page;
  std::optional<ByteHistogram> unmarked_bytes;  // for a page detected from the text
  std::unique_ptr<TextDecoder> decoder;
  std::vector<FieldReader> readers;  // one per declared field, in order
  std::optional<uint32_t> current;   // record index; nothing at the end
  // Whole-value lookup indexes: (declared field, folded?) -> key -> first record.
  std::map<std::pair<int, bool>, std::unordered_map<std::string, uint32_t>> indexes;
};

// ---- LegacyField ----

std::string LegacyField::AsString() const {
  // Set before the read, so that a read that throws still leaves the name of the field that caused
  // it.
  table_->last_field_read_ = decl_->name;
  // State() has to succeed before bound_index_ is used: the index is -1 until a first successful
  // open and keeps its old value after Close.
  auto& state = table_->State();
  const uint32_t index = table_->CurrentIndex();
  std::string text =
      state.readers[static_cast<size_t>(bound_index_)].Text(state.cursor.Record(index), index + 1, *state.decoder);
  // Reading has a side effect here: the first five distinct accented values are kept as samples.
  // The size test comes first, so once five are held the text is no longer scanned.
  if (table_->samples_.size() < kAccentedSamples && decl_->kind == FieldKind::kText && HasNonAscii(text) &&
      std::find(table_->samples_.begin(), table_->samples_.end(), text) == table_->samples_.end()) {
    table_->samples_.push_back(text);
  }
  return text;
}

// Goes through AsString, so it also records the field name and may add a sample.
int32_t LegacyField::AsInteger() const { return TextToInt32(AsString()); }

Currency LegacyField::AsCurrency() const {
  table_->last_field_read_ = decl_->name;
  auto& state = table_->State();
  const uint32_t index = table_->CurrentIndex();
  return state.readers[static_cast<size_t>(bound_index_)].ToCurrency(state.cursor.Record(index), index + 1);
}

std::optional<bool> LegacyField::AsBoolean() const {
  table_->last_field_read_ = decl_->name;
  auto& state = table_->State();
  const uint32_t index = table_->CurrentIndex();
  return state.readers[static_cast<size_t>(bound_index_)].Logical(state.cursor.Record(index), index + 1);
}

// ---- LegacyTable ----

LegacyTable::LegacyTable(const TableDecl& decl) : decl_(&decl), table_name_(decl.file_name) {
  // The LegacyField constructor is private and open only to the table, so each field is built here
  // and then moved in; the vector could not construct it in place. The vector does not grow after
  // this, which keeps references from FieldByName valid, and each field points back to this table,
  // which is why a table cannot be copied.
  fields_.reserve(decl.fields.size());
  for (const FieldDecl& field : decl.fields) fields_.push_back(LegacyField(*this, field));
}

// Defined here because the header only declares OpenState, and unique_ptr needs the complete type
// to delete it.
LegacyTable::~LegacyTable() = default;

void LegacyTable::SetDatabaseName(const std::string& folder) {
  if (Active()) {
    throw Failure("A pasta da tabela " + std::string(decl_->component) + " não pode mudar com a tabela aberta.");
  }
  database_name_ = folder;
}

void LegacyTable::Open() {
  if (Active()) return;
  const std::filesystem::path file = FindTableFile(database_name_, table_name_);
  // The code-page file is sought beside the path actually found, whose letter case may differ from
  // the declared name.
  OpenFrom(std::make_unique<FileSource>(file), ReadCodePageFile(file));
}

void LegacyTable::OpenFrom(std::unique_ptr<ByteSource> source, std::optional<std::string> cpg_file) {
  if (Active()) return;
  // The new state stays local until the last line, so a failure anywhere before it leaves the
  // table closed.
  auto state = std::make_unique<OpenState>(std::move(source));
  const uint8_t mark = state->file.Layout().code_page_mark;
  // The first source that gives an answer wins: the setting, then the .cpg text, then the file's
  // mark. A .cpg text that yields no page falls through to the mark. A mark of 0 means detection
  // from the text, while a nonzero mark with no known page is a failure rather than a guess.
  if (code_page_setting_) {
    state->code_page = {*code_page_setting_, CodePageSource::kSetting, {}};
  } else if (auto from_cpg = cpg_file ? CodePageFromCpg(*cpg_file, state->file.Label()) : std::nullopt) {
    state->code_page = std::move(*from_cpg);
  } else if (mark == 0) {
    state->unmarked_bytes = TextByteHistogram(state->file);
    state->code_page = DetectCodePage(*state->unmarked_bytes);
  } else if (const auto marked = CodePageOfMark(mark)) {
    state->code_page = {std::string(*marked), CodePageSource::kMark, {}};
  } else {
    throw Failure(
        "O arquivo " + state->file.Label() + " marca uma página de código que o programa não conhece " + "(byte " +
        HexByte(mark) + "). Indique a página em que o texto foi gravado com pagina_de_codigo na seção " +
        "[legado] do arquivo de configuração (ou --pagina-de-codigo no console): " + std::string(AcceptedCodePages()) +
        ".");
  }
  state->decoder = std::make_unique<TextDecoder>(state->code_page.code_page);
  // Names must be decoded before Bind, which compares them with the declared ones.
  state->file.DecodeFieldNames(*state->decoder);
  Bind(*state);
  state->current = FirstLiveFrom(*state, 0);
  state_ = std::move(state);
}

void LegacyTable::Bind(OpenState& state) {
  const TableLayout& layout = state.file.Layout();
  const std::string suffix = " (arquivo " + state.file.Label() + ")";
  state.readers.reserve(fields_.size());
  for (LegacyField& field : fields_) {
    const FieldDecl& decl = field.Decl();
    const FieldLayout* found = nullptr;
    for (const FieldLayout& candidate : layout.fields) {
      // The search does not stop at a match, so if two columns share a name the last one is bound.
      if (EqualsIgnoringAsciiCase(candidate.name, decl.name)) found = &candidate;
    }
    if (found == nullptr) throw Failure("Field '" + std::string(decl.name) + "' not found" + suffix);
    // Tested before the type, so that the column's own problem is reported instead of a type
    // mismatch.
    if (!found->problem.empty()) {
      throw Failure("O campo " + std::string(decl.name) + " do arquivo " + state.file.Label() + " " + found->problem +
                    ".");
    }
    if (!Accepts(decl.kind, *found)) {
      throw Failure("Type mismatch for field '" + std::string(decl.name) + "', expecting: " +
                    std::string(KindTypeName(decl.kind)) + " actual: " + FieldTypeName(*found) + suffix);
    }
    state.readers.emplace_back(layout, *found, state.file.Label());
  }
  // Readers were added in the order of fields_, so field i uses reader i. The indexes are set only
  // once every field has passed.
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i].bound_index_ = static_cast<int>(i);
}

void LegacyTable::Close() {
  // Drops the file, cursor, decoder, readers and lookup indexes together. The folder, the code
  // page setting and the declared fields remain, so the table can be opened again.
  state_.reset();
  samples_.clear();
}

bool LegacyTable::Active() const { return state_ != nullptr; }

// Constness does not pass through the pointer, so const readers such as AsString can still load
// records into the cursor.
LegacyTable::OpenState& LegacyTable::State() const {
  if (!state_) {
    throw Failure("A tabela " + std::string(decl_->component) + " (" + table_name_ + ") está fechada.");
  }
  return *state_;
}

uint32_t LegacyTable::CurrentIndex() const {
  const OpenState& state = State();
  if (!state.current) {
    throw Failure("O arquivo " + state.file.Label() + " não tem registro atual (fim da tabela).");
  }
  return *state.current;
}

// The search includes the given index itself, so Next must pass the current one plus 1. With
// records 0 and 1 deleted and 2 live, starting from 0 gives 2.
std::optional<uint32_t> LegacyTable::FirstLiveFrom(OpenState& state, uint32_t index) {
  for (; index < state.file.RecordCount(); ++index) {
    if (state.cursor.IsLive(index)) return index;
  }
  return std::nullopt;
}

int32_t LegacyTable::RecordCount() const {
  const uint32_t live = State().file.LiveRecordCount();
  // A count beyond the 32-bit range cannot be told: -1, as the callers expect.
  return live > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int32_t>(live);
}

// The qualifier is needed: inside the class the plain name would find this member, not the free
// function.
void LegacyTable::CheckRecordCounts() const { legacy::CheckRecordCounts(State().file); }

void LegacyTable::CheckUnchanged() const { State().file.CheckUnchanged(); }

const std::string& LegacyTable::FileLabel() const { return State().file.Label(); }

const CodePageChoice& LegacyTable::CodePage() const { return State().code_page; }

const ByteHistogram* LegacyTable::UnmarkedTextBytes() const {
  const auto& bytes = State().unmarked_bytes;
  // Points into the open state, so it is valid only until Close.
  return bytes ? &*bytes : nullptr;
}

void LegacyTable::UseFolderCodePage(const CodePageChoice& choice) {
  OpenState& state = State();
  // Present only when the page was detected from the text, so a page from the setting, a .cpg or a
  // mark is never replaced.
  if (!state.unmarked_bytes) return;
  // Samples and lookup indexes already decoded are not redone, hence the rule to call this before
  // any text is read. The choice is stored even when the page is the same, since it also carries
  // the reason.
  if (state.code_page.code_page != choice.code_page) state.decoder = std::make_unique<TextDecoder>(choice.code_page);
  state.code_page = choice;
}

uint32_t LegacyTable::RecNo() const {
  const OpenState& state = State();
  return state.current ? *state.current + 1 : 0;
}

void LegacyTable::First() {
  OpenState& state = State();
  last_field_read_ = {};
  state.current = FirstLiveFrom(state, 0);
}

void LegacyTable::Next() {
  OpenState& state = State();
  // Cleared so that a failure before the new record's first read is not blamed on a field of the
  // previous one.
  last_field_read_ = {};
  // At the end this does nothing, so further calls stay at Eof.
  if (state.current) state.current = FirstLiveFrom(state, *state.current + 1);
}

bool LegacyTable::Eof() const { return !State().current.has_value(); }

LegacyField& LegacyTable::FieldByName(std::string_view name) {
  // Searches the declared fields, not the file's columns, so it works on a closed table and fails
  // for a column that was not declared.
  for (LegacyField& field : fields_) {
    if (EqualsIgnoringAsciiCase(field.Name(), name)) return field;
  }
  throw Failure("Field '" + std::string(name) + "' not found");
}

bool LegacyTable::Locate(std::string_view field, std::string_view key, unsigned options) {
  OpenState& state = State();
  const int bound = FieldByName(field).bound_index_;
  const bool fold = (options & loCaseInsensitive) != 0;
  // Only spaces are cut, so "ANA  " looks for "ANA". Folding must match what IndexOf and
  // ScanForPrefix do to the values, or equal texts would not meet.
  std::string wanted(TrimEnd(key, IsBlank));
  if (fold) wanted = FoldCase(wanted);

  std::optional<uint32_t> found;
  if ((options & loPartialKey) != 0) {
    // A hash index cannot answer a prefix search, so each such lookup reads records from the start
    // of the file. An empty key matches the first live record.
    found = ScanForPrefix(state, bound, wanted, fold);
  } else {
    const auto& index = IndexOf(state, bound, fold);
    if (const auto it = index.find(wanted); it != index.end()) found = it->second;
  }
  if (found) state.current = found;
  return found.has_value();
}

const std::unordered_map<std::string, uint32_t>& LegacyTable::IndexOf(OpenState& state, int bound, bool fold) {
  const auto key = std::make_pair(bound, fold);
  // Folded and unfolded keys need separate indexes. One that is built serves until Close, and the
  // map keeps the returned reference valid when others are added.
  if (const auto it = state.indexes.find(key); it != state.indexes.end()) return it->second;
  std::unordered_map<std::string, uint32_t> index;
  ForEachLiveValue(state.file, state.readers[static_cast<size_t>(bound)], *state.decoder,
                   [&](uint32_t record, std::string text) {
                     // try_emplace keeps the existing entry, so the first record wins: if records
                     // 2 and 5 both hold "ANA", the key leads to 2.
                     index.try_emplace(fold ? FoldCase(text) : std::move(text), record);
                     return true;
                   });
  // Stored only when complete, so a read that fails midway leaves no partial index behind.
  return state.indexes.emplace(key, std::move(index)).first->second;
}

std::optional<uint32_t> LegacyTable::ScanForPrefix(OpenState& state, int bound, std::string_view prefix, bool fold) {
  std::optional<uint32_t> found;
  ForEachLiveValue(state.file, state.readers[static_cast<size_t>(bound)], *state.decoder,
                   [&](uint32_t record, std::string text) {
                     if (fold) text = FoldCase(text);
                     // compare clips to the text's length, so a value shorter than the prefix is
                     // simply unequal.
                     if (text.compare(0, prefix.size(), prefix) != 0) return true;
                     found = record;
                     return false;
                   });
  return found;
}

}  // namespace sorvan::legacy
