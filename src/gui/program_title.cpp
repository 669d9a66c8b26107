#include "gui/program_title.h"

#include <QCoreApplication>

#include "core/paths.h"
#include "core/program_title.h"

namespace sorvan::gui {

QString ProgramTitleFor(const QString& executable_path) {
  return QString::fromStdString(sorvan::ProgramTitleFor(PathFromUtf8(executable_path.toStdString())));
}

QString ProgramTitle() {
  // The real executable (symbolic links resolved), as the program's folder is.
  return ProgramTitleFor(QCoreApplication::applicationFilePath());
}

}  // namespace sorvan::gui
