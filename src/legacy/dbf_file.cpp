#include "legacy/dbf_file.h"

#include <algorithm>

#include "core/failure.h"
#include "core/text_encoding.h"

namespace sorvan::legacy {

DbfFile::DbfFile(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), layout_(ReadLayout(*source_)) {
  ScanDeletionFlags();
  CountUncountedRecords();
  LookForEarlyMark();
}

void DbfFile::DecodeFieldNames(TextDecoder& decoder) {
  for (FieldLayout& field : layout_.fields) field.name = decoder.ToUtf8(field.name);
}

void DbfFile::CountUncountedRecords() {
  // Only past a header count the file fully holds, and only records that
  // begin like one (live or deleted): a mark or padding ends them.
  if (layout_.record_count != layout_.header_record_count) return;
  std::vector<uint8_t> flag(1);
  for (uint64_t index = layout_.header_record_count; index < layout_.records_in_file; ++index) {
    source_->ReadAt(layout_.header_length + index * layout_.record_length, flag);
    if (flag[0] != kLiveFlag && flag[0] != kDeletedFlag) break;
    ++uncounted_;
  }
}

void DbfFile::LookForEarlyMark() {
  if (layout_.record_count >= layout_.header_record_count) return;
  const uint64_t after_last = layout_.RecordOffset(layout_.record_count);
  if (after_last >= source_->Size()) return;
  std::vector<uint8_t> byte(1);
  source_->ReadAt(after_last, byte);
  ends_at_mark_ = byte[0] == kEndOfDataMark;
}

void DbfFile::ScanDeletionFlags() {
  RecordCursor cursor(*this);
  uint32_t live = 0;
  for (uint32_t index = 0; index < layout_.record_count; ++index) {
    const uint8_t flag = cursor.Record(index)[0];
    if (flag == kLiveFlag) {
      ++live;
    } else if (flag == kEndOfDataMark) {
      layout_.record_count = index;
      break;
    } else if (flag != kDeletedFlag) {
      throw Failure("O arquivo " + Label() + " tem o registro " + std::to_string(index + 1) +
                    " com o marcador de apagado " + HexByte(flag) + " (nem branco nem '*'): o arquivo está danificado.");
    }
  }
  live_count_ = live;
}

RecordCursor::RecordCursor(const DbfFile& file, size_t buffer_bytes)
    : file_(file),
      records_per_block_(static_cast<uint32_t>(
          std::max<size_t>(1, buffer_bytes / file.Layout().record_length))) {}

std::span<const uint8_t> RecordCursor::Record(uint32_t index) {
  const TableLayout& layout = file_.Layout();
  if (index >= layout.record_count) {
    throw Failure("O registro " + std::to_string(index + 1) + " está além do fim do arquivo " + file_.Label() + ".");
  }
  if (index < block_first_ || index >= block_first_ + block_count_) {
    // Reading on from the block fills a whole block; a jump (a lookup) reads
    // the one record only.
    const bool sequential = index == block_first_ + block_count_;
    block_first_ = index;
    block_count_ = sequential ? std::min(records_per_block_, layout.record_count - index) : 1;
    buffer_.resize(static_cast<size_t>(block_count_) * layout.record_length);
    file_.Source().ReadAt(layout.RecordOffset(index), buffer_);
  }
  const size_t start = static_cast<size_t>(index - block_first_) * layout.record_length;
  return std::span<const uint8_t>(buffer_).subspan(start, layout.record_length);
}

}  // namespace sorvan::legacy
