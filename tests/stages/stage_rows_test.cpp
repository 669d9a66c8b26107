// Stages seen through the fake writer: the rows they would send, without a
// server. The column types are the sample schema's.
#include <gtest/gtest.h>

#include <set>

#include "legacy/legacy_table.h"
#include "stages/import_components.h"
#include "stages/stage_table.h"
#include "support/fake_writer.h"
#include "support/legacy_folder.h"
#include "support/recording_progress.h"
#include "support/temp_dir.h"

namespace sorvan::stages {
namespace {

using sorvan::testing::FakeRow;
using sorvan::testing::FakeWriter;
using sorvan::testing::LegacyFolder;
using sorvan::testing::RecordingProgress;
using sorvan::testing::TempDir;

class StageRowsTest : public ::testing::Test {
 protected:
  void Open(const LegacyFolder& folder) {
    folder.WriteTo(dir_.path());
    for (legacy::LegacyTable* t : LegacyTablesOf(c_)) {
      t->SetDatabaseName(dir_.path().string());
      t->Open();
    }
    WriteThrough(c_, writer_);
  }

  TempDir dir_;
  ImportComponents c_;
  FakeWriter writer_;
  RecordingProgress view_;
};

TEST_F(StageRowsTest, ProductRowsCarryPricesMarginUnitStockAndGroup) {
  LegacyFolder f;
  f.produtos = {
      {{"CODMAT03", "A1"},
       {"DESMAT03", "AÇÚCAR 1KG"},
       {"CUSMAT03", "3"},
       {"VENMAT03", "5"},
       {"UNISAI03", " UN"},
       {"GRUMAT03", "000"},
       {"CLAFIS03", "1701"}},
      {{"CODMAT03", "B2"}, {"CUSMAT03", "0.0099"}, {"VENMAT03", "12.345"}, {"UNISAI03", "CXA"}, {"GRUMAT03", "12"}},
      {{"CODMAT03", "C3"}, {"GRUMAT03", "1A"}},
  };
  f.estoque = {{{"CODMAT80", "a1"}, {"QTDMAT80", "7.5"}}, {{"CODMAT80", "A1"}, {"QTDMAT80", "99"}}};
  Open(f);
  ImportaProdutos(c_, view_);

  const auto& rows = writer_.Written("PRODUTOS");
  ASSERT_EQ(rows.size(), 2u);
  const FakeRow& a = rows[0];
  EXPECT_EQ(a.at("CODIGO"), "A1");
  EXPECT_EQ(a.at("PRODUTO"), "AÇÚCAR 1KG");
  EXPECT_EQ(a.at("PRECOCUSTO"), "3.0000");
  EXPECT_EQ(a.at("LUCRO"), "66.6667");
  EXPECT_EQ(a.at("PRECOVENDA"), "5.00");
  EXPECT_EQ(a.at("UNIDADE"), "U");           // cut to two characters, then trimmed
  EXPECT_EQ(a.at("ESTOQUEATUAL"), "7.500");  // the first lot, found without regard to case
  EXPECT_EQ(a.at("SUBSECAO"), "6");          // group 0
  EXPECT_EQ(a.at("SECAO"), "1");
  EXPECT_EQ(a.at("TRIBUTACAO"), "Substituição Tributária");
  EXPECT_EQ(a.at("NCM"), "1701");
  EXPECT_EQ(a.count("CODIGOAUXILIAR"), 0u);  // never set: the INSERT writes NULL itself
  const FakeRow& b = rows[1];
  EXPECT_EQ(b.at("PRECOCUSTO"), std::nullopt);  // below the money threshold
  EXPECT_EQ(b.at("LUCRO"), std::nullopt);
  EXPECT_EQ(b.at("PRECOVENDA"), "12.34");  // half to even at two decimals
  EXPECT_EQ(b.at("UNIDADE"), "CX");
  EXPECT_EQ(b.at("ESTOQUEATUAL"), "0.000");
  EXPECT_EQ(b.at("SUBSECAO"), "12");
  // The third is dropped and reported; it is still a record done.
  EXPECT_EQ(view_.Lines("dropped"), std::vector<std::string>{"dropped C3"});
  EXPECT_EQ(view_.Lines("done").size(), 3u);
  EXPECT_EQ(writer_.Rows("PRODUTOS"), 0);  // the fake counts nothing itself
}

TEST_F(StageRowsTest, AgreementRowsSkipCode14AndWriteDiscountsAboveTheThreshold) {
  LegacyFolder f;
  f.convenios = {
      {{"CODCON23", "07"}, {"NOMCON23", "PREFEITURA"}, {"CEPCON23", "37701000"}, {"DESCON23", "12.5"}},
      {{"CODCON23", "14"}, {"NOMCON23", "NUNCA"}},
      {{"CODCON23", "8"}, {"CEPCON23", "3770"}, {"DESCON23", "0.001"}},
  };
  Open(f);
  ImportaConvenios(c_, view_);

  const auto& rows = writer_.Written("CONVENIOS");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("CODIGO"), "7");
  EXPECT_EQ(rows[0].at("CODIGOINTERNO"), "7");
  EXPECT_EQ(rows[0].at("NOME"), "PREFEITURA");
  EXPECT_EQ(rows[0].at("CEP"), "37701-000");
  EXPECT_EQ(rows[1].at("CODIGO"), "8");
  EXPECT_EQ(rows[1].at("CEP"), std::nullopt);  // not eight digits
  const auto& discounts = writer_.Written("DESCONTOCONVENIOSUBSECAO");
  ASSERT_EQ(discounts.size(), 1u);
  EXPECT_EQ(discounts[0], (FakeRow{{"CONVENIO", "7"}, {"DESCONTO", "12.50"}}));
  EXPECT_EQ(view_.Lines("done").size(), 3u);
}

// A store where every value a stage may take is there, in its form (CEPs of
// eight digits, a CPF, phones, prices above the threshold...), so every
// column a stage can set is set at least once.
LegacyFolder FullStore() {
  LegacyFolder f;
  f.clientes = {{{"NOMCLIE1", "ANA"},
                 {"ENDCLIE1", "RUA A"},
                 {"BAICLIE1", "CENTRO"},
                 {"CIDCLIE1", "POUSO ALEGRE"},
                 {"ESTCLIE1", "MG"},
                 {"CEPCLIE1", "37550000"},
                 {"CGCCLIE1", "12345678901"},
                 {"IESCLIE1", "MG-1"},
                 {"TELCLIE1", "34211234"},
                 {"CELCLIE1", "3599887766"}}};
  f.produtos = {{{"CODMAT03", "P1"},
                 {"DESMAT03", "CAFE"},
                 {"CUSMAT03", "3"},
                 {"VENMAT03", "5"},
                 {"UNISAI03", "UN"},
                 {"GRUMAT03", "1"},
                 {"CLAFIS03", "0901"}}};
  f.estoque = {{{"CODMAT80", "P1"}, {"QTDMAT80", "2"}}};
  f.grupos = {{{"CODGRU21", "1"}, {"DESGRU21", "BEBIDAS"}, {"DESMAX21", "10"}}};
  f.fornecedores = {{{"CODFORN2", "1"},
                     {"NOMFORN2", "DISTRIBUIDORA"},
                     {"FANFORN2", "DIST"},
                     {"ENDFORN2", "RUA B"},
                     {"BAIFORN2", "CENTRO"},
                     {"CIDFORN2", "VARGINHA"},
                     {"ESTFORN2", "MG"},
                     {"CEPFORN2", "37000000"},
                     {"TELFORN2", "34211234"},
                     {"CGCFORN2", "12345678000190"},
                     {"IESFORN2", "ISENTO"}}};
  f.convenios = {{{"CODCON23", "7"},
                  {"NOMCON23", "PREFEITURA"},
                  {"ENDCON23", "PRACA"},
                  {"BAICON23", "CENTRO"},
                  {"CIDCON23", "POUSO ALEGRE"},
                  {"ESTCON23", "MG"},
                  {"CEPCON23", "37550000"},
                  {"DESCON23", "5"}}};
  return f;
}

// What each stage really sets must be what its table's description says it
// sets: the run's check of NOT NULL columns trusts that list.
TEST_F(StageRowsTest, EveryStageSetsExactlyTheColumnsItsDescriptionNames) {
  Open(FullStore());
  RecordingProgress progress;
  for (const Stage& stage : StageTable()) {
    SCOPED_TRACE(std::string(stage.name));
    stage.body(c_, progress);
    const target::Dataset& dataset = c_.*stage.fills;
    std::set<std::string> set;
    for (const FakeRow& row : writer_.Written(std::string(stage.Table()))) {
      for (const auto& [column, value] : row) {
        if (value) set.insert(column);
      }
    }
    const auto& described = dataset.Definition().set_by_stage;
    EXPECT_EQ(set, std::set<std::string>(described.begin(), described.end()));
  }
}

}  // namespace
}  // namespace sorvan::stages
