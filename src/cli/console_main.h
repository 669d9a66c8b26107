// The console front end as a function, so tests can run it whole:
// parses the arguments, loads the settings from `program_folder`, runs the
// import and returns the exit code (0 success, 1 import failure, 2 connect
// failure, 64 bad usage, 130 stopped by the operator). A stop request the
// run does not see between records (it waits on the server) cancels the
// server's call; when the run has still not seen it after kStopGrace, or at
// a second request, the program ends at once with exit 130 and GaveUpText.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/import_run.h"
#include "app/settings.h"

namespace sorvan::cli {

inline constexpr std::chrono::seconds kStopGrace{5};

// What the operator is told when the program ends without waiting for the
// server: that it did not answer, then what the target holds as the run's
// after-failure words say it (app/after_failure.h) for `phase`.
std::string GaveUpText(bool single_transaction, bool dry_run, RunPhase phase);

int ConsoleMain(const std::vector<std::string>& args, const std::filesystem::path& program_folder, std::ostream& out,
                std::ostream& err, bool terminal, const EnvironmentLookup& environment = ProcessEnvironment);

}  // namespace sorvan::cli
