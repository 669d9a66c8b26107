/*
 * Reads the monitoring counters of the current attachment as one row of text and turns them into
 * numbers that can be subtracted. Both functions fill ServerWork by position, so the order of its
 * fields, of the SELECT list and of the initializers must change together.
 */
#include "target/server_work.h"

#include "target/catalog_query.h"

namespace sorvan::target {

ServerWork ServerWork::operator-(const ServerWork& e) const {
  return {inserts - e.inserts,
          updates - e.updates,
          deletes - e.deletes,
          backouts - e.backouts,
          purges - e.purges,
          expunges - e.expunges,
          sequential_reads - e.sequential_reads,
          indexed_reads - e.indexed_reads,
          page_reads - e.page_reads,
          page_writes - e.page_writes,
          page_fetches - e.page_fetches,
          page_marks - e.page_marks};
}

ServerWork ReadServerWork(Connection& connection) {
  SideTransaction reading(connection);
  const std::vector<TextRow> rows =
      ReadRows(connection, reading.Handle(),
               "SELECT r.MON$RECORD_INSERTS, r.MON$RECORD_UPDATES, r.MON$RECORD_DELETES, r.MON$RECORD_BACKOUTS, "
               "r.MON$RECORD_PURGES, r.MON$RECORD_EXPUNGES, r.MON$RECORD_SEQ_READS, r.MON$RECORD_IDX_READS, "
               "i.MON$PAGE_READS, i.MON$PAGE_WRITES, i.MON$PAGE_FETCHES, i.MON$PAGE_MARKS "
               "FROM MON$ATTACHMENTS a "
               "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID "
               "JOIN MON$IO_STATS i ON i.MON$STAT_ID = a.MON$STAT_ID "
               "WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  reading.Commit();
  ServerWork work;
  // Without a row every figure stays 0.
  if (rows.empty()) return work;
  const TextRow& row = rows.front();
  // A null or absent column also reads as 0; text that does not start with a number makes stoll
  // throw.
  auto at = [&row](size_t i) { return i < row.size() && row[i] ? std::stoll(*row[i]) : int64_t{0}; };
  // Positions 0 to 7 are the record figures and 8 to 11 the page figures, as selected above.
  work = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)};
  return work;
}

}  // namespace sorvan::target
