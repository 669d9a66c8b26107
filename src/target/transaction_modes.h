// The scoped modes of a Transaction. Each sets its mode as it is made and
// puts back the one before as it goes, on an exception too: a mode lasts
// exactly as long as the scope (or the run) that wants it, and nothing sets
// or restores a mode by hand. Modes of one kind nest when they go in the
// reverse order they came. The Transaction must outlive its modes.
//
// The run keeps its own modes for as long as it lasts, from its settings:
// commits held in the all-or-nothing import, read-only in a dry run, and,
// from the reservation on, its tables reserved. The purge and the dress
// rehearsal hold commits for their own span; the rehearsal also marks where
// it began, to undo itself there (UndoMark).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "target/transaction.h"

namespace sorvan::target {

// How a run's changes become durable: each at once (commit retaining), or
// all at its one Commit at the end (an all-or-nothing run, which holds its
// commits with CommitsHeld). Said by the run, for a step that must know
// who undoes its changes when it fails.
enum class CommitRule { kEachChange, kAtEnd };

// While it lives, Changed() commits nothing: changes wait for the one
// Commit, or are undone by Rollback or RollbackRetaining.
class CommitsHeld {
 public:
  explicit CommitsHeld(Transaction& transaction)
      : transaction_(transaction), before_(std::exchange(transaction.commits_held_, true)) {}
  ~CommitsHeld() { transaction_.commits_held_ = before_; }
  CommitsHeld(const CommitsHeld&) = delete;
  CommitsHeld& operator=(const CommitsHeld&) = delete;

 private:
  Transaction& transaction_;
  bool before_;
};

// While it lives, the transaction starts read-only (a dry run): the server
// refuses every change. Takes effect when the transaction next starts.
class ReadOnly {
 public:
  explicit ReadOnly(Transaction& transaction)
      : transaction_(transaction), before_(std::exchange(transaction.read_only_, true)) {}
  ~ReadOnly() { transaction_.read_only_ = before_; }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;

 private:
  Transaction& transaction_;
  bool before_;
};

// While it lives, the transaction reserves tables as it starts, with no
// wait: `written` for writing (protected write: other transactions may read
// them, none may write), or in a read-only transaction for reading; `read`
// for reading (protected read: others may read them, no other transaction
// may write them meanwhile). A start that cannot have them fails at once
// with the server's lock conflict. Takes effect when the transaction next
// starts; what a started transaction reserved lasts through Changed() and
// RollbackRetaining(), until Commit or Rollback, whatever becomes of the
// mode.
class TablesReserved {
 public:
  TablesReserved(Transaction& transaction, std::vector<std::string> written, std::vector<std::string> read = {})
      : transaction_(transaction),
        written_before_(std::exchange(transaction.reserved_, std::move(written))),
        read_before_(std::exchange(transaction.reserved_for_reading_, std::move(read))) {}
  ~TablesReserved() {
    transaction_.reserved_ = std::move(written_before_);
    transaction_.reserved_for_reading_ = std::move(read_before_);
  }
  TablesReserved(const TablesReserved&) = delete;
  TablesReserved& operator=(const TablesReserved&) = delete;

 private:
  Transaction& transaction_;
  std::vector<std::string> written_before_;
  std::vector<std::string> read_before_;
};

// Marks the running transaction where it stands (a savepoint); Undo()
// takes it back there. The server then undoes every change made since, one
// record after the other, while their pages are still at hand. A rollback
// of a transaction holding many changes does not: it leaves them behind as
// the versions of a dead transaction, and each later write that meets one
// (an insert of the same key) removes it first; under a commit per row that
// cost is paid again in every row's commit. The mark goes when the
// transaction ends (or commits or rolls back retaining); made while commits
// are held, since a commit retaining releases it.
class UndoMark {
 public:
  explicit UndoMark(Transaction& transaction);
  UndoMark(const UndoMark&) = delete;
  UndoMark& operator=(const UndoMark&) = delete;
  // Undoes what the transaction changed since the mark; the transaction
  // (and what it reserves) goes on.
  void Undo();

 private:
  Transaction& transaction_;
};

}  // namespace sorvan::target
