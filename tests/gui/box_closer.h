// BoxCloser: answers the modal message boxes a click opens, so a test can
// click Button1 and get control back. Arm it before the click: it polls for
// the active modal box (a run pumps events before its box exists), records
// what each box showed, runs an optional action while the box is up, and
// presses OK. It stops after `boxes` boxes or after the time-out.
// The object must outlive the click; it stops polling when destroyed.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace sorvan::gui::testing {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;               // how many buttons the box has
  bool button1_enabled = false;  // the main window's import button, while the box was up
};

class BoxCloser {
 public:
  using WhileUp = std::function<void(QMessageBox&)>;
  explicit BoxCloser(int boxes = 1, WhileUp while_up = {}, int timeout_ms = 20000);
  ~BoxCloser();

  const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  void Poll();

  QTimer timer_;
  QElapsedTimer clock_;
  int boxes_;
  WhileUp while_up_;
  int timeout_ms_;
  std::vector<SeenBox> seen_;
};

}  // namespace sorvan::gui::testing
