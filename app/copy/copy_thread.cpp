#include "app/copy/copy_thread.h"

#include "app/copy/copy_messages.h"
#include "app/output/output_naming.h"
#include "app/storage/error_log.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// Unwinds the body when Abandon() ends the job.
struct AbandonedJob {};

// A write stored fewer bytes than it was given: that file fails, the job goes on (a file too
// large for the destination's file system should not keep the smaller ones from being copied).
struct ShortWrite {
    std::string reason;
};

// A file being written under a temporary name; removed unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (kept_)
            return;
        try {
            platform::files::DeleteFile(path_);
        } catch (...) {
            // A leftover hidden file is all that remains; nothing to report it to.
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

// The folders made for one file; removed again, innermost first, unless its copy completed.
class MadeFolders {
public:
    explicit MadeFolders(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    ~MadeFolders() {
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
            try {
                platform::files::RemoveEmptyFolder(*folder);
            } catch (...) {
                // An empty folder is all that remains.
            }
        }
    }
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    void Keep() { folders_.clear(); }

private:
    std::vector<std::string> folders_;
};

const char* const kNotReachedReason = "Not copied: the job stopped at an earlier file";

} // namespace

TCopyThread::TCopyThread(platform::MessageSender& mainWindow,
                         const std::atomic<bool>& overwriteExisting,
                         std::function<void(const std::string&)> showStatus)
    : mainWindow_(mainWindow), overwriteExisting_(overwriteExisting),
      showStatus_(std::move(showStatus)) {}

std::optional<std::string> TCopyThread::CreateNewOutputPathName(const std::string& path) {
    try {
        for (std::uint64_t n = 1;; ++n) {
            std::string candidate = NumberedVariant(path, n);
            if (!platform::files::FileExists(candidate))
                return candidate;
        }
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("CreateNewOutputPathName:") + error.what());
    }
    return std::nullopt;
}

TCopyThread::~TCopyThread() {
    Abandon();
    WaitFor();
}

void TCopyThread::Execute() {
    const std::size_t count = CopySources ? CopySources->size() : 0;
    std::size_t index = count; // the entry in progress; `count` outside the entries
    std::string logged;        // the error as the log tells it
    bool diskFull = false;
    // However the job ends, a progress message still on its way is answered first, and the
    // files made ahead that no copy took are dropped.
    struct EndsJob {
        TCopyThread& job;
        ~EndsJob() {
            job.AbandonProgress();
            job.filesAhead_.reset();
        }
    } endsJob{*this};
    try {
        if (CopyResults)
            CopyResults->assign(count, CopyResult{});
        if (!CopySources || !CopyTargets || !CopyNames)
            throw std::logic_error("TCopyThread: the job's lists were not set before Resume");
        if (CopyTargets->size() != count || CopyNames->size() != count)
            throw std::logic_error("TCopyThread: the job's three lists differ in length");
        if (Abandoned())
            return;
        total_ = TotalOfExistingSources();
        buffer_.resize(ChunkBytes);
        StartFilesAhead();
        for (index = 0; index < count; ++index)
            CopyEntry(index);
        index = count;
        PassGate(); // a job paused after its last block ends when it is continued
        Send(WM_COPYDONE, 1, 1);
        return;
    } catch (const AbandonedJob&) {
        return;
    } catch (const platform::DiskFullError& error) {
        // Every later song would find the disk as full: the job stops here, saying so plainly.
        diskFull = true;
        stopReason_ = DestinationFullReason;
        logged = error.what();
    } catch (const std::exception& error) {
        stopReason_ = logged = error.what();
    } catch (...) {
        stopReason_ = logged = "Unknown error";
    }

    TLogClass::WriteErrorLog("Execute:" + logged);
    for (std::size_t entry = index; entry < count; ++entry) {
        if (entry > index && PlanOf(entry) == EntryPlan::Skip)
            SetResult(entry, CopyOutcome::AlreadyHeld, kAlreadyHeldReason); // held, disk or not
        else if (diskFull)
            SetResult(entry, CopyOutcome::DiskFull, stopReason_);
        else if (entry == index)
            SetResult(entry, CopyOutcome::Failed, stopReason_);
        else
            SetResult(entry, CopyOutcome::NotReached, kNotReachedReason);
    }
    try {
        Send(WM_COPYSTOPPED, index, 0);
    } catch (...) {
        // Abandoned meanwhile, or the main window is gone: nobody is left to tell.
    }
}

