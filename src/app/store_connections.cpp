// The run and the store's other connections: the reservation of the tables,
// earlier runs of ours whose connection outlived them, other programs still
// connected. A live run is never ended by another run; a dry run ends
// nothing at all.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/import_run_impl.h"
#include "app/store_words.h"
#include "core/failure.h"
#include "target/table_reservation.h"

namespace sorvan {
namespace {

// The program's own file names, as an attachment's process shows them.
const target::OurProgram kOurProgram{{"importacao-sorvan", "importacaosorvan"}};

std::vector<target::Attachment> OfKind(const std::vector<target::JudgedAttachment>& judged,
                                       target::AttachmentKind kind) {
  std::vector<target::Attachment> found;
  for (const target::JudgedAttachment& j : judged) {
    if (j.kind == kind) found.push_back(j.attachment);
  }
  return found;
}

}  // namespace

std::vector<target::JudgedAttachment> ImportRun::Impl::JudgeOthers() {
  target::Connection& connection = components_.IB_Torvale;
  return target::JudgeAttachments(connection, target::ListAttachments(connection), kOurProgram, idle_probe_);
}

void ImportRun::Impl::EndDeadRuns(const std::vector<target::Attachment>& dead) {
  std::vector<target::Attachment> ended;
  for (const target::Attachment& a : dead) {
    try {
      target::EndAttachment(components_.IB_Torvale, a.id);
      ended.push_back(a);
    } catch (const Failure&) {
      // Not ours to end after all (another user's, or already gone): the
      // refusal that follows names it.
    }
  }
  if (!ended.empty()) Tell(DeadRunsEnded(ended));
}

std::unique_ptr<target::TablesReserved> ImportRun::Impl::HoldTheStore() {
  target::Connection& connection = components_.IB_Torvale;
  const auto order = stages::PurgeOrder();
  const std::vector<std::string> replaced(order.begin(), order.end());
  target::Reservation reservation = target::ReserveTables(connection, order);
  if (!reservation.reserved && !reservation.references_kept_changing && !reservation.unreadable_names) {
    const std::vector<target::JudgedAttachment> judged = JudgeOthers();
    const auto running = OfKind(judged, target::AttachmentKind::kOursRunning);
    if (!running.empty()) throw Failure(ImportRunningNow(running));
    const auto dead = OfKind(judged, target::AttachmentKind::kOursDeadIdle);
    if (!dead.empty() && inputs_.dry_run) {
      // Says what the real run would do, and checks on unreserved.
      Tell(DeadRunsWouldBeEnded(dead, true));
      dead_runs_told_ = true;
      target::StartUnreserved(connection);
      reservation.reserved = true;
    } else if (!dead.empty()) {
      EndDeadRuns(dead);
      // The server lets go of what an ended attachment held as it cleans it
      // up: a few moments.
      for (int wait = 0; wait < 50 && !reservation.reserved; ++wait) {
        reservation = target::ReserveTables(connection, order);
        if (!reservation.reserved) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    if (!reservation.reserved && !reservation.references_kept_changing && !reservation.unreadable_names) {
      const auto busy = OfKind(judged, target::AttachmentKind::kOursDeadBusy);
      if (!busy.empty()) throw Failure(ImportMaybeRunning(busy) + "\n" + reservation.server_text);
      // A look again: an import that started meanwhile is told as one.
      const std::vector<target::JudgedAttachment> now = JudgeOthers();
      const auto started = OfKind(now, target::AttachmentKind::kOursRunning);
      if (!started.empty()) throw Failure(ImportRunningNow(started));
      std::vector<target::Attachment> connected;
      for (const target::JudgedAttachment& j : now) connected.push_back(j.attachment);
      throw Failure(TablesHeld(replaced, reservation, connected));
    }
  }
  if (reservation.unreadable_names) throw Failure(NamesOutsideCharSet(reservation));
  if (reservation.references_kept_changing) throw Failure(ReferencesKeptChanging());
  referring_ = reservation.referring;
  CheckOtherConnections(false);
  return std::move(reservation.mode);
}

void ImportRun::Impl::CheckOtherConnections(bool before_purge) {
  const std::vector<target::JudgedAttachment> judged = JudgeOthers();
  const auto running = OfKind(judged, target::AttachmentKind::kOursRunning);
  if (!running.empty()) throw Failure(ImportRunningNow(running));
  const auto busy = OfKind(judged, target::AttachmentKind::kOursDeadBusy);
  if (!busy.empty()) throw Failure(ImportMaybeRunning(busy));
  const auto dead = OfKind(judged, target::AttachmentKind::kOursDeadIdle);
  if (!dead.empty()) {
    if (!inputs_.dry_run) EndDeadRuns(dead);
    else if (!dead_runs_told_) Tell(DeadRunsWouldBeEnded(dead, false));
    dead_runs_told_ = true;
  }
  std::vector<target::Attachment> others = OfKind(judged, target::AttachmentKind::kOther);
  // Those accepted earlier were told then.
  std::erase_if(others, [&](const target::Attachment& a) {
    return std::find(accepted_connections_.begin(), accepted_connections_.end(), a.id) != accepted_connections_.end();
  });
  if (others.empty()) return;
  if (!inputs_.settings.accept_other_connections) {
    throw Failure(before_purge ? ConnectionsArrivedBeforePurge(others)
                               : OtherConnectionsRefused(others, inputs_.dry_run));
  }
  for (const target::Attachment& a : others) accepted_connections_.push_back(a.id);
  Tell(OtherConnectionsAccepted(others));
}

}  // namespace sorvan
