/*
 * Builds the Portuguese sentences about a kept copy, and the copy's file name, purely from the
 * values passed in: no function here opens a file, asks the server or keeps state. A problem found
 * elsewhere arrives as a struct with a kind; a switch picks the sentence, and the struct's other
 * fields fill in table, column, row or line. The pieces are made to be joined, so the punctuation
 * and the leading space or line break of each one matter to the text around it.
 */
#include "app/copy_words.h"

#include <ctime>

#include "core/local_time.h"
#include "core/paths.h"
#include "target/findings.h"
#include "target/store_copy_restore.h"
#include "target/store_copy_writer.h"

namespace sorvan {

namespace {

// Spelled out as ASCII ranges, so the answer does not depend on the locale and each byte of an
// accented UTF-8 letter fails the test.
bool PlainNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Only "desfazer" is told apart; any other value, an empty one included, reads as an import.
std::string MadeBy(const std::string& made_by) {
  return made_by == "desfazer" ? "ao pôr de volta outra cópia" : "na importação";
}

// Each entry brings its own line break and indent, so the list goes straight after a sentence; an
// empty list adds nothing. The order of `later` is kept.
std::string LaterList(const std::vector<LaterCopy>& later) {
  std::string text;
  for (const LaterCopy& c : later) text += "\n  " + c.file + " (feita em " + c.made_at + ", " + MadeBy(c.made_by) + ")";
  return text;
}

}  // namespace

// The time comes first and at fixed width, so names sort by local start time. To the second is as
// fine as it gets: two runs over the same database within one second get the same name.
std::string CopyFileName(const std::string& database, std::chrono::system_clock::time_point when) {
  std::string name = PathToUtf8(PathFromUtf8(FileNameOf(database)).stem());
  // Works byte by byte on UTF-8, so an accented letter becomes two underscores: "São 1" gives
  // "S__o_1".
  for (char& c : name) {
    if (!PlainNameCharacter(c)) c = '_';
  }
  // A path with no file name would otherwise leave the name ending in a bare '-'.
  if (name.empty()) name = "banco";
  return LocalTimeText(when, "copia-%Y%m%d-%H%M%S-") + name;
}

// `reason` is followed by a full stop here, so it should come without one.
std::string CopyNotWrittenText(const std::string& file, const std::string& reason) {
  return "Não foi possível gravar a cópia dos dados que seriam substituídos em " + file + ": " + reason +
         ". A cópia é gravada inteira antes de apagar qualquer dado, e sem ela a importação não continua. "
         "Libere espaço, ou escolha outra pasta para as cópias (--pasta-copias PASTA, ou pasta_copias= na seção "
         "[importacao] do arquivo de configuração)";
}

// `what` must bring its own full stop, because the next sentence follows it directly; the
// sentences of Worded(CopyProblem) do.
std::string CopyImpossibleText(const std::string& file, const std::string& what) {
  return "A cópia dos dados que seriam substituídos (" + file +
         ") não pode guardar exatamente o que o banco tem: " + what + " Sem uma cópia fiel a importação não continua";
}

// Built as prefix, cause, optional line, optional detail, then the closing sentence. That closing
// says nothing was deleted or written, so this text fits only a refusal made before the purge.
std::string CopyRefusedText(const target::CopyFileRefused& refused) {
  std::string text = "A cópia " + refused.path + " não pode ser posta de volta: ";
  switch (refused.problem) {
    case target::CopyFileProblem::kUnreadable: text += "o arquivo não pôde ser lido"; break;
    case target::CopyFileProblem::kNotACopy: text += "o arquivo não é uma cópia feita por este programa"; break;
    case target::CopyFileProblem::kCutShort:
      text += "o arquivo está incompleto (cortado antes do fim; cópia interrompida ou copiada pela metade?)";
      break;
    case target::CopyFileProblem::kAltered:
      text += "o arquivo foi alterado depois de gravado (a soma de verificação no fim do arquivo não confere)";
      break;
    case target::CopyFileProblem::kMalformed:
      text += "o arquivo tem um comando que uma cópia não tem";
      // A line of 0 or less means no line is known, and the parenthesis is left out.
      if (refused.line > 0) text += " (linha " + std::to_string(refused.line) + ")";
      break;
  }
  if (!refused.detail.empty()) text += ": " + refused.detail;
  return text + ". Nada foi apagado nem gravado no banco de dados";
}

// Compares nothing: the caller has already found that the identities differ. Both are shown, with
// the path the copy was made from, so the operator can tell which database to point to.
std::string OtherDatabaseText(const std::string& file, const target::CopyFileHeader& copy,
                              const std::string& identity) {
  return "A cópia " + file + " é de outro banco de dados: foi feita de " + copy.database + " (" + copy.identity +
         "), e este banco é " + identity + ". Ponha de volta a cópia no banco de onde ela veio (--servidor e --banco)";
}

std::string LaterCopiesRefusal(const std::string& file, const std::vector<LaterCopy>& later) {
  return "A cópia " + file + " é mais antiga que outra feita depois no mesmo banco de dados:" + LaterList(later) +
         "\nPôr de volta a mais antiga desfaz também o que foi feito depois dela. Para desfazer só a última "
         "importação, ponha de volta a cópia mais nova. Para voltar mesmo ao que a cópia mais antiga guarda, "
         "use também a opção --restaurar-copia-antiga";
}

// Unlike the refusal, this tells of something already done and offers no choice, so it ends as a
// complete sentence with its own full stop.
std::string LaterCopiesNotice(const std::string& file, const std::vector<LaterCopy>& later) {
  return "A cópia " + file + " é mais antiga que outra feita depois no mesmo banco de dados" + LaterList(later) +
         "\nPosta de volta a pedido (--restaurar-copia-antiga): o que foi importado depois dela foi substituído.";
}

namespace target {

// The sentences start in lower case and end with a full stop because CopyImpossibleText puts them
// after a colon and before another sentence.
std::string Worded(const CopyProblem& problem) {
  using Kind = CopyProblem::Kind;
  const std::string column = "a coluna " + problem.column + " da tabela " + problem.table;
  const std::string row = "na linha " + std::to_string(problem.row) + " da tabela " + problem.table + ", ";
  switch (problem.kind) {
    case Kind::kUnknownType:
      return column + " é de um tipo que a cópia não sabe escrever (tipo " + std::to_string(problem.type) + ").";
    case Kind::kNotANumber:
      return row + "a coluna " + problem.column + " guarda um valor que não é número (NaN ou infinito).";
    case Kind::kTextTooLong:
      return row + "o texto da coluna " + problem.column + " passa de " + std::to_string(target::kCopyPieceBytes) +
             " caracteres, o maior que um comando da cópia leva.";
    // A value above the piece size needs further commands that find the row again by its key;
    // without a key there is no way to name that row.
    case Kind::kBlobWithoutKey:
      return row + "a coluna " + problem.column + " guarda mais de " + std::to_string(target::kCopyPieceBytes) +
             " bytes, e a tabela não tem chave primária nem chave única para achar a linha de novo.";
    case Kind::kLinkWithoutKey:
      return row + "a coluna " + problem.column +
             " aponta para outra linha e só pode ser gravada depois de todas as linhas, mas a tabela não tem "
             "chave primária nem chave única para achar a linha de novo.";
    case Kind::kRowsChanged: return "as linhas da tabela " + problem.table + " mudaram enquanto a cópia era feita.";
    // Here `table` carries whichever name did not fit, which is why it is quoted and not called a
    // table.
    case Kind::kHeaderUnfit: return "\"" + problem.table + "\" não cabe no cabeçalho da cópia.";
  }
  // Every kind listed above returns, so this is reached only by a value outside them; it still
  // names the column and table.
  return column + ".";
}

std::string CopyPlace(const std::string& path, int64_t line) {
  if (path.empty()) return "";
  return line > 0 ? " (cópia " + path + ", linha " + std::to_string(line) + ")" : " (cópia " + path + ")";
}

std::string Worded(const CopyRestoreProblem& p) {
  using Kind = CopyRestoreProblem::Kind;
  const std::string at = CopyPlace(p.path, p.line);
  switch (p.kind) {
    case Kind::kTableNotReplaced:
      return "A cópia traz linhas da tabela " + p.table + at +
             ", que a importação não substitui: ela não pode ser restaurada.";
    case Kind::kGeneratorNotReplaced:
      return "A cópia traz o gerador " + p.generator + at +
             ", que a importação não ajusta: ela não pode ser restaurada.";
    case Kind::kColumnMissing:
      return "A cópia traz a coluna " + p.table + "." + p.column + at +
             ", que a tabela não tem no banco de dados: ela não pode ser restaurada.";
    case Kind::kColumnComputed:
      return "A cópia traz um valor para a coluna " + p.table + "." + p.column + at +
             ", que é calculada pelo banco de dados e não recebe valores: ela não pode ser restaurada.";
    case Kind::kValueUnfit:
      return "A cópia traz para a coluna " + p.table + "." + p.column + " um valor que ela não aceita" + at + ": " +
             p.detail + ".";
    // The same kind serves rows and generators: a filled `generator` is named, otherwise the
    // table. The detail closes the sentence as it comes, with no full stop added, unlike the unfit
    // value above.
    case Kind::kStatementRefused:
      return "O servidor recusou a gravação de " + (p.generator.empty() ? p.table : p.generator) + at + ": " + p.detail;
    case Kind::kChunkWithoutRow:
      return "Uma parte do blob " + p.table + "." + p.column + at + " não encontrou a linha a que pertence.";
    case Kind::kLinkWithoutRow:
      return "A gravação da coluna " + p.table + "." + p.column + at +
             " depois das linhas não encontrou a linha a que pertence.";
  }
  return p.detail;
}

}  // namespace target

}  // namespace sorvan
