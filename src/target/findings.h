// What the target layer finds that travels as a failure, as typed findings:
// which table, which column or constraint, which value, what the server
// said. The target layer finds; the app layer words (app/refusal_words.cpp,
// app/connect_failure.cpp). The checks the run calls directly return their
// findings instead (target_checks.h, privileges.h, ...).
//
// These travel as exceptions: out of a row's write through the stages'
// record guards, which read their text and add the legacy record (a row's
// refusal, a code too long, a text that is no number, a repeated value), or
// out of any server call (a name the connection's character set cannot
// hold, the client library missing, a fault of the program itself). Their
// text is worded when they are thrown, by the Worded overloads declared here
// and defined in the app layer; the exception keeps the finding (Finding())
// for whoever wants more than words.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/dynamic_library.h"
#include "core/failure.h"

namespace sorvan::target {

// A text of the row that its column's character set cannot hold.
struct UnheldText {
  std::string column;
  std::string value;    // UTF-8, as the run sent it
  std::string charset;  // the column's character set
};

// The server's refusal of a row, read from its error codes (never from its
// English wording).
struct RowRefusal {
  enum class Kind {
    kUnexplained,       // no code the run knows: the server's text alone
    kRepeatedKey,       // constraint, of_table, value
    kMissingReference,  // constraint, of_table, value
    kCheck,             // constraint, of_table
    kColumnRefused,     // column, value, null_value
    kTextUnheld,        // texts (empty when no column was found)
    kTextTooLong,
    kNumberTooBig,
    kTriggerException,  // exception, message
    kLockConflict,
    kNoPrivilege,  // privilege, object_kind, object
  };
  Kind kind = Kind::kUnexplained;
  std::string table;  // the table the row was going to
  std::string constraint;
  std::string of_table;  // the constraint's table
  std::string column;
  std::string value;  // as the server quotes it
  bool null_value = false;
  std::vector<UnheldText> texts;
  std::string exception;
  std::string message;  // the exception's message, as the store's programmer wrote it
  std::string privilege;
  std::string object_kind;
  std::string object;
  std::string server_text;
};
std::string Worded(const RowRefusal& refusal);

// A statement of the purge that the server refused, or a plan that leaves
// the purge no order.
struct PurgeRefusal {
  enum class Kind {
    kKeysLeaveNoOrder,  // constraint: the first key that blocks it
    kLockConflict,      // table: another transaction changed its rows and has not committed
    kStillReferenced,   // table, referring (empty when not found), constraint
    kOther,             // table
  };
  Kind kind = Kind::kOther;
  std::string table;
  std::string referring;
  std::string constraint;
  std::string server_text;  // empty for kKeysLeaveNoOrder
};
std::string Worded(const PurgeRefusal& refusal);

// A key's value longer than its column: cut, it would merge with another.
struct CodeTooLong {
  std::string column;  // TABLE.COLUMN
  std::string before;  // the value as given
  std::string after;   // the value cut to the column
};
std::string Worded(const CodeTooLong& finding);

// A text given for a numeric column that is no number.
struct NotANumber {
  std::string text;
};
std::string Worded(const NotANumber& finding);

// A value repeated in a column that takes each value once, found by the
// dress rehearsal before the server sees it.
struct RepeatedValue {
  std::string column;        // TABLE.COLUMN
  std::string legacy_field;  // the legacy field it comes from; empty for a value that is not a code
  std::string value;
  std::string file;  // the legacy file walked
  uint32_t first = 0;
  uint32_t again = 0;
  bool droppable = false;  // the record is dropped, not the run stopped
};
std::string Worded(const RepeatedValue& finding);

// A text the program would send the server that the connection's character
// set cannot hold.
struct NameOutsideCharSet {
  enum class Kind { kTableName, kStatement };
  Kind kind = Kind::kTableName;
  std::string text;     // UTF-8
  std::string outside;  // the first character outside the set
};
std::string Worded(const NameOutsideCharSet& finding);

// No usable client library: the file's name looked for, and each place
// it was looked for with why it was passed over (kMissing: not there).
struct ClientLibraryUnusable {
  std::string library;
  std::vector<PassedOver> passed_over;
};
std::string Worded(const ClientLibraryUnusable& finding);

// A fault of the program itself, not of the store or its data: a call made
// out of turn, or a statement or column the program got wrong. Told as it
// is, for whoever has to fix the program.
struct ProgramFault {
  enum class Kind {
    kNotConnected,
    kSettingsWhileConnected,
    kNoCurrentRow,           // a query read with no row at hand
    kWrongParameterCount,    // subject: the statement
    kInvalidSqlName,         // subject: the name
    kParameterTypeMismatch,  // subject: the parameter; table
    kValueNeverSent,         // subject: TABLE.COLUMN, given a value its INSERT always sends as NULL
    kColumnTypeUnfilled,     // subject: the column; type: the client's type number
    kColumnNotInteger,       // subject: the column
    kColumnNotText,          // subject: the column
  };
  Kind kind = Kind::kNotConnected;
  std::string subject = {};
  std::string table = {};
  unsigned type = 0;
};
std::string Worded(const ProgramFault& fault);

// What keeps the store's copy (store_copy_writer.h) from being written so
// that its statements put back every value exactly: the table and column,
// and the row (counted from 1, in the order the server gave them) when a
// value is to blame.
struct CopyProblem {
  enum class Kind {
    kUnknownType,     // table, column, type: the client's type number (an array, ...)
    kNotANumber,      // table, column, row: NaN or an infinity
    kTextTooLong,     // table, column, row: more characters than one literal holds
    kBlobWithoutKey,  // table, column, row: a blob of many pieces in a table with no key to find the row
    kRowsChanged,     // table: the rows read are not those counted first
    kHeaderUnfit,     // table: a table or generator name, or a header value, the header cannot hold
    kLinkWithoutKey,  // table, column, row: a reference the purge clears, in a table with no key to find the row
  };
  Kind kind = Kind::kUnknownType;
  std::string table;
  std::string column = {};
  int64_t row = 0;
  unsigned type = 0;
};
// Worded in src/app/copy_words.cpp: what the copy cannot keep, after the
// run's own words for the copy.
std::string Worded(const CopyProblem& problem);

// A failure carrying its finding, worded when thrown.
template <typename F, typename Base = Failure>
class Found : public Base {
 public:
  explicit Found(F finding) : Base(Worded(finding)), finding_(std::move(finding)) {}
  const F& Finding() const { return finding_; }

 private:
  F finding_;
};

using ProgramFailure = Found<ProgramFault>;
using PurgeRefused = Found<PurgeRefusal>;
using CodeCut = Found<CodeTooLong, UnsettledValue>;
using NumberRefused = Found<NotANumber, ValueFailure>;
using NameRefused = Found<NameOutsideCharSet>;
using RepeatDropped = Found<RepeatedValue>;
using RepeatRefused = Found<RepeatedValue, LocatedFailure>;
using CopyImpossible = Found<CopyProblem>;
using ClientLibraryMissing = Found<ClientLibraryUnusable, ConnectFailure>;

}  // namespace sorvan::target
