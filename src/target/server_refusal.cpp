#include "target/server_refusal.h"

#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "core/message_text.h"
#include "target/unheld_text.h"

namespace sorvan::target {

namespace {

// The i-th name the error quotes, or `fallback`.
std::string NameAt(const DatabaseError& e, size_t i, std::string fallback = "?") {
  return i < e.Names().size() && !e.Names()[i].empty() ? e.Names()[i] : fallback;
}

// The key's value as the server quotes it ("CODIGO" = '7890'), from the
// name that follows the constraint and the table.
std::string KeyValue(const DatabaseError& e) {
  return e.Has(isc_idx_key_value) && e.Names().size() >= 3 ? ShownValue(e.Names()[2]) : "";
}

std::string Sentence(const DatabaseError& e, const std::string& table) {
  if (e.Has(isc_unique_key_violation)) {
    const std::string value = KeyValue(e);
    return "valor repetido na chave " + NameAt(e, 0) + " de " + NameAt(e, 1, table) +
           (value.empty() ? "" : ": " + value + " já existe na tabela");
  }
  if (e.Has(isc_foreign_key)) {
    const std::string value = KeyValue(e);
    return "a chave estrangeira " + NameAt(e, 0) + " de " + NameAt(e, 1, table) +
           " não encontra a linha a que se refere" + (value.empty() ? "" : " (" + value + ")");
  }
  if (e.Has(isc_check_constraint)) {
    return "a restrição CHECK " + NameAt(e, 0) + " de " + NameAt(e, 1, table) + " recusou os valores da linha";
  }
  if (e.Has(isc_not_valid)) {
    // "validation error for column "T"."C", value "*** null ***"".
    const std::string value = ShownValue(NameAt(e, 1, ""));
    const bool null = value == "*** null ***";
    return "a coluna " + NameAt(e, 0) + (null ? " não aceita valor vazio (NULL)" : " não aceita o valor " + value);
  }
  if (IsTransliterationRefusal(e)) {
    // Before the numeric overflow: the server sends both codes.
    const auto* unheld = dynamic_cast<const UnheldTextRefusal*>(&e);
    if (unheld == nullptr || unheld->Texts().empty()) {
      return "um texto tem caracteres que o conjunto de caracteres de uma coluna de " + table +
             " (ou de um gatilho) não representa";
    }
    std::string columns;
    for (const UnheldText& t : unheld->Texts()) {
      columns += (columns.empty() ? "" : "; ") + std::string("a coluna ") + table + "." + t.column +
                 " (conjunto de caracteres " + t.charset + ") não guarda o texto '" + ShownValue(t.value) + "'";
    }
    return columns + ": ele tem caracteres que esse conjunto de caracteres não representa";
  }
  if (e.Has(isc_string_truncation)) return "um texto é maior do que a coluna de " + table + " aceita";
  if (e.Has(isc_numeric_out_of_range) || e.Has(isc_arith_except)) {
    return "um número não cabe na coluna de " + table + " (estouro numérico)";
  }
  if (e.Has(isc_except) || e.Has(isc_except2)) {
    // The exception's name, then the message the store's programmer wrote.
    const std::string message = NameAt(e, 1, "");
    return "um gatilho (trigger) de " + table + " recusou a linha" + (message.empty() ? "" : ": " + message) +
           " (exceção " + NameAt(e, 0) + ")";
  }
  if (e.Has(isc_lock_conflict) || e.Has(isc_update_conflict) || e.Has(isc_deadlock)) {
    return "outro programa está alterando " + table + " e ainda não confirmou (conflito de bloqueio)";
  }
  if (e.Has(isc_no_priv)) {
    return "o usuário não tem permissão de " + NameAt(e, 0) + " em " + NameAt(e, 1, "") + " " + NameAt(e, 2, table);
  }
  return "";
}

}  // namespace

std::string RefusalText(const DatabaseError& e, std::string_view table_name) {
  const std::string table(table_name);
  const std::string sentence = Sentence(e, table);
  if (sentence.empty()) return e.what();
  return "O servidor recusou a linha de " + table + ": " + sentence + " (servidor: " + ShownValue(OneLine(e.what())) + ")";
}

DatabaseError Explained(const DatabaseError& e, std::string_view table) {
  return DatabaseError(RefusalText(e, table), e.Codes(), e.Names());
}

}  // namespace sorvan::target
