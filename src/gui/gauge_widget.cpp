/*
 * Draws the progress gauge and decides when it is redrawn. The setters hand their value to the
 * model, whose answer says whether a redraw is needed; RepaintIf then paints at once, while
 * UpdateIf leaves it to the event loop. paintEvent takes the percentage from the model afresh each
 * time.
 */
#include "gui/gauge_widget.h"

#include <QPainter>

#include "gui/window_layout.h"

namespace sorvan::gui {
namespace {
const QColor kBar(layout::kNavy.red, layout::kNavy.green, layout::kNavy.blue);
const QColor kBackground(Qt::white);
const QColor kFrame(Qt::black);
}  // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
  // Qt then skips erasing the background, so the frame, bar and rest must together fill the widget
  // or stale pixels would show.
  setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
}

void TGauge::SetMaxValue(int32_t value) { RepaintIf(model_.SetMaxValue(value)); }
void TGauge::SetProgress(int32_t value) { RepaintIf(model_.SetProgress(value)); }
void TGauge::AddProgress(int32_t step) { UpdateIf(model_.AddProgress(step)); }

void TGauge::RepaintIf(bool needed) {
  if (needed) repaint();
}

void TGauge::UpdateIf(bool needed) {
  if (needed) update();
}

void TGauge::paintEvent(QPaintEvent*) {
  ++paint_count_;
  QPainter painter(this);

  painter.setPen(kFrame);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the -1.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  const QRect inner = rect().adjusted(1, 1, -1, -1);
  const int percent = model_.PercentDone();
  // Rounds down: 37 per cent of 205 pixels gives 75. `rest` starts where the bar ends, leaving no
  // gap or overlap.
  const int bar_width = inner.width() * percent / 100;
  const QRect bar(inner.left(), inner.top(), bar_width, inner.height());
  const QRect rest = inner.adjusted(bar_width, 0, 0, 0);
  painter.fillRect(rest, kBackground);
  painter.fillRect(bar, kBar);

  // The text twice, each copy clipped to the part it contrasts with.
  const QString text = QString::asprintf("%d%%", percent);
  painter.setClipRect(rest);
  painter.setPen(kBar);
  // Both copies are centred in `inner`, not in their clip, so a digit crossed by the bar's edge
  // lines up.
  painter.drawText(inner, Qt::AlignCenter, text);
  painter.setClipRect(bar);
  painter.setPen(kBackground);
  painter.drawText(inner, Qt::AlignCenter, text);
}

}  // namespace sorvan::gui
