// Transaction: the one transaction of the target connection. It starts by
// itself with the first statement that needs it (write, read committed,
// record version, no wait). By default every change is made durable at once
// with a commit that keeps the context (commit retaining); while commits are
// held (an all-or-nothing run, the purge, the dress rehearsal) changes wait
// for one Commit or are undone. How it commits and how it starts are set by
// scoped modes only (transaction_modes.h): CommitsHeld, ReadOnly,
// TablesReserved.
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

  // Starts the transaction when it is not running yet and returns it.
  Firebird::ITransaction* Handle();
  bool Active() const { return handle_ != nullptr; }

  // Called after every statement that changed something: commit retaining,
  // or nothing while commits are held: the change is then pending until
  // Commit, Rollback or RollbackRetaining.
  void Changed();

  void Commit();
  void Rollback();
  // Undoes every change since the last commit and keeps the transaction
  // (and its reservations) running.
  void RollbackRetaining();
  // Ends the transaction for a closing connection, swallowing errors:
  // commit when commits are not held and nothing is pending, rollback
  // otherwise, so a change never meant to be committed alone never is.
  void EndQuietly();
  // Forgets a transaction whose connection is gone, sending nothing: the
  // server undoes what it held when the connection went.
  void Abandon() {
    handle_ = nullptr;
    pending_ = false;
  }

 private:
  friend class CommitsHeld;
  friend class ReadOnly;
  friend class TablesReserved;
  friend class UndoMark;
  // Runs a statement of transaction control (SAVEPOINT, ROLLBACK TO
  // SAVEPOINT) in the running transaction.
  void Control(const char* sql);

  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* handle_ = nullptr;
  bool commits_held_ = false;
  bool read_only_ = false;
  bool pending_ = false;
  std::vector<std::string> reserved_;
  std::vector<std::string> reserved_for_reading_;
};

}  // namespace sorvan::target
