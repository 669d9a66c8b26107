/*
 * Relays bytes between clients and one server on a background thread, so that a test can break or
 * stall the link at will. The loop accepts each client, opens a matching server connection and
 * keeps the two descriptors as a pair; data read from one side is written to the other. Cut and
 * Freeze are called from the test's thread: the first shuts the listed sockets down under the
 * mutex, the second only sets a flag the loop reads.
 */
#include "support/tcp_cut_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sorvan::testing {
namespace {

// Reads errno, so it has to be called before anything else can change it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("TcpCutProxy: " + what + ": " + std::strerror(errno));
}

// Gives -1 on failure instead of throwing: it runs on the proxy's thread, where an uncaught
// exception would end the whole test program.
int ConnectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
  const int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    close(fd);
    freeaddrinfo(found);
    return -1;
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

TcpCutProxy::TcpCutProxy(const std::string& server) {
  const auto slash = server.find('/');
  target_host_ = server.substr(0, slash);
  // "db/3051" gives host "db" and port 3051; with no slash the whole text is the host and the
  // default port stays.
  if (slash != std::string::npos) target_port_ = std::stoi(server.substr(slash + 1));

  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // any free port
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
  if (listen(listen_fd_, 8) != 0) Fail("listen");
  socklen_t length = sizeof address;
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) Fail("getsockname");
  port_ = ntohs(address.sin_port);
  // Started last, since the loop uses the listening socket and the target at once.
  thread_ = std::thread([this] { Loop(); });
}

TcpCutProxy::~TcpCutProxy() {
  stop_ = true;
  // The loop must have ended before its descriptors are closed below.
  thread_.join();
  for (auto [client, server] : pairs_) {
    close(client);
    close(server);
  }
  close(listen_fd_);
}

std::string TcpCutProxy::Server() const { return "127.0.0.1/" + std::to_string(port_); }

void TcpCutProxy::Cut() {
  std::lock_guard lock(mutex_);
  cut_ = true;
  // Only the loop closes descriptors; shutting them down here wakes it and
  // tells both ends at once.
  for (auto [client, server] : pairs_) {
    shutdown(client, SHUT_RDWR);
    shutdown(server, SHUT_RDWR);
  }
}

void TcpCutProxy::Accept() {
  const int client = accept(listen_fd_, nullptr, nullptr);
  if (client < 0) return;
  std::lock_guard lock(mutex_);
  // The lock is held while connecting, so a Cut at this moment either comes first and the client
  // is refused, or waits and finds the new pair in the list.
  const int server = cut_ ? -1 : ConnectTo(target_host_, target_port_);
  if (server < 0) {
    close(client);
    return;
  }
  pairs_.emplace_back(client, server);
}

bool TcpCutProxy::Forward(int from, int to) {
  char buffer[16384];
  const ssize_t got = recv(from, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    // MSG_NOSIGNAL makes a write to a closed socket return an error instead of raising SIGPIPE;
    // send may take only part of the data, hence the loop.
    const ssize_t n = send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

void TcpCutProxy::Loop() {
  while (!stop_) {
    std::vector<std::pair<int, int>> pairs;
    // When frozen, the copy stays empty and only the listener is polled: clients are still
    // accepted, but none of their bytes move.
    if (!frozen_) {
      std::lock_guard lock(mutex_);
      pairs = pairs_;
    }
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
    for (auto [client, server] : pairs) {
      fds.push_back({client, POLLIN, 0});
      fds.push_back({server, POLLIN, 0});
    }
    // The 50 ms limit lets the loop notice stop_ and frozen_ even when no socket stirs.
    if (poll(fds.data(), fds.size(), 50) <= 0) continue;
    if (fds[0].revents & POLLIN) Accept();
    // Pair 0 has entries 1 and 2 of fds, pair 1 has 3 and 4. Accept adds to pairs_ and not to this
    // copy, so the positions still match.
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto [client, server] = pairs[i];
      // Any event counts, hang-ups and errors included: the recv in Forward then reports the end
      // of the connection.
      const bool client_ready = fds[1 + 2 * i].revents != 0;
      const bool server_ready = fds[2 + 2 * i].revents != 0;
      bool alive = true;
      if (client_ready) alive = Forward(client, server);
      if (alive && server_ready) alive = Forward(server, client);
      if (alive) continue;
      std::lock_guard lock(mutex_);
      // Unlisted and closed under one lock, so that Cut never shuts down a descriptor number that
      // has already been closed and reused.
      std::erase(pairs_, pairs[i]);
      shutdown(client, SHUT_RDWR);
      shutdown(server, SHUT_RDWR);
      close(client);
      close(server);
    }
  }
}

}  // namespace sorvan::testing
