/*
 * Turns what the database checks found into the Portuguese texts the operator reads: schema
 * problems, missing privileges, foreign keys from other tables, and triggers whose effects outlive
 * a rollback. Each function works only from its arguments and returns a string, so there is no
 * shared state and no order of calls to keep. The longer texts are an opening sentence, one
 * bulleted line per finding, and, in the refusals, closing advice. Every bullet brings its own
 * leading line break, so an opening must not end with one and the advice must start with one.
 */
#include "app/schema_words.h"

#include "core/message_text.h"

namespace sorvan {

// What p.name holds depends on the kind: the database, a table or a generator. Each case returns
// its own sentence except kNoGenerator, which breaks out to the last return; a new kind without a
// case would also be reported there as a missing generator.
std::string SchemaProblemText(const target::SchemaProblem& p) {
  using Kind = target::SchemaProblem::Kind;
  // Built before the switch for every kind, but it only makes sense for the kinds that carry a
  // column.
  const std::string where = p.name + "." + p.column;
  switch (p.kind) {
    case Kind::kReadOnly:
      return "O banco de dados " + p.name +
             " está em modo somente leitura: a importação não pode gravar nele. Coloque-o em modo de leitura e "
             "gravação (gfix -mode read_write) antes de importar." +
             (p.server_text.empty() ? "" : "\n" + p.server_text);
    case Kind::kNoTable: return "O banco de dados não tem a tabela " + p.name + ", que a importação preenche.";
    case Kind::kNoColumn:
      return "A tabela " + p.name + " do banco de dados não tem a coluna " + p.column + ", que a importação grava.";
    case Kind::kComputedWritten:
      return "A coluna " + where +
             " é calculada (COMPUTED BY) e o banco de dados não aceita gravá-la, mas a importação grava essa coluna: "
             "todas as linhas seriam recusadas.";
    // The column is sent as an explicit NULL, and a DEFAULT applies only when an INSERT omits the
    // column, so here the advice is to allow nulls. In kNotNullUnfilled the column is omitted, so
    // there a DEFAULT is enough.
    case Kind::kNotNullSentNull:
      return "A coluna " + where +
             " não aceita valor nulo, mas a importação nunca a preenche (ela grava a coluna sempre vazia, de forma "
             "explícita): todas as linhas seriam recusadas com \"" +
             where +
             " is a required field\". Permita nulos nessa coluna antes de importar; um valor padrão (DEFAULT) ou um "
             "gatilho não bastam.";
    case Kind::kNotNullUnfilled:
      return "A coluna " + where +
             " não aceita valor nulo e não tem valor padrão, mas a importação não grava essa coluna: todas as linhas "
             "seriam recusadas e a importação a deixaria vazia. Dê a ela um valor padrão (DEFAULT) ou permita nulos "
             "antes de importar.";
    case Kind::kNoGenerator: break;
  }
  return "O banco de dados não tem o gerador " + p.name + ", que a importação acerta ao final.";
}

namespace {

// Unlike the line functions given to Lines, this one puts the line break and dash in itself. Each
// line ends with m.grant, because PrivilegesRefusal's closing advice points back to the GRANT
// commands above it.
std::string MissingLine(const target::MissingPrivilege& m) {
  using Need = target::MissingPrivilege::Need;
  switch (m.need) {
    case Need::kGenerator: return "\n- ALTER no gerador " + m.object + " (SET GENERATOR, ao final): " + m.grant;
    case Need::kCopied:
      return "\n- USAGE no gerador " + m.object + " (a cópia guarda o valor dele antes de apagar): " + m.grant;
    case Need::kCounted:
      return "\n- " + m.privilege + " na tabela " + m.object +
             " (que se refere às tabelas substituídas; a importação conta essas referências): " + m.grant;
    case Need::kCleared:
      return "\n- " + m.privilege + " na tabela " + m.object +
             " (o esvaziamento limpa antes as colunas que se referem a outra linha): " + m.grant;
    // A replaced table needs no explanation of why it is touched, so it takes the plain line after
    // the switch.
    case Need::kReplaced: break;
  }
  return "\n- " + m.privilege + " na tabela " + m.object + ": " + m.grant;
}

// What the purge would do to the rows referring to the purged table.
std::string Effect(const target::ReferenceFromOutside& found) {
  const target::ForeignKey& r = found.key;
  const int64_t rows = found.rows;
  // With 3 rows in table T this gives "3 linhas de T"; with 1 row, "1 linha de T".
  const std::string lines = (rows == 1 ? "1 linha" : std::to_string(rows) + " linhas") + " de " + r.table;
  const std::string columns = (r.columns.size() == 1 ? "a coluna " : "as colunas ") + Joined(r.columns);
  if (r.rule == "CASCADE") return "esvaziar " + r.referred + " apagaria também " + lines;
  if (r.rule == "SET NULL")
    return "esvaziar " + r.referred + " deixaria sem valor (SET NULL) " + columns + " em " + lines;
  if (r.rule == "SET DEFAULT") {
    return "esvaziar " + r.referred + " trocaria pelo valor padrão (SET DEFAULT) " + columns + " em " + lines;
  }
  // Any other rule, such as RESTRICT or NO ACTION, makes the server refuse the delete, so the
  // referring rows block the purge. The verb agrees with the count used in `lines`.
  return lines + (rows == 1 ? " impede" : " impedem") + " que " + r.referred + " seja esvaziada";
}

// Flags are listed in a fixed order, separated by commas; no flag set gives an empty string, which
// OutsideWriterLine relies on.
std::string SaysText(const target::SourceSays& says) {
  std::string out;
  // The std::string around `what` is needed: two C string pointers cannot be added.
  auto add = [&out](const char* what) { out += (out.empty() ? "" : ", ") + std::string(what); };
  if (says.autonomous) add("IN AUTONOMOUS TRANSACTION");
  if (says.external) add("EXECUTE STATEMENT ... ON EXTERNAL");
  if (says.no_source) add("código-fonte não guardado no banco: não dá para saber o que faz");
  return out;
}

// An empty list gives an empty string, with no stray line break.
template <typename T, typename Line>
std::string Lines(const std::vector<T>& items, Line line) {
  std::string text;
  for (const T& item : items) text += "\n- " + line(item);
  return text;
}

}  // namespace

std::string PrivilegesRefusal(const target::PrivilegesMissing& found) {
  std::string text = "O usuário " + found.user;
  // NONE is the name Firebird gives when no role is active, so it is left out just like an empty
  // one.
  if (found.role != "NONE" && !found.role.empty()) text += " (com o papel " + found.role + ")";
  text += " não tem todas as permissões de que a importação precisa neste banco de dados:";
  for (const target::MissingPrivilege& m : found.missing) text += MissingLine(m);
  return text +
         "\nPeça ao administrador do banco que conceda essas permissões (os comandos GRANT acima, como SYSDBA ou dono "
         "do banco), ou importe com um usuário que as tenha. Sem elas a importação apagaria as tabelas e falharia no "
         "meio.";
}

std::string ReferencesFromOtherTablesRefusal(const std::vector<target::ReferenceFromOutside>& references) {
  std::string text = "A importação substitui as linhas de tabelas a que outras tabelas da loja se referem:";
  for (const target::ReferenceFromOutside& found : references) {
    const target::ForeignKey& r = found.key;
    // For a CASCADE key with 3 referring rows the line ends "ON DELETE CASCADE): esvaziar R
    // apagaria também 3 linhas de T.", R being the referred table and T the referring one.
    text += "\n- A tabela " + r.table + " se refere a " + r.referred + " (restrição " + r.constraint + ", ON DELETE " +
            r.rule + "): " + Effect(found) + ".";
  }
  return text +
         "\nA importação não mexe nessas tabelas. Faça uma cópia (gbak) do banco e resolva essas referências antes "
         "de importar (por exemplo, exporte e apague essas linhas, ou peça ao fornecedor do sistema da loja).";
}

// The trigger's own statements come first, then those of each routine listed for it. Semicolons
// separate these parts because SaysText already uses commas inside each one; a trigger with
// nothing of its own starts straight at the first routine.
std::string OutsideWriterLine(const target::OutsideWriter& w) {
  std::string writes = SaysText(w.says);
  for (const target::RoutineActing& r : w.routines) {
    writes += (writes.empty() ? "" : "; ") + std::string(r.procedure ? "pelo procedimento " : "pela função ") + r.name +
              ": " + SaysText(r.says);
  }
  return w.trigger + " (" + w.table + "): " + writes;
}

std::string GeneratorAdvancedLine(const target::GeneratorAdvanced& g) {
  return g.trigger + " (" + g.table + "): gerador " + g.generator;
}

std::string OutsideWritersRefusal(const std::vector<target::OutsideWriter>& writers) {
  return "Gatilhos (triggers) das tabelas que a importação substitui gravam fora da transação da importação:" +
         Lines(writers, OutsideWriterLine) +
         "\nO ensaio no servidor, que grava cada linha e a desfaz antes de apagar qualquer dado, os dispararia, e o "
         "que eles gravam fora da transação não é desfeito: ficaria no banco para linhas que a importação não apaga "
         "nem grava (uma fila de sincronização dos caixas, por exemplo). Nenhum gatilho foi disparado.\nPara seguir, "
         "importe no modo tudo ou nada (--transacao-unica, ou transacao=unica na seção [importacao]), que não faz "
         "ensaio: os gatilhos disparam só na importação real. Ou, se o que eles gravam no ensaio pode ficar, importe "
         "com --aceitar-gatilhos-no-ensaio (ou aceitar_gatilhos_no_ensaio=sim na seção [importacao]). A importação "
         "nunca altera os gatilhos da loja";
}

// Builds up to two independent paragraphs, one for writers and one for generators, and returns an
// empty string when neither list has an entry. `rehearsed` changes only the wording: true says the
// rehearsal's effects stay too, false speaks of an all-or-nothing import being undone.
std::string OutsideTriggersNotice(const target::OutsideTriggers& found, bool rehearsed) {
  std::string text;
  if (!found.writers.empty()) {
    text = std::string(
               "Gatilhos (triggers) que gravam fora da transação da importação: o que gravam não é "
               "desfeito") +
           (rehearsed ? ", nem o que gravarem no ensaio no servidor (aceito nas configurações):"
                      : ", nem se a importação tudo ou nada for desfeita:") +
           Lines(found.writers, OutsideWriterLine);
  }
  if (!found.generators.empty()) {
    // The line break goes in only when the writers' paragraph precedes this one. "cinco" is fixed
    // text, not the size of found.generators, so it must be edited by hand if the number of
    // generators the import sets changes.
    text += (text.empty() ? "" : "\n") +
            std::string(
                "Gatilhos (triggers) que avançam geradores: um gerador não volta atrás quando a "
                "transação é desfeita") +
            (rehearsed ? " (também no ensaio no servidor)" : "") +
            "; os cinco geradores da importação são acertados ao final, outros podem ficar com saltos:" +
            Lines(found.generators, GeneratorAdvancedLine);
  }
  return text;
}

}  // namespace sorvan
