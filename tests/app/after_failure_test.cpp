// What a failed run says the target holds, for every phase, mode and
// ending: the operator decides from it whether to import again or restore.
#include "app/after_failure.h"

#include <gtest/gtest.h>

#include "app/import_run.h"

namespace sorvan {
namespace {

// Each case goes through WhatTheTargetHolds once, and its result is held to four things: the
// changed_nothing flag, a leading line break, the fragments that must appear and the fragments
// that must not. Only fragments are compared, so wording outside them can change without touching
// the table.
TEST(AfterFailureTest, SaysWhatTheTargetHoldsForEveryPhaseAndMode) {
  using G = GeneratorsAfterFailure;
  struct Case {
    const char* name;
    // Fields a case does not name keep the defaults of FailureCircumstances, so changing a default
    // there changes what the shorter cases test.
    FailureCircumstances c;
    // Compared exactly, apart from the wording. A failed rollback shows why it needs its own
    // column: the case in kChecking still expects true, while the all-or-nothing one in kImporting
    // expects false.
    bool changed_nothing;
    // Each fragment must occur somewhere in the text; their order in the list is not checked.
    // Where order or line breaks matter, one fragment spans them: "\nrollback recusado\n" +
    // nothing holds only if the problem stands on its own line directly before the closing
    // sentence.
    std::vector<std::string> says;
    // Guards against a text that contradicts the circumstances, such as promising an undone import
    // after its rollback was refused. An empty list checks nothing.
    std::vector<std::string> never;
  };
  // A std::string, so that the cases can join it to literals with +. Sharing the constant lets its
  // wording change in one place; the other fragments are spelled out here and must follow the
  // texts they quote.
  const std::string nothing = kNothingChangedText;
  // Designated initializers must name the fields in the order FailureCircumstances declares them,
  // so reordering that struct stops this table from compiling.
  const Case cases[] = {
      {"refused in the checks", {.phase = RunPhase::kChecking}, true, {nothing}, {"geradores"}},
      {"checks, the rollback failed too",
       {.phase = RunPhase::kChecking, .transaction_problem = "rollback recusado"},
       true,
       {"\nrollback recusado\n" + nothing},
       {}},
      {"stopped while purging", {.phase = RunPhase::kPurging}, true, {nothing}, {}},
      {"connection lost while purging",
       {.phase = RunPhase::kPurging, .connection_lost = true},
       false,
       {"A conexão caiu durante a limpeza", "o servidor desfaz o que não foi confirmado"},
       {nothing}},
      {"per row, failed while importing",
       {.phase = RunPhase::kImporting, .generators = G::kSet},
       false,
       {"As linhas gravadas até aqui ficaram no banco de dados", "Os geradores foram acertados"},
       {nothing}},
      {"per row, the generators refused",
       {.phase = RunPhase::kImporting, .generators = G::kFailed, .generators_problem = "sem permissão"},
       false,
       {"Os geradores não puderam ser acertados: sem permissão", "Rode a importação de novo antes de usar"},
       {}},
      {"per row, the commit after the failure refused",
       {.phase = RunPhase::kImporting, .transaction_problem = "commit recusado", .generators = G::kSet},
       false,
       {"Os geradores foram acertados para o maior código de cada tabela.\ncommit recusado"},
       {}},
      {"per row, connection lost while importing",
       {.phase = RunPhase::kImporting, .connection_lost = true},
       false,
       {"As linhas gravadas até aqui ficaram", "Sem conexão, os geradores não puderam ser acertados"},
       {"Os geradores foram acertados"}},
      {"per row, a table lost every record",
       {.phase = RunPhase::kFinished},
       false,
       {"As outras tabelas foram importadas e os geradores foram acertados"},
       {nothing}},
      {"all-or-nothing, failed while importing",
       {.phase = RunPhase::kImporting, .all_or_nothing = true},
       true,
       {"A importação foi desfeita por inteiro"},
       {"geradores", "ficaram no banco"}},
      {"all-or-nothing, the rollback refused",
       {.phase = RunPhase::kImporting, .all_or_nothing = true, .transaction_problem = "rollback recusado"},
       false,
       {"\nrollback recusado"},
       {"desfeita por inteiro"}},
      {"all-or-nothing, connection lost",
       {.phase = RunPhase::kImporting, .all_or_nothing = true, .connection_lost = true},
       false,
       {"O servidor desfaz a importação inteira"},
       {}},
      {"refused in the dress rehearsal, triggers having written outside the transaction",
       {.phase = RunPhase::kRehearsing, .outside_writes_stay = true},
       true,
       {nothing + " Ficam no banco só as linhas que gatilhos (triggers) gravaram fora da transação"},
       {}},
      {"all-or-nothing, undone, triggers having written outside the transaction",
       {.phase = RunPhase::kImporting, .all_or_nothing = true, .outside_writes_stay = true},
       true,
       {"A importação foi desfeita por inteiro", "Ficam no banco só as linhas que gatilhos"},
       {}},
      {"all-or-nothing, stopped while purging",
       {.phase = RunPhase::kPurging, .all_or_nothing = true},
       true,
       {"A importação foi desfeita por inteiro"},
       {}},
      {"given up, a dry run",
       {.phase = RunPhase::kChecking, .given_up = true, .dry_run = true},
       true,
       {"\nA verificação não mudou nada no banco de dados.\nAté o servidor perceber a conexão encerrada"},
       {"O servidor desfaz", nothing}},
      {"given up in the checks",
       {.phase = RunPhase::kChecking, .given_up = true},
       true,
       {"O servidor desfaz o que não foi confirmado assim que perceber a conexão encerrada. A importação ainda "
        "estava nas verificações",
        "a próxima importação rodada nesta máquina encerra essa conexão sozinha e segue."},
       {nothing}},
      {"given up in the dress rehearsal",
       {.phase = RunPhase::kRehearsing, .given_up = true},
       true,
       {"A importação ainda estava nas verificações (o ensaio no servidor incluído)"},
       {nothing}},
      {"given up while purging",
       {.phase = RunPhase::kPurging, .given_up = true},
       false,
       {"A importação estava esvaziando as tabelas", "ou vazias se a confirmação chegou ao servidor"},
       {}},
      {"given up while importing, per row",
       {.phase = RunPhase::kImporting, .given_up = true},
       false,
       {"No modo padrão, as tabelas já tinham sido esvaziadas", "os geradores podem ter ficado atrás delas"},
       {}},
      {"given up, all-or-nothing",
       {.phase = RunPhase::kImporting, .all_or_nothing = true, .given_up = true},
       true,
       {"No modo tudo ou nada, o banco de dados fica como estava antes da importação.\nAté o servidor"},
       {"esvaziadas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TargetAfterFailure after = WhatTheTargetHolds(c.c);
    EXPECT_EQ(after.changed_nothing, c.changed_nothing) << after.text;
    // rfind with position 0 can match only at the very start, so this gives 0 when the first
    // character is a line break and npos otherwise, an empty text included.
    EXPECT_EQ(after.text.rfind('\n', 0), 0u) << "starts a line of its own: " << after.text;
    for (const std::string& part : c.says) EXPECT_NE(after.text.find(part), std::string::npos) << after.text;
    for (const std::string& part : c.never) EXPECT_EQ(after.text.find(part), std::string::npos) << after.text;
  }
}

// A lost connection is told in the operator's words with the step (and the
// table) it was lost in; the client's text follows on a line of its own.
TEST(AfterFailureTest, LostConnectionNamesTheStepItHappenedIn) {
  const struct {
    const char* step;
    const char* table;
    // Runs from the verb to the colon, so it fixes everything between them: "Importando
    // Produtos..." with PRODUTOS must lose its dots, gain quotes and be followed by the table in
    // parentheses. An empty table leaves no parentheses, and an empty step is told as the checks.
    const char* says;
  } cases[] = {
      {"Importando Produtos...", "PRODUTOS", "caiu durante a etapa \"Importando Produtos\" (tabela PRODUTOS): "},
      {"Apagando os dados antigos...", "", "caiu durante a etapa \"Apagando os dados antigos\": "},
      {"Verificando os dados...", "CLIENTES", "caiu durante a etapa \"Verificando os dados\" (tabela CLIENTES): "},
      {"", "", "caiu durante as verificações: "},
  };
  for (const auto& c : cases) {
    const std::string text = ConnectionLostText(c.step, c.table, "Error writing data to the connection.");
    // Anchored at the start, unlike the searches below: nothing may come before this sentence.
    EXPECT_EQ(text.rfind("A conexão com o banco de dados caiu durante ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    // The likely causes are the same whatever the step or table, so they stand outside the cases.
    EXPECT_NE(text.find("o servidor parou, a rede caiu ou um administrador encerrou a conexão."), std::string::npos);
    // The client's message must come through word for word, untranslated, after its label.
    EXPECT_NE(text.find("\nMensagem do cliente Firebird: Error writing data to the connection."), std::string::npos);
  }
}

}  // namespace
}  // namespace sorvan
