// The demo store imported whole, checked row by row in the target.
#include <gtest/gtest.h>

#include "app/import_run.h"
#include "support/legacy_folder.h"
#include "support/recording_view.h"
#include "support/run_settings.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace sorvan {
namespace {

using sorvan::testing::Row;
using N = std::nullopt_t;

// Runs one whole import of the demo folder into a test database and lets each test compare a part
// of the result. SetUpTestSuite writes the legacy files, runs the import and keeps its outcome and
// closing text; the tests then only query the database or look at what the view recorded. They
// share this state and do not change it, so their order does not matter. The outcome is asserted
// in the first test alone: when the import fails, look there before the row differences in the
// others.
class DemoStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new sorvan::testing::TempDir;
    db_ = new sorvan::testing::TestDatabase("demo_store");
    // The subfolder must be the same one the view is given on the next line, since the run gets
    // its source folder from the view.
    sorvan::testing::DemoLegacyFolder().WriteTo(dir_->path() / "legado");
    view_ = new sorvan::testing::RecordingView((dir_->path() / "legado").string());
    ImportRun run(*view_);
    outcome_ = run.Execute(view_->Press(sorvan::testing::SettingsFor(*db_)));
    success_text_ = view_->last_end.text;
  }
  static void TearDownTestSuite() {
    // Deleted in the reverse order of creation, so the folder goes last.
    delete view_;
    delete db_;
    delete dir_;
  }

  static inline sorvan::testing::TempDir* dir_;
  static inline sorvan::testing::TestDatabase* db_;
  static inline sorvan::testing::RecordingView* view_;
  static inline RunOutcome outcome_;
  static inline std::string success_text_;
};

// Stands for SQL NULL in the expected rows, which is not the same as "", an empty text stored in
// the column.
constexpr auto null = std::nullopt;

TEST_F(DemoStoreTest, RunSucceedsAndReportsTheDroppedProduct) {
  ASSERT_EQ(outcome_, RunOutcome::kSuccess);
  // rfind with position 0 tests only the start of the text, so the database name that follows can
  // vary.
  EXPECT_EQ(success_text_.rfind("Importação realizada com sucesso!!!\nBanco de dados: ", 0), 0u) << success_text_;
  EXPECT_NE(
      success_text_.find("\n1 produto não foi importado:\n"
                         "GRUPOERRADO (registro 5): '1A' is not a valid integer value (campo GRUMAT03, registro 5)"),
      std::string::npos)
      << success_text_;
  // The drop is checked twice, in the closing text and here in the lines recorded during the run;
  // the exact list also shows that no other product was dropped.
  EXPECT_EQ(view_->Lines("dropped"), std::vector<std::string>{"dropped GRUPOERRADO"});
}

TEST_F(DemoStoreTest, ClientsAreRenumberedWithDisplayForms) {
  const auto rows = db_->Rows(
      "SELECT CODIGO, NOME, ENDERECORESIDENCIAL, CIDADERESIDENCIAL, ESTADORESIDENCIAL, CEPRESIDENCIAL, CIC, RG, "
      "TELEFONERESIDENCIAL, CELULAR, EMAIL FROM CLIENTES ORDER BY CODIGO");
  // Ends the test on a wrong count, since the indexing below would otherwise run past the rows.
  ASSERT_EQ(rows.size(), 3u);
  // The document's punctuation follows its kind: 11 digits give 123.456.789-01 here, 14 digits
  // give 12.345.678/0001-95 in the next row.
  EXPECT_EQ(rows[0], (Row{"1", "JOSÉ DA CONCEIÇÃO", "RUA DAS ACÁCIAS, 120", "POÇOS DE CALDAS", "MG", "37701-000",
                          "123.456.789-01", "MG-12.345.678", "(35)3721-4455", "(35)9911-2233", null}));
  EXPECT_EQ(rows[1], (Row{"2", "MERCADINHO SÃO JOÃO LTDA", "AV. JOÃO PINHEIRO, 45", "ANDRADAS", "MG", "37795-",
                          "12.345.678/0001-95", "", "(35)3731-1020", "(35)9988-7766", null}));
  // Empty texts stay empty texts; conditions that fail leave NULL; CHAR(2) is padded.
  EXPECT_EQ(rows[2], (Row{"3", "MARIA APARECIDA", "", "", "  ", null, null, "", null, null, null}));
}

