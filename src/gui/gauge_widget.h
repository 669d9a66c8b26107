// TGauge: the window's progress gauge. It wraps the GaugeModel numbers and
// draws them: a thin black frame, a navy bar on white from the left covering
// PercentDone per cent of the inner width, and the percentage ("%d%%")
// centred, navy over the white part and white over the bar. A new position or
// maximum the model reports is painted before the setter returns (repaint,
// not update), so the gauge moves even while the run keeps the event loop
// busy; a step (AddProgress) that changes the percentage is painted at the
// window's next pass of its event loop, which a walk makes every few tens of
// milliseconds: one paint per record would cost more than the record.
// A plain child widget; the parent keeps it alive.
#pragma once

#include <QWidget>
#include <cstdint>

#include "app/gauge_model.h"

namespace sorvan::gui {

class TGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TGauge(QWidget* parent = nullptr);

  int32_t MinValue() const { return model_.MinValue(); }
  int32_t MaxValue() const { return model_.MaxValue(); }
  int32_t Progress() const { return model_.Progress(); }
  int PercentDone() const { return model_.PercentDone(); }

  // Throws Failure for a maximum below MinValue, keeping every value.
  void SetMaxValue(int32_t value);
  void SetProgress(int32_t value);
  void AddProgress(int32_t step);

  // How many times the gauge has painted itself (for the tests).
  int PaintCount() const { return paint_count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RepaintIf(bool needed);
  void UpdateIf(bool needed);

  GaugeModel model_;
  int paint_count_ = 0;
};

}  // namespace sorvan::gui
