/*
 * Turns the structured refusals and faults of the target code into the Portuguese text shown for a
 * failed run. Callers pass a fault to Worded, and overload resolution on its type picks the
 * wording. A refused row first goes through RefusalSentence, whose empty result means that there
 * is no explanation and the server's own text must stand alone. Nothing is kept between calls, so
 * each text depends only on its arguments and on fixed words.
 */
#include "app/refusal_words.h"

#include "core/message_text.h"
#include "core/text_encoding.h"
#include "target/connection_text.h"

namespace sorvan {

// The two forms are not interchangeable. The kRow form is a lower-case clause without a full stop,
// because Worded(RowRefusal) puts it after a colon and adds the server's text behind it. The other
// form is made of whole sentences and can open a message.
std::string LockConflictText(const std::string& table, LockConflictAt at) {
  if (at == LockConflictAt::kRow) {
    return "outro programa está alterando " + table + " e ainda não confirmou (conflito de bloqueio)";
  }
  return "A tabela " + table +
         " está em uso por outro programa, que alterou linhas dela e ainda não confirmou. Feche os programas que "
         "usam o banco de dados (o sistema da loja, por exemplo) e tente de novo.";
}

namespace {

// What refused the row, after "O servidor recusou a linha de T: ".
std::string RefusalSentence(const target::RowRefusal& r) {
  using Kind = target::RowRefusal::Kind;
  // An empty value makes the repeated-key and missing-reference cases leave out their value part,
  // so the sentence still reads whole when the value is not known.
  const std::string value = ShownValue(r.value);
  switch (r.kind) {
    case Kind::kRepeatedKey:
      return "valor repetido na chave " + r.constraint + " de " + r.of_table +
             (value.empty() ? "" : ": " + value + " já existe na tabela");
    case Kind::kMissingReference:
      return "a chave estrangeira " + r.constraint + " de " + r.of_table + " não encontra a linha a que se refere" +
             (value.empty() ? "" : " (" + value + ")");
    case Kind::kCheck:
      return "a restrição CHECK " + r.constraint + " de " + r.of_table + " recusou os valores da linha";
    case Kind::kColumnRefused:
      return "a coluna " + r.column +
             (r.null_value ? " não aceita valor vazio (NULL)" : " não aceita o valor " + value);
    // One clause per text, joined by "; ", with the shared reason after the last. Texts in columns
    // A and B of table T give "a coluna T.A (...) não guarda o texto '...'; a coluna T.B (...)
    // ...: ele tem caracteres...". Without any text, only the table can be named.
    case Kind::kTextUnheld: {
      if (r.texts.empty()) {
        return "um texto tem caracteres que o conjunto de caracteres de uma coluna de " + r.table +
               " (ou de um gatilho) não representa";
      }
      std::string columns;
      for (const target::UnheldText& t : r.texts) {
        // The std::string around "a coluna " is needed: the conditional before it yields a plain
        // char pointer, and two of those cannot be added.
        columns += (columns.empty() ? "" : "; ") + std::string("a coluna ") + r.table + "." + t.column +
                   " (conjunto de caracteres " + t.charset + ") não guarda o texto '" + ShownValue(t.value) + "'";
      }
      return columns + ": ele tem caracteres que esse conjunto de caracteres não representa";
    }
    case Kind::kTextTooLong: return "um texto é maior do que a coluna de " + r.table + " aceita";
    case Kind::kNumberTooBig: return "um número não cabe na coluna de " + r.table + " (estouro numérico)";
    case Kind::kTriggerException:
      return "um gatilho (trigger) de " + r.table + " recusou a linha" + (r.message.empty() ? "" : ": " + r.message) +
             " (exceção " + r.exception + ")";
    case Kind::kLockConflict: return LockConflictText(r.table, LockConflictAt::kRow);
    case Kind::kNoPrivilege:
      return "o usuário não tem permissão de " + r.privilege + " em " + r.object_kind + " " + r.object;
    // Leads to the empty return below, which Worded(RowRefusal) reads as "no explanation". A new
    // kind without its own case would end there too.
    case Kind::kUnexplained: break;
  }
  return "";
}

}  // namespace

namespace target {

// The server's text is put on one line inside the parentheses, but is returned untouched when it
// is all there is to say.
std::string Worded(const RowRefusal& r) {
  const std::string sentence = RefusalSentence(r);
  if (sentence.empty()) return r.server_text;
  return "O servidor recusou a linha de " + r.table + ": " + sentence +
         " (servidor: " + ShownValue(OneLine(r.server_text)) + ")";
}

// The server's text follows on a line of its own, except for kKeysLeaveNoOrder, which names only
// the constraint. kOther leaves the switch for the general sentence at the end.
std::string Worded(const PurgeRefusal& r) {
  using Kind = PurgeRefusal::Kind;
  const std::string tail = "\n" + r.server_text;
  switch (r.kind) {
    case Kind::kKeysLeaveNoOrder:
      return "As chaves estrangeiras entre as tabelas substituídas impedem esvaziá-las (restrição " + r.constraint +
             ").";
    case Kind::kLockConflict: return LockConflictText(r.table, LockConflictAt::kPurge) + tail;
    case Kind::kStillReferenced:
      return "Não é possível apagar as linhas de " + r.table + ": " +
             (r.referring.empty() ? std::string("outra tabela") : "a tabela " + r.referring) + " (restrição " +
             r.constraint + ") ainda se refere a elas. Essas referências precisam ser removidas antes da importação." +
             tail;
    case Kind::kOther: break;
  }
  return "Falha ao apagar as linhas de " + r.table + "." + tail;
}

// The width told is the length of the cut text, counted in characters rather than bytes. 'ABCDEF'
// cut to 'ABCD' reads "(4 caracteres)"; 'ABCDXY' would become the same 'ABCD', which is why a cut
// code is refused.
std::string Worded(const CodeTooLong& f) {
  return "O código '" + ShownValue(f.before) + "' não cabe na coluna " + f.column + " (" +
         std::to_string(Utf8Length(f.after)) + " caracteres) e seria cortado para '" + ShownValue(f.after) +
         "': códigos cortados se confundem, e os registros repetidos se perderiam. Aumente a coluna " + f.column +
         " no banco de dados antes de importar";
}

std::string Worded(const NotANumber& f) { return "'" + ShownValue(f.text) + "' não é um número válido"; }

// A repeat counts as a code when it names a legacy field, otherwise as a plain value. A droppable
// one gets a short clause citing only the earlier record: code 12 in column C, first seen in
// record 3, gives "código '12' repetido (C); já importado do registro 3". The other form names the
// file and both records, so that they can be found and corrected.
std::string Worded(const RepeatedValue& f) {
  const bool code = !f.legacy_field.empty();
  if (f.droppable) {
    return std::string(code ? "código '" : "valor '") + ShownValue(f.value) + "' repetido (" + f.column +
           "); já importado do registro " + std::to_string(f.first);
  }
  return std::string(code ? "O código '" : "O valor '") + ShownValue(f.value) + "' se repete na coluna " + f.column +
         (code ? ", que não aceita códigos repetidos.\n" : ", que não aceita valores repetidos.\n") + "Arquivo " +
         f.file + (code ? ", campo " + f.legacy_field : std::string()) + ", registros " + std::to_string(f.first) +
         " e " + std::to_string(f.again) + ".";
}

// What the subject holds depends on the kind: a column, a parameter, an SQL name or whatever the
// parameters were meant for. The type number is used only for kColumnTypeUnfilled.
std::string Worded(const ProgramFault& f) {
  using Kind = ProgramFault::Kind;
  switch (f.kind) {
    case Kind::kNotConnected: return "Sem conexão com o banco de dados";
    case Kind::kSettingsWhileConnected: return "As configurações da conexão não podem mudar com o banco conectado";
    case Kind::kNoCurrentRow: return "A consulta não está aberta ou não tem linha atual";
    case Kind::kWrongParameterCount: return "Número errado de parâmetros para " + f.subject;
    case Kind::kInvalidSqlName: return "Nome SQL inválido: " + f.subject;
    case Kind::kParameterTypeMismatch:
      return "O parâmetro " + f.subject + " do INSERT em " + f.table + " não tem o tipo da sua coluna";
    case Kind::kValueNeverSent:
      return "A coluna " + f.subject + " recebeu um valor, mas o INSERT a grava sempre como NULL";
    case Kind::kColumnTypeUnfilled:
      return "A coluna " + f.subject + " é de um tipo que a importação não preenche (tipo " + std::to_string(f.type) +
             ")";
    case Kind::kColumnNotInteger: return "A coluna " + f.subject + " não é inteira";
    // Shares the return after the switch, which also gives the function a result on every path.
    case Kind::kColumnNotText: break;
  }
  return "A coluna " + f.subject + " não é de texto";
}

std::string Worded(const NameOutsideCharSet& f) {
  const std::string what =
      f.kind == NameOutsideCharSet::Kind::kTableName ? "O nome da tabela " + f.text : "O comando SQL " + f.text;
  return what + " tem um caractere (" + f.outside + ") que o conjunto de caracteres da conexão com o banco de dados (" +
         std::string(kConnectionCharSet) + ") não representa; a importação não pode se referir a ele sem mudar o nome.";
}

}  // namespace target

}  // namespace sorvan
