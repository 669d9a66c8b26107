// One QApplication for every GUI test, prepared as the program prepares its
// own. Offscreen unless the caller chose a platform (e.g. xcb under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/application_setup.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  sorvan::gui::PrepareApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
