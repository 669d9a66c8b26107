// ProgramTitle for the Qt window: the shared rule of core/program_title.h
// ("ImportacaoSorvan" gives "Importacaosorvan") on QStrings. Pure functions;
// nothing to keep alive.
#pragma once

#include <QString>

namespace sorvan::gui {

// The title for an executable path or bare file name (the folder is ignored).
QString ProgramTitleFor(const QString& executable_path);

// The running program's title; needs a QCoreApplication.
QString ProgramTitle();

}  // namespace sorvan::gui
