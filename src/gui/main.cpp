// Program start: prepare the application, create the main window, show it
// and run the event loop until the window is closed.
#include <QApplication>

#include "gui/application_setup.h"
#include "gui/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  sorvan::gui::PrepareApplication(app);
  sorvan::gui::TFrmImportacaoSorvan window;
  window.show();
  return QApplication::exec();
}
