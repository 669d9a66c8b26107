#include "target/server_refusal.h"

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "target/unheld_text.h"

namespace sorvan::target {

namespace {

// The i-th name the error quotes, or `fallback`.
std::string NameAt(const DatabaseError& e, size_t i, std::string fallback = "?") {
  return i < e.Names().size() && !e.Names()[i].empty() ? e.Names()[i] : fallback;
}

// The key's value as the server quotes it ("CODIGO" = '7890'), from the
// name that follows the constraint and the table.
std::string KeyValue(const DatabaseError& e) {
  return e.Has(isc_idx_key_value) && e.Names().size() >= 3 ? e.Names()[2] : "";
}

}  // namespace

RowRefusal ReadRefusal(const DatabaseError& e, std::string_view table_name) {
  using Kind = RowRefusal::Kind;
  RowRefusal r;
  r.table = std::string(table_name);
  r.server_text = e.what();
  if (e.Has(isc_unique_key_violation) || e.Has(isc_foreign_key)) {
    r.kind = e.Has(isc_unique_key_violation) ? Kind::kRepeatedKey : Kind::kMissingReference;
    r.constraint = NameAt(e, 0);
    r.of_table = NameAt(e, 1, r.table);
    r.value = KeyValue(e);
  } else if (e.Has(isc_check_constraint)) {
    r.kind = Kind::kCheck;
    r.constraint = NameAt(e, 0);
    r.of_table = NameAt(e, 1, r.table);
  } else if (e.Has(isc_not_valid)) {
    // "validation error for column "T"."C", value "*** null ***"".
    r.kind = Kind::kColumnRefused;
    r.column = NameAt(e, 0);
    r.value = NameAt(e, 1, "");
    r.null_value = r.value == "*** null ***";
  } else if (IsTransliterationRefusal(e)) {
    // Before the numeric overflow: the server sends both codes.
    r.kind = Kind::kTextUnheld;
    if (const auto* unheld = dynamic_cast<const UnheldTextRefusal*>(&e)) r.texts = unheld->Texts();
  } else if (e.Has(isc_string_truncation)) {
    r.kind = Kind::kTextTooLong;
  } else if (e.Has(isc_numeric_out_of_range) || e.Has(isc_arith_except)) {
    r.kind = Kind::kNumberTooBig;
  } else if (e.Has(isc_except) || e.Has(isc_except2)) {
    // The exception's name, then the message the store's programmer wrote.
    r.kind = Kind::kTriggerException;
    r.exception = NameAt(e, 0);
    r.message = NameAt(e, 1, "");
  } else if (e.IsLockConflict()) {
    r.kind = Kind::kLockConflict;
  } else if (e.Has(isc_no_priv)) {
    r.kind = Kind::kNoPrivilege;
    r.privilege = NameAt(e, 0);
    r.object_kind = NameAt(e, 1, "");
    r.object = NameAt(e, 2, r.table);
  }
  return r;
}

DatabaseError Explained(const DatabaseError& e, std::string_view table) {
  return DatabaseError(Worded(ReadRefusal(e, table)), e.Codes(), e.Names());
}

}  // namespace sorvan::target
