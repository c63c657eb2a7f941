#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes cover files with WriteCoverFile on a thread of its own, in the order they are given, so
// that the next cover is read and encoded while the file system creates the last one's file.
class CoverWriter {
public:
    struct Written {
        std::string Path;
        std::string Problem; // why the file was not written; empty when it was
    };

    CoverWriter();
    // Writes what was given before it returns.
    ~CoverWriter();
    CoverWriter(const CoverWriter&) = delete;
    CoverWriter& operator=(const CoverWriter&) = delete;

    // Hands one file over; waits while a few given before it are still unwritten, so that the
    // pictures held stay few.
    void Write(std::string path, std::vector<std::byte> picture);
    // The files written since the last call, in the order given.
    std::vector<Written> TakeWritten();
    // Every file given and not yet taken, once all are written.
    std::vector<Written> Finish();

private:
    struct Pending {
        std::string Path;
        std::vector<std::byte> Picture;
    };

    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> pending_; // the front one is being written
    std::vector<Written> written_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the rest exists
};
