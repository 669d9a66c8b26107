/*
 * Holds the console open by flushing a question, then blocking on input.
 */
#include "cli/close_prompt.h"

#include <string>

namespace sorvan::cli {

void WaitForEnterToClose(std::istream& in, std::ostream& out) {
  out << "\n" << kCloseQuestion << std::flush;
  std::string line;
  std::getline(in, line);
}

}  // namespace sorvan::cli
