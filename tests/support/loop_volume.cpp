/*
 * Builds a small ext4 volume for tests. The constructor creates the image file, formats it, takes
 * a free loop device, attaches the image and mounts it. It stops at the first step that fails and
 * keeps the reason in problem_. Mount and Unmount can then be repeated, and the destructor
 * unmounts before it detaches the device.
 */
#include "tests/support/loop_volume.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace testsupport {

LoopVolume::LoopVolume(const std::filesystem::path& image, const std::filesystem::path& folder,
                       const std::string& label)
    : folder_(folder) {
    if (geteuid() != 0) {
        problem_ = "mounting needs root";
        return;
    }
    std::filesystem::create_directories(folder);
    std::ofstream(image).close();
    // 4 << 20 is 4,194,304 bytes (4 MiB); the empty file made above is extended to that size.
    std::filesystem::resize_file(image, 4 << 20);
    const std::string format =
        "mkfs.ext4 -q -F -L '" + label + "' '" + image.string() + "' >/dev/null 2>&1";
    if (std::system(format.c_str()) != 0) {
        problem_ = "mkfs.ext4 cannot format an image here";
        return;
    }
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control >= 0 ? ioctl(control, LOOP_CTL_GET_FREE) : -1;
    if (control >= 0)
        close(control);
    if (number < 0) {
        problem_ = std::string("no free loop device: ") + std::strerror(errno);
        return;
    }
    device_ = "/dev/loop" + std::to_string(number);
    loop_ = open(device_.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    const bool attached = loop_ >= 0 && backing >= 0 && ioctl(loop_, LOOP_SET_FD, backing) == 0;
    // errno is saved before close can change it.
    const int attachError = errno;
    if (backing >= 0)
        close(backing);
    if (!attached) {
        problem_ = "cannot attach the image to " + device_ + ": " + std::strerror(attachError);
        return;
    }
    Mount();
}

bool LoopVolume::Mount(Access access) {
    // When already mounted this returns true; when no device is attached it returns false without
    // trying.
    if (mounted_ || loop_ < 0)
        return mounted_;
    const unsigned long flags = access == Access::ReadOnly ? MS_RDONLY : 0;
    if (mount(device_.c_str(), folder_.c_str(), "ext4", flags, nullptr) != 0) {
        problem_ = "cannot mount " + device_ + ": " + std::strerror(errno);
        return false;
    }
    mounted_ = true;
    return true;
}

LoopVolume::~LoopVolume() {
    Unmount();
    if (loop_ >= 0) {
        ioctl(loop_, LOOP_CLR_FD, 0);
        close(loop_);
    }
}

void LoopVolume::Unmount() {
    if (mounted_)
        umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
}

} // namespace testsupport
