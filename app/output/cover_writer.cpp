#include "app/output/cover_writer.h"

#include "app/output/cover_file.h"

#include <exception>
#include <utility>

namespace {

// Enough to keep the writer busy while the caller encodes, few enough to hold little memory.
constexpr std::size_t kMostPending = 8;

} // namespace

CoverWriter::CoverWriter() : thread_([this] { Run(); }) {}

CoverWriter::~CoverWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CoverWriter::Write(std::string path, std::vector<std::byte> picture) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.size() < kMostPending; });
    pending_.push_back({std::move(path), std::move(picture)});
    lock.unlock();
    changed_.notify_all();
}

std::vector<CoverWriter::Written> CoverWriter::TakeWritten() {
    std::lock_guard lock(mutex_);
    return std::exchange(written_, {});
}

std::vector<CoverWriter::Written> CoverWriter::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty(); });
    return std::exchange(written_, {});
}

void CoverWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            return; // stopping, with everything written
        // The file is written outside the lock; its entry stays at the front until then, so
        // that Finish waits for it.
        Pending& next = pending_.front();
        lock.unlock();
        Written result{next.Path, {}};
        try {
            WriteCoverFile(next.Path, next.Picture);
        } catch (const std::exception& failure) {
            result.Problem = failure.what();
        }
        lock.lock();
        written_.push_back(std::move(result));
        pending_.pop_front();
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}