std::int64_t TCopyThread::TotalOfExistingSources() const {
    std::int64_t total = 0;
    for (std::size_t index = 0; index < CopySources->size(); ++index) {
        if (PlanOf(index) == EntryPlan::Skip)
            continue;
        auto entry = platform::Drives().Resolve((*CopySources)[index]);
        if (entry && entry->exists && !entry->folder)
            total += static_cast<std::int64_t>(entry->size);
    }
    return total;
}

void TCopyThread::StartFilesAhead() {
    // Only a copy that needs no finishing is made as an unnamed file, and only a second core
    // can make the next one meanwhile.
    if (FinishFile || CopySources->size() < 2 || std::thread::hardware_concurrency() < 2)
        return;
    try {
        std::vector<std::string> destinations;
        destinations.reserve(CopyTargets->size());
        for (std::size_t index = 0; index < CopyTargets->size(); ++index)
            destinations.push_back(PlanOf(index) == EntryPlan::Skip ? std::string()
                                                                    : (*CopyTargets)[index]);
        filesAhead_.emplace(std::move(destinations));
    } catch (const std::exception&) {
        // No thread or memory to be had: each copy makes its own file.
    }
}

EntryPlan TCopyThread::PlanOf(std::size_t index) const {
    return CopyPlans && index < CopyPlans->size() ? (*CopyPlans)[index] : EntryPlan::Copy;
}

void TCopyThread::CopyEntry(std::size_t index) {
    const EntryPlan plan = PlanOf(index);
    if (plan == EntryPlan::Skip) {
        SetResult(index, CopyOutcome::AlreadyHeld, kAlreadyHeldReason);
        return;
    }
    const std::string& source = (*CopySources)[index];
    // Looked up once, and opened where the lookup found it.
    const std::optional<platform::HostEntry> found = platform::Drives().Resolve(source);
    if (!found || !found->exists || found->folder) {
        SetResult(index, CopyOutcome::MissingSource, "Source file not found: " + source);
        return;
    }
    PassGate(); // a paused job does not announce its next file
    ShowStatus("Copying " + (*CopyNames)[index] + "...");

    std::optional<platform::files::InputFile> input;
    input.emplace(source, *found);
    const std::string& planned = (*CopyTargets)[index];
    std::optional<Destination> destination = ChooseDestination(planned, plan);
    if (!destination) {
        SetResult(index, CopyOutcome::Failed, "No free numbered name for " + planned);
        return;
    }
    MadeFolders folders(MakeFolders
                            ? platform::files::CreateFolders(DestinationFolder(destination->path))
                            : std::vector<std::string>());
    std::optional<std::string> unfinished;
    try {
        unfinished = CopyBlocks(index, input, destination->path);
    } catch (const ShortWrite& failure) {
        SetResult(index, CopyOutcome::Failed, failure.reason);
        return;
    }
    folders.Keep();

    written_.insert(std::move(destination->key));
    (*CopyTargets)[index] = std::move(destination->path);
    SetResult(index, CopyOutcome::Copied,
              unfinished ? kDetailsNotWritten + *unfinished : std::string());
}

std::optional<TCopyThread::Destination> TCopyThread::ChooseDestination(const std::string& planned,
                                                                       EntryPlan plan) const {
    const bool overwrite = overwriteExisting_.load() || plan == EntryPlan::Replace;
    // The lookup that tells whether the name is taken also gives the key the copy is kept under.
    const std::optional<platform::HostEntry> found = platform::Drives().Resolve(planned);
    std::string key = WrittenKey(found ? found->path : planned);
    if (!found || !found->exists || found->folder)
        return Destination{planned, std::move(key)};
    // A file this job wrote is never replaced by a later one of the same job.
    if (overwrite && !written_.contains(key))
        return Destination{planned, std::move(key)};
    std::optional<std::string> numbered = CreateNewOutputPathName(planned);
    if (!numbered)
        return std::nullopt;
    key = WrittenKey(platform::Drives().ToHostPath(*numbered).value_or(*numbered));
    return Destination{std::move(*numbered), std::move(key)};
}

