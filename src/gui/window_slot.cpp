#include "gui/window_slot.h"

#include <QDir>
#include <QStandardPaths>

namespace sorvan::gui {

namespace {

// Places looked at before giving up on a free one.
constexpr int kPlaces = 16;

QString LockFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace

WindowSlot::WindowSlot() {
  const QString folder = LockFolder();
  // The user's name keeps two users of a shared temporary folder apart.
  const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
  for (int place = 0; place < kPlaces; ++place) {
    auto lock = std::make_unique<QLockFile>(
        QDir(folder).filePath(QString("importacao-sorvan-janela-%1-%2.lock").arg(user).arg(place)));
    // A lock whose process is gone is taken over at once.
    if (lock->tryLock(0)) {
      lock_ = std::move(lock);
      index_ = place;
      return;
    }
    // Not for want of a place (an unwritable folder): no offset at all.
    if (lock->error() != QLockFile::LockFailedError) return;
  }
}

}  // namespace sorvan::gui
