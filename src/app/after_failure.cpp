#include "app/after_failure.h"

#include "app/import_run.h"

namespace sorvan {

namespace {

std::string Problem(const FailureCircumstances& c) {
  return c.transaction_problem.empty() ? "" : "\n" + c.transaction_problem;
}

// What was undone, and when triggers wrote outside the run's transaction,
// that their writes stay.
std::string Undone(const FailureCircumstances& c, const std::string& text) {
  if (!c.outside_writes_stay) return text;
  return text +
         " Ficam no banco só as linhas que gatilhos (triggers) gravaram fora da transação da importação, "
         "listadas acima.";
}

}  // namespace

TargetAfterFailure WhatTheTargetHolds(const FailureCircumstances& c) {
  TargetAfterFailure after;
  switch (c.phase) {
    case RunPhase::kChecking:
      // Nothing before the purge is ever committed; the dress rehearsal's
      // rows are undone with the rest.
      after.text = Problem(c) + "\n" + Undone(c, kNothingChangedText);
      after.changed_nothing = true;
      return after;
    case RunPhase::kFinished:
      after.text =
          "\nAs outras tabelas foram importadas e os geradores foram acertados para o maior código de cada "
          "tabela. Corrija a causa e importe de novo.";
      return after;
    case RunPhase::kPurging:
    case RunPhase::kImporting:
      break;
  }
  if (c.all_or_nothing) {
    // The target goes back to what it was before the run.
    if (c.connection_lost) {
      after.text = "\nO servidor desfaz a importação inteira: o banco de dados fica como estava antes dela.";
    } else if (c.transaction_problem.empty()) {
      after.text =
          "\n" + Undone(c, "A importação foi desfeita por inteiro: o banco de dados está como estava antes dela.");
      after.changed_nothing = true;
    } else {
      after.text = Problem(c);
    }
    return after;
  }
  if (c.phase == RunPhase::kPurging) {
    // The purge commits as one unit, after the stop request is looked at.
    if (c.connection_lost) {
      after.text = "\nA conexão caiu durante a limpeza das tabelas: o servidor desfaz o que não foi confirmado. "
                   "Rode a importação de novo assim que o servidor voltar.";
    } else {
      after.text = Problem(c) + "\n" + kNothingChangedText;
      after.changed_nothing = true;
    }
    return after;
  }
  after.text = "\nAs linhas gravadas até aqui ficaram no banco de dados; importe de novo depois de corrigir a causa.";
  if (c.connection_lost) {
    after.text += "\nSem conexão, os geradores não puderam ser acertados: rode a importação de novo assim que o "
                  "servidor voltar, antes de usar o sistema da loja.";
    return after;
  }
  switch (c.generators) {
    case GeneratorsAfterFailure::kSet:
      after.text += "\nOs geradores foram acertados para o maior código de cada tabela.";
      break;
    case GeneratorsAfterFailure::kFailed:
      after.text += "\nOs geradores não puderam ser acertados: " + c.generators_problem +
                    "\nRode a importação de novo antes de usar o sistema da loja.";
      break;
    case GeneratorsAfterFailure::kNotTried:
      break;
  }
  after.text += Problem(c);
  return after;
}

}  // namespace sorvan
