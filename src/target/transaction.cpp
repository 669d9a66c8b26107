#include "target/transaction.h"

#include "target/connection_text.h"
#include "target/fb_client.h"
#include "target/findings.h"
#include "target/transaction_modes.h"

namespace sorvan::target {

using namespace Firebird;

namespace {

// write (or read), read committed, record version, no wait, then the
// reserved tables, each protected.
std::vector<unsigned char> Tpb(bool read_only, const std::vector<std::string>& written,
                               const std::vector<std::string>& read) {
  std::vector<unsigned char> tpb = {isc_tpb_version3,
                                    static_cast<unsigned char>(read_only ? isc_tpb_read : isc_tpb_write),
                                    isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
  // The server looks the name up as given, unquoted, in the connection's
  // character set.
  auto reserve = [&tpb](const std::string& utf8_table, unsigned char mode) {
    const std::string table = InConnectionCharSet(utf8_table, NameOutsideCharSet::Kind::kTableName);
    tpb.push_back(mode);
    tpb.push_back(static_cast<unsigned char>(table.size()));
    tpb.insert(tpb.end(), table.begin(), table.end());
    tpb.push_back(isc_tpb_protected);
  };
  for (const std::string& table : written) reserve(table, read_only ? isc_tpb_lock_read : isc_tpb_lock_write);
  for (const std::string& table : read) reserve(table, isc_tpb_lock_read);
  return tpb;
}

// Runs a commit (retaining or not): a refusal of the server is the
// commit's, never a statement's.
template <typename F>
void CommitChecked(F&& commit) {
  try {
    Checked(commit);
  } catch (const DatabaseError& e) {
    throw CommitRefused(e.what());
  }
}

}  // namespace

Transaction::~Transaction() { EndQuietly(); }

ITransaction* Transaction::Handle() {
  if (!handle_) {
    if (!attachment_) throw ProgramFailure({ProgramFault::Kind::kNotConnected});
    const std::vector<unsigned char> tpb = Tpb(read_only_, reserved_, reserved_for_reading_);
    handle_ = Checked([&](ThrowStatusWrapper* st) {
      return attachment_->startTransaction(st, static_cast<unsigned>(tpb.size()), tpb.data());
    });
  }
  return handle_;
}

void Transaction::Changed() {
  if (!handle_) return;
  if (commits_held_) {
    pending_ = true;
    return;
  }
  // A refused commit leaves the change pending: it is not in the store.
  pending_ = true;
  CommitChecked([&](ThrowStatusWrapper* st) { handle_->commitRetaining(st); });
  pending_ = false;
}

void Transaction::Commit() {
  if (!handle_) return;
  CommitChecked([&](ThrowStatusWrapper* st) { handle_->commit(st); });
  handle_ = nullptr;  // released by a successful commit
  pending_ = false;
}

void Transaction::Rollback() {
  if (!handle_) return;
  ITransaction* h = handle_;
  handle_ = nullptr;
  pending_ = false;
  Checked([&](ThrowStatusWrapper* st) { h->rollback(st); });
}

void Transaction::RollbackRetaining() {
  if (!handle_) return;
  Checked([&](ThrowStatusWrapper* st) { handle_->rollbackRetaining(st); });
  pending_ = false;
}

void Transaction::Control(const char* sql) {
  ITransaction* tr = Handle();
  Checked([&](ThrowStatusWrapper* st) {
    attachment_->execute(st, tr, 0, sql, SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
  });
}

// The one mark the program makes; marks do not nest.
UndoMark::UndoMark(Transaction& transaction) : transaction_(transaction) {
  transaction_.Control("SAVEPOINT SORVAN_UNDO_MARK");
}

void UndoMark::Undo() { transaction_.Control("ROLLBACK TO SAVEPOINT SORVAN_UNDO_MARK"); }

void Transaction::EndQuietly() {
  if (!handle_) return;
  CheckStatusWrapper status(Master()->getStatus());
  if (!commits_held_ && !pending_) handle_->commit(&status);
  else handle_->rollback(&status);
  if (status.getState() & IStatus::STATE_ERRORS) {
    status.init();
    handle_->rollback(&status);
    if (status.getState() & IStatus::STATE_ERRORS) handle_->release();
  }
  status.dispose();
  handle_ = nullptr;
  pending_ = false;
}

}  // namespace sorvan::target
