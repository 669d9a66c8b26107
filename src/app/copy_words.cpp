#include "app/copy_words.h"

#include <ctime>

#include "core/paths.h"

namespace sorvan {

namespace {

bool PlainNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string MadeBy(const std::string& made_by) {
  return made_by == "desfazer" ? "ao pôr de volta outra cópia" : "na importação";
}

std::string LaterList(const std::vector<LaterCopy>& later) {
  std::string text;
  for (const LaterCopy& c : later) text += "\n  " + c.file + " (feita em " + c.made_at + ", " + MadeBy(c.made_by) + ")";
  return text;
}

}  // namespace

std::string CopyFileName(const std::string& database, std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = PathToUtf8(PathFromUtf8(FileNameOf(database)).stem());
  for (char& c : name) {
    if (!PlainNameCharacter(c)) c = '_';
  }
  if (name.empty()) name = "banco";
  return "copia-" + std::string(stamp) + "-" + name + ".sql";
}

std::string CopyNotWrittenText(const std::string& file, const std::string& reason) {
  return "Não foi possível gravar a cópia dos dados que seriam substituídos em " + file + ": " + reason +
         ". A cópia é gravada inteira antes de apagar qualquer dado, e sem ela a importação não continua. "
         "Libere espaço, ou escolha outra pasta para as cópias (--pasta-copias PASTA, ou pasta_copias= na seção "
         "[importacao] do arquivo de configuração)";
}

std::string CopyImpossibleText(const std::string& file, const std::string& what) {
  return "A cópia dos dados que seriam substituídos (" + file +
         ") não pode guardar exatamente o que o banco tem: " + what + ". Sem uma cópia fiel a importação não continua";
}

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
      if (refused.line > 0) text += " (linha " + std::to_string(refused.line) + ")";
      break;
  }
  if (!refused.detail.empty()) text += ": " + refused.detail;
  return text + ". Nada foi apagado nem gravado no banco de dados";
}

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

std::string LaterCopiesNotice(const std::string& file, const std::vector<LaterCopy>& later) {
  return "A cópia " + file + " é mais antiga que outra feita depois no mesmo banco de dados" + LaterList(later) +
         "\nPosta de volta a pedido (--restaurar-copia-antiga): o que foi importado depois dela foi substituído.";
}

}  // namespace sorvan
