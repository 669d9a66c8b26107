/*
 * Picks the Portuguese text and the changed_nothing flag for a failed run purely from the
 * circumstances passed in, keeping no state and asking no server. WhatTheTargetHolds hands a
 * given-up run to GivenUp; otherwise it decides by phase, then mode, then lost connection, and
 * each early return narrows what the later branches may assume. Problem and Undone supply pieces
 * shared by those branches. ConnectionLostText stands apart and words the failure itself.
 */
#include "app/after_failure.h"

#include "app/import_run.h"

namespace sorvan {

namespace {

// The newline comes with the problem, so an empty one can be appended or prefixed without leaving
// a blank line.
std::string Problem(const FailureCircumstances& c) {
  return c.transaction_problem.empty() ? "" : "\n" + c.transaction_problem;
}

// What was undone, and when triggers wrote outside the run's transaction,
// that their writes stay.
std::string Undone(const FailureCircumstances& c, const std::string& text) {
  // The added sentence starts with a space to stay on the same line, and says the rows are listed
  // above, so the failure's own text has to come before it.
  if (!c.outside_writes_stay) return text;
  return text +
         " Ficam no banco só as linhas que gatilhos (triggers) gravaram fora da transação da importação, "
         "listadas acima.";
}

// The program gave up on the server: what the server undoes when it notices
// the connection gone, and what the target holds then.
TargetAfterFailure GivenUp(const FailureCircumstances& c) {
  // Until the server notices the connection gone (with a frozen link, after
  // its keepalive: hours), the tables stay reserved by it.
  const std::string reserved =
      "\nAté o servidor perceber a conexão encerrada (com a rede travada, isso pode levar horas), as tabelas "
      "continuam reservadas por ela: a próxima importação rodada nesta máquina encerra essa conexão sozinha e "
      "segue.";
  TargetAfterFailure after;
  // One of the three is enough. A purge in the default mode leaves the flag false, because its
  // commit may have reached the server before the program gave up.
  after.changed_nothing = c.dry_run || c.all_or_nothing || BeforeThePurge(c.phase);
  // Answered before the mode and the phase, since the later sentences speak of an import being
  // undone. The reservation note still applies: the connection is left open on the server here
  // too.
  if (c.dry_run) {
    after.text = "\nA verificação não mudou nada no banco de dados." + reserved;
    return after;
  }
  after.text = "\nO servidor desfaz o que não foi confirmado assim que perceber a conexão encerrada. ";
  // The mode is looked at before the phase: with a single transaction it makes no difference how
  // far the run got.
  if (c.all_or_nothing) {
    after.text += "No modo tudo ou nada, o banco de dados fica como estava antes da importação.";
  } else if (BeforeThePurge(c.phase)) {
    after.text +=
        "A importação ainda estava nas verificações (o ensaio no servidor incluído) e não tinha apagado nem "
        "gravado nada: o banco de dados fica como estava antes dela.";
  } else if (c.phase == RunPhase::kPurging) {
    after.text +=
        "A importação estava esvaziando as tabelas, o que só vale quando confirmado de uma vez: as tabelas "
        "ficam como estavam, ou vazias se a confirmação chegou ao servidor. Rode a importação de novo antes "
        "de usar o sistema da loja.";
  } else {
    after.text +=
        "No modo padrão, as tabelas já tinham sido esvaziadas: as linhas já confirmadas ficam, incompletas, "
        "e os geradores podem ter ficado atrás delas: rode a importação de novo antes de usar o sistema da "
        "loja.";
  }
  after.text += reserved;
  return after;
}

}  // namespace

TargetAfterFailure WhatTheTargetHolds(const FailureCircumstances& c) {
  // Has to come first: the end of the transaction is unknown here, so GivenUp does not consult
  // transaction_problem, connection_lost or the generators.
  if (c.given_up) return GivenUp(c);
  TargetAfterFailure after;
  switch (c.phase) {
    case RunPhase::kChecking:
    case RunPhase::kRehearsing:
    case RunPhase::kCopying:
      // Nothing before the purge is ever committed; the dress rehearsal's
      // rows are undone with the rest.
      after.text = Problem(c) + "\n" + Undone(c, kNothingChangedText);
      after.changed_nothing = true;
      return after;
    // The flag stays false, because the other tables were imported.
    case RunPhase::kFinished:
      after.text =
          "\nAs outras tabelas foram importadas e os geradores foram acertados para o maior código de cada "
          "tabela. Corrija a causa e importe de novo.";
      return after;
    // For these two the answer also depends on the mode and the connection, which the code below
    // looks at.
    case RunPhase::kPurging:
    case RunPhase::kImporting: break;
  }
  // Covers purging and importing alike, so the purge branch further down sees the default mode
  // only.
  if (c.all_or_nothing) {
    // The target goes back to what it was before the run.
    if (c.connection_lost) {
      after.text = "\nO servidor desfaz a importação inteira: o banco de dados fica como estava antes dela.";
    } else if (c.transaction_problem.empty()) {
      after.text =
          "\n" + Undone(c, "A importação foi desfeita por inteiro: o banco de dados está como estava antes dela.");
      // Within this mode the flag is set only when the transaction ended without a problem; a lost
      // connection or a failed ending leaves it false.
      after.changed_nothing = true;
    } else {
      // The ending itself failed, so only that problem is reported and nothing is claimed about
      // the rows.
      after.text = Problem(c);
    }
    return after;
  }
  if (c.phase == RunPhase::kPurging) {
    // The purge commits as one unit, after the stop request is looked at.
    if (c.connection_lost) {
      after.text =
          "\nA conexão caiu durante a limpeza das tabelas: o servidor desfaz o que não foi confirmado. "
          "Rode a importação de novo assim que o servidor voltar.";
    } else {
      after.text = Problem(c) + "\n" + kNothingChangedText;
      after.changed_nothing = true;
    }
    return after;
  }
  // Only an import in the default mode gets this far: the other phases and the all-or-nothing mode
  // have returned. Rows already committed stay, so changed_nothing remains false.
  after.text = "\nAs linhas gravadas até aqui ficaram no banco de dados; importe de novo depois de corrigir a causa.";
  if (c.connection_lost) {
    after.text +=
        "\nSem conexão, os geradores não puderam ser acertados: rode a importação de novo assim que o "
        "servidor voltar, antes de usar o sistema da loja.";
    // Returns before the generators are looked at, since setting them needs the connection.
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
    case GeneratorsAfterFailure::kNotTried: break;
  }
  after.text += Problem(c);
  return after;
}

std::string ConnectionLostText(const std::string& step, const std::string& table, const std::string& client_text) {
  std::string where = "durante as verificações";
  if (!step.empty()) {
    // The trailing dots go because the caption is quoted inside a sentence: "Clientes..." becomes
    // durante a etapa "Clientes".
    std::string caption = step;
    while (!caption.empty() && caption.back() == '.') caption.pop_back();
    where = "durante a etapa \"" + caption + "\"";
  }
  if (!table.empty()) where += " (tabela " + table + ")";
  return "A conexão com o banco de dados caiu " + where +
         ": o servidor parou, a rede caiu ou um administrador encerrou a conexão.\nMensagem do cliente Firebird: " +
         client_text;
}

}  // namespace sorvan
