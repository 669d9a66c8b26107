// Where a run is, as far as the target is concerned: checking (nothing is
// committed), the dress rehearsal (every row on the server, rolled back),
// writing the copy of what it replaces (only read), emptying the tables (nothing committed until the purge's one
// commit), importing, or finished with the generators set. A step, as the front ends show it, is one of these phases
// before the import or one stage during it.
#pragma once

namespace sorvan {

enum class RunPhase { kChecking, kRehearsing, kCopying, kPurging, kImporting, kFinished };

// Nothing of the run has reached the target yet: whatever fails leaves the
// store as it was.
constexpr bool BeforeThePurge(RunPhase phase) {
  return phase == RunPhase::kChecking || phase == RunPhase::kRehearsing || phase == RunPhase::kCopying;
}

}  // namespace sorvan
