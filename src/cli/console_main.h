// The console front end as a function, so tests can run it whole:
// parses the arguments, loads the settings from `program_folder`, runs the
// import and returns the exit code (0 success, 1 import failure, 2 connect
// failure, 64 bad usage).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings.h"

namespace sorvan::cli {

int ConsoleMain(const std::vector<std::string>& args, const std::filesystem::path& program_folder,
                std::ostream& out, std::ostream& err, bool terminal,
                const EnvironmentLookup& environment = ProcessEnvironment);

}  // namespace sorvan::cli
