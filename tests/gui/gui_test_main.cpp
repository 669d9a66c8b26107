// One QApplication for every GUI test, prepared as the program prepares its
// own. Offscreen unless the caller chose a platform (e.g. xcb under Xvfb).
// The windows' places (WindowSlot) are kept in a runtime folder of this
// process's own, so test programs run side by side do not move each other's
// windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "gui/application_setup.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtime;  // made private to its owner, as a runtime folder must be
  if (runtime.isValid()) qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QApplication app(argc, argv);
  sorvan::gui::PrepareApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
