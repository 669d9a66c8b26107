// Failure: the one exception type of the import. Its what() is the text the
// operator sees, already in Portuguese or as the database client worded it.
// The subclasses tell the run's handlers what kind of failure it is.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sorvan {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// The connect step's own failure, so the run can tell it from all others.
// Carries the database client's error codes when the client or the server
// refused the attach, so the message can say what to check.
class ConnectFailure : public Failure {
 public:
  explicit ConnectFailure(const std::string& message, std::vector<intptr_t> codes = {})
      : Failure(message), codes_(std::move(codes)) {}
  const std::vector<intptr_t>& Codes() const { return codes_; }

 private:
  std::vector<intptr_t> codes_;
};

// A failure that ends the run whatever record is at hand: no record is to
// blame, so no record guard may settle it.
class RunStopped : public Failure {
 public:
  using Failure::Failure;
};

// The connection went away after it was made (the server stopped, the
// network failed, an administrator ended it): nothing more can be sent on it,
// so no later step can run.
class ConnectionLost : public RunStopped {
 public:
  using RunStopped::RunStopped;
};

// The operator asked the run to stop (Ctrl-C, a termination signal), or a
// server call was cancelled on the operator's request.
class Interrupted : public RunStopped {
 public:
  using RunStopped::RunStopped;
};

// The server refused to commit (a rule checked at commit: a database trigger
// ON TRANSACTION COMMIT, say). No row is to blame, so no record guard may
// settle it: what the transaction held since its last commit is not in the
// store. Its text is the server's own.
class CommitRefused : public RunStopped {
 public:
  using RunStopped::RunStopped;
};

// A value that may not be stored as given, whatever record guard is around
// it: a key that would be cut (cut codes run together, and the records after
// the first would be lost as repeats). It ends the run; the record walk adds
// where the value came from.
class UnsettledValue : public RunStopped {
 public:
  using RunStopped::RunStopped;
};

// A legacy file changed after the run first read it (the old system, or
// anyone, wrote it meanwhile): what the run checked is no longer what it
// would import. Its text names the file (and the record, when one is known);
// no record guard settles it.
class LegacyFileChanged : public RunStopped {
 public:
  using RunStopped::RunStopped;
};

// A value that cannot be converted or does not fit where it goes (an integer
// text, a number out of range, an overflow). Its text is the conversion's
// own; the record walk adds where in the legacy data the value came from.
class ValueFailure : public Failure {
 public:
  using Failure::Failure;
};

// A failure whose text already names the legacy file and record it concerns;
// nothing more is added to it on its way out.
class LocatedFailure : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace sorvan
