/*
 * Opens a dBASE table, settles how many of its records count, and guards against the file changing
 * afterwards. Opening walks the records once through a RecordCursor, checking deletion flags and
 * taking a fingerprint of each record. Later cursors compare what they load with those
 * fingerprints, and CheckUnchanged uses the same path to reread the whole table.
 */
#include "legacy/dbf_file.h"

#include <algorithm>
#include <cstring>

#include "core/failure.h"
#include "core/text_encoding.h"

namespace sorvan::legacy {

// The scan must come first because it may lower record_count at an end-of-data mark. The two calls
// after it compare that count with the header's, and at most one of them does any work.
DbfFile::DbfFile(std::unique_ptr<ByteSource> source) : source_(std::move(source)), layout_(ReadLayout(*source_)) {
  ScanDeletionFlags();
  CountUncountedRecords();
  LookForEarlyMark();
}

// Meant to run once, as names are replaced in place: a second pass would read the two UTF-8 bytes
// of "Ç" as two characters of the code page.
void DbfFile::DecodeFieldNames(TextDecoder& decoder) {
  for (FieldLayout& field : layout_.fields) field.name = decoder.ToUtf8(field.name);
}

void DbfFile::CountUncountedRecords() {
  // Only past a header count the file fully holds, and only records that
  // begin like one (live or deleted): a mark or padding ends them.
  if (layout_.record_count != layout_.header_record_count) return;
  std::vector<uint8_t> flag(1);
  // With a header count of 100 and 103 whole records in the file, indexes 100 to 102 are tried,
  // one byte read for each.
  for (uint64_t index = layout_.header_record_count; index < layout_.records_in_file; ++index) {
    source_->ReadAt(layout_.header_length + index * layout_.record_length, flag);
    if (flag[0] != kLiveFlag && flag[0] != kDeletedFlag) break;
    ++uncounted_;
  }
}

void DbfFile::LookForEarlyMark() {
  if (layout_.record_count >= layout_.header_record_count) return;
  const uint64_t after_last = layout_.RecordOffset(layout_.record_count);
  // The file may stop exactly after its last whole record, leaving no byte to look at. With a
  // header count of 10, 8 whole records and then one 0x1A, the byte read is that mark.
  if (after_last >= source_->Size()) return;
  std::vector<uint8_t> byte(1);
  source_->ReadAt(after_last, byte);
  ends_at_mark_ = byte[0] == kEndOfDataMark;
}

uint32_t RecordFingerprintOf(std::span<const uint8_t> record) {
  // Eight bytes at a time: each step (xor, multiply by an odd constant,
  // xor-shift) is one-to-one, so two records of the same length that differ
  // anywhere differ in the 64-bit state; folded to 32 bits at the end.
  constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
  // The length is part of the seed because the tail is padded with zeros: without it, a short
  // record and the same one with a zero byte added could hash alike.
  uint64_t hash = 0x9e3779b97f4a7c15ull ^ record.size();
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  };
  size_t at = 0;
  for (; at + 8 <= record.size(); at += 8) {
    uint64_t word;
    // Words are taken in the machine's byte order, which is enough for fingerprints compared
    // within one run.
    std::memcpy(&word, record.data() + at, 8);
    mix(word);
  }
  if (at < record.size()) {
    uint64_t tail = 0;
    std::memcpy(&tail, record.data() + at, record.size() - at);
    mix(tail);
  }
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

namespace {

[[noreturn]] void Changed(const std::string& label, const std::string& how) {
  throw LegacyFileChanged("O arquivo " + label + " foi alterado durante a importação (" + how +
                          "): o que foi verificado não é mais o que seria importado. Feche o sistema antigo (ou "
                          "qualquer programa que grave nos arquivos da pasta) e rode a importação de novo.");
}

}  // namespace

// The cases below need no break because Changed never returns. The cheap check of size and time
// comes first; then a new cursor, whose buffer starts empty, rereads the records, and Record
// itself throws on a difference.
void DbfFile::CheckUnchanged() const {
  switch (source_->ChangeSinceOpen()) {
    case SourceChange::kNone: break;
    case SourceChange::kSize: Changed(Label(), "o tamanho mudou");
    case SourceChange::kTime: Changed(Label(), "a data de modificação mudou");
    case SourceChange::kGone: Changed(Label(), "o arquivo não pode mais ser lido");
  }
  RecordCursor cursor(*this);
  for (uint32_t index = 0; index < layout_.record_count; ++index) cursor.Record(index);
}

void DbfFile::ScanDeletionFlags() {
  RecordCursor cursor(*this);
  uint32_t live = 0;
  // While this is empty RecordFingerprint returns nothing, so the cursor skips its comparison
  // during the scan.
  record_fingerprints_.clear();
  std::vector<uint32_t> fingerprints;
  fingerprints.reserve(layout_.record_count);
  for (uint32_t index = 0; index < layout_.record_count; ++index) {
    const std::span<const uint8_t> record = cursor.Record(index);
    fingerprints.push_back(RecordFingerprintOf(record));
    const uint8_t flag = record[0];
    if (flag == kLiveFlag) {
      ++live;
    } else if (flag == kEndOfDataMark) {
      layout_.record_count = index;
      break;
    } else if (flag != kDeletedFlag) {
      throw Failure("O arquivo " + Label() + " tem o registro " + std::to_string(index + 1) +
                    " com o marcador de apagado " + HexByte(flag) +
                    " (nem branco nem '*'): o arquivo está danificado.");
    }
  }
  live_count_ = live;
  // The record holding the end-of-data mark was hashed before its flag was looked at. With the
  // mark at index 7 there are 8 fingerprints, and this drops the last.
  fingerprints.resize(layout_.record_count);
  record_fingerprints_ = std::move(fingerprints);
}

// A 200-byte record gives blocks of 1310 records with the default buffer. The minimum of 1 lets a
// record longer than the buffer still be read, and ReadLayout has already refused a record length
// of 0.
RecordCursor::RecordCursor(const DbfFile& file, size_t buffer_bytes)
    : file_(file),
      records_per_block_(static_cast<uint32_t>(std::max<size_t>(1, buffer_bytes / file.Layout().record_length))) {}

std::span<const uint8_t> RecordCursor::Record(uint32_t index) {
  const TableLayout& layout = file_.Layout();
  if (index >= layout.record_count) {
    throw Failure("O registro " + std::to_string(index + 1) + " está além do fim do arquivo " + file_.Label() + ".");
  }
  if (index < block_first_ || index >= block_first_ + block_count_) {
    // Reading on from the block fills a whole block; a jump (a lookup) reads
    // the one record only.
    const bool sequential = index == block_first_ + block_count_;
    // Must follow the test above, which needs the old block's bounds. A new cursor has an empty
    // block at 0, so asking for record 0 counts as sequential; after a jump to 5000, asking for
    // 5001 fills a whole block again.
    block_first_ = index;
    block_count_ = sequential ? std::min(records_per_block_, layout.record_count - index) : 1;
    buffer_.resize(static_cast<size_t>(block_count_) * layout.record_length);
    file_.Source().ReadAt(layout.RecordOffset(index), buffer_);
    for (uint32_t i = 0; i < block_count_; ++i) {
      const auto expected = file_.RecordFingerprint(block_first_ + i);
      // Fingerprints are missing from some index onwards, so once one is absent the rest of the
      // block has none either.
      if (!expected) break;
      const auto record =
          std::span<const uint8_t>(buffer_).subspan(size_t{i} * layout.record_length, layout.record_length);
      if (RecordFingerprintOf(record) != *expected) {
        Changed(file_.Label(), "o registro " + std::to_string(block_first_ + i + 1) + " mudou");
      }
    }
  }
  const size_t start = static_cast<size_t>(index - block_first_) * layout.record_length;
  return std::span<const uint8_t>(buffer_).subspan(start, layout.record_length);
}

}  // namespace sorvan::legacy
