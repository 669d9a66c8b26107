// Connection: the one connection to the target database and its transaction.
// Configure it while disconnected (user, password, server, path), then
// Connect. An empty server opens the file through the embedded engine; any
// other server is reached over TCP/IP. The connection never creates a
// database. Destroying it ends the transaction (committed when its commits
// are not held and nothing is pending, rolled back otherwise, see
// Transaction::EndQuietly) and detaches.
#pragma once

#include <firebird/Interface.h>

#include <atomic>
#include <string>

#include "target/fb_client.h"
#include "target/transaction.h"

namespace sorvan::target {

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Setters refuse with a Failure while connected.
  void SetUsername(const std::string& user);
  void SetPassword(const std::string& password);
  void SetServer(const std::string& server);
  void SetPath(const std::string& path);
  const std::string& Server() const { return server_; }
  const std::string& Path() const { return path_; }

  // The name handed to the client: "server:path", or the path alone for the
  // embedded engine.
  std::string DatabaseName() const;

  // Throws ConnectFailure with the client's message.
  void Connect();
  // Ends the transaction (see class comment) and detaches; no-op when not connected.
  void Disconnect();
  // After ConnectionLost: forgets the attachment and its transaction without
  // another word to the server. A request on a connection the server has
  // ended may wait for an answer that never comes; the handles' few bytes
  // stay with the process instead. Connect may be called again.
  void Abandon();
  bool Connected() const { return attachment_ != nullptr; }
  // Asks the server to cancel the call this connection is waiting on; the
  // call then fails with Interrupted. May be called from another thread
  // while a call runs; does nothing when not connected, and cannot reach a
  // server that no longer answers.
  void CancelOperation();

  Firebird::IAttachment* Attachment() const;
  Transaction& DefaultTransaction() { return transaction_; }

 private:
  void RequireDisconnected() const;

  std::string user_ = "SYSDBA";
  std::string password_;
  std::string server_;
  std::string path_;
  Firebird::IAttachment* attachment_ = nullptr;
  std::atomic<Firebird::IAttachment*> cancel_target_{nullptr};  // attachment_, for other threads
  Transaction transaction_;
};

// Prepares `sql` (UTF-8, sent in the connection's character set) in
// `transaction`, or the connection's default transaction, its parameters and
// columns described; a statement the server refuses throws DatabaseError.
StatementHandle PrepareStatement(Connection& connection, const std::string& sql,
                                 Firebird::ITransaction* transaction = nullptr);

}  // namespace sorvan::target
