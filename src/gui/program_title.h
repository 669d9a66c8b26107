// ProgramTitle: the title the program shows on every message box, derived
// from its executable's file name: the part before the first '.', every
// character after the first in lower case ("ImportacaoSorvan" gives
// "Importacaosorvan"). Pure functions; nothing to keep alive.
#pragma once

#include <QString>

namespace sorvan::gui {

// The title for an executable path or bare file name (the folder is ignored).
QString ProgramTitleFor(const QString& executable_path);

// The running program's title; needs a QCoreApplication.
QString ProgramTitle();

}  // namespace sorvan::gui
