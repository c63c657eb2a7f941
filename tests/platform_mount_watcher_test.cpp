/*
 * Tests that a MountWatcher, given a DriveTable and a message target, reports each drive letter
 * that appears or disappears as one WM_DEVICECHANGE message. The DriveTable reads mount lines and
 * a drive-map file that the tests write into a temp folder. The first test calls Check by hand
 * after rewriting the mounts file. The second test points the table at the live mount table and
 * relies on event processing alone.
 */
#include "platform/drives.h"
#include "platform/messages.h"
#include "platform/ui/mount_watcher.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::DBT_DEVICEARRIVAL;
using platform::DBT_DEVICEREMOVECOMPLETE;
using platform::WM_DEVICECHANGE;
using testsupport::TempFolder;

// One message as the target saw it; the defaulted == lets whole sequences be compared with
// EXPECT_EQ.
struct Message {
    unsigned message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
    bool operator==(const Message&) const = default;
};

class RecordingTarget : public platform::MessageTarget {
public:
    // Records every message in arrival order and always answers 0.
    platform::LRESULT WndProc(unsigned message, platform::WPARAM wParam,
                              platform::LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<Message> received;
};

// The drive letter becomes one bit of lParam, with 'a' at bit 0, so 'e' gives 1 << 4 = 16.
Message Arrival(char letter) {
    return {WM_DEVICECHANGE, DBT_DEVICEARRIVAL, platform::LPARAM{1} << (letter - 'a')};
}
Message Removal(char letter) {
    return {WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, platform::LPARAM{1} << (letter - 'a')};
}

class MountWatcherTest : public testing::Test {
protected:
    // Creates the folder and returns one mounts line for it; each call takes the next device
    // number, so the first call yields /dev/sdq1.
    std::string Volume(const std::string& name) {
        fs::create_directories(temp.Path() / name);
        return "/dev/sdq" + std::to_string(++devices) + " " + (temp.Path() / name).string() +
               " vfat rw 0 0\n";
    }
    void WriteFile(const std::string& name, const std::string& text) { temp.WriteFile(name, text); }
    // Every file the table reads lies in the temp folder; the second test swaps only mountsFile
    // for the system's.
    platform::DriveTableConfig Config() {
        platform::DriveTableConfig config;
        config.mountsFile = (temp.Path() / "mounts").string();
        config.labelsFolder = (temp.Path() / "no-labels").string();
        config.driveMapFile = (temp.Path() / "drives").string();
        return config;
    }

    TempFolder temp;
    RecordingTarget target;
    int devices = 0;
};

TEST_F(MountWatcherTest, CheckSendsOneMessagePerVolumeThatCameOrWent) {
    auto first = Volume("media/FIRST");
    auto second = Volume("media/SECOND");
    WriteFile("mounts", first);
    platform::DriveTable drives(Config());
    drives.Refresh();
    platform::MountWatcher watcher(drives, target);

    // Nothing changed since the Refresh, so no message is expected.
    watcher.Check();
    EXPECT_TRUE(target.received.empty());

    WriteFile("mounts", first + second);
    QCoreApplication::processEvents(); // a plain file never signals
    EXPECT_TRUE(target.received.empty());
    watcher.Check();
    EXPECT_EQ(target.received, std::vector<Message>{Arrival('e')});
    EXPECT_EQ(drives.HostFolder('e'), (temp.Path() / "media/SECOND").string());

    target.received.clear();
    WriteFile("mounts", second);
    watcher.Check();
    EXPECT_EQ(target.received, std::vector<Message>{Removal('d')});

    // Removals first, so a volume that went and came back between two looks arrives last.
    target.received.clear();
    WriteFile("mounts", first);
    watcher.Check();
    EXPECT_EQ(target.received, (std::vector<Message>{Removal('e'), Arrival('d')}));
}

// The real mount table: mounting anything marks it, and the watcher refreshes the table, which
// then also finds the drive-map file's new letter.
TEST_F(MountWatcherTest, ChangeToTheSystemMountTableIsNoticed) {
    auto config = Config();
    config.mountsFile = "/proc/self/mounts";
    platform::DriveTable drives(config);
    drives.Refresh();
    platform::MountWatcher watcher(drives, target);
    QCoreApplication::processEvents();
    target.received.clear();

    fs::create_directories(temp.Path() / "ipod");
    WriteFile("drives", "p=" + (temp.Path() / "ipod").string() + "\n");
    auto folder = temp.Path() / "mounted";
    fs::create_directories(folder);
    // Mounting needs privilege, so without it the test is skipped rather than failed.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs on " << folder << ": " << std::strerror(errno);
    // The change is noticed here; the detach after it is never processed, so no removal is
    // expected.
    QCoreApplication::processEvents();
    umount2(folder.c_str(), MNT_DETACH);

    // Only the drive-map letter arrives; the tmpfs mount itself produces no message.
    EXPECT_EQ(target.received, std::vector<Message>{Arrival('p')});
    EXPECT_EQ(drives.HostFolder('p'), (temp.Path() / "ipod").string());
}

} // namespace
