// The six declared tables: their files, field counts and the widths that are
// easy to get wrong; and each opens over a file written from its declaration.
#include "legacy/catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "core/failure.h"
#include "legacy/legacy_table.h"
#include "support/dbf_writer.h"
#include "support/temp_dir.h"

namespace sorvan::legacy {
namespace {

using ::testing::HasSubstr;

// Checks table declarations from two sides. The parameterised tests compare each declaration with
// a row of expected counts, then write a small file from that same declaration and read it back
// through LegacyTable. The Catalogue tests pin single fields by name, through Find, or by
// position, and show that a file lacking a declared field is refused at the open. Files are
// written into a temporary folder, which the table is given as its database name before Open.
struct TableShape {
  const TableDecl* decl;
  const char* file;
  size_t fields;
  size_t text, floating, small_int, logical;
};

class Tables : public ::testing::TestWithParam<TableShape> {};

TEST_P(Tables, DeclareTheirFileAndEveryFieldOnce) {
  const TableShape& shape = GetParam();
  EXPECT_EQ(shape.decl->file_name, shape.file);
  ASSERT_EQ(shape.decl->fields.size(), shape.fields);
  size_t counts[4] = {};
  std::set<std::string_view> names;
  for (const FieldDecl& field : shape.decl->fields) {
    // The kind's enum value is the index, so slots 0 to 3 must stand for text, floating, small
    // integer and logical. Reordering FieldKind breaks the four checks below, and a fifth kind
    // would need a larger array.
    ++counts[static_cast<int>(field.kind)];
    // insert gives false in second when the name is already in the set, so a field declared twice
    // fails here under its own name.
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
    // A width belongs to text fields alone: they need one above zero, and the other kinds must
    // leave it at zero.
    EXPECT_EQ(field.size > 0, field.kind == FieldKind::kText) << field.name;
  }
  EXPECT_EQ(counts[0], shape.text);
  EXPECT_EQ(counts[1], shape.floating);
  EXPECT_EQ(counts[2], shape.small_int);
  EXPECT_EQ(counts[3], shape.logical);
}

TEST_P(Tables, OpenOverAFileWrittenFromTheirDeclaration) {
  testing::TempDir dir;
  const TableDecl& decl = *GetParam().decl;
  const FieldDecl& first = decl.fields.front();
  // Three records numbered 1, 2 and 3 in the first field, with the middle one (i == 1) deleted.
  // The table must therefore count two and step from "1" straight to "3".
  testing::WriteDeclaredTable(dir.path() / std::string(decl.file_name), decl, 3, [&](int32_t i, auto& record) {
    record.Set(first.name, std::to_string(i + 1));
    if (i == 1) record.Delete();
  });
  LegacyTable table(decl);
  table.SetDatabaseName(dir.path().string());
  table.Open();
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.AsString(first.name), "1");
  table.Next();
  EXPECT_EQ(table.AsString(first.name), "3");
}

// In each row the four kind counts add up to the field count, as 51 + 3 + 1 + 4 = 59 in the first,
// so a changed declaration needs both sides of its row updated.
INSTANTIATE_TEST_SUITE_P(Six, Tables,
                         ::testing::Values(TableShape{&kOrigClientes, "CLIEN01I.DBF", 59, 51, 3, 1, 4},
                                           TableShape{&kOrigProdutos, "MATER03I.DBF", 69, 39, 29, 1, 0},
                                           TableShape{&kTBEstoque, "ESTLO80I.DBF", 5, 4, 1, 0, 0},
                                           TableShape{&kOrigSubSecao, "GRUPO21I.DBF", 4, 2, 2, 0, 0},
                                           TableShape{&kOrigFornecedores, "FORNE02I.DBF", 35, 35, 0, 0, 0},
                                           TableShape{&kOrigConvenios, "CONVE23I.DBF", 13, 12, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.decl->component); });

// Returns a reference into the declaration. A name that is not there throws, which fails the
// calling test instead of leaving it with no field to refer to.
const FieldDecl& Find(const TableDecl& decl, std::string_view name) {
  for (const FieldDecl& field : decl.fields) {
    if (field.name == name) return field;
  }
  throw std::runtime_error("no field " + std::string(name));
}

TEST(Catalogue, FieldsDeclaredWithoutWidthAreTwentyWide) {
  EXPECT_EQ(Find(kOrigClientes, "DOCCLIE1").size, 20);
  EXPECT_EQ(Find(kOrigClientes, "ATTCLIE1").size, 20);
  EXPECT_EQ(Find(kOrigProdutos, "LOCMAT03").size, 20);
  EXPECT_EQ(Find(kOrigFornecedores, "ATTFORN2").size, 20);
}

// Positions count from zero, so fields[21] is the 22nd declared. Inserting or moving a field
// shifts the later ones and fails here even when names and widths are right.
TEST(Catalogue, KeepsTheDeclarationOrderAndKindsTheStagesRead) {
  EXPECT_EQ(kOrigClientes.fields[21].name, "LIMCLIE1");
  EXPECT_EQ(kOrigClientes.fields[54].name, "NFICLIE1");
  EXPECT_EQ(kOrigClientes.fields[54].kind, FieldKind::kSmallInt);
  EXPECT_EQ(kOrigClientes.fields[42].kind, FieldKind::kLogical);
  EXPECT_EQ(kOrigProdutos.fields[47].name, "APLMAT03_1");
  EXPECT_EQ(kOrigProdutos.fields.back().name, "NUMLOT03");
  EXPECT_EQ(Find(kOrigProdutos, "CODMAT03").size, 13);
  EXPECT_EQ(Find(kOrigProdutos, "GRUMAT03").size, 3);
  EXPECT_EQ(Find(kOrigProdutos, "CUSMAT03").kind, FieldKind::kFloat);
  EXPECT_EQ(Find(kTBEstoque, "CODMAT80").size, 13);
  EXPECT_EQ(Find(kTBEstoque, "QTDMAT80").kind, FieldKind::kFloat);
  EXPECT_EQ(Find(kOrigConvenios, "DESCON23").kind, FieldKind::kFloat);
  EXPECT_EQ(Find(kOrigConvenios, "CODCON23").size, 2);
}

TEST(Catalogue, FileWithoutAnUnreadDeclaredFieldDoesNotOpen) {
  testing::TempDir dir;
  std::vector<testing::DbfField> fields = testing::FieldsFor(kOrigClientes);
  // Only this field is taken out; the file keeps the other declared ones, so the failure can have
  // no other cause.
  std::erase_if(fields, [](const auto& field) { return field.name == "FOTCLIE1"; });
  testing::DbfWriter(fields).WriteTo(dir.path() / "CLIEN01I.DBF");
  LegacyTable table(kOrigClientes);
  table.SetDatabaseName(dir.path().string());
  // The inner catch checks the message and then throws again, because EXPECT_THROW passes only if
  // the Failure leaves the block.
  EXPECT_THROW(
      {
        try {
          table.Open();
        } catch (const Failure& failure) {
          EXPECT_THAT(failure.what(), HasSubstr("Field 'FOTCLIE1' not found"));
          throw;
        }
      },
      Failure);
}

}  // namespace
}  // namespace sorvan::legacy
