// Whether a table file holds exactly the records its header counts. When the
// two disagree, importing would lose records or leave some out without a
// word, so the import refuses the file with both figures and what to do:
//  - fewer whole records than counted, and no end-of-data mark after them:
//    a copy cut short;
//  - records stored after the counted ones, or an end-of-data mark right
//    after the last whole record before the count is reached: a copy taken
//    while the old system was still writing, or, when a fresh copy shows
//    the same, a header the old system left stale.
#pragma once

#include "legacy/dbf_file.h"

namespace sorvan::legacy {

// Throws Failure naming the file when its records and its header's count
// disagree.
void CheckRecordCounts(const DbfFile& file);

}  // namespace sorvan::legacy
