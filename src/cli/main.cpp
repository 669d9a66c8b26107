// importacao-sorvan: the console importer.
#include <iostream>

#include "cli/console_main.h"
#include "core/platform.h"

int main(int argc, char** argv) {
  sorvan::UseUtf8Console();
  return sorvan::cli::ConsoleMain(sorvan::ProgramArguments(argc, argv), sorvan::ProgramFolder(), std::cout, std::cerr,
                                  sorvan::StdoutIsTerminal());
}
