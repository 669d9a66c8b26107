// importacao-sorvan: the console importer.
#include <iostream>

#include "cli/console_main.h"
#include "core/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return sorvan::cli::ConsoleMain(args, sorvan::ProgramFolder(), std::cout, std::cerr,
                                  sorvan::StdoutIsTerminal());
}
