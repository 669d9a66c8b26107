// An open dBASE table file: its byte source, its checked layout, and the
// number of live (not deleted) records. Opening reads the header and every
// record's deletion flag once, in blocks, so a walk later knows the count and
// every record it will meet is known to carry a valid flag. Records are read
// through a RecordCursor, which holds one block of records at a time: memory
// does not grow with the table. Cursors borrow the DbfFile, which must outlive
// them; several cursors may read one file independently.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "legacy/byte_source.h"
#include "legacy/code_page.h"
#include "legacy/dbf_layout.h"

namespace sorvan::legacy {

constexpr uint8_t kLiveFlag = ' ';
constexpr uint8_t kDeletedFlag = '*';
constexpr uint8_t kEndOfDataMark = 0x1A;

class DbfFile {
 public:
  // Reads the layout and the deletion flags; throws Failure naming the file
  // for a header that cannot be right or a record with a flag that is
  // neither live nor deleted. Records from an end-of-data mark on are not
  // part of the table.
  explicit DbfFile(std::unique_ptr<ByteSource> source);

  const TableLayout& Layout() const { return layout_; }
  const std::string& Label() const { return source_->Label(); }
  // Records the table holds, deleted ones included.
  uint32_t RecordCount() const { return layout_.record_count; }
  uint32_t LiveRecordCount() const { return live_count_; }
  // Whole records stored after the last one the header counts, before any
  // end-of-data mark: the file grew after its header was written (a copy
  // taken while another program was adding records).
  uint64_t UncountedRecords() const { return uncounted_; }
  // Whether the records end at an end-of-data mark right after the last
  // whole one, before the header's count is reached: the file was closed
  // properly and its header counts records it does not hold.
  bool EndsAtMarkBeforeCount() const { return ends_at_mark_; }
  ByteSource& Source() const { return *source_; }
  // Throws LegacyFileChanged when the file is no longer what was read when
  // it was opened: its size or time moved, or a record's bytes differ (all
  // read again). Every record read through a cursor is also checked
  // against the same fingerprint as it is read.
  void CheckUnchanged() const;
  // The fingerprint of record `index`, taken when the file was opened;
  // nullopt while it is being taken.
  std::optional<uint32_t> RecordFingerprint(uint32_t index) const {
    if (index >= record_fingerprints_.size()) return std::nullopt;
    return record_fingerprints_[index];
  }
  // Field names are stored in the table's code page: makes them UTF-8.
  void DecodeFieldNames(TextDecoder& decoder);

 private:
  void ScanDeletionFlags();
  void CountUncountedRecords();
  void LookForEarlyMark();

  std::unique_ptr<ByteSource> source_;
  TableLayout layout_;
  uint32_t live_count_ = 0;
  uint64_t uncounted_ = 0;
  bool ends_at_mark_ = false;
  // One 32-bit hash per record (deleted ones too): four bytes a record.
  std::vector<uint32_t> record_fingerprints_;
};

class RecordCursor {
 public:
  explicit RecordCursor(const DbfFile& file, size_t buffer_bytes = 256 * 1024);

  // The bytes of record `index` (0-based, below file.RecordCount()); valid
  // until the next call. Records read from the file are checked against
  // the file's fingerprints (LegacyFileChanged).
  std::span<const uint8_t> Record(uint32_t index);
  bool IsLive(uint32_t index) { return Record(index)[0] == kLiveFlag; }

 private:
  const DbfFile& file_;
  uint32_t records_per_block_;
  uint32_t block_first_ = 0;
  uint32_t block_count_ = 0;
  std::vector<uint8_t> buffer_;
};

// A record's fingerprint: a 32-bit hash of its bytes, eight at a time.
uint32_t RecordFingerprintOf(std::span<const uint8_t> record);

}  // namespace sorvan::legacy
