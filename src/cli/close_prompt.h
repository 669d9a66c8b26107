// What the console does before it ends in a window of its own (a
// double-click in Explorer): asks for Enter, so the operator reads the last
// lines before the window closes with the program.
#pragma once

#include <istream>
#include <ostream>

namespace sorvan::cli {

inline constexpr char kCloseQuestion[] = "Pressione Enter para fechar esta janela...";

// Writes kCloseQuestion on a line of its own to `out` and waits for a line
// from `in` (or its end).
void WaitForEnterToClose(std::istream& in, std::ostream& out);

}  // namespace sorvan::cli