TEST_F(DemoStoreTest, ProductsCarryPricesMarginStockAndFixedColumns) {
  const auto rows = db_->Rows(
      "SELECT CODIGO, PRODUTO, PRECOCUSTO, LUCRO, PRECOVENDA, UNIDADE, ESTOQUEATUAL, SECAO, SUBSECAO, TRIBUTACAO, "
      "ALIQUOTA, BASECALCULO, NCM, CODIGOAUXILIAR FROM PRODUTOS ORDER BY CODIGO");
  ASSERT_EQ(rows.size(), 4u);
  // LUCRO is the margin over cost in percent: (4.00 - 3.00) / 3.00 gives 33.3333, and in the next
  // row (10.00 - 7.00) / 7.00 gives 42.8571.
  EXPECT_EQ(rows[0], (Row{"7891000100103", "AÇÚCAR CRISTAL 1KG", "3.0000", "33.3333", "4.00", "UN", "25.000", "1", "1",
                          "Substituição Tributária", "0.00", "0.00", "17019900", null}));
  // The first of two lots only.
  EXPECT_EQ(rows[1], (Row{"7891000200200", "CAFÉ TORRADO 500G", "7.0000", "42.8571", "10.00", "PC", "12.500", "1", "2",
                          "Substituição Tributária", "0.00", "0.00", "09012100", null}));
  // No cost: no cost and no margin; group 0 goes to sub-section 6; the lot differs in case.
  EXPECT_EQ(rows[2], (Row{"ABC-12", "PILHA ALCALINA AA", null, null, "5.50", "U", "40.000", "1", "6",
                          "Substituição Tributária", "0.00", "0.00", "", null}));
  // No stock is written as 0.000, not NULL, unlike the missing cost above. The margin may pass
  // 100: (2.00 - 0.90) / 0.90 gives 122.2222.
  EXPECT_EQ(rows[3], (Row{"SEMESTOQUE", "ÁGUA MINERAL 500ML", "0.9000", "122.2222", "2.00", "CX", "0.000", "1", "2",
                          "Substituição Tributária", "0.00", "0.00", "", null}));
}

TEST_F(DemoStoreTest, SectionSubSectionsSuppliersAgreementsAndDiscounts) {
  EXPECT_EQ(db_->Rows("SELECT CODIGO, SECAO FROM SECAO"), (std::vector<Row>{{"1", "CLASSE GLOBAL"}}));
  EXPECT_EQ(db_->Rows("SELECT CODIGO, NOME, SECAO, DESCONTOMAXIMO, SENHALIBERACAO, COMISSAO, NAOATUALIZA, "
                      "ALTERAPRECOENTRADA FROM SUBSECAO ORDER BY CODIGO"),
            (std::vector<Row>{{"1", "MERCEARIA", "1", "10.00", null, null, "N", "N"},
                              {"2", "BEBIDAS E CAFÉS", "1", null, null, null, "N", "N"},
                              {"6", "DIVERSOS", "1", null, null, null, "N", "N"}}));
  // Unlike the clients' documents, CGC is expected as bare digits, 11222333000181, while CEP does
  // get its dash.
  EXPECT_EQ(db_->Rows("SELECT CODIGO, NOME, RAZAOSOCIAL, CEP, TELEFONE, CGC, INSCRICAOESTADUAL, CELULAR "
                      "FROM FORNECEDORES ORDER BY CODIGO"),
            (std::vector<Row>{{"10", "SUL MINEIRA", "DISTRIBUIDORA SUL MINEIRA LTDA", "37550-000", "(35)3423-1000",
                               "11222333000181", "062123456.00-11", null},
                              {"11", "BOM DIA", "CAFÉ BOM DIA S.A.", null, "(35)3423-1000", "", "", null}}));
  EXPECT_EQ(db_->Rows("SELECT CODIGO, CODIGOINTERNO, NOME, CEP, DESCONTO FROM CONVENIOS ORDER BY CODIGO"),
            (std::vector<Row>{{"13", "13", "PREFEITURA MUNICIPAL", "37701-000", null},
                              {"15", "15", "SINDICATO DOS COMERCIÁRIOS", null, null}}));
  // One row for each of the three sub-sections, all for agreement 13; agreement 15 is expected to
  // have none.
  EXPECT_EQ(db_->Rows("SELECT CONVENIO, SUBSECAO, DESCONTOVISTA, DESCONTOPRAZO FROM DESCONTOCONVENIOSUBSECAO "
                      "ORDER BY CONVENIO, SUBSECAO"),
            (std::vector<Row>{{"13", "1", "0.00", "5.00"}, {"13", "2", "0.00", "5.00"}, {"13", "6", "0.00", "5.00"}}));
}

TEST_F(DemoStoreTest, GeneratorsHoldTheHighestKeys) {
  // Each generator must equal the highest key, not the row count: three sub-sections end at 6 and
  // two agreements at 15. A lower value would make later inserts that draw from it collide with
  // imported rows.
  EXPECT_EQ(db_->Generator("GEN_CLIENTES_ID"), 3);
  EXPECT_EQ(db_->Generator("GEN_SECAO_ID"), 1);
  EXPECT_EQ(db_->Generator("GEN_SUBSECAO_ID"), 6);
  EXPECT_EQ(db_->Generator("GEN_FORNECEDORES_ID"), 11);
  EXPECT_EQ(db_->Generator("GEN_CONVENIOS_ID"), 15);
}

}  // namespace
}  // namespace sorvan
