// importacao-sorvan: the console importer.
#include <iostream>

#include "cli/close_prompt.h"
#include "cli/console_main.h"
#include "core/platform.h"

int main(int argc, char** argv) {
  sorvan::UseUtf8Console();
  const int code = sorvan::cli::ConsoleMain(sorvan::ProgramArguments(argc, argv), sorvan::ProgramFolder(), std::cout,
                                            std::cerr, sorvan::StdoutIsTerminal());
  // Started by a double-click, the console's window would close with the
  // program before its report or usage could be read.
  if (sorvan::ConsoleClosesWithProgram()) sorvan::cli::WaitForEnterToClose(std::cin, std::cout);
  return code;
}
