#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A disk image formatted ext4 under a volume label, attached to a free loop device and mounted
// on a folder until Unmount or the end of the object. It needs root and a kernel that lets the
// test mount; when any step cannot be done, Problem() says which, and the test skips.
class LoopVolume {
public:
    LoopVolume(const std::filesystem::path& image, const std::filesystem::path& folder,
               const std::string& label);
    ~LoopVolume();
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    const std::string& Problem() const { return problem_; }
    bool Mounted() const { return mounted_; }
    enum class Access { ReadWrite, ReadOnly };
    bool Mount(Access access = Access::ReadWrite); // again, after Unmount
    void Unmount();

private:
    std::filesystem::path folder_;
    std::string device_;
    int loop_ = -1;
    bool mounted_ = false;
    std::string problem_;
};

} // namespace testsupport
