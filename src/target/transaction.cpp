#include "target/transaction.h"

#include "target/fb_client.h"

namespace sorvan::target {

using namespace Firebird;

namespace {
// write, read committed, record version, no wait; or the same read-only
constexpr unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_nowait};
constexpr unsigned char kReadOnlyTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                          isc_tpb_rec_version, isc_tpb_nowait};
}  // namespace

Transaction::~Transaction() { EndQuietly(); }

ITransaction* Transaction::Handle() {
  if (!handle_) {
    if (!attachment_) throw Failure("Sem conexão com o banco de dados");
    handle_ = Checked([&](ThrowStatusWrapper* st) {
      return read_only_ ? attachment_->startTransaction(st, sizeof kReadOnlyTpb, kReadOnlyTpb)
                        : attachment_->startTransaction(st, sizeof kTpb, kTpb);
    });
  }
  return handle_;
}

void Transaction::Changed() {
  if (auto_commit_ && handle_) {
    Checked([&](ThrowStatusWrapper* st) { handle_->commitRetaining(st); });
  }
}

void Transaction::Commit() {
  if (!handle_) return;
  Checked([&](ThrowStatusWrapper* st) { handle_->commit(st); });
  handle_ = nullptr;  // released by a successful commit
}

void Transaction::Rollback() {
  if (!handle_) return;
  ITransaction* h = handle_;
  handle_ = nullptr;
  Checked([&](ThrowStatusWrapper* st) { h->rollback(st); });
}

void Transaction::EndQuietly() {
  if (!handle_) return;
  CheckStatusWrapper status(Master()->getStatus());
  if (auto_commit_) handle_->commit(&status);
  else handle_->rollback(&status);
  if (status.getState() & IStatus::STATE_ERRORS) {
    status.init();
    handle_->rollback(&status);
    if (status.getState() & IStatus::STATE_ERRORS) handle_->release();
  }
  status.dispose();
  handle_ = nullptr;
}

}  // namespace sorvan::target
