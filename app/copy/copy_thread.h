#pragma once

#include "app/copy/copy_job.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/unnamed_files_ahead.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

// Copies a job's files from the iPod on a thread of its own, reporting every 2048-byte block to
// the main window, the blocks of a chunk in one message. Each file is written to a temporary
// file beside its destination and renamed into place only when complete, so a failure or an
// abandoned job never leaves a partial file under a song's name nor harms a file it was to
// replace. A destination without room left stops the job: that entry and every later one are
// DiskFull.
class TCopyThread : public platform::TThread {
public:
    static constexpr std::size_t BlockBytes = 2048;
    // The file I/O size, and the most one progress message carries: a typical song in one
    // exchange with the main window, whose waits cost most on a busy machine. A pause stops
    // the bar at once; the worker finishes the chunk in hand, and at most the one it copies while
    // the window handles the last one's message, a fraction of a second from a slow iPod.
    static constexpr std::size_t ChunkBytes = std::size_t{4} << 20;

    // `showStatus` runs on the main window's thread; `overwriteExisting` is read before each
    // file and must outlive the worker.
    TCopyThread(platform::MessageSender& mainWindow, const std::atomic<bool>& overwriteExisting,
                std::function<void(const std::string&)> showStatus);

    // The caller's lists, set before Resume() and left alone until WM_COPYDONE or
    // WM_COPYSTOPPED. The worker writes into CopyTargets the path each file really went to
    // and, when CopyResults is set, one result per entry.
    TStringList* CopySources = nullptr;
    TStringList* CopyTargets = nullptr;
    TStringList* CopyNames = nullptr;
    std::vector<CopyResult>* CopyResults = nullptr;
    // When set, one plan per entry (a copy of only what is new): Skip entries are reported
    // AlreadyHeld and not copied; Replace entries replace the file at their target whatever the
    // overwrite option says.
    const std::vector<EntryPlan>* CopyPlans = nullptr;
    // When set, runs on the worker's thread on each complete file under its temporary name,
    // before the file takes its own (the song's details are written so); it returns why it
    // could not finish the file. Such a file is copied again as the iPod holds it, and its
    // result is Copied with kDetailsNotWritten and that reason.
    std::function<std::optional<std::string>(std::size_t index, const std::string& temporaryPath)>
        FinishFile;
    // The destinations lie in folders below the job's folder (a name template's): the missing
    // ones are made for each file, and removed again when its copy fails or is abandoned.
    bool MakeFolders = false;

    // The first numbered variant of `path` at which no file exists; nullopt (logged as
    // "CreateNewOutputPathName:") when the lookup fails.
    static std::optional<std::string> CreateNewOutputPathName(const std::string& path);

    // The job's body uses the lists and this object: it is ended and waited for.
    ~TCopyThread() override;

    // Ends the job at the worker's next step, even while it is held: it removes its temporary
    // file, sends nothing more and returns. Callable from any thread, the worker's own included;
    // call WaitFor() afterwards.
    void Abandon() { Terminate(); }
    bool Abandoned() const { return Terminated(); }

    // The error that ended the job; empty unless WM_COPYSTOPPED was sent.
    const std::string& StopReason() const { return stopReason_; }

protected:
    void Execute() override;

private:
    // Where a file goes, and the key of that place among the files this job wrote.
    struct Destination {
        std::string path;
        std::string key;
    };

    std::int64_t TotalOfExistingSources() const;
    // Starts making the files of the entries to copy ahead of their copies, where that helps.
    void StartFilesAhead();
    void CopyEntry(std::size_t index);
    std::optional<Destination> ChooseDestination(const std::string& planned, EntryPlan plan) const;
    EntryPlan PlanOf(std::size_t index) const;
    // Returns why FinishFile could not finish the file; nullopt when it did or is not set.
    std::optional<std::string> CopyBlocks(std::size_t index,
                                          std::optional<platform::files::InputFile>& input,
                                          const std::string& destination);
    std::optional<std::string>
    CopyThroughTemporaryFile(std::size_t index, std::optional<platform::files::InputFile>& input,
                             const std::string& destination);
    // Copies the whole source into `output`, reporting its blocks, and closes the source.
    void CopyInto(std::optional<platform::files::InputFile>& input,
                  platform::files::OutputFile& output, const std::string& destination);
    // Gives a whole unnamed copy the name `destination` and closes it.
    void NameCopy(platform::files::OutputFile& copy, const std::string& destination);
    void CopyPlain(const std::string& source, const std::string& temporary);
    // One chunk into the copy; true when the read found the source's end.
    bool CopyChunk(platform::files::InputFile& input, platform::files::OutputFile& output,
                   std::uint64_t& copied, std::uint64_t sourceSize, const std::string& destination);
    // Sends the blocks' progress message and returns before the window has handled it.
    void ReportBlocks(std::uint64_t blocks);
    // Takes the answer to the progress message on its way, and sends what the window did not
    // take once the job goes on.
    void EndProgress();
    void AbandonProgress() noexcept;
    void PassGate();
    // Any other message, after the progress message on its way and a waiting text.
    platform::LRESULT Send(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam);
    // The message alone: what the window did not take of the last progress message.
    platform::LRESULT SendNow(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam);
    // The text waits for the file's first progress message and goes with it.
    void ShowStatus(const std::string& text);
    void DeliverStatus();
    void SetResult(std::size_t index, CopyOutcome outcome, std::string reason);
    static std::string WrittenKey(const std::string& hostPath);

    platform::MessageSender& mainWindow_;
    const std::atomic<bool>& overwriteExisting_;
    std::function<void(const std::string&)> showStatus_;
    std::string stopReason_;
    std::optional<std::string> pendingStatus_;
    std::uint64_t progressBlocks_ = 0; // the blocks of the progress message on its way
    std::int64_t total_ = 0;
    std::vector<std::byte> buffer_;
    std::optional<platform::files::UnnamedFilesAhead> filesAhead_;
    // Destinations this job has written, folded as a case-insensitive file system compares.
    std::unordered_set<std::string> written_;
};
