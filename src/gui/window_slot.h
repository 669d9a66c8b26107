// WindowSlot: the place a window of the program takes among those open on
// this machine for this user: 0 for the first, 1 for one opened while the
// first is open, and so on; a place is free again once its window is gone
// (its process ended included). Held while the object lives, through a lock
// file in the user's runtime folder (the temporary folder where there is
// none). The window moves itself by its place, so a second window never
// opens exactly over the first.
#pragma once

#include <QLockFile>
#include <memory>

namespace sorvan::gui {

class WindowSlot {
 public:
  WindowSlot();
  // 0 when no other window holds a place, or when no lock file can be made.
  int Index() const { return index_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  int index_ = 0;
};

}  // namespace sorvan::gui
