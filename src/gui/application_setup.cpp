#include "gui/application_setup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "core/program_title.h"
#include "gui/window_layout.h"

namespace sorvan::gui {
namespace {

// Same metrics as the original bitmap font, so "Banco de Dados" fits its
// 95-pixel label; the later names are fall-backs.
constexpr const char* kLegacyFont = layout::kFontFace;
const QStringList kStandIns = {"Liberation Sans", "Arial", "Helvetica"};

}  // namespace

void PrepareApplication(QApplication& app) {
  if (!QFontDatabase::families().contains(kLegacyFont)) {
    QFont::insertSubstitutions(kLegacyFont, kStandIns);
  }
  // Some platform styles put icons on the boxes' OK buttons.
  app.setStyleSheet("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }");
  // Only the fall-back title of windows without one; setApplicationDisplayName
  // would append the name to the main window's caption.
  QCoreApplication::setApplicationName(QString::fromStdString(ProgramTitle()));
}

}  // namespace sorvan::gui
