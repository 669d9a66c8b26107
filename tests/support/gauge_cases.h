// The gauge's cases shared by the tests of both windows' gauges (the Qt
// TGauge and the Win32 Gauge), which differ only in how they draw: how much
// of the inner width the bar covers for a progress of a maximum, and which
// changes repaint before the setter returns. Data only, no window library.
#pragma once

#include <cstdint>
#include <vector>

namespace sorvan::testing {

// A gauge of the window's size: 481 x 25, so 479 x 23 inside its frame.
struct GaugeBarCase {
  int32_t progress, max;
  int percent;
  int bar;  // navy pixels in a row inside the frame
};
inline const std::vector<GaugeBarCase> kGaugeBarCases = {
    {0, 100, 0, 0},  {0, 0, 0, 0},       {1, 200, 0, 0},  {2, 200, 1, 4},
    {1, 3, 33, 158}, {50, 100, 50, 239}, {2, 3, 66, 316}, {3, 3, 100, 479},
};

// One call on a gauge.
struct GaugeCall {
  enum Kind { kAddProgress, kSetProgress, kSetMaxValue } kind;
  int32_t value;
};

// Calls made on a gauge at 0 of 200: the paints they cause before the last
// call returns (with no event processed in between), and all the paints
// once the window has processed its events (steps are painted then, once).
struct GaugeRepaintCase {
  const char* what;
  std::vector<GaugeCall> calls;
  int paints;
  int paints_after_events;
};
inline const std::vector<GaugeRepaintCase> kGaugeRepaintCases = {
    {"AddProgress moving the percentage", {{GaugeCall::kAddProgress, 100}}, 0, 1},
    {"AddProgress moving it three times",
     {{GaugeCall::kAddProgress, 2}, {GaugeCall::kAddProgress, 2}, {GaugeCall::kAddProgress, 2}},
     0,
     1},
    {"AddProgress within the same percentage", {{GaugeCall::kAddProgress, 1}}, 0, 0},
    {"AddProgress at the maximum", {{GaugeCall::kSetProgress, 200}, {GaugeCall::kAddProgress, 1}}, 1, 1},
    {"SetProgress moving the percentage", {{GaugeCall::kSetProgress, 2}}, 1, 1},
    {"SetProgress within the same percentage", {{GaugeCall::kSetProgress, 1}}, 0, 0},
    {"SetProgress to the same position", {{GaugeCall::kSetProgress, 0}}, 0, 0},
    {"SetMaxValue to another maximum", {{GaugeCall::kSetMaxValue, 300}}, 1, 1},
    {"SetMaxValue to the same maximum", {{GaugeCall::kSetMaxValue, 200}}, 0, 0},
};

// Makes the calls on either toolkit's gauge.
template <class Gauge>
void MakeCalls(Gauge& gauge, const std::vector<GaugeCall>& calls) {
  for (const GaugeCall& call : calls) {
    switch (call.kind) {
      case GaugeCall::kAddProgress: gauge.AddProgress(call.value); break;
      case GaugeCall::kSetProgress: gauge.SetProgress(call.value); break;
      case GaugeCall::kSetMaxValue: gauge.SetMaxValue(call.value); break;
    }
  }
}

}  // namespace sorvan::testing
