#pragma once

#include "platform/files.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::files {

// The unnamed files (OutputFile::Unnamed) of a list of destinations, made in their order on a
// thread of its own while the caller writes the files before them. For a small song, making
// the file (the file system finding a free inode) costs as much as storing its bytes; on two
// cores both go on at once. At most two files wait to be taken. A file nobody takes vanishes
// with its descriptor and leaves nothing on the disk.
class UnnamedFilesAhead {
public:
    // `destinations`: Windows paths, in the order Take asks for them; an empty one gets no file.
    explicit UnnamedFilesAhead(std::vector<std::string> destinations);
    ~UnnamedFilesAhead(); // waits for a file being made, then drops every file not taken
    UnnamedFilesAhead(const UnnamedFilesAhead&) = delete;
    UnnamedFilesAhead& operator=(const UnnamedFilesAhead&) = delete;

    // The file made in the folder of destination `index`, waiting for it if need be; the files
    // of the destinations before it are dropped and no longer made. nullopt when none could be
    // made (no such folder at the time, a file system without unnamed files, a fault hook
    // installed): the caller then makes its own.
    std::optional<OutputFile> Take(std::size_t index);

private:
    static constexpr std::size_t MostWaiting = 2;

    void MakeFiles();

    const std::vector<std::string> destinations_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::size_t, OutputFile>> made_; // in index order
    std::size_t next_ = 0;   // the destination the thread makes a file for next
    std::size_t wanted_ = 0; // destinations before it are passed over
    bool stopping_ = false;
    std::thread maker_; // last: started once everything it reads is ready
};

} // namespace platform::files