std::optional<std::string> TCopyThread::CopyBlocks(std::size_t index,
                                                   std::optional<platform::files::InputFile>& input,
                                                   const std::string& destination) {
    try {
        return CopyThroughTemporaryFile(index, input, destination);
    } catch (const platform::DiskFullError&) {
        // The user knows the file by its own name, not by the temporary one.
        throw platform::DiskFullError(platform::FormatMessage("Cannot write file %s", destination));
    }
}

std::optional<std::string>
TCopyThread::CopyThroughTemporaryFile(std::size_t index,
                                      std::optional<platform::files::InputFile>& input,
                                      const std::string& destination) {
    // A copy that needs no finishing is made with no name at all where the file system can, and
    // named once whole: no temporary name to make and no rename, which for small songs cost as
    // much as a tenth of the copy.
    if (!FinishFile) {
        // A numbered variant lies in the folder of the planned name, where the file was made.
        std::optional<platform::files::OutputFile> unnamed =
            filesAhead_ ? filesAhead_->Take(index) : std::nullopt;
        if (!unnamed)
            unnamed.emplace(destination, platform::files::OutputFile::Unnamed{});
        if (unnamed->IsOpen()) {
            CopyInto(input, *unnamed, destination);
            NameCopy(*unnamed, destination);
            return std::nullopt;
        }
    }
    TemporaryFile temporary(TemporaryPathFor(destination));
    {
        std::optional<platform::files::OutputFile> output;
        try {
            output.emplace(temporary.Path());
        } catch (const platform::DiskFullError&) {
            throw;
        } catch (const platform::OsError&) {
            // The user knows the file by its own name, not by the temporary one.
            throw platform::OsError(platform::FormatMessage("Cannot create file %s", destination));
        }
        CopyInto(input, *output, destination);
        output->Close();
    }
    std::optional<std::string> unfinished;
    if (FinishFile) {
        unfinished = FinishFile(index, temporary.Path());
        // Whatever a failed finish left in the file, the copy is kept as the iPod holds it.
        if (unfinished)
            CopyPlain((*CopySources)[index], temporary.Path());
    }
    if (!platform::files::RenameFile(temporary.Path(), destination))
        throw platform::OsError(platform::FormatMessage("Cannot create file %s", destination));
    temporary.Keep();
    return unfinished;
}

void TCopyThread::CopyInto(std::optional<platform::files::InputFile>& input,
                           platform::files::OutputFile& output, const std::string& destination) {
    const std::uint64_t sourceSize = input->SizeWhenOpened();
    // Bytes go to the copy a chunk at a time, and each chunk's blocks reach the window in one
    // message; nobody sees the copy before it is complete. Blocks are counted over the whole
    // file, so however the chunks fall, a file of n bytes is ceil(n / 2048) blocks and one more
    // for the final empty read.
    std::uint64_t copied = 0;         // bytes in the copy
    std::uint64_t blocksReported = 0; // the final empty read's block included
    bool atEnd = false;
    while (!atEnd) {
        PassGate();
        atEnd = CopyChunk(*input, output, copied, sourceSize, destination);
        // A chunk that reaches the size the file had at the start is followed at once by the
        // read that finds its end, so that its last blocks and that read's block travel in one
        // message.
        if (!atEnd && copied >= sourceSize)
            atEnd = CopyChunk(*input, output, copied, sourceSize, destination);
        const std::uint64_t blocks = (copied + BlockBytes - 1) / BlockBytes + (atEnd ? 1 : 0);
        ReportBlocks(blocks - blocksReported);
        blocksReported = blocks;
    }
    input.reset();
}

void TCopyThread::NameCopy(platform::files::OutputFile& copy, const std::string& destination) {
    if (copy.Publish(destination)) {
        try {
            copy.Close();
        } catch (...) {
            platform::files::DeleteFile(destination); // what the disk holds of it is not whole
            throw;
        }
        return;
    }
    // The name is taken (a file this job replaces) or cannot be linked: the copy replaces it
    // from a temporary name, as a copy that was finished does.
    TemporaryFile temporary(TemporaryPathFor(destination));
    if (!copy.Publish(temporary.Path()))
        throw platform::OsError(platform::FormatMessage("Cannot create file %s", destination));
    copy.Close();
    if (!platform::files::RenameFile(temporary.Path(), destination))
        throw platform::OsError(platform::FormatMessage("Cannot create file %s", destination));
    temporary.Keep();
}

