// Runs the console front end in-process with captured output and a given
// ISC_PASSWORD (no other environment variable is seen).
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/console_main.h"

namespace sorvan::cli {

struct ConsoleResult {
  int code;
  std::string out, err;
};

inline ConsoleResult RunConsole(const std::vector<std::string>& args, const std::filesystem::path& program_folder,
                                const std::string& password = "") {
  std::ostringstream out, err;
  const int code =
      ConsoleMain(args, program_folder, out, err, false, [&](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "ISC_PASSWORD" && !password.empty()) return password;
        return std::nullopt;
      });
  return {code, out.str(), err.str()};
}

}  // namespace sorvan::cli
