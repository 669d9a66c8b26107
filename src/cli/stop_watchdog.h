// StopWatchdog: watches, from a thread of its own, for the operator's stop
// requests while a run goes. The run looks for a request between records;
// while it waits on the server (a long statement, a link that no longer
// carries anything) it cannot, so at the first request the watchdog has the
// server's call cancelled. If the run still goes `grace` later, or a second
// request comes, `give_up` is called once: the console ends the program
// there, since a run that waits on a frozen link would wait forever.
// The callbacks must stay valid until the watchdog is destroyed; they run on
// the watchdog's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sorvan::cli {

class StopWatchdog {
 public:
  StopWatchdog(std::function<int()> requests, std::function<void()> cancel, std::chrono::milliseconds grace,
               std::function<void()> give_up);
  // Stops watching (the run has ended) and waits for the thread.
  ~StopWatchdog();
  StopWatchdog(const StopWatchdog&) = delete;
  StopWatchdog& operator=(const StopWatchdog&) = delete;

 private:
  void Watch();

  std::function<int()> requests_;
  std::function<void()> cancel_;
  std::chrono::milliseconds grace_;
  std::function<void()> give_up_;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace sorvan::cli
