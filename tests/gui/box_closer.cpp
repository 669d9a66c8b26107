/*
 * Polls from a timer, which keeps firing inside the event loop a modal box runs, so the box can be
 * answered while the click that opened it is still waiting.
 */
#include "box_closer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

#include "gui/main_window.h"

namespace sorvan::gui::testing {

BoxCloser::BoxCloser(int boxes, WhileUp while_up, int timeout_ms)
    : boxes_(boxes), while_up_(std::move(while_up)), timeout_ms_(timeout_ms) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  clock_.start();
  timer_.start(10);
}

BoxCloser::~BoxCloser() { timer_.stop(); }

void BoxCloser::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) {
    // Time counts from construction, and is checked only while no box is up.
    if (clock_.elapsed() > timeout_ms_) timer_.stop();
    return;
  }
  SeenBox seen;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  seen.buttons = static_cast<int>(box->buttons().size());
  seen.button1_enabled = FrmImportacaoSorvan && FrmImportacaoSorvan->Button1->isEnabled();
  seen_.push_back(seen);
  if (while_up_) while_up_(*box);
  // The box must have an OK button, since button() returns null for one it lacks.
  box->button(QMessageBox::Ok)->click();
  if (static_cast<int>(seen_.size()) >= boxes_) timer_.stop();
}

}  // namespace sorvan::gui::testing