void TCopyThread::CopyPlain(const std::string& source, const std::string& temporary) {
    platform::files::InputFile input(source);
    platform::files::OutputFile output(temporary);
    for (;;) {
        PassGate();
        const auto chunk = output.CopyFrom(input, ChunkBytes, buffer_.data());
        if (chunk.stored < chunk.read)
            throw ShortWrite{"Only part of " + source + " could be written to " + temporary};
        if (chunk.read == 0)
            break;
    }
    output.Close();
}

bool TCopyThread::CopyChunk(platform::files::InputFile& input, platform::files::OutputFile& output,
                            std::uint64_t& copied, std::uint64_t sourceSize,
                            const std::string& destination) {
    const auto chunk = output.CopyFrom(input, ChunkBytes, buffer_.data());
    if (chunk.stored < chunk.read)
        throw ShortWrite{"Only " + std::to_string(copied + chunk.stored) + " of " +
                         std::to_string(sourceSize) + " bytes could be written to " + destination};
    copied += chunk.read;
    return chunk.read == 0;
}

void TCopyThread::ReportBlocks(std::uint64_t blocks) {
    if (blocks == 0)
        return;
    EndProgress();
    if (Abandoned())
        throw AbandonedJob{};
    // The window handles the message while the worker goes on to the next chunk or file; its
    // answer is taken before the next exchange. A file's text travels with its first progress
    // message: one exchange with the window instead of two.
    std::function<void()> status;
    if (pendingStatus_ && showStatus_)
        status = [this, text = std::move(*pendingStatus_)] { showStatus_(text); };
    pendingStatus_.reset();
    mainWindow_.BeginSend(WM_COPYPROGRESS, blocks * BlockBytes,
                          static_cast<platform::LPARAM>(total_), std::move(status));
    progressBlocks_ = blocks;
}

void TCopyThread::EndProgress() {
    std::uint64_t blocks = std::exchange(progressBlocks_, 0);
    if (blocks == 0)
        return;
    platform::LRESULT answer = mainWindow_.EndSend();
    for (;;) {
        // A window that took only part (the job was paused meanwhile) gets the rest once the
        // job goes on.
        const bool part = answer > 0 && static_cast<std::uint64_t>(answer) < blocks * BlockBytes;
        blocks -= part ? std::max<std::uint64_t>(1, static_cast<std::uint64_t>(answer) / BlockBytes)
                       : blocks;
        if (blocks == 0)
            return;
        PassGate();
        answer =
            SendNow(WM_COPYPROGRESS, blocks * BlockBytes, static_cast<platform::LPARAM>(total_));
    }
}

void TCopyThread::AbandonProgress() noexcept {
    if (std::exchange(progressBlocks_, 0) == 0)
        return;
    try {
        mainWindow_.EndSend();
    } catch (...) {
        // The window is gone: nothing is left to answer.
    }
}

void TCopyThread::PassGate() {
    CheckHold();
    if (Abandoned())
        throw AbandonedJob{};
}

platform::LRESULT TCopyThread::Send(unsigned message, platform::WPARAM wParam,
                                    platform::LPARAM lParam) {
    EndProgress();
    DeliverStatus(); // the job's last messages open the report; a waiting text goes first
    return SendNow(message, wParam, lParam);
}

platform::LRESULT TCopyThread::SendNow(unsigned message, platform::WPARAM wParam,
                                       platform::LPARAM lParam) {
    if (Abandoned())
        throw AbandonedJob{};
    return mainWindow_.SendMessage(message, wParam, lParam);
}

void TCopyThread::ShowStatus(const std::string& text) {
    if (Abandoned())
        throw AbandonedJob{};
    if (!showStatus_)
        return;
    // A text still waiting (a file that failed before its first block) is shown first, so that
    // every file is named, in order.
    DeliverStatus();
    pendingStatus_ = text;
}

void TCopyThread::DeliverStatus() {
    if (!pendingStatus_)
        return;
    EndProgress();
    const std::string text = std::move(*pendingStatus_);
    pendingStatus_.reset();
    mainWindow_.RunOnTargetThread([&] { showStatus_(text); });
}

void TCopyThread::SetResult(std::size_t index, CopyOutcome outcome, std::string reason) {
    if (CopyResults && index < CopyResults->size())
        (*CopyResults)[index] = CopyResult{outcome, std::move(reason)};
}

std::string TCopyThread::WrittenKey(const std::string& hostPath) {
    return platform::text::FoldCase(hostPath);
}
