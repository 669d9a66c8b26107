// A row's refusal is read from the server's error codes and the names its
// message quotes, never from its English wording: each set of codes against
// the finding it makes. No server: the errors are built as the client hands
// them over.
#include <gtest/gtest.h>

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "target/server_refusal.h"
#include "target/unheld_text.h"

namespace sorvan::target {
namespace {

using Kind = RowRefusal::Kind;

// Each case builds a DatabaseError by hand and has ReadRefusal sort it. The cases also fix the
// order of the quoted names: for a key or check the constraint comes first, its table second and,
// for a repeated key, the value third; for a refused column it is the column and then the value.
TEST(RefusalReadingTest, EachRefusalIsReadFromItsCodesWithTheNamesItQuotes) {
  struct Case {
    const char* name;
    std::vector<intptr_t> codes;
    std::vector<std::string> names;
    Kind kind;
    // What each reading must hold; an empty string means the field has to stay empty, since the
    // loop compares all four in every case.
    std::string constraint, of_table, column, value;
  };
  // isc_arith_except opens three of these lists and settles nothing alone: the code after it makes
  // the refusal a text too long, a number too big or a text the column cannot hold.
  const Case cases[] = {
      {"primary key",
       {isc_unique_key_violation, isc_idx_key_value},
       {"PK_LOJA", "LOJA", "\"CODIGO\" = 1"},
       Kind::kRepeatedKey,
       "PK_LOJA",
       "LOJA",
       "",
       "\"CODIGO\" = 1"},
      {"unique key without the value",
       {isc_unique_key_violation},
       {"UQ_NOME", "LOJA"},
       Kind::kRepeatedKey,
       "UQ_NOME",
       "LOJA",
       "",
       ""},
      {"foreign key, its table not quoted",
       {isc_foreign_key},
       {"FK_X"},
       Kind::kMissingReference,
       "FK_X",
       "PRODUTOS",
       "",
       ""},
      {"check", {isc_check_constraint}, {"CK_V", "LOJA"}, Kind::kCheck, "CK_V", "LOJA", "", ""},
      {"column refused",
       {isc_not_valid},
       {"\"LOJA\".\"V\"", "-1"},
       Kind::kColumnRefused,
       "",
       "",
       "\"LOJA\".\"V\"",
       "-1"},
      {"text too long", {isc_arith_except, isc_string_truncation}, {}, Kind::kTextTooLong, "", "", "", ""},
      {"number too big", {isc_arith_except, isc_numeric_out_of_range}, {}, Kind::kNumberTooBig, "", "", "", ""},
      {"untranslatable text before the overflow it comes with",
       {isc_arith_except, isc_transliteration_failed},
       {},
       Kind::kTextUnheld,
       "",
       "",
       "",
       ""},
      {"lock conflict", {isc_lock_conflict, isc_concurrent_transaction}, {}, Kind::kLockConflict, "", "", "", ""},
      {"update conflict", {isc_update_conflict}, {}, Kind::kLockConflict, "", "", "", ""},
      {"deadlock", {isc_deadlock}, {}, Kind::kLockConflict, "", "", "", ""},
      {"unknown", {isc_io_error}, {}, Kind::kUnexplained, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // PRODUTOS is the table being written, while most quoted names say LOJA, so table and of_table
    // cannot be mixed up unnoticed. The foreign key case quotes no table, and there of_table falls
    // back to PRODUTOS.
    const RowRefusal r = ReadRefusal(DatabaseError("server text", c.codes, c.names), "PRODUTOS");
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.table, "PRODUTOS");
    EXPECT_EQ(r.constraint, c.constraint);
    EXPECT_EQ(r.of_table, c.of_table);
    EXPECT_EQ(r.column, c.column);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.server_text, "server text");
  }
}

TEST(RefusalReadingTest, ANullRefusedAndAnExceptionsMessageAndTheColumnsFoundAreKept) {
  // A null shows only as the text "*** null ***" in the place of the value, and it must come out
  // as the null_value flag.
  const RowRefusal null = ReadRefusal(DatabaseError("t", {isc_not_valid}, {"\"LOJA\".\"V\"", "*** null ***"}), "LOJA");
  EXPECT_TRUE(null.null_value);
  // For an exception the first name is the exception and the second is its message.
  const RowRefusal exception =
      ReadRefusal(DatabaseError("t", {isc_except, isc_random}, {"E_LOJA", "não aceita"}), "LOJA");
  EXPECT_EQ(exception.kind, Kind::kTriggerException);
  EXPECT_EQ(exception.exception, "E_LOJA");
  EXPECT_EQ(exception.message, "não aceita");
  // The transliteration code comes with no names here, so the column can only come from the list
  // that UnheldTextRefusal carries beside the codes.
  const UnheldTextRefusal unheld(DatabaseError("t", {isc_transliteration_failed}, {}), {{"NOME", "MAÇÃ", "ASCII"}});
  const RowRefusal texts = ReadRefusal(unheld, "LOJA");
  ASSERT_EQ(texts.texts.size(), 1u);
  EXPECT_EQ(texts.texts[0].column, "NOME");
  EXPECT_EQ(Explained(unheld, "LOJA").Codes(), unheld.Codes()) << "the codes stay for the writer's own checks";
}

}  // namespace
}  // namespace sorvan::target
