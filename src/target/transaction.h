// Transaction: the one transaction of the target connection. It starts by
// itself with the first statement that needs it (write, read committed,
// record version, no wait). In the default per-row mode every change is made
// durable at once with a commit that keeps the context (commit retaining);
// in the all-or-nothing mode changes wait for one Commit at the end.
#pragma once

#include <firebird/Interface.h>

#include <string>
#include <vector>

namespace sorvan::target {

class Transaction {
 public:
  Transaction() = default;
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The attachment it runs in; the caller keeps it alive while Active().
  void Attach(Firebird::IAttachment* attachment) { attachment_ = attachment; }

  // false: changes are committed only by Commit() (all-or-nothing mode).
  void SetAutoCommit(bool on) { auto_commit_ = on; }
  bool AutoCommit() const { return auto_commit_; }
  // A read-only transaction (a dry run): the server refuses every change.
  // Takes effect when the transaction next starts.
  void SetReadOnly(bool on) { read_only_ = on; }
  bool ReadOnly() const { return read_only_; }

  // Tables reserved when the transaction starts, with no wait: `written`
  // for writing (protected write: other transactions may read them, none
  // may write), or in a read-only transaction for reading; `read` for
  // reading (protected read: others may read them, no other transaction may
  // write them meanwhile). A start that cannot have them fails at once with
  // the server's lock conflict. The reservation lasts through Changed() and
  // RollbackRetaining(), until Commit or Rollback. Takes effect when the
  // transaction next starts.
  void SetReservedTables(std::vector<std::string> written, std::vector<std::string> read = {}) {
    reserved_ = std::move(written);
    reserved_for_reading_ = std::move(read);
  }

  // Starts the transaction when it is not running yet and returns it.
  Firebird::ITransaction* Handle();
  bool Active() const { return handle_ != nullptr; }

  // Called after every statement that changed something: commit retaining in
  // the per-row mode, nothing in the all-or-nothing mode (or while the
  // per-row mode's commits are switched off, see SetAutoCommit): the change
  // is then pending until Commit, Rollback or RollbackRetaining.
  void Changed();
  bool Pending() const { return pending_; }

  void Commit();
  void Rollback();
  // Undoes every change since the last commit and keeps the transaction
  // (and its reservations) running.
  void RollbackRetaining();
  // Ends the transaction for a closing connection, swallowing errors:
  // commit in the per-row mode when nothing is pending, rollback otherwise,
  // so a change never meant to be committed alone never is.
  void EndQuietly();
  // Forgets a transaction whose connection is gone, sending nothing: the
  // server undoes what it held when the connection went.
  void Abandon() {
    handle_ = nullptr;
    pending_ = false;
  }

 private:
  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* handle_ = nullptr;
  bool auto_commit_ = true;
  bool read_only_ = false;
  bool pending_ = false;
  std::vector<std::string> reserved_;
  std::vector<std::string> reserved_for_reading_;
};

}  // namespace sorvan::target
