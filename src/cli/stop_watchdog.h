// StopWatchdog: watches, from a thread of its own, for the operator's stop
// requests while a run goes. The run looks for a request between records
// and says when it has seen one (`stop_seen`); while it waits on the server
// (a long statement, a link that no longer carries anything) it cannot, so
// when the first request is not seen within half a second the watchdog has
// the server's call cancelled. (Cancelling at once could instead hit the
// calls the run makes to end cleanly, such as setting the generators.) If
// the run has still not seen the request `grace` after it came, or a second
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
  StopWatchdog(std::function<int()> requests, std::function<bool()> stop_seen, std::function<void()> cancel,
               std::chrono::milliseconds grace, std::function<void()> give_up);
  // Stops watching (the run has ended) and waits for the thread.
  ~StopWatchdog();
  StopWatchdog(const StopWatchdog&) = delete;
  StopWatchdog& operator=(const StopWatchdog&) = delete;

 private:
  void Watch();

  std::function<int()> requests_;
  std::function<bool()> stop_seen_;
  std::function<void()> cancel_;
  std::chrono::milliseconds grace_;
  std::function<void()> give_up_;
  std::mutex mutex_;
  std::condition_variable ended_cv_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace sorvan::cli
