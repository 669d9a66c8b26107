/*
 * Runs one replaceable statement in the connection's default transaction, preparing it only when
 * first needed. Running or opening it again closes the earlier result but keeps the prepared
 * statement, until SetSQL drops it. Open fetches a single row, which FieldAsInteger then reads.
 */
#include "target/query.h"

#include <limits>

#include "core/integer_text.h"
#include "target/findings.h"

namespace sorvan::target {

using namespace Firebird;

void Query::SetSQL(std::string text) {
  Close();
  statement_.reset();
  sql_ = std::move(text);
}

void Query::Prepare() {
  if (statement_) return;
  statement_ = PrepareStatement(connection_, sql_);
}

void Query::ExecSQL() {
  Close();
  Prepare();
  Transaction& tr = connection_.DefaultTransaction();
  Checked([&](ThrowStatusWrapper* st) { statement_->execute(st, tr.Handle(), nullptr, nullptr, nullptr, nullptr); });
  tr.Changed();
}

void Query::Open() {
  Close();
  Prepare();
  ITransaction* tra = connection_.DefaultTransaction().Handle();
  Released<IMessageMetadata> out(Checked([&](ThrowStatusWrapper* st) { return statement_->getOutputMetadata(st); }));
  // The same metadata lays out the row buffer and opens the cursor, so fetched values land where
  // the Message looks for them.
  row_.emplace(out.get());
  cursor_.reset(
      Checked([&](ThrowStatusWrapper* st) { return statement_->openCursor(st, tra, nullptr, nullptr, out.get(), 0); }));
  const int result = Checked([&](ThrowStatusWrapper* st) { return cursor_->fetchNext(st, row_->Buffer()); });
  // Set last: a failure earlier in Open leaves eof_ true from Close, and no half-read row counts
  // as current.
  eof_ = result != IStatus::RESULT_OK;
}

void Query::Close() {
  cursor_.reset();
  row_.reset();
  eof_ = true;
}

int32_t Query::FieldAsInteger(std::string_view name) const {
  if (!row_ || eof_) throw ProgramFailure({ProgramFault::Kind::kNoCurrentRow});
  const size_t i = IndexOfItem(&*row_, name);
  if (row_->IsNull(i)) return 0;
  const int64_t value = row_->AsInt64(i);
  // A value such as 2147483648 is refused, not cut down to 32 bits.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw Failure(NotAnIntegerMessage(std::to_string(value)));
  }
  return static_cast<int32_t>(value);
}

}  // namespace sorvan::target
