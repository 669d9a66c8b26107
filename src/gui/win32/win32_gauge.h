// Gauge: the window's progress gauge (Gauge1) as a Win32 child control. It
// wraps the GaugeModel numbers and draws them as the Qt window's gauge does:
// a thin black frame, a navy bar on white from the left covering PercentDone
// per cent of the inner width, and the percentage ("%d%%") centred, navy
// over the white part and white over the bar. A new position or maximum the
// model reports is painted before the setter returns (UpdateWindow, not a
// later WM_PAINT), so the gauge moves even while the run keeps the message
// loop busy; a step (AddProgress) that changes the percentage is painted by
// the WM_PAINT of the window's next pass of its message loop, which a walk
// makes every few tens of milliseconds: one paint per record would cost more
// than the record. The control's window text is the percentage it shows ("37%"), for
// screen readers and for tests in other threads.
// The parent window owns the control; the object must outlive it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/gauge_model.h"

namespace sorvan::gui::win32 {

class Gauge {
 public:
  // Creates the control as a visible child of `parent`, with control id `id`.
  Gauge(HWND parent, int id);
  Gauge(const Gauge&) = delete;
  Gauge& operator=(const Gauge&) = delete;

  HWND Handle() const { return hwnd_; }

  int32_t MinValue() const { return model_.MinValue(); }
  int32_t MaxValue() const { return model_.MaxValue(); }
  int32_t Progress() const { return model_.Progress(); }
  int PercentDone() const { return model_.PercentDone(); }

  // Throws Failure for a maximum below MinValue, keeping every value.
  void SetMaxValue(int32_t value);
  void SetProgress(int32_t value);
  void AddProgress(int32_t step);

  // The font of the percentage; the window keeps it alive.
  void SetFont(HFONT font);

  // How many times the gauge has painted itself on the screen (for the tests).
  int PaintCount() const { return paint_count_; }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // `now`: painted before returning; otherwise at the next WM_PAINT.
  void RepaintIf(bool needed, bool now = true);
  void Draw(HDC dc, const RECT& area) const;

  HWND hwnd_ = nullptr;
  GaugeModel model_;
  HFONT font_ = nullptr;
  int paint_count_ = 0;
};

}  // namespace sorvan::gui::win32
