/*
 * Turns the command line into a ConsoleOptions and holds the help text that ConsoleMain prints.
 * ParseOptions walks the arguments once, filling options and setting folders aside, then checks
 * the combinations that depend on the whole line. Bad usage leaves as a thrown UsageError, which
 * ConsoleMain prints before returning 64, so the caller gets a complete set of options or none. No
 * file or folder is opened here. Apart from "/?", slash-style switches are recognised just to word
 * a better error.
 */
#include "cli/console_options.h"

#include <cctype>
#include <optional>
#include <string>

#include "legacy/code_page_choice.h"

namespace sorvan::cli {

namespace {

// The help before and after the code pages, which come from the list the
// option itself accepts, so that the help names every one of them.
constexpr const char* kUsageHead =
    "Uso: importacao-sorvan [opções] PASTA\n"
    "     importacao-sorvan [opções] --desfazer COPIA\n"
    "Importa os cadastros do PX-DATA (tabelas .DBF da PASTA) para o banco TORVALE.FDB do Sorvan,\n"
    "substituindo clientes, produtos, seções, subseções, fornecedores e convênios.\n"
    "Antes de apagar, guarda uma cópia do que vai substituir (pasta copias); --desfazer a põe de volta.\n"
    "\n"
    "Opções:\n"
    "  --servidor HOST      servidor Firebird (vazio: abre o arquivo direto, sem servidor)\n"
    "  --banco CAMINHO      caminho do banco (padrão: TORVALE.FDB na pasta do programa)\n"
    "  --usuario NOME       usuário (padrão: SYSDBA)\n"
    "  --transacao-unica    tudo ou nada: uma só transação, desfeita se a importação falhar\n"
    "  --aceitar-tabelas-vazias\n"
    "                       aceita uma pasta do sistema antigo sem nenhum registro, que esvaziaria o\n"
    "                       banco (sem a opção, a importação é recusada antes de apagar qualquer dado;\n"
    "                       uma tabela vazia sozinha é importada e citada no final)\n"
    "  --aceitar-gatilhos-no-ensaio\n"
    "                       aceita que o ensaio no servidor dispare gatilhos que gravam fora da\n"
    "                       transação da importação (o que eles gravam no ensaio fica no banco; sem a\n"
    "                       opção, a importação é recusada antes do ensaio; ou use --transacao-unica)\n"
    "  --aceitar-outras-conexoes\n"
    "                       aceita que outros programas continuem conectados ao banco durante a\n"
    "                       importação (conexões de serviço do servidor, por exemplo); eles são citados\n"
    "                       no final (sem a opção, a importação é recusada antes de apagar qualquer dado)\n"
    "  --verificar          só verifica: lê e confere tudo, prepara cada comando e mostra o relatório,\n"
    "                       sem apagar nem gravar nada no banco\n"
    "  --relatorio ARQUIVO  grava também o relatório em JSON nesse arquivo (mesmo se falhar)\n"
    "  --pasta-copias PASTA pasta onde cada importação guarda a cópia dos dados que substitui, antes de\n"
    "                       apagá-los (padrão: a pasta copias, ao lado do programa)\n"
    "  --desfazer COPIA     põe de volta no banco as tabelas e os geradores guardados na COPIA (o arquivo\n"
    "                       .sql que a importação gravou), numa só transação, com as mesmas verificações\n"
    "                       da importação; no lugar da PASTA\n"
    "  --restaurar-copia-antiga\n"
    "                       com --desfazer: aceita uma cópia mais antiga que outra feita depois no mesmo\n"
    "                       banco (desfaz também o que foi feito depois dela)\n"
    "  --pagina-de-codigo N página de código do texto das tabelas .DBF, acima da marca dos arquivos:\n"
    "                       ";
// Starts with the line break that ends the code page list, since kUsageHead stops at the
// description column for the list to follow.
constexpr const char* kUsageTail =
    "\n"
    "  --help, -?, /?       mostra esta ajuda\n"
    "  --version            mostra a versão\n"
    "\n"
    "A senha vem de ISC_PASSWORD ou do arquivo importacao-sorvan.ini (seção [conexao], senha=),\n"
    "nunca da linha de comando. O arquivo é procurado na pasta do programa e, se não estiver lá,\n"
    "na pasta atual.\n"
    "Saída: 0 sucesso (com --verificar: a importação passaria), 1 falha na importação (ou falharia),\n"
    "2 falha ao conectar, 64 uso incorreto (ou arquivo de configuração inválido), 130 interrompida pelo operador\n"
    "(Ctrl-C).\n";

// Joined at start-up into a string that lives as long as the program. kUsage points into its
// buffer, so this must stay defined above kUsage.
const std::string kUsageText = kUsageHead + std::string(legacy::AcceptedCodePages()) + kUsageTail;

// Every option the command line takes, for the hint given to a
// Windows-style switch ("/verificar").
// clang-format off
constexpr const char* kOptionNames[] = {
    "--help", "--version", "--servidor", "--banco", "--usuario", "--transacao-unica", "--aceitar-tabelas-vazias",
    "--aceitar-gatilhos-no-ensaio", "--aceitar-outras-conexoes", "--verificar", "--relatorio", "--pagina-de-codigo",
    "--pasta-copias", "--desfazer", "--restaurar-copia-antiga"};
// clang-format on

// "/verificar" for "--verificar": the option it stands for, or nothing.
std::optional<std::string> OptionWrittenAsSwitch(const std::string& arg) {
  // A lone "/" is not a switch and goes on to be taken as a folder.
  if (arg.size() < 2 || arg[0] != '/') return std::nullopt;
  std::string name = "--";
  // Case is ignored: "/Verificar" becomes "--verificar". The cast keeps tolower defined for bytes
  // above 127, as in accented folder names.
  for (const char c : arg.substr(1)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* option : kOptionNames) {
    if (name == option) return name;
  }
  // No match leaves the argument a plain path, such as "/home/loja". An option missing from
  // kOptionNames would have its slash form taken as a folder too.
  return std::nullopt;
}

}  // namespace

const char* const kUsage = kUsageText.c_str();

ConsoleOptions ParseOptions(const std::vector<std::string>& args) {
  ConsoleOptions o;
  std::vector<std::string> folders;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument as the option's value, whatever it looks like, so a value may be
    // empty or begin with a dash. Advancing i keeps the loop from reading it again; a given twice,
    // the last value wins.
    auto value = [&](std::optional<std::string>& target) {
      if (i + 1 >= args.size()) throw UsageError{"a opção " + a + " precisa de um valor"};
      target = args[++i];
    };
    // "/?" and "-?" are how Windows programs are asked for their help.
    if (a == "--help" || a == "-h" || a == "-?" || a == "/?") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--servidor") value(o.servidor);
    else if (a == "--banco") value(o.banco);
    else if (a == "--usuario") value(o.usuario);
    else if (a == "--transacao-unica") o.transacao_unica = true;
    else if (a == "--aceitar-tabelas-vazias") o.aceitar_tabelas_vazias = true;
    else if (a == "--aceitar-gatilhos-no-ensaio") o.aceitar_gatilhos_no_ensaio = true;
    else if (a == "--aceitar-outras-conexoes") o.aceitar_outras_conexoes = true;
    else if (a == "--verificar") o.verificar = true;
    else if (a == "--relatorio") value(o.relatorio);
    else if (a == "--pasta-copias") value(o.pasta_copias);
    else if (a == "--desfazer") value(o.desfazer);
    else if (a == "--restaurar-copia-antiga") o.restaurar_copia_antiga = true;
    else if (a == "--pagina-de-codigo") {
      // Read into a local first because this value is converted at once: an unknown page stops the
      // parse here with the accepted list, before any settings are loaded.
      std::optional<std::string> text;
      value(text);
      o.pagina_de_codigo = legacy::CodePageFromSetting(*text);
      if (!o.pagina_de_codigo) {
        throw UsageError{"página de código desconhecida: " + *text +
                         " (aceitas: " + std::string(legacy::AcceptedCodePages()) + ")"};
      }
    } else if (a == "--senha" || a.rfind("--senha=", 0) == 0) {
      // Must come before the unknown-option branch, which repeats the argument in its message:
      // "--senha=abc" would put the password on the screen.
      throw UsageError{"a senha não é aceita na linha de comando: use ISC_PASSWORD ou o arquivo de configuração"};
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      // Also catches "--servidor=HOST", as values are taken from the next argument alone. A single
      // "-" passes on as a folder.
      throw UsageError{"opção desconhecida: " + a};
    } else if (const auto option = OptionWrittenAsSwitch(a)) {
      throw UsageError{"opção desconhecida: " + a + " (as opções começam com dois traços: use " + *option + ")"};
    } else {
      // "--" makes the one argument after it a folder even if it looks like an option, as in "--
      // -dados" or "-- /banco"; later arguments are read as usual. At the end of the line it adds
      // nothing.
      if (a == "--") {
        if (i + 1 >= args.size()) break;
        ++i;
      }
      // Uses args[i], not a: after "--" the index has moved on while a still refers to "--"
      // itself.
      folders.push_back(args[i]);
    }
  }
  if (folders.size() > 1) {
    // A folder with spaces, unquoted, comes in pieces.
    std::string joined;
    // The pieces "C:\Dados", "do" and "PX" come back as "C:\Dados do PX", ready to be quoted.
    for (const std::string& piece : folders) joined += (joined.empty() ? "" : " ") + piece;
    throw UsageError{"só uma PASTA pode ser dada; se o nome da pasta tem espaços, ponha a pasta entre aspas: \"" +
                     joined + "\""};
  }
  if (!folders.empty()) o.pasta = folders.front();
  if (o.desfazer && !folders.empty()) {
    throw UsageError{"--desfazer põe de volta uma cópia e não lê nenhuma PASTA do sistema antigo: dê só a cópia"};
  }
  if (o.restaurar_copia_antiga && !o.desfazer)
    throw UsageError{"--restaurar-copia-antiga só vale com --desfazer COPIA"};
  // ConsoleMain passes a missing --desfazer on as an empty name, so an empty one given here could
  // not be told from an ordinary import.
  if (o.desfazer && o.desfazer->empty()) throw UsageError{"--desfazer precisa do arquivo da cópia"};
  // Help and version need no folder, and --desfazer replaces it; the checks above still apply to
  // them.
  if (!o.help && !o.version && !o.desfazer && folders.empty()) {
    throw UsageError{"falta a PASTA com as tabelas do PX-DATA"};
  }
  return o;
}

}  // namespace sorvan::cli
