#include "cli/console_main.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/after_failure.h"
#include "app/import_run.h"
#include "app/run_report.h"
#include "core/platform.h"
#include "core/paths.h"
#include "cli/console_options.h"
#include "cli/console_view.h"
#include "cli/stop_watchdog.h"
#include "core/failure.h"

namespace sorvan::cli {

std::string GaveUpText(bool single_transaction, bool dry_run, RunPhase phase) {
  FailureCircumstances c;
  c.phase = phase;
  c.all_or_nothing = single_transaction;
  c.given_up = true;
  c.dry_run = dry_run;
  return std::string(kInterruptedText) +
         " O servidor não respondeu ao pedido de parada, e o programa terminou sem esperar por ele." +
         WhatTheTargetHolds(c).text + "\n";
}

namespace {

// Where a settings file is looked for after the program's folder.
std::filesystem::path CurrentFolder() {
  std::error_code error;
  return std::filesystem::current_path(error);
}

}  // namespace

int ConsoleMain(const std::vector<std::string>& args, const std::filesystem::path& program_folder, std::ostream& out,
                std::ostream& err, bool terminal, const EnvironmentLookup& environment) {
  ConsoleOptions options;
  try {
    options = ParseOptions(args);
  } catch (const UsageError& e) {
    // The one line that says what is wrong, and where the rest is.
    err << "importacao-sorvan: " << e.message << "\nUso: importacao-sorvan [opções] PASTA (importacao-sorvan --help "
        << "mostra todas as opções)\n";
    return 64;
  }
  if (options.help) {
    out << kUsage;
    return 0;
  }
  if (options.version) {
    out << "importacao-sorvan " << SORVAN_VERSION << "\n";
    return 0;
  }
  Settings settings;
  try {
    settings = LoadSettings(program_folder, environment, CurrentFolder());
  } catch (const Failure& f) {
    // A settings file the program cannot use: the operator's file, not the import, is at fault.
    err << f.what() << "\n";
    return 64;
  }
  // A connection setting given on the command line, and that it came from there.
  auto from_options = [](const std::optional<std::string>& option, std::string& setting, std::string& origin) {
    if (!option) return;
    setting = *option;
    origin = "linha de comando";
  };
  from_options(options.servidor, settings.server, settings.origins.server);
  from_options(options.banco, settings.database, settings.origins.database);
  from_options(options.usuario, settings.user, settings.origins.user);
  if (options.transacao_unica) settings.single_transaction = true;
  if (options.aceitar_tabelas_vazias) settings.accept_empty_tables = true;
  if (options.aceitar_gatilhos_no_ensaio) settings.accept_rehearsal_triggers = true;
  if (options.aceitar_outras_conexoes) settings.accept_other_connections = true;
  if (options.pagina_de_codigo) settings.legacy_code_page = *options.pagina_de_codigo;
  if (options.pasta_copias) settings.copy_folder = *options.pasta_copias;

  // The report's file must be writable before anything is done, not found
  // unwritable after an import.
  if (options.relatorio) {
    std::ofstream probe(PathFromUtf8(*options.relatorio), std::ios::binary | std::ios::app);
    if (!probe) {
      err << "importacao-sorvan: não é possível gravar o relatório em " << *options.relatorio
          << " (a pasta existe? há permissão de escrita?). Nada foi feito.\n";
      return 64;
    }
  }

  // A closed output drops what is printed; Ctrl-C and termination signals
  // stop the run at the next record instead of killing it mid-row.
  IgnoreBrokenPipe();
  CatchStopSignals();
  ConsoleView view(out, err, terminal);
  ImportRun run(view);
  RunOutcome outcome;
  {
    // A stop asked for while the run waits on the server cancels the call;
    // a server that does not answer is not waited for.
    StopWatchdog watchdog(
        StopSignalCount, [&run] { return run.StopSeen(); }, [&run] { run.CancelServerCall(); }, kStopGrace,
        [&err, &settings, &run, dry_run = options.verificar] {
          err << "\n" << GaveUpText(settings.single_transaction, dry_run, run.Phase()) << std::flush;
          std::_Exit(130);
        });
    outcome = run.Execute(
        {settings, options.pasta, options.verificar, options.desfazer.value_or(""), options.restaurar_copia_antiga});
  }
  // On a screen the lists of products stop at ten; redirected to a file,
  // the report is whole, like the JSON's. The failure was printed as the
  // run ended; the report file keeps it.
  if (outcome != RunOutcome::kConnectFailed) {
    out << "\n"
        << ReportText(run.Report(), terminal ? ReportLists::kFirstTen : ReportLists::kWhole, false) << std::flush;
  }
  if (options.relatorio) {
    std::ofstream file(PathFromUtf8(*options.relatorio), std::ios::binary | std::ios::trunc);
    file << ReportJson(run.Report());
    if (!file.flush()) {
      err << "Não foi possível gravar o relatório em " << *options.relatorio << ".\n";
      if (outcome == RunOutcome::kSuccess || outcome == RunOutcome::kVerified) return 1;
    }
  }
  switch (outcome) {
    case RunOutcome::kSuccess:
      if (run.DroppedCount() > 0) err << run.DroppedCount() << " produto(s) não importado(s).\n";
      return 0;
    case RunOutcome::kVerified: return 0;
    case RunOutcome::kConnectFailed: return 2;
    case RunOutcome::kInterrupted: return 130;
    default: return 1;
  }
}

}  // namespace sorvan::cli
