#include "gui/program_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace sorvan::gui {

QString ProgramTitleFor(const QString& executable_path) {
  const QString name = QFileInfo(executable_path).fileName();
  const QString stem = name.left(name.indexOf(u'.'));  // whole name when there is no '.'
  if (stem.isEmpty()) return stem;
  return stem.left(1) + stem.mid(1).toLower();
}

QString ProgramTitle() {
  // The real executable (symbolic links resolved), as the program's folder is.
  return ProgramTitleFor(QCoreApplication::applicationFilePath());
}

}  // namespace sorvan::gui
