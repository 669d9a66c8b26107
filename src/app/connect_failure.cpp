/*
 * Words a failed connection for the operator. ConnectAttemptLines states what was tried and where
 * each setting came from, has the failure's codes read into a ConnectProblem, adds the matching
 * advice from ConnectHint and ends with the client library in use. When the library itself is the
 * trouble, Worded describes that instead. Both paths go through Unusable, so a rejected library
 * file is explained in the same words in either message.
 */
#include "app/connect_failure.h"

#include <algorithm>
#include <vector>

#include "core/paths.h"
#include "target/findings.h"

namespace sorvan {

namespace {

// Each text is a predicate that follows "file: ", so it starts in lower case and has no final
// period; the callers add the punctuation.
std::string ProblemText(const PassedOver& passed) {
  switch (passed.problem) {
    case LibraryProblem::kThirtyTwoBits:
      return "é de 32 bits; este programa é de 64 bits e precisa de um cliente Firebird de 64 bits";
    case LibraryProblem::kNotALibrary: return "não é uma biblioteca de 64 bits deste sistema";
    case LibraryProblem::kNoEntryPoint:
      return "é de um cliente Firebird anterior à versão 3 (não tem fb_get_master_interface); este programa "
             "precisa do cliente do Firebird 3 ou mais novo";
    case LibraryProblem::kLoadFailed: return "não pôde ser carregada: " + passed.detail;
    // Unusable filters missing files out before asking for a text, so its lines do not use the
    // wording after the switch.
    case LibraryProblem::kMissing: break;
  }
  return "não existe";
}

// The files that were there but could not be used, each once, as
// "file: why" lines.
std::vector<std::string> Unusable(const std::vector<PassedOver>& passed_over) {
  std::vector<std::string> lines;
  for (const PassedOver& passed : passed_over) {
    // A place without a file is no rejected library; JoinedPaths still names it among the places
    // searched.
    if (passed.problem == LibraryProblem::kMissing) continue;
    const std::string line = PathToUtf8(passed.candidate) + ": " + ProblemText(passed);
    // The whole line is compared, not just the path: a file passed over twice for the same reason
    // appears once, but with two different reasons it appears twice.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

// Each place looked at once, in the order looked at.
std::string JoinedPaths(const std::vector<PassedOver>& passed_over) {
  // Missing and rejected candidates both count here. Candidates /a, /b and /a again give "/a; /b".
  std::vector<std::string> places;
  for (const PassedOver& passed : passed_over) {
    const std::string place = PathToUtf8(passed.candidate);
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  }
  std::string joined;
  for (const std::string& place : places) joined += (joined.empty() ? "" : "; ") + place;
  return joined;
}

// The client library's line; none when the library itself could not be
// loaded (the failure's text says why).
std::string ClientLibraryLine() {
  try {
    return "\nCliente Firebird: " + ClientLibraryText(target::ClientLibrary());
  } catch (const Failure&) {
    // This runs while another failure is being worded; letting this one escape would replace the
    // message the operator needs.
    return {};
  }
}

}  // namespace

std::string ClientLibraryText(const target::ClientLibraryInfo& info) {
  // Gives "file (version)", followed by one "; não usada: " part for each rejected file, so the
  // operator can see why another copy was not chosen.
  std::string text = info.file + " (" + info.version + ")";
  for (const std::string& line : Unusable(info.passed_over)) text += "; não usada: " + line;
  return text;
}

std::string ConnectHint(target::ConnectProblem problem, const target::ConnectAttempt& a) {
  using P = target::ConnectProblem;
  // Used in the middle of sentences and before a verb, hence the lower case and the article. An
  // empty server means the database file is opened without one.
  const std::string where = a.server.empty() ? "o arquivo (sem servidor)" : "o servidor " + a.server;
  switch (problem) {
    case P::kNoPassword:
      return "O que fazer: nenhuma senha foi dada. Defina a variável ISC_PASSWORD ou a chave senha= na seção "
             "[conexao] do arquivo " +
             std::string(kSettingsFileName) + " (que só o dono pode ler).";
    case P::kLoginRefused:
      return "O que fazer: " + where +
             " recusou o usuário e a senha. Confira os dois (a senha diferencia maiúsculas de minúsculas).";
    case P::kServerNotReached:
      return "O que fazer: " + where +
             " não respondeu. Confira o nome do servidor, se o serviço do Firebird está rodando nele e se a porta "
             "3050 não está bloqueada por um firewall.";
    case P::kWindowsPathOnOtherServer:
      return "O que fazer: " + a.database + " é um caminho do Windows. Se " + where +
             " não for Windows, use o caminho do banco como ele o vê (por exemplo /dados/TORVALE.FDB).";
    case P::kDatabaseNotFound: {
      // With server "srv" and database "/d/T.FDB" this reads "o servidor srv não encontrou o
      // arquivo /d/T.FDB"; without a server the file becomes the subject.
      const std::string missing = a.server.empty() ? "o arquivo " + a.database + " não foi encontrado"
                                                   : where + " não encontrou o arquivo " + a.database;
      return "O que fazer: " + missing + ". Confira o caminho do banco" +
             (target::IsLocalServer(a.server) ? "" : " como o servidor o vê") + " (chave banco= ou opção --banco).";
    }
    // No advice fits, so the result is empty and ConnectAttemptLines leaves the line out.
    case P::kNone: break;
  }
  return "";
}

std::string ConnectAttemptLines(const ConnectFailure& failure, const Settings& s) {
  // The settings file is named once, at the end of the line.
  auto from = [&s](const std::string& origin) {
    // Matches only the exact text "arquivo " followed by the settings file's path; other origins
    // pass through unchanged. The wording has to agree with the one used where the origins are
    // filled in.
    return !s.file.empty() && origin == "arquivo " + s.file ? std::string("arquivo de configuração") : origin;
  };
  const SettingOrigins& o = s.origins;
  std::string text = "\nTentativa: ";
  text += s.server.empty() ? "sem servidor, o arquivo aberto direto (" + from(o.server) + ")"
                           : "servidor " + s.server + " (" + from(o.server) + ")";
  // For the password only the origin is written, not its value, because this text is shown to the
  // operator.
  text += "; banco " + s.database + " (" + from(o.database) + "); usuário " + s.user + " (" + from(o.user) +
          "); senha: " + from(o.password) +
          "; arquivo de configuração: " + (s.file.empty() ? "nenhum na pasta do programa nem na pasta atual" : s.file) +
          ".";
  // Carries just whether a password was given. The same attempt goes to the reading of the codes
  // and to the hint, so both judge the same server and database.
  const target::ConnectAttempt attempt{s.server, s.database, !s.password.empty()};
  const std::string hint = ConnectHint(target::ReadConnectProblem(failure.Codes(), attempt), attempt);
  if (!hint.empty()) text += "\n" + hint;
  return text + ClientLibraryLine();
}

namespace target {

std::string Worded(const ClientLibraryUnusable& f) {
  const std::vector<std::string> unusable = Unusable(f.passed_over);
  // Empty means no candidate was found as a file, so the advice is to install the client.
  // Otherwise a file exists but was rejected, and the text gives each reason and asks for a 64-bit
  // Firebird 3 client.
  if (unusable.empty()) {
    return "A biblioteca do cliente Firebird (" + f.library +
           ") não foi encontrada. Procurada em: " + JoinedPaths(f.passed_over) +
           ". Instale o cliente Firebird ou copie " + f.library + " para a pasta do programa.";
  }
  std::string text = "A biblioteca do cliente Firebird (" + f.library + ") foi encontrada, mas não pôde ser usada:";
  for (const std::string& line : unusable) text += "\n  " + line;
  return text + "\nProcurada em: " + JoinedPaths(f.passed_over) + ". Instale o cliente do Firebird 3 de 64 bits ou " +
         "copie o " + f.library + " dele para a pasta do programa.";
}

}  // namespace target

}  // namespace sorvan
