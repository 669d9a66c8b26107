/*
 * Runs a polling thread in two stages: Watch first waits for a request, then counts time from the
 * moment it noticed one to decide when to cancel and when to give up. The destructor ends either
 * stage through ended_ and the condition variable.
 */
#include "cli/stop_watchdog.h"

namespace sorvan::cli {
namespace {
constexpr std::chrono::milliseconds kPoll{50};
// How long the run may take to see a request between two records.
constexpr std::chrono::milliseconds kBetweenRecords{500};
}

StopWatchdog::StopWatchdog(std::function<int()> requests, std::function<bool()> stop_seen, std::function<void()> cancel,
                           std::chrono::milliseconds grace, std::function<void()> give_up)
    : requests_(std::move(requests)),
      stop_seen_(std::move(stop_seen)),
      cancel_(std::move(cancel)),
      grace_(grace),
      give_up_(std::move(give_up)) {
  thread_ = std::thread([this] { Watch(); });
}

StopWatchdog::~StopWatchdog() {
  {
    // Set under the mutex, so the change can't fall between the thread's check of ended_ and its
    // wait.
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ended_cv_.notify_all();
  thread_.join();
}

void StopWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  auto ended = [this] { return ended_; };
  // The first request.
  while (!ended_cv_.wait_for(lock, kPoll, ended)) {
    if (requests_() > 0) break;
  }
  if (ended_) return;
  const auto requested = std::chrono::steady_clock::now();
  const auto cancel_at = requested + kBetweenRecords;
  const auto give_up_at = requested + grace_;
  bool cancelled = false;
  while (!ended_cv_.wait_for(lock, kPoll, ended)) {
    const auto now = std::chrono::steady_clock::now();
    const bool seen = stop_seen_();
    // A request already seen rules out only the timeout; a second one still gives up at the next
    // poll. mutex_ is held during the callbacks, so none may destroy the watchdog.
    if (requests_() > 1 || (!seen && now >= give_up_at)) {
      give_up_();
      return;
    }
    // Not seen between records: the run waits on the server.
    if (!seen && !cancelled && now >= cancel_at) {
      cancel_();
      cancelled = true;
    }
  }
}

}  // namespace sorvan::cli
