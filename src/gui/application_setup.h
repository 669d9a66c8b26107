// PrepareApplication: what the program sets on the QApplication before it
// creates any widget: the stand-in for the "MS Sans Serif" font where the
// system lacks it, plain OK buttons in message boxes, and the application
// name that Qt falls back to for untitled windows. The window and the tests
// both call it, so they see the same fonts.
#pragma once

class QApplication;

namespace sorvan::gui {

void PrepareApplication(QApplication& app);

}  // namespace sorvan::gui
