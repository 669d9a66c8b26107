// Where a run is, as far as the target is concerned: checking (the dress
// rehearsal included: nothing is committed), emptying the tables (nothing
// committed until the purge's one commit), importing, or finished with the
// generators set.
#pragma once

namespace sorvan {

enum class RunPhase { kChecking, kPurging, kImporting, kFinished };

}  // namespace sorvan
