#include "cli/stop_watchdog.h"

namespace sorvan::cli {
namespace {
constexpr std::chrono::milliseconds kPoll{100};
}

StopWatchdog::StopWatchdog(std::function<int()> requests, std::function<void()> cancel,
                           std::chrono::milliseconds grace, std::function<void()> give_up)
    : requests_(std::move(requests)), cancel_(std::move(cancel)), grace_(grace), give_up_(std::move(give_up)) {
  thread_ = std::thread([this] { Watch(); });
}

StopWatchdog::~StopWatchdog() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ended_cv_.notify_all();
  thread_.join();
}

void StopWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  // The first request: the run will see it at its next record, unless it
  // waits on the server, whose call is cancelled.
  while (!ended_cv_.wait_for(lock, kPoll, [this] { return ended_; })) {
    if (requests_() == 0) continue;
    cancel_();
    const auto deadline = std::chrono::steady_clock::now() + grace_;
    while (!ended_cv_.wait_for(lock, kPoll, [this] { return ended_; })) {
      if (requests_() > 1 || std::chrono::steady_clock::now() >= deadline) {
        give_up_();
        return;
      }
    }
    return;
  }
}

}  // namespace sorvan::cli
