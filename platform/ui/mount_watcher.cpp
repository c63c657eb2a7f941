/*
 * Watches the mount table through a read-only descriptor whose exceptional-condition notifier
 * fires on change. Each firing reads the table to its end to clear the signal, then refreshes the
 * drive table and passes the changes to the target's window procedure.
 */
#include "platform/ui/mount_watcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

MountWatcher::MountWatcher(DriveTable& drives, MessageTarget& target, QObject* parent)
    : QObject(parent), drives_(drives), target_(target) {
    fd_ = open(drives_.MountsFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return; // no notifications; Check() still works
    Rearm();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        Rearm();
        Check();
    });
}

MountWatcher::~MountWatcher() {
    delete notifier_; // before its descriptor goes
    if (fd_ >= 0)
        close(fd_);
}

void MountWatcher::Check() {
    auto changes = drives_.Refresh();
    // Removals go first, so a letter reported both as gone and as come gets its arrival last.
    for (char letter : changes.removed)
        target_.WndProc(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, DriveUnitMask(letter));
    for (char letter : changes.arrived)
        target_.WndProc(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, DriveUnitMask(letter));
}

// Reading the table through to its end marks the change as seen.
void MountWatcher::Rearm() {
    char buffer[4096];
    if (lseek(fd_, 0, SEEK_SET) < 0)
        return;
    while (true) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        // Stops at end of file or on a real error; an interrupted read is retried.
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
}

} // namespace platform
