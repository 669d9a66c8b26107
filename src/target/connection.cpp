#include "target/connection.h"

#include "core/platform.h"
#include "target/connection_text.h"
#include "target/fb_client.h"
#include "target/findings.h"

namespace sorvan::target {

using namespace Firebird;

namespace {
constexpr const char* kCharSet = "ISO8859_1";
static_assert(std::string_view(kCharSet) == kConnectionCharSet);
constexpr int kDialect = 3;
}  // namespace

Connection::~Connection() { Disconnect(); }

void Connection::RequireDisconnected() const {
  if (Connected()) throw ProgramFailure({ProgramFault::Kind::kSettingsWhileConnected});
}

void Connection::SetUsername(const std::string& user) {
  RequireDisconnected();
  user_ = user;
}
void Connection::SetPassword(const std::string& password) {
  RequireDisconnected();
  password_ = password;
}
void Connection::SetServer(const std::string& server) {
  RequireDisconnected();
  server_ = server;
}
void Connection::SetPath(const std::string& path) {
  RequireDisconnected();
  path_ = path;
}

std::string Connection::DatabaseName() const { return server_.empty() ? path_ : server_ + ":" + path_; }

void Connection::Connect() {
  if (Connected()) return;
  // The client turns the UTF-8 path into the system's text before opening.
  UseUtf8SystemText();
  // The embedded engine installs signal handlers of its own as it attaches.
  StopHandlersKept keep_stop_handlers;
  try {
    attachment_ = Checked([&](ThrowStatusWrapper* st) {
      IXpbBuilder* dpb = Util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
      struct Dispose {
        IXpbBuilder* b;
        ~Dispose() { b->dispose(); }
      } dispose{dpb};
      // The path is UTF-8 ("/lojas/São João/TORVALE.FDB"); without this the
      // client reads it in the connection's character set and fails.
      dpb->insertTag(st, isc_dpb_utf8_filename);
      dpb->insertString(st, isc_dpb_user_name, user_.c_str());
      if (!password_.empty()) dpb->insertString(st, isc_dpb_password, password_.c_str());
      dpb->insertString(st, isc_dpb_lc_ctype, kCharSet);
      dpb->insertInt(st, isc_dpb_sql_dialect, kDialect);
      // Without this a plain path may silently go through a local server.
      if (server_.empty()) dpb->insertString(st, isc_dpb_config, "Providers=Engine12");
      IProvider* provider = Master()->getDispatcher();
      struct Release {
        IProvider* p;
        ~Release() { p->release(); }
      } release{provider};
      return provider->attachDatabase(st, DatabaseName().c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
    });
  } catch (const ConnectFailure&) {
    throw;
  } catch (const DatabaseError& e) {
    throw ConnectFailure(e.what(), e.Codes());
  } catch (const ConnectionLost& e) {
    // The server could not be reached at all.
    throw ConnectFailure(e.what(), {isc_network_error});
  } catch (const Failure& f) {
    throw ConnectFailure(f.what());
  }
  transaction_.Attach(attachment_);
  cancel_target_ = attachment_;
}

void Connection::Disconnect() {
  if (!attachment_) return;
  cancel_target_ = nullptr;
  transaction_.EndQuietly();
  transaction_.Attach(nullptr);
  CheckStatusWrapper status(Master()->getStatus());
  attachment_->detach(&status);
  if (status.getState() & IStatus::STATE_ERRORS) attachment_->release();
  status.dispose();
  attachment_ = nullptr;
}

void Connection::CancelOperation() {
  IAttachment* attachment = cancel_target_.load();
  if (!attachment) return;
  CheckStatusWrapper status(Master()->getStatus());
  attachment->cancelOperation(&status, fb_cancel_raise);
  status.dispose();  // nothing running, or a connection already gone: nothing to cancel
}

void Connection::Abandon() {
  cancel_target_ = nullptr;
  transaction_.Abandon();
  transaction_.Attach(nullptr);
  attachment_ = nullptr;
}

IAttachment* Connection::Attachment() const {
  if (!attachment_) throw ProgramFailure({ProgramFault::Kind::kNotConnected});
  return attachment_;
}

StatementHandle PrepareStatement(Connection& connection, const std::string& sql, ITransaction* transaction) {
  IAttachment* att = connection.Attachment();
  // The server reads the statement's text in the connection's character set;
  // names from the system tables may hold accents.
  const std::string text = InConnectionCharSet(sql, NameOutsideCharSet::Kind::kStatement);
  ITransaction* tra = transaction != nullptr ? transaction : connection.DefaultTransaction().Handle();
  return StatementHandle(Checked([&](ThrowStatusWrapper* st) {
    return att->prepare(st, tra, 0, text.c_str(), kSqlDialect, IStatement::PREPARE_PREFETCH_METADATA);
  }));
}

}  // namespace sorvan::target
