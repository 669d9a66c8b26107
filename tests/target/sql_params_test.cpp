// Statements are written with named parameters and sent with '?' markers:
// a name inside a literal, a quoted name or a comment is text, not a marker.
#include "target/sql_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvan::target {
namespace {

// The names are listed in the order of their markers, so the first name belongs to the first '?'.
// Statements without markers expect an empty list and unchanged text.
struct Case {
  const char* named;
  const char* positional;
  std::vector<std::string> names;
};

class ToPositionalTest : public testing::TestWithParam<Case> {};

TEST_P(ToPositionalTest, TurnsOnlyRealNamesIntoMarkers) {
  const Case& c = GetParam();
  const PositionalSql out = ToPositional(c.named);
  EXPECT_EQ(out.sql, c.positional);
  EXPECT_EQ(out.names, c.names);
}

// The doubled quote in 'it''s :A' does not end the literal, a "--" comment stops at the line break
// so that :Y after it still counts, and a comment never closed runs to the end of the statement.
INSTANTIATE_TEST_SUITE_P(
    Statements, ToPositionalTest,
    testing::Values(
        Case{"INSERT INTO T (A, B) VALUES (:A, :B_2)", "INSERT INTO T (A, B) VALUES (?, ?)", {"A", "B_2"}},
        Case{"SELECT ':A', \":B\" FROM T WHERE C = :C", "SELECT ':A', \":B\" FROM T WHERE C = ?", {"C"}},
        Case{"SELECT 'it''s :A' FROM T WHERE X = :X", "SELECT 'it''s :A' FROM T WHERE X = ?", {"X"}},
        Case{"SELECT /* :A */ 1 FROM T -- :B\nWHERE Y = :Y", "SELECT /* :A */ 1 FROM T -- :B\nWHERE Y = ?", {"Y"}},
        Case{"SELECT 1 FROM T /* never closed :A", "SELECT 1 FROM T /* never closed :A", {}},
        Case{"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", {}}));

TEST(SqlPiecesTest, JoinBackToTheStatementAndTellEachKind) {
  const std::string sql = "SELECT 'a?' /* ? */, ? -- ?\nFROM \"T\" WHERE K = :K";
  std::string joined;
  std::vector<SqlPiece::Kind> kinds;
  for (const SqlPiece& piece : SqlPieces(sql)) {
    // A named marker's text comes without its colon, which has to be put back; the other pieces
    // are exact slices, so joining them must give the statement again.
    joined += (piece.kind == SqlPiece::kNamedMarker ? ":" : "") + std::string(piece.text);
    kinds.push_back(piece.kind);
  }
  EXPECT_EQ(joined, sql);
  using K = SqlPiece::Kind;
  // Literals and quoted names share kQuoted. The question marks inside 'a?' and both comments make
  // no kMarker; only the bare one does.
  EXPECT_EQ(kinds, (std::vector<K>{K::kText, K::kQuoted, K::kText, K::kComment, K::kText, K::kMarker, K::kText,
                                   K::kComment, K::kText, K::kQuoted, K::kText, K::kNamedMarker}));
}

}  // namespace
}  // namespace sorvan::target
