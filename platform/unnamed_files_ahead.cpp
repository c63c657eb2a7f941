#include "platform/unnamed_files_ahead.h"

#include <algorithm>

namespace platform::files {

UnnamedFilesAhead::UnnamedFilesAhead(std::vector<std::string> destinations)
    : destinations_(std::move(destinations)), maker_([this] { MakeFiles(); }) {}

UnnamedFilesAhead::~UnnamedFilesAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    maker_.join();
}

std::optional<OutputFile> UnnamedFilesAhead::Take(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (wanted_ < index) {
        wanted_ = index;
        changed_.notify_all();
    }
    for (;;) {
        while (!made_.empty() && made_.front().first < index) {
            made_.pop_front();
            changed_.notify_all(); // room for the next file
        }
        if (!made_.empty() && made_.front().first == index) {
            OutputFile file = std::move(made_.front().second);
            made_.pop_front();
            changed_.notify_all();
            return file;
        }
        if (next_ > index)
            return std::nullopt; // made none, or passed over it
        changed_.wait(lock);
    }
}

void UnnamedFilesAhead::MakeFiles() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || made_.size() < MostWaiting; });
        next_ = std::max(next_, wanted_);
        if (stopping_ || next_ >= destinations_.size()) {
            next_ = destinations_.size(); // whoever waits for a file learns there is none
            changed_.notify_all();
            return;
        }
        const std::string& destination = destinations_[next_];
        std::optional<OutputFile> file;
        if (!destination.empty()) {
            lock.unlock();
            try {
                file.emplace(destination, OutputFile::Unnamed{});
            } catch (...) {
                // Whatever went wrong, the caller meets it again when it makes the file itself.
            }
            lock.lock();
        }
        try {
            if (file && file->IsOpen())
                made_.emplace_back(next_, std::move(*file));
        } catch (...) {
            // No memory to keep it: the caller makes its own.
        }
        ++next_;
        changed_.notify_all();
    }
}

} // namespace platform::files
