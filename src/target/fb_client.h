// The Firebird client library as this program uses it: the master and util
// interfaces, a status wrapper per call, RAII owners for the handles the OO API
// hands out, and the translation of client errors into Failure with the
// client's own wording.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/dynamic_library.h"
#include "core/failure.h"

namespace sorvan::target {

// The client library's master interface; the library is loaded on the first
// call. Throws ClientLibraryMissing (findings.h: what was looked for, and why
// each file found was passed over) when no usable library is there.
Firebird::IMaster* Master();

// Which client library the program uses: its file, the version it reports,
// and the places looked at before it (kMissing: nothing there).
struct ClientLibraryInfo {
  std::string file;
  std::string version;  // "Firebird 3.0.11" (ProductVersion)
  std::vector<PassedOver> passed_over;
};
// Loads the library like Master().
const ClientLibraryInfo& ClientLibrary();
// The product and its release from the version the client reports:
// "WI-V3.0.11.33703 Firebird 3.0" gives "Firebird 3.0.11"; a bare number
// ("3.0") gives "Firebird 3.0"; anything else is kept as it is.
std::string ProductVersion(const std::string& reported);
Firebird::IUtil* Util();

// The SQL dialect every statement is prepared in.
constexpr unsigned kSqlDialect = 3;

// The client's error text for a failed status, lines joined with '\n'
// (the first line as the client words it, the following ones without the
// leading '-'), always valid UTF-8.
std::string StatusText(const Firebird::IStatus* status);

// A request the server refused, with the error codes of its status (the
// first one is the main error: lock conflict, foreign key, ...) and the
// names the message quotes (constraint, table).
class DatabaseError : public Failure {
 public:
  DatabaseError(const std::string& text, std::vector<intptr_t> codes, std::vector<std::string> names)
      : Failure(text), codes_(std::move(codes)), names_(std::move(names)) {}
  bool Has(intptr_t code) const;
  // Another transaction holds what the request needed: it changed the rows
  // (or reserved the table) and has not committed, or the two wait on each
  // other. The one test for a lock conflict.
  bool IsLockConflict() const;
  const std::vector<intptr_t>& Codes() const { return codes_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<intptr_t> codes_;
  std::vector<std::string> names_;
};

// Throws ConnectionLost when a failed status says the connection itself is
// gone (network error, server or attachment shut down), Interrupted when the
// call was cancelled (Connection::CancelOperation), DatabaseError when one
// request failed.
[[noreturn]] void ThrowStatus(const Firebird::IStatus* status);

// Runs `call(status)` with a throwing status wrapper; a client error becomes
// a DatabaseError carrying StatusText, a ConnectionLost when the connection
// is gone. The wrapper is disposed in every case.
template <typename F>
auto Checked(F&& call) -> decltype(call(std::declval<Firebird::ThrowStatusWrapper*>())) {
  Firebird::ThrowStatusWrapper status(Master()->getStatus());
  struct Dispose {
    Firebird::ThrowStatusWrapper& s;
    ~Dispose() { s.dispose(); }
  } dispose{status};
  try {
    return call(&status);
  } catch (const Firebird::FbException& e) {
    ThrowStatus(e.getStatus());
  }
}

// Owns one handle the client hands out and gives it back with `Drop` on
// destruction and on reset. Moves, never copies.
template <typename T, void (*Drop)(T*)>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* p) : p_(p) {}
  ~Owned() { reset(); }
  Owned(Owned&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  void reset(T* p = nullptr) {
    if (p_) Drop(p_);
    p_ = p;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// How each kind of handle is given back: release() for a reference-counted
// interface; free() for a prepared statement and close() for an open cursor,
// errors ignored there (a handle that fails to end is only released).
template <typename T>
void ReleaseInterface(T* p) {
  p->release();
}
void FreeStatement(Firebird::IStatement* statement);
void CloseCursor(Firebird::IResultSet* cursor);

// Owns one reference-counted interface (metadata): release() on destruction.
template <typename T>
using Released = Owned<T, &ReleaseInterface<T>>;
// Owns a prepared statement: free() on destruction.
using StatementHandle = Owned<Firebird::IStatement, &FreeStatement>;
// Owns an open cursor: close() on destruction.
using ResultSetHandle = Owned<Firebird::IResultSet, &CloseCursor>;

}  // namespace sorvan::target
