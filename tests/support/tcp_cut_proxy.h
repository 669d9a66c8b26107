// TcpCutProxy: a TCP forwarder between a client and the test server that can
// end every connection at once, as a server that stops or a cable pulled out
// does. The client sees its socket closed at the next request, and the server
// sees its clients go away, so it undoes whatever they left uncommitted.
// It can also freeze every connection: the sockets stay open and nothing is
// carried any more, as with a server that hangs or a link that drops
// everything silently.
// Point a connection at Server() ("127.0.0.1/PORT") instead of the server.
// Built on POSIX sockets; the tests that use it run beside the test server.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sorvan::testing {

class TcpCutProxy {
 public:
  // Listens on a free port of 127.0.0.1 and forwards to `server`, a Firebird
  // server name ("host" or "host/port"; the port defaults to 3050).
  explicit TcpCutProxy(const std::string& server);
  ~TcpCutProxy();
  TcpCutProxy(const TcpCutProxy&) = delete;
  TcpCutProxy& operator=(const TcpCutProxy&) = delete;

  // The server name a client uses to go through the proxy.
  std::string Server() const;
  // Closes every forwarded connection now; later connections are refused.
  void Cut();
  // Stops carrying data on every connection, keeping them open.
  void Freeze() { frozen_ = true; }

 private:
  void Loop();
  void Accept();
  // Moves what `from` has to `to`; false when either side is gone.
  static bool Forward(int from, int to);

  std::string target_host_;
  int target_port_ = 3050;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> frozen_{false};
  std::mutex mutex_;                        // guards pairs_ and cut_
  std::vector<std::pair<int, int>> pairs_;  // client side, server side
  bool cut_ = false;
  std::thread thread_;
};

}  // namespace sorvan::testing
