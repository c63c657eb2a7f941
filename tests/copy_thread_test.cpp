/*
 * Tests a worker thread that copies song files from an iPod drive to a PC folder. The fixture maps
 * two temporary folders to drives e: and f:, fills the worker's source, target and name lists, and
 * records every message the worker sends to a fake window. Tests start the worker, may pause it
 * from inside the window's message handler, then resume or abandon it. They then check the
 * progress, done and stopped messages, each entry's result, the status texts, the files left
 * behind and the error log. Hooks on the file layer make opening, creating, reading, writing,
 * renaming or finding room fail for chosen paths.
 */
#include "app/copy/copy_messages.h"
#include "app/copy/copy_thread.h"
#include "app/output/output_naming.h"
#include "app/storage/error_log.h"

#include "platform/drives.h"
#include "platform/files.h"
#include "tests/support/scoped_platform.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The worker's own sizes, used so that every expected size and message parameter follows them. A
// block (2048 bytes) is the unit progress is counted in; a chunk is the amount reported by one
// progress message.
constexpr std::size_t kBlock = TCopyThread::BlockBytes;
constexpr std::size_t kChunk = TCopyThread::ChunkBytes;

// One call of SendMessage. For a progress message, wParam is the bytes of the blocks reported and
// lParam is the job's total bytes, as the tests check.
struct Message {
    unsigned id;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
};

// The main window as the worker sees it: records every message and status text, and lets a
// test act on a message while the worker waits for it.
class RecordingWindow : public platform::MessageSender {
public:
    // Kept in the order sent, including sends that a late window delays. Tests that loop over
    // cases clear these between runs. onMessage runs on the worker's thread inside SendMessage, so
    // it can pause the worker, flip the overwrite option or delete a file at one exact point of
    // the job.
    std::vector<Message> messages;
    std::vector<std::string> statuses;
    std::function<void(const Message&)> onMessage;
    // The answer to the next message, as a paused window gives it; 0 afterwards.
    platform::LRESULT nextAnswer = 0;

    // The message is recorded before the handler runs, so the handler already sees it in messages;
    // StartPausedAt counts on this. The answer is returned and reset to 0 in one step, so an
    // answer the handler sets applies to that message alone: StartPausedAt(2, 2048) answers 2048
    // to message 2 and 0 to every later one.
    platform::LRESULT SendMessage(unsigned id, platform::WPARAM wParam,
                                  platform::LPARAM lParam) override {
        messages.push_back({id, wParam, lParam});
        if (onMessage)
            onMessage(messages.back());
        return std::exchange(nextAnswer, 0);
    }
    // Runs the task at once on the calling thread, so work the worker hands to the window needs no
    // window thread of its own.
    void RunOnTargetThread(const std::function<void()>& task) override { task(); }

    // When set, a begun send is handled only when the worker ends it, as a window on a busy
    // machine may handle it: after the worker has copied on.
    bool late = false;
    // When late, nothing is sent yet: the message and its `before` callback are stored, and the
    // worker goes on as if the window were busy. Only one pending send is held, so a later
    // BeginSend replaces the stored one.
    void BeginSend(unsigned id, platform::WPARAM wParam, platform::LPARAM lParam,
                   std::function<void()> before) override {
        if (!late)
            return MessageSender::BeginSend(id, wParam, lParam, std::move(before));
        begun_ = {id, wParam, lParam};
        before_ = std::move(before);
    }
    // When late, the stored callback runs and the stored message is delivered now. It is recorded
    // and handled only at this point, after whatever the worker did between BeginSend and EndSend.
    platform::LRESULT EndSend() override {
        if (!late)
            return MessageSender::EndSend();
        if (before_)
            before_();
        return SendMessage(begun_.id, begun_.wParam, begun_.lParam);
    }

    // The blocks the progress messages reported, each message's wParam being 2048 per block.
    std::size_t Blocks() const {
        // Integer division per message: wParams of 6144 and 4096 give 3 + 2 = 5 blocks. The tests
        // separately check that each wParam is a multiple of a block, so nothing is lost here.
        std::size_t blocks = 0;
        for (const Message& m : messages)
            if (m.id == WM_COPYPROGRESS)
                blocks += m.wParam / TCopyThread::BlockBytes;
        return blocks;
    }

    std::size_t Count(unsigned id) const {
        return static_cast<std::size_t>(std::count_if(
            messages.begin(), messages.end(), [&](const Message& m) { return m.id == id; }));
    }

private:
    // The single send a late window holds back, and the callback to run just before it is handled.
    Message begun_{};
    std::function<void()> before_;
};

// Bytes that differ from position to position, so that a skipped or repeated block shows.
std::string Pattern(std::size_t size, unsigned seed) {
    // The seed shifts every byte, so files of one size still differ from each other. The i / 2048
    // term adds the block index, so the same offset in two blocks differs. Pattern(3, 0) gives the
    // bytes 0, 131 and 11 (262 mod 251).
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed + i / 2048) % 251);
    return bytes;
}

// Each test gets fresh temporary folders: ipod_ is drive e: and pc_ is drive f:, so a path such as
// e:\Music\A.mp3 lands in ipod_. The worker holds pointers to the lists, the results and the
// window. Because worker_ is declared last, it is destroyed first and never outlives them.
class CopyThreadTest : public testing::Test {
protected:
    // Every test starts with an empty f:\out. The error log takes its folder from appDir_, and
    // ErrorLog reads it from under the scoped platform's root.
    void SetUp() override {
        platform::Drives().Attach('e', ipod_.Str());
        platform::Drives().Attach('f', pc_.Str());
        fs::create_directories(pc_.Path() / "out");
        TLogClass::SetAppDirSource(&appDir_);
    }
    // Clears any hook even when an assertion returned early, before the test's own
    // SetFaultHook(nullptr) was reached.
    void TearDown() override {
        platform::files::SetFaultHook(nullptr);
        TLogClass::SetAppDirSource(nullptr);
    }

    // A song file on the iPod; returns its source path.
    std::string AddSource(const std::string& name, const std::string& content) {
        // Returns the path as the worker sees it on drive e:, not the host path.
        ipod_.WriteFile(fs::path("Music") / name, content);
        return "e:\\Music\\" + name;
    }
    // Index i of the three lists describes one entry, so they must grow together. The source need
    // not exist; that is how tests make a missing song. Every target lies in f:\out unless a test
    // rewrites it.
    void AddEntry(const std::string& source, const std::string& targetName,
                  const std::string& title) {
        sources_.push_back(source);
        targets_.push_back("f:\\out\\" + targetName);
        names_.push_back(title);
    }
    // Adds a song with the given content and its entry; the title is the file's base name.
    void AddSong(const std::string& name, const std::string& content) {
        // "Song.mp3" gets the title "Song". The status texts the tests expect are built from this
        // title, as in "Copying Song...".
        AddEntry(AddSource(name, content), name, fs::path(name).stem().string());
    }

    // Replaces any earlier worker, so one test can run several jobs; each earlier worker has
    // already been waited for. Resume starts the work and returns at once. The status callback
    // feeds window_.statuses.
    TCopyThread& StartWorker() {
        worker_ = std::make_unique<TCopyThread>(
            window_, overwrite_, [this](const std::string& s) { window_.statuses.push_back(s); });
        worker_->CopySources = &sources_;
        worker_->CopyTargets = &targets_;
        worker_->CopyNames = &names_;
        worker_->CopyResults = &results_;
        worker_->Resume();
        return *worker_;
    }
    // Starts the worker, pauses it as the window handles message `at` (counted from 1) and
    // answers `answer`, and returns once the worker holds. `seen` runs first for every message.
    void StartPausedAt(std::size_t at, platform::LRESULT answer = 0,
                       std::function<void()> seen = nullptr) {
        // The promise is shared because the lambda stored in onMessage outlives this call. It is
        // set once, when the count of recorded messages first equals `at`.
        auto paused = std::make_shared<std::promise<void>>();
        window_.onMessage = [this, at, answer, seen, paused](const Message&) {
            if (seen)
                seen();
            // Suspend is asked for from inside the handler on the worker's thread, and the answer
            // is set before the handler returns, so SendMessage returns that answer for this very
            // message. The worker reaches its holding point only after the send returns. That is
            // why the main thread then spins on Held() and not just on the promise.
            if (window_.messages.size() == at) {
                worker_->Suspend();
                window_.nextAnswer = answer;
                paused->set_value();
            }
        };
        StartWorker();
        paused->get_future().wait();
        while (!worker_->Held())
            std::this_thread::yield();
    }
    // Blocks until the worker has finished, stopped or been abandoned.
    void Run() {
        StartWorker();
        worker_->WaitFor();
    }
    // Runs the job as a copy of only what is new, with one plan per entry.
    void RunPlanned(const std::vector<EntryPlan>& plans) {
        // No status callback here, so window_.statuses stays empty. The plans must hold one plan
        // per entry and outlive the worker's run, which WaitFor ensures before `plans` goes out of
        // scope.
        worker_ = std::make_unique<TCopyThread>(window_, overwrite_, nullptr);
        worker_->CopyPlans = &plans;
        worker_->CopySources = &sources_;
        worker_->CopyTargets = &targets_;
        worker_->CopyNames = &names_;
        worker_->CopyResults = &results_;
        worker_->Resume();
        worker_->WaitFor();
    }

    fs::path Out(const std::string& name) const { return pc_.Path() / "out" / name; }
    // O_TMPFILE asks Linux for a file with no name in the folder. The call fails on file systems
    // that cannot do this, and the tests use that to decide whether to expect no visible file
    // mid-copy. The file is closed at once, so nothing remains.
    static bool MakesUnnamedFiles(const fs::path& folder) {
        const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        close(fd);
        return true;
    }
    // Names directly in out/, hidden temporary names included, so a leftover partial file shows.
    // Sorting keeps comparisons independent of directory order.
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(pc_.Path() / "out"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An empty string when nothing was ever logged, so find() then simply misses.
    std::string ErrorLog() {
        const fs::path log = platform_.Root().Path() / "app.cnt";
        return fs::exists(log) ? testsupport::ReadFile(log) : std::string();
    }

    testsupport::ScopedPlatform platform_;
    testsupport::TempFolder ipod_;
    testsupport::TempFolder pc_;
    const std::string appDir_ = "c:\\";
    // Atomic because the worker reads it on its own thread while tests change it, some from inside
    // onMessage.
    std::atomic<bool> overwrite_{true};
    RecordingWindow window_;
    TStringList sources_, targets_, names_;
    std::vector<CopyResult> results_;
    std::unique_ptr<TCopyThread> worker_;
};

// A file of n bytes counts ceil(n / 2048) blocks and one for the final empty read; the blocks
// of a chunk travel in one message, the final read's with the last chunk's.
TEST_F(CopyThreadTest, ReportsEveryBlockAndTheFinalEmptyReadInAMessagePerChunk) {
    // Expected totals per size. For example, 2049 bytes make 2 data blocks plus the final empty
    // read, 3 in all, in one message. kChunk + 1 bytes spill one block into a second chunk, so
    // they need two messages.
    struct Case {
        std::size_t size, blocks, messages;
    };
    const Case cases[] = {
        {0, 1, 1},
        {1, 2, 1},
        {2048, 2, 1},
        {2049, 3, 1},
        {4096, 3, 1},
        {kChunk, kChunk / kBlock + 1, 1},
        {kChunk + 1, kChunk / kBlock + 2, 2},
        {2 * kChunk, 2 * kChunk / kBlock + 1, 2},
    };
    // The out folder is not cleared between cases. Each case uses its own file name, so all eight
    // copies pile up and are counted at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        sources_.clear();
        targets_.clear();
        names_.clear();
        window_.messages.clear();
        const std::string name = "Song" + std::to_string(c.size) + ".mp3";
        const std::string content = Pattern(c.size, static_cast<unsigned>(c.size));
        AddSong(name, content);

        Run();

        // The progress messages come first, then exactly one done message.
        ASSERT_EQ(window_.messages.size(), c.messages + 1);
        for (std::size_t i = 0; i < c.messages; ++i) {
            EXPECT_EQ(window_.messages[i].id, WM_COPYPROGRESS);
            EXPECT_GT(window_.messages[i].wParam, 0u);
            EXPECT_EQ(window_.messages[i].wParam % kBlock, 0u);
            // With a single file in the job, the total carried by every progress message is that
            // file's size.
            EXPECT_EQ(window_.messages[i].lParam, static_cast<platform::LPARAM>(c.size));
        }
        EXPECT_EQ(window_.Blocks(), c.blocks);
        EXPECT_EQ(window_.messages.back().id, WM_COPYDONE);
        EXPECT_EQ(window_.messages.back().wParam, 1u);
        EXPECT_EQ(window_.messages.back().lParam, 1);
        ASSERT_TRUE(fs::exists(Out(name)));
        EXPECT_TRUE(testsupport::ReadFile(Out(name)) == content);
        EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    }
    // One file per case and nothing else, so no temporary file is left behind.
    EXPECT_EQ(OutFiles().size(), std::size(cases)); // no temporary file left behind
}

TEST_F(CopyThreadTest, ProgressAddsUpToTheBlocksOfEveryFileAndCarriesTheJobTotal) {
    AddSong("A.mp3", Pattern(3000, 1));
    AddSong("B.mp3", "");
    AddSong("C.mp3", Pattern(5000, 3));

    Run();

    // A has 3000 bytes (2 blocks), B is empty (0), and C has 5000 bytes (3 blocks). Each adds one
    // block for its final read: 8 blocks, or 16384 bytes. The total 8000 = 3000 + 0 + 5000 travels
    // on every progress message.
    std::int64_t sum = 0;
    for (const auto& message : window_.messages)
        if (message.id == WM_COPYPROGRESS) {
            sum += static_cast<std::int64_t>(message.wParam);
            EXPECT_EQ(message.lParam, 8000);
        }
    EXPECT_EQ(sum, 2048 * ((2 + 1) + (0 + 1) + (3 + 1)));
    EXPECT_EQ(window_.statuses,
              (std::vector<std::string>{"Copying A...", "Copying B...", "Copying C..."}));
    EXPECT_EQ(window_.Count(WM_COPYDONE), 1u);
}

TEST_F(CopyThreadTest, AJobOfMissingSourcesSendsOnlyDone) {
    AddEntry("e:\\Music\\Gone1.mp3", "Gone1.mp3", "Gone1");
    AddEntry("e:\\Music\\Gone2.mp3", "Gone2.mp3", "Gone2");

    Run();

    // With no source present, no status is shown, no progress is sent and no file is made; only
    // the done message remains.
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].id, WM_COPYDONE);
    EXPECT_TRUE(window_.statuses.empty());
    EXPECT_TRUE(OutFiles().empty());
    for (const auto& result : results_)
        EXPECT_EQ(result.Outcome, CopyOutcome::MissingSource);
}

TEST_F(CopyThreadTest, AMissingSourceInTheMiddleIsSkippedAndMarked) {
    AddSong("A.mp3", "first");
    AddEntry("e:\\Music\\Gone.mp3", "Gone.mp3", "Gone");
    AddSong("C.mp3", "third");
    // A snapshot of the targets, to show the skipped entry leaves the target list as planned.
    const TStringList planned = targets_;

    Run();

    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"A.mp3", "C.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("C.mp3")), "third");
    EXPECT_EQ(targets_, planned);
    EXPECT_EQ(window_.statuses, (std::vector<std::string>{"Copying A...", "Copying C..."}));
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::MissingSource);
    EXPECT_NE(results_[1].Reason.find("e:\\Music\\Gone.mp3"), std::string::npos);
    EXPECT_EQ(results_[2].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(window_.Count(WM_COPYDONE), 1u);
}

// Without overwriting, the old file stays and the new copy takes the first free numbered name,
// which the worker writes back into targets_.
TEST_F(CopyThreadTest, AnExistingFileIsReplacedWhenOverwritingElseANumberedNameIsUsed) {
    struct Case {
        bool overwrite;
        std::string target;
        std::string oldContent;
    };
    for (const Case& c :
         {Case{true, "f:\\out\\Song.mp3", "new"}, Case{false, "f:\\out\\Song(1).mp3", "old"}}) {
        SCOPED_TRACE(c.overwrite);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        pc_.WriteFile("out/Song.mp3", "old");
        sources_.clear();
        targets_.clear();
        names_.clear();
        AddSong("Song.mp3", "new");
        overwrite_ = c.overwrite;

        Run();

        // FileNamePart takes the file name out of the chosen target, so the new content is read
        // from wherever the worker put it.
        EXPECT_EQ(targets_[0], c.target);
        EXPECT_EQ(testsupport::ReadFile(Out("Song.mp3")), c.oldContent);
        EXPECT_EQ(testsupport::ReadFile(Out(FileNamePart(c.target))), "new");
    }
}

TEST_F(CopyThreadTest, PlansSkipTheHeldSongsAndReplaceAChangedOneWhateverTheOverwriteOption) {
    pc_.WriteFile("out/Held.mp3", "held copy");
    pc_.WriteFile("out/Changed.mp3", "old copy");
    AddSong("Held.mp3", "held on the iPod");
    AddSong("Changed.mp3", "changed on the iPod");
    AddSong("New.mp3", "new");
    // One plan per entry, in order. Replace overwrites Changed.mp3 even with the overwrite option
    // off, and Skip leaves Held.mp3 untouched.
    const std::vector<EntryPlan> plans = {EntryPlan::Skip, EntryPlan::Replace, EntryPlan::Copy};
    overwrite_ = false;
    RunPlanned(plans);

    ASSERT_EQ(results_.size(), 3u);
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::AlreadyHeld);
    EXPECT_EQ(results_[0].Reason, "Already in the destination");
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[2].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Changed.mp3", "Held.mp3", "New.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("Held.mp3")), "held copy");
    EXPECT_EQ(testsupport::ReadFile(Out("Changed.mp3")), "changed on the iPod");
    // The job's total is the bytes it copies.
    const auto total = static_cast<platform::LPARAM>(std::string("changed on the iPod").size() +
                                                     std::string("new").size());
    ASSERT_FALSE(window_.messages.empty());
    EXPECT_EQ(window_.messages.front().lParam, total);
}

// On two cores each copy's file is made ahead, while the file before it is written: in its own
// destination's folder, whatever entries between were passed over. A folder that hands its group
// to what is made in it shows where each file was made.
TEST_F(CopyThreadTest, EachCopyIsMadeInItsOwnFolderWhateverEntriesArePassedOver) {
    // A folder with the set-group-id bit (02755) gives every file made in it the folder's group. A
    // file made in out/ and renamed into grouped/ would keep its own group, so the group shows
    // where each copy was made.
    constexpr gid_t group = 4242;
    const fs::path grouped = pc_.Path() / "grouped";
    fs::create_directories(grouped);
    ASSERT_EQ(chown(grouped.c_str(), getuid(), group), 0);
    ASSERT_EQ(chmod(grouped.c_str(), 02755), 0);
    pc_.WriteFile("out/Held.mp3", "held copy");
    // The folders alternate, and a skipped entry (Held) and a missing source (Gone) fall between
    // the copies. The file made ahead is therefore often for a different folder than the file
    // being written.
    const std::vector<std::pair<std::string, std::string>> songs = {
        {"One.mp3", "grouped"},  {"Two.mp3", "out"},   {"Held.mp3", "out"},
        {"Gone.mp3", "grouped"}, {"Three.mp3", "out"}, {"Four.mp3", "grouped"},
        {"Five.mp3", "grouped"}, {"Six.mp3", "out"}};
    for (const auto& [name, folder] : songs) {
        const std::string source =
            name == "Gone.mp3" ? "e:\\Music\\Gone.mp3" : AddSource(name, Pattern(5000, 7) + name);
        AddEntry(source, name, name);
        // Moves the entry to f:\grouped or f:\out as listed.
        targets_.back() = "f:\\" + folder + "\\" + name;
    }
    std::vector<EntryPlan> plans(songs.size(), EntryPlan::Copy);
    plans[2] = EntryPlan::Skip;
    RunPlanned(plans);

    ASSERT_EQ(results_.size(), songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& [name, folder] = songs[i];
        // Held (index 2, skipped) and Gone (no source) have no copy to check.
        if (i == 2 || name == "Gone.mp3")
            continue;
        EXPECT_EQ(results_[i].Outcome, CopyOutcome::Copied) << name;
        const fs::path copy = pc_.Path() / folder / name;
        EXPECT_EQ(testsupport::ReadFile(copy), Pattern(5000, 7) + name);
        struct stat info {};
        ASSERT_EQ(stat(copy.c_str(), &info), 0) << name;
        // The copy carries the group exactly when its folder is grouped/.
        EXPECT_EQ(info.st_gid == group, folder == "grouped") << name << " was made elsewhere";
    }
    EXPECT_EQ(results_[3].Outcome, CopyOutcome::MissingSource);
    // out/ holds the three copies meant for it plus the untouched Held.mp3. The missing source
    // made nothing.
    EXPECT_EQ(OutFiles(),
              (std::vector<std::string>{"Held.mp3", "Six.mp3", "Three.mp3", "Two.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("Held.mp3")), "held copy");
}

TEST_F(CopyThreadTest, AFileIsFinishedUnderItsTemporaryNameAndKeptAsTheSourceWhenThatFails) {
    AddSong("Tagged.mp3", "audio");
    AddSong("Untaggable.mp3", "more audio");
    std::vector<std::string> seen;
    worker_ = std::make_unique<TCopyThread>(window_, overwrite_, nullptr);
    worker_->CopySources = &sources_;
    worker_->CopyTargets = &targets_;
    worker_->CopyNames = &names_;
    worker_->CopyResults = &results_;
    // Called with the entry's index and its temporary path in drive form, once the copy's content
    // is complete. The text appended here must survive into the final file. Returning a reason
    // makes the worker keep the file as copied from the source and note the reason, instead of
    // failing the entry.
    worker_->FinishFile = [&](std::size_t index,
                              const std::string& temporary) -> std::optional<std::string> {
        // ToHostPath maps the drive path back to the temporary folder. A path it cannot map
        // becomes an empty one, which would make the checks below fail.
        const std::string host = platform::Drives().ToHostPath(temporary).value_or("");
        // Complete, and not yet under its own name.
        seen.push_back(fs::path(host).filename().string() + "=" + testsupport::ReadFile(host) +
                       (fs::exists(Out(FileNamePart(targets_[index]))) ? " named" : ""));
        std::ofstream(host, std::ios::app) << " with details";
        if (index == 1)
            return "no tags for this one";
        return std::nullopt;
    };
    worker_->Resume();
    worker_->WaitFor();

    // The temporary name is the target's file name behind a leading dot. Neither file yet existed
    // under its own name when finished.
    EXPECT_EQ(seen, (std::vector<std::string>{".Tagged.mp3.quillmere-part=audio",
                                              ".Untaggable.mp3.quillmere-part=more audio"}));
    EXPECT_EQ(testsupport::ReadFile(Out("Tagged.mp3")), "audio with details");
    EXPECT_EQ(testsupport::ReadFile(Out("Untaggable.mp3")), "more audio");
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[0].Reason, "");
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[1].Reason, "Copied; its details could not be written: no tags for this one");
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Tagged.mp3", "Untaggable.mp3"}));
}

TEST_F(CopyThreadTest, ANameAtTheLengthLimitWhoseFileExistsGetsANumberedNameThatFits) {
    // 251 + 4 = 255 characters, the longest name the tests allow.
    const std::string name = std::string(251, 'L') + ".mp3"; // as a long title is cut
    pc_.WriteFile("out/" + name, "old");
    AddEntry(AddSource("L.mp3", "new"), name, "A very long title");
    overwrite_ = false;

    Run();

    // The number "(1)" adds 3 characters, so the stem is cut from 251 to 248 to keep 248 + 3 + 4 =
    // 255.
    const std::string numbered = std::string(248, 'L') + "(1).mp3";
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied) << results_[0].Reason;
    EXPECT_EQ(targets_[0], "f:\\out\\" + numbered);
    EXPECT_EQ(window_.messages.back().id, WM_COPYDONE);
    EXPECT_EQ(testsupport::ReadFile(Out(numbered)), "new");
    EXPECT_EQ(testsupport::ReadFile(Out(name)), "old");
}

TEST_F(CopyThreadTest, AFileOfThisJobIsNeverReplacedByALaterOneEvenWhenOverwriting) {
    pc_.WriteFile("out/Song.mp3", "before the job");
    // The three names differ only in letter case and are treated as one. The first replaces the
    // file that was there before the job, because overwriting is on. The later two get numbers,
    // because that name now holds a copy made by this job.
    AddEntry(AddSource("A.mp3", "first"), "Song.mp3", "Song");
    AddEntry(AddSource("B.mp3", "second"), "SONG.mp3", "SONG");
    AddEntry(AddSource("C.mp3", "third"), "song.mp3", "song");
    overwrite_ = true;

    Run();

    EXPECT_EQ(targets_,
              (TStringList{"f:\\out\\Song.mp3", "f:\\out\\SONG(1).mp3", "f:\\out\\song(2).mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("Song.mp3")), "first");
    EXPECT_EQ(testsupport::ReadFile(Out("SONG(1).mp3")), "second");
    EXPECT_EQ(testsupport::ReadFile(Out("song(2).mp3")), "third");
}

TEST_F(CopyThreadTest, TheOverwriteOptionIsReadAfreshForEveryFile) {
    for (const char* name : {"A.mp3", "B.mp3", "C.mp3"}) {
        pc_.WriteFile(std::string("out/") + name, "old");
        AddSong(name, std::string("new ") + name);
    }
    overwrite_ = true;
    // The first message is A's progress, so A is placed while overwriting is on, and B and C are
    // placed after it is turned off.
    window_.onMessage = [this](const Message&) { overwrite_ = false; };

    Run();

    EXPECT_EQ(targets_, (TStringList{"f:\\out\\A.mp3", "f:\\out\\B(1).mp3", "f:\\out\\C(1).mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("A.mp3")), "new A.mp3");
    EXPECT_EQ(testsupport::ReadFile(Out("B.mp3")), "old");
    EXPECT_EQ(testsupport::ReadFile(Out("B(1).mp3")), "new B.mp3");
}

TEST_F(CopyThreadTest, APauseHoldsTheWorkerAtTheNextChunkAndResumingLosesNoByte) {
    // Three full chunks and 777 bytes more, so the pause after message 1 falls well inside the
    // file.
    const std::string content = Pattern(3 * kChunk + 777, 9);
    AddSong("Long.mp3", content);
    StartPausedAt(1);

    EXPECT_EQ(window_.messages.size(), 1u);
    // At the pause, exactly the first chunk has been reported, and the target name does not exist
    // yet.
    EXPECT_EQ(window_.Blocks(), kChunk / kBlock);
    EXPECT_FALSE(worker_->Finished());
    EXPECT_FALSE(fs::exists(Out("Long.mp3")));
    // Where the file system makes files without a name, the copy has none before it is whole.
    if (MakesUnnamedFiles(pc_.Path() / "out")) {
        EXPECT_EQ(OutFiles(), std::vector<std::string>{});
    }
    worker_->Resume();
    worker_->WaitFor();

    // After resuming, the whole file is reported: ceil(size / 2048) data blocks and the final
    // read's block.
    EXPECT_EQ(window_.Blocks(), (content.size() + kBlock - 1) / kBlock + 1);
    EXPECT_TRUE(testsupport::ReadFile(Out("Long.mp3")) == content);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Long.mp3"}));
}

// The window of a job paused while a chunk's message was on its way takes one block of it and
// answers so; the worker holds, and sends the rest when the job goes on.
TEST_F(CopyThreadTest, BlocksTheWindowDidNotTakeFollowOnceTheJobGoesOn) {
    // Two chunks and 5000 bytes more. The second message is the second chunk's, and the window
    // answers that it took one block (2048) of it.
    const std::string content = Pattern(2 * kChunk + 5000, 5);
    AddSong("Long.mp3", content);
    StartPausedAt(2, static_cast<platform::LRESULT>(kBlock));

    ASSERT_EQ(window_.messages.size(), 2u);
    EXPECT_EQ(window_.messages[1].wParam, kChunk);
    worker_->Resume();
    worker_->WaitFor();

    ASSERT_EQ(window_.Count(WM_COPYPROGRESS), 4u);
    // The second chunk's blocks but the one taken, then the last chunk's with the final read's.
    EXPECT_EQ(window_.messages[2].wParam, kChunk - kBlock);
    // The last 5000 bytes make 3 blocks (6144), and the final read adds 2048, so 8192.
    EXPECT_EQ(window_.messages[3].wParam, (5000 + kBlock - 1) / kBlock * kBlock + kBlock);
    // Counted as taken, the blocks add up as before.
    std::size_t taken = 0;
    // Message 2 is counted as the one block taken. That gives kChunk + 2048 + (kChunk − 2048) +
    // 8192, which equals ceil(size / 2048) + 1 blocks.
    for (std::size_t i = 0; i < 4; ++i)
        taken += i == 1 ? kBlock : window_.messages[i].wParam;
    EXPECT_EQ(taken, ((content.size() + kBlock - 1) / kBlock + 1) * kBlock);
    EXPECT_TRUE(testsupport::ReadFile(Out("Long.mp3")) == content);
}

TEST_F(CopyThreadTest, APauseAfterAFilesLastBlockHoldsTheNextFileAndTheEndOfTheJob) {
    AddSong("A.mp3", Pattern(3000, 1)); // message 1
    AddSong("B.mp3", Pattern(100, 2));  // message 2
    // A's 3000 bytes and B's 100 each fit one message, so the pause falls after A's last block or
    // after B's. The lists are filled once and the worker is made anew for each pass; overwriting
    // is on, so the second pass replaces the first pass's copies.
    for (const std::size_t pauseAt : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(pauseAt);
        window_.messages.clear();
        window_.statuses.clear();
        StartPausedAt(pauseAt); // whatever it was to do next, it has not done

        // Paused after message 1, B's status is not yet shown; paused after message 2, the done
        // message is not yet sent.
        EXPECT_EQ(window_.messages.size(), pauseAt);
        EXPECT_EQ(window_.statuses.size(), pauseAt);
        worker_->Resume();
        worker_->WaitFor();
        EXPECT_EQ(window_.statuses, (std::vector<std::string>{"Copying A...", "Copying B..."}));
        EXPECT_EQ(window_.messages.back().id, WM_COPYDONE);
    }
}

// The window handles a file's message only once the worker has copied the next file, and was
// paused meanwhile: the worker holds before that file's message, and once the job goes on, the
// first file's remaining blocks come before the next file's name and blocks.
TEST_F(CopyThreadTest, AFileHandledLateIsReportedWholeBeforeTheNextFileIsNamed) {
    // BeginSend now stores each message until the worker ends the send, so the window handles A's
    // message only once the worker has moved on.
    window_.late = true;
    AddSong("A.mp3", Pattern(3000, 1)); // 2 blocks and the final read's
    AddSong("B.mp3", Pattern(100, 2));
    AddSong("C.mp3", Pattern(5000, 3));
    std::vector<std::size_t> statusesAt; // the texts shown when each message was handled
    // The window takes one of A's 3 blocks at message 1 and the worker holds. The callback records
    // how many status texts had been shown when each message was handled.
    StartPausedAt(1, static_cast<platform::LRESULT>(kBlock),
                  [&] { statusesAt.push_back(window_.statuses.size()); });
    EXPECT_EQ(window_.statuses, std::vector<std::string>{"Copying A..."});
    EXPECT_FALSE(fs::exists(Out("B.mp3")));
    worker_->Resume();
    worker_->WaitFor();

    ASSERT_EQ(window_.messages.size(), 5u);
    EXPECT_EQ(window_.messages[0].wParam, 3 * kBlock);
    EXPECT_EQ(window_.messages[1].wParam, 2 * kBlock); // the rest of A
    EXPECT_EQ(window_.messages[2].wParam, 2 * kBlock); // B
    EXPECT_EQ(window_.messages[3].wParam, 4 * kBlock); // C
    EXPECT_EQ(window_.messages[4].id, WM_COPYDONE);
    // A's two messages are handled while only A's status is shown. B's comes after B's status, and
    // C's and the done message after C's.
    EXPECT_EQ(statusesAt, (std::vector<std::size_t>{1, 1, 2, 3, 3}));
    EXPECT_EQ(window_.statuses,
              (std::vector<std::string>{"Copying A...", "Copying B...", "Copying C..."}));
    for (const auto& [name, seed, size] :
         {std::tuple{"A.mp3", 1u, 3000u}, {"B.mp3", 2u, 100u}, {"C.mp3", 3u, 5000u}})
        EXPECT_EQ(testsupport::ReadFile(Out(name)), Pattern(size, seed)) << name;
}

TEST_F(CopyThreadTest, AbandoningAHeldJobRemovesItsTemporaryFileAndSendsNothingMore) {
    pc_.WriteFile("out/Long.mp3", "the file it was to replace");
    // Two chunks, so the pause after message 1 falls mid-file, with the temporary copy still open.
    AddSong("Long.mp3", Pattern(2 * kChunk, 4));
    AddSong("Next.mp3", "never reached");
    constexpr std::size_t pauseAt = 1; // after the first chunk
    StartPausedAt(pauseAt);
    worker_->Abandon();
    worker_->WaitFor();

    // Abandoning sends nothing more: no further progress, done or stopped message. Both entries,
    // the one mid-copy included, are marked not reached.
    EXPECT_EQ(window_.messages.size(), pauseAt);
    EXPECT_EQ(window_.Count(WM_COPYDONE) + window_.Count(WM_COPYSTOPPED), 0u);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Long.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("Long.mp3")), "the file it was to replace");
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::NotReached);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::NotReached);
}

TEST_F(CopyThreadTest, AbandoningAWorkerThatNeverStartedEndsItWithoutCopying) {
    AddSong("A.mp3", "content");
    // CopyResults is left unset; this test only checks that nothing is sent or written.
    worker_ = std::make_unique<TCopyThread>(window_, overwrite_, nullptr);
    worker_->CopySources = &sources_;
    worker_->CopyTargets = &targets_;
    worker_->CopyNames = &names_;

    // Abandoned before Resume; WaitFor must still return.
    worker_->Abandon();
    worker_->WaitFor();

    EXPECT_TRUE(window_.messages.empty());
    EXPECT_TRUE(OutFiles().empty());
}

// Fails the file layer for host paths that contain `marker`.
class FailingFiles : public platform::files::FaultHook {
public:
    enum class Kind { Open, Create, ReadPastFirstChunk, ShortWrite, Write, Rename };
    FailingFiles(Kind kind, std::string marker) : kind_(kind), marker_(std::move(marker)) {}

    bool FailOpen(const std::string& path) override { return Hits(Kind::Open, path); }
    bool FailCreate(const std::string& path) override { return Hits(Kind::Create, path); }
    bool FailRead(const std::string& path, std::uint64_t offset) override {
        return Hits(Kind::ReadPastFirstChunk, path) && offset >= kChunk;
    }
    std::size_t WriteLimit(const std::string& path, std::size_t requested) override {
        return Hits(Kind::ShortWrite, path) ? requested / 2 : requested;
    }
    bool FailWrite(const std::string& path) override { return Hits(Kind::Write, path); }
    bool FailRename(const std::string& path) override { return Hits(Kind::Rename, path); }

private:
    // A hit needs both the hook's kind and the marker in the path.
    bool Hits(Kind kind, const std::string& path) const {
        return kind == kind_ && path.find(marker_) != std::string::npos;
    }
    Kind kind_;
    std::string marker_;
};

TEST_F(CopyThreadTest, AnErrorStopsTheJobLeavingNoPartialFileAndTheOldFileIntact) {
    using Kind = FailingFiles::Kind;
    const std::size_t bigSize = 2 * kChunk + 100;
    struct Case {
        Kind kind;
        std::string marker; // in the host path the failure hits
        std::string reason;
    };
    // Each case fails B. An open fails on the source path. A create and a failed rename both
    // report as "Cannot create file" with the target's drive path. The read and write errors name
    // no path.
    const Case cases[] = {
        {Kind::Open, "B.mp3", "Cannot open file e:\\Music\\B.mp3"},
        {Kind::Create, "B.mp3", "Cannot create file f:\\out\\B.mp3"},
        {Kind::ReadPastFirstChunk, "B.mp3", "Stream read error"},
        {Kind::Write, "B.mp3", "Stream write error"},
        {Kind::Rename, "B.mp3", "Cannot create file f:\\out\\B.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        // Rewritten each case so that a failed B can be shown to leave the old file as it was.
        pc_.WriteFile("out/B.mp3", "the file it was to replace");
        sources_.clear();
        targets_.clear();
        names_.clear();
        window_.messages.clear();
        AddSong("A.mp3", Pattern(5000, 1));
        // Two chunks and 100 bytes, so a read failing past the first chunk comes after some
        // progress.
        AddSong("B.mp3", Pattern(bigSize, 2));
        AddSong("C.mp3", Pattern(100, 3));
        FailingFiles hook(c.kind, c.marker);
        platform::files::SetFaultHook(&hook);

        Run();
        platform::files::SetFaultHook(nullptr);

        ASSERT_FALSE(window_.messages.empty());
        EXPECT_EQ(window_.messages.back().id, WM_COPYSTOPPED);
        EXPECT_EQ(window_.messages.back().wParam, 1u);
        EXPECT_EQ(window_.Count(WM_COPYSTOPPED), 1u);
        EXPECT_EQ(window_.Count(WM_COPYDONE), 0u);
        // The job stops at B: A stays copied, B is failed with the same reason as the stop, and C
        // is not reached but still gets a reason. The error log line holds the reason after
        // "=Execute:" and ends in "\r\n".
        EXPECT_EQ(worker_->StopReason(), c.reason);
        EXPECT_EQ(OutFiles(), (std::vector<std::string>{"A.mp3", "B.mp3"}));
        EXPECT_EQ(testsupport::ReadFile(Out("A.mp3")), Pattern(5000, 1));
        EXPECT_EQ(testsupport::ReadFile(Out("B.mp3")), "the file it was to replace");
        ASSERT_EQ(results_.size(), 3u);
        EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
        EXPECT_EQ(results_[1].Outcome, CopyOutcome::Failed);
        EXPECT_EQ(results_[1].Reason, c.reason);
        EXPECT_EQ(results_[2].Outcome, CopyOutcome::NotReached);
        EXPECT_FALSE(results_[2].Reason.empty());
        EXPECT_NE(ErrorLog().find("=Execute:" + c.reason + "\r\n"), std::string::npos)
            << ErrorLog();
    }
}

// A song file deleted while the job runs, after the total counted it: skipped like a song that
// was never there, and the job goes on.
TEST_F(CopyThreadTest, ASourceThatVanishesWhileTheJobRunsIsSkipped) {
    pc_.WriteFile("out/B.mp3", "the file it was to replace");
    AddSong("A.mp3", Pattern(5000, 1));
    AddSong("B.mp3", Pattern(3000, 2));
    AddSong("C.mp3", Pattern(100, 3));
    // Runs at every message. The first is A's progress, sent after the total was counted, so B is
    // gone before the worker reaches it. Later calls find nothing to remove.
    window_.onMessage = [this](const Message&) { fs::remove(ipod_.Path() / "Music" / "B.mp3"); };

    Run();

    EXPECT_EQ(window_.messages.back().id, WM_COPYDONE);
    // 5000 + 3000 + 100 = 8100, with B's bytes counted before it vanished.
    EXPECT_EQ(window_.messages.front().lParam, 8100); // B still counted
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"A.mp3", "B.mp3", "C.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("B.mp3")), "the file it was to replace");
    EXPECT_EQ(testsupport::ReadFile(Out("C.mp3")), Pattern(100, 3));
    ASSERT_EQ(results_.size(), 3u);
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::MissingSource);
    EXPECT_EQ(results_[2].Outcome, CopyOutcome::Copied);
}

// Removes the destination folder when the second song's file is opened: the first song is done
// and renamed, the second not begun.
class RemovesTheDestination : public platform::files::FaultHook {
public:
    // Uses the open of B's source only as a point in time. It never fails the open, but removes
    // the whole destination folder just then.
    explicit RemovesTheDestination(fs::path folder) : folder_(std::move(folder)) {}
    bool FailOpen(const std::string& path) override {
        if (path.ends_with("B.mp3"))
            fs::remove_all(folder_);
        return false;
    }

private:
    fs::path folder_;
};

TEST_F(CopyThreadTest, ADestinationRemovedMidJobStopsItWithoutWritingElsewhere) {
    AddSong("A.mp3", Pattern(5000, 1));
    AddSong("B.mp3", Pattern(3000, 2));
    AddSong("C.mp3", Pattern(100, 3));
    RemovesTheDestination hook(Out(""));
    platform::files::SetFaultHook(&hook);

    Run();
    platform::files::SetFaultHook(nullptr);

    EXPECT_EQ(window_.messages.back().id, WM_COPYSTOPPED);
    EXPECT_EQ(worker_->StopReason(), "Cannot create file f:\\out\\B.mp3");
    EXPECT_FALSE(fs::exists(Out("")));
    EXPECT_EQ(std::distance(fs::directory_iterator(pc_.Path()), fs::directory_iterator()), 0);
    ASSERT_EQ(results_.size(), 3u);
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::Failed);
    EXPECT_EQ(results_[2].Outcome, CopyOutcome::NotReached);
}

// The main thread abandons a running job (the user quit) while the worker is between blocks.
TEST_F(CopyThreadTest, AbandoningARunningJobRemovesItsTemporaryFileAndHarmsNoOldFile) {
    pc_.WriteFile("out/Long.mp3", "the file it was to replace");
    AddSong("First.mp3", "first");
    AddSong("Long.mp3", Pattern(2 * kChunk, 4));
    AddSong("Next.mp3", "never reached");
    std::promise<void> midFile;
    std::promise<void> abandoned;
    // Message 1 is First's progress and message 2 is Long's first chunk.
    const std::size_t midFileAt = 2; // First's, then Long's first chunk
    // The handler blocks the worker inside SendMessage until the main thread has called Abandon,
    // so the abandon lands between two blocks of Long every time.
    window_.onMessage = [&](const Message&) {
        if (window_.messages.size() != midFileAt)
            return;
        midFile.set_value();
        abandoned.get_future().wait();
    };

    StartWorker();
    midFile.get_future().wait();
    worker_->Abandon();
    abandoned.set_value();
    worker_->WaitFor();

    // Once released, the worker sends nothing more and removes its temporary copy. First's copy
    // and the old Long.mp3 stay as they were.
    EXPECT_EQ(window_.messages.size(), midFileAt);
    EXPECT_EQ(window_.Count(WM_COPYDONE) + window_.Count(WM_COPYSTOPPED), 0u);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"First.mp3", "Long.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("First.mp3")), "first");
    EXPECT_EQ(testsupport::ReadFile(Out("Long.mp3")), "the file it was to replace");
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::NotReached);
    EXPECT_EQ(results_[2].Outcome, CopyOutcome::NotReached);
}

TEST_F(CopyThreadTest, AShortWriteFailsThatFileOnlyAndLeavesNoPartialFile) {
    const std::size_t bigSize = 2 * kChunk + 100;
    pc_.WriteFile("out/B.mp3", "the file it was to replace");
    AddSong("A.mp3", Pattern(5000, 1));
    AddSong("B.mp3", Pattern(bigSize, 2));
    AddSong("C.mp3", Pattern(100, 3));
    // Each write to B stores half its request. The reason shows the worker gives up after the
    // first short write: kChunk / 2 of B's bytes.
    FailingFiles hook(FailingFiles::Kind::ShortWrite, "B.mp3");
    platform::files::SetFaultHook(&hook);

    Run();
    platform::files::SetFaultHook(nullptr);

    // A short write fails only B. The job goes on to C and ends with done, not stopped.
    EXPECT_EQ(window_.messages.back().id, WM_COPYDONE);
    EXPECT_EQ(window_.Count(WM_COPYSTOPPED), 0u);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"A.mp3", "B.mp3", "C.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("B.mp3")), "the file it was to replace");
    EXPECT_EQ(testsupport::ReadFile(Out("C.mp3")), Pattern(100, 3));
    EXPECT_EQ(window_.statuses,
              (std::vector<std::string>{"Copying A...", "Copying B...", "Copying C..."}));
    ASSERT_EQ(results_.size(), 3u);
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::Failed);
    EXPECT_EQ(results_[1].Reason, "Only " + std::to_string(kChunk / 2) + " of " +
                                      std::to_string(bigSize) +
                                      " bytes could be written to f:\\out\\B.mp3");
    EXPECT_EQ(results_[2].Outcome, CopyOutcome::Copied);
}

TEST_F(CopyThreadTest, AFolderOfTheChosenNameStopsTheJobAndLeavesNoTemporaryFile) {
    pc_.WriteFile("out/Song.mp3", "old");
    // With Song.mp3 taken and overwriting off, the numbered name chosen is Song(1).mp3, where a
    // folder already stands.
    fs::create_directories(Out("Song(1).mp3"));
    AddSong("Song.mp3", "new");
    overwrite_ = false;

    Run();

    // Making the file there fails and stops the job. The folder and the old file stay, and no
    // temporary file remains.
    EXPECT_EQ(worker_->StopReason(), "Cannot create file f:\\out\\Song(1).mp3");
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Song(1).mp3", "Song.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("Song.mp3")), "old");
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Failed);
}

// A real disk of 256 KiB: the first song fits, the second does not. The job stops there, and
// every song from the second on, a missing one too, is not copied for want of room.
TEST_F(CopyThreadTest, AFullDiskStopsTheJobAtTheSongThatDoesNotFit) {
    const fs::path small = pc_.Path() / "out" / "small";
    fs::create_directories(small);
    // Mounting needs privileges the test may not have; the test is skipped then.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Unmounts when the test body leaves, even after an assertion has returned early.
    struct Unmount {
        const fs::path& folder;
        ~Unmount() { umount(folder.c_str()); }
    } unmount{small};
    pc_.WriteFile("out/small/Big.mp3", "the file it was to replace");
    // Targets relative to f:\out, so these land in the 256 KiB mount. 100 KiB fits; 1 MiB does
    // not.
    AddEntry(AddSource("First.mp3", Pattern(100 << 10, 4)), "small\\First.mp3", "First");
    AddEntry(AddSource("Big.mp3", Pattern(std::size_t{1} << 20, 5)), "small\\Big.mp3", "Big");
    AddEntry(AddSource("Next.mp3", "x"), "small\\Next.mp3", "Next");
    AddEntry("e:\\Music\\Missing.mp3", "small\\Missing.mp3", "Missing");

    Run();

    EXPECT_EQ(window_.messages.back().id, WM_COPYSTOPPED);
    EXPECT_EQ(window_.messages.back().wParam, 1u);
    EXPECT_EQ(window_.Count(WM_COPYDONE), 0u);
    EXPECT_EQ(worker_->StopReason(), "the destination disk is full");
    EXPECT_EQ(window_.statuses, (std::vector<std::string>{"Copying First...", "Copying Big..."}));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(small))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Big.mp3", "First.mp3"})); // no partial file
    EXPECT_EQ(testsupport::ReadFile(small / "First.mp3"), Pattern(100 << 10, 4));
    EXPECT_EQ(testsupport::ReadFile(small / "Big.mp3"), "the file it was to replace");
    ASSERT_EQ(results_.size(), 4u);
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
    // Big, Next and the missing song are all marked for want of room, the missing one without
    // being looked at.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(results_[i].Outcome, CopyOutcome::DiskFull) << i;
        EXPECT_EQ(results_[i].Reason, "the destination disk is full") << i;
    }
    // The log keeps the underlying write error with the target's drive path, while the stop reason
    // shown is shorter.
    EXPECT_NE(ErrorLog().find("=Execute:Cannot write file f:\\out\\small\\Big.mp3: there is not "
                              "enough space on the disk\r\n"),
              std::string::npos)
        << ErrorLog();
}

TEST_F(CopyThreadTest, ATotalBeyondTwoGigabytesReachesTheWindowWhole) {
    AddSong("Small.mp3", Pattern(100, 1));
    AddSong("Huge.mp3", "");
    // A sparse file takes no real space. Failing its open keeps it from ever being read, but its
    // size still enters the total.
    fs::resize_file(ipod_.Path() / "Music" / "Huge.mp3", 3'000'000'000); // sparse, never copied
    FailingFiles hook(FailingFiles::Kind::Open, "Huge.mp3");
    platform::files::SetFaultHook(&hook);

    Run();

    // Only Small's 100 bytes are reported: 1 data block and 1 for the final read.
    ASSERT_EQ(window_.Count(WM_COPYPROGRESS), 1u);
    EXPECT_EQ(window_.Blocks(), 2u);
    // 3,000,000,100 does not fit 32 bits, so this checks that LPARAM carries the total whole.
    EXPECT_EQ(window_.messages[0].lParam, platform::LPARAM{3'000'000'100});
}

// --- Destinations in folders of their own (a name template's) --------------------------------

// Every file below out/ (folders end in "/"), sorted.
std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> entries;
    // Paths are relative to `folder`, and folders get a trailing "/", so a file and a folder of
    // one name tell apart.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        entries.push_back(entry.is_directory() ? relative + "/" : relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

class CopyIntoFoldersTest : public CopyThreadTest {
protected:
    // Runs the job as one whose names hold folders.
    void RunMakingFolders() {
        // Like Run, but with MakeFolders set, so missing folders along each target are made, and
        // no status callback.
        worker_ = std::make_unique<TCopyThread>(window_, overwrite_, nullptr);
        worker_->CopySources = &sources_;
        worker_->CopyTargets = &targets_;
        worker_->CopyNames = &names_;
        worker_->CopyResults = &results_;
        worker_->MakeFolders = true;
        worker_->Resume();
        worker_->WaitFor();
    }
};

TEST_F(CopyIntoFoldersTest, MissingFoldersAreMadeAndClashesNumberedInTheFilesOwnFolder) {
    // A name clash waiting in Beta/, and a folder alpha/ whose case differs from the targets'
    // "Alpha".
    pc_.WriteFile("out/Beta/Song.mp3", "already there");
    fs::create_directories(Out("alpha"));
    AddEntry(AddSource("1.mp3", "first"), "Alpha\\Live\\Song.mp3", "Song");
    AddEntry(AddSource("2.mp3", "second"), "Alpha\\Live\\Song.mp3", "Song");
    AddEntry(AddSource("3.mp3", "third"), "Beta\\Song.mp3", "Song");
    AddEntry("e:\\Music\\missing.mp3", "Gamma\\Song.mp3", "Missing");
    // Off, so a clash takes a numbered name in the file's own folder.
    overwrite_ = false;
    RunMakingFolders();

    // An existing folder is used whatever its letter case; a missing source makes no folder.
    EXPECT_EQ(Tree(Out("")), (std::vector<std::string>{
                                 "Beta/", "Beta/Song(1).mp3", "Beta/Song.mp3", "alpha/",
                                 "alpha/Live/", "alpha/Live/Song(1).mp3", "alpha/Live/Song.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(Out("alpha/Live/Song.mp3")), "first");
    EXPECT_EQ(testsupport::ReadFile(Out("alpha/Live/Song(1).mp3")), "second");
    EXPECT_EQ(testsupport::ReadFile(Out("Beta/Song(1).mp3")), "third");
    // The target list keeps the case given ("Alpha") though the files went into the existing
    // alpha/. The missing song's target is left as planned.
    EXPECT_EQ(targets_,
              (TStringList{"f:\\out\\Alpha\\Live\\Song.mp3", "f:\\out\\Alpha\\Live\\Song(1).mp3",
                           "f:\\out\\Beta\\Song(1).mp3", "f:\\out\\Gamma\\Song.mp3"}));
    EXPECT_EQ(results_[3].Outcome, CopyOutcome::MissingSource);
}

TEST_F(CopyIntoFoldersTest, AFileThatIsNotCopiedTakesTheFoldersMadeForItAway) {
    using Kind = FailingFiles::Kind;
    // ShortWrite fails B but the job goes on; Create and Write stop it. Every case marks B failed.
    const struct {
        Kind kind;
        bool stops; // the job stops at the file
    } cases[] = {{Kind::ShortWrite, false}, {Kind::Create, true}, {Kind::Write, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        sources_.clear();
        targets_.clear();
        names_.clear();
        AddEntry(AddSource("A.mp3", "a"), "Artist\\First\\A.mp3", "A");
        AddEntry(AddSource("B.mp3", Pattern(2 * kChunk, 2)), "Artist\\Second\\CD 1\\B.mp3", "B");
        FailingFiles hook(c.kind, "B.mp3");
        platform::files::SetFaultHook(&hook);

        RunMakingFolders();
        platform::files::SetFaultHook(nullptr);

        EXPECT_EQ(!worker_->StopReason().empty(), c.stops);
        EXPECT_EQ(results_[1].Outcome, CopyOutcome::Failed);
        // The folders made for B (Second and CD 1) are taken away again. Artist stays because A's
        // folder lies in it.
        EXPECT_EQ(Tree(Out("")),
                  (std::vector<std::string>{"Artist/", "Artist/First/", "Artist/First/A.mp3"}));
    }
}

TEST_F(CopyIntoFoldersTest, AFolderThatCannotBeMadeStopsTheJobAndWithoutFoldersNoneIsMade) {
    // A file where the first folder would go, so that folder cannot be made.
    pc_.WriteFile("out/Artist", "a file where the folder would go");
    AddEntry(AddSource("A.mp3", "a"), "Artist\\Album\\A.mp3", "A");
    AddEntry(AddSource("B.mp3", "b"), "Other\\B.mp3", "B");

    RunMakingFolders();

    EXPECT_EQ(worker_->StopReason(), "Cannot create folder f:\\out\\Artist");
    EXPECT_EQ(results_[0].Outcome, CopyOutcome::Failed);
    EXPECT_EQ(results_[1].Outcome, CopyOutcome::NotReached);

    // A job without folders of its own writes into existing folders only, as it always has.
    Run();
    EXPECT_EQ(worker_->StopReason(), "Cannot create file f:\\out\\Artist\\Album\\A.mp3");
    // "Artist" with no trailing slash: still the file written above.
    EXPECT_EQ(Tree(Out("")), std::vector<std::string>{"Artist"});
}

// A destination with `room` bytes left below folders whose host path holds `marker`: writes
// store what fits, and a write that does not fit, or a file made once nothing fits, finds the
// disk full. With `noFolders`, no folder can be made there.
class SmallDisk : public platform::files::FaultHook {
public:
    // room is shared by every write below the marker and shrinks by what each stores, so earlier
    // files use up what later ones could write.
    SmallDisk(std::string marker, std::size_t room, bool noFolders)
        : marker_(std::move(marker)), room_(room), noFolders_(noFolders) {}

    std::size_t WriteLimit(const std::string& path, std::size_t requested) override {
        if (!Below(path))
            return requested;
        const std::size_t stored = std::min(requested, room_);
        room_ -= stored;
        return stored;
    }
    // A path with no extension counts as a folder, full only when noFolders is set. A file counts
    // as full only once room is 0.
    bool DiskFull(const std::string& path) override {
        const bool folder = fs::path(path).extension().empty();
        return Below(path) && (folder ? noFolders_ : room_ == 0);
    }

private:
    bool Below(const std::string& path) const { return path.find(marker_) != std::string::npos; }
    std::string marker_;
    std::size_t room_;
    bool noFolders_;
};

TEST_F(CopyIntoFoldersTest, AFullDiskStopsTheJobAtTheFileOrFolderThatFindsItFull) {
    const std::size_t firstSize = 5000;
    const struct {
        const char* label;
        std::size_t room;
        bool noFolders;
        std::string logged;
    } cases[] = {
        {"full part way through a write", firstSize + 100, false,
         "Cannot write file f:\\out\\Artist\\Second\\B.mp3"},
        {"full at the file's making", firstSize, false,
         "Cannot write file f:\\out\\Artist\\Second\\B.mp3"},
        {"full at a folder's making", firstSize, true,
         "Cannot create folder f:\\out\\Artist\\Second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(Out(""));
        fs::create_directories(Out("Artist/First"));
        // Removes the log so each case is checked against its own line only.
        fs::remove(platform_.Root().Path() / "app.cnt");
        sources_.clear();
        targets_.clear();
        names_.clear();
        window_.messages.clear();
        window_.statuses.clear();
        AddEntry(AddSource("A.mp3", Pattern(firstSize, 1)), "Artist\\First\\A.mp3", "A");
        AddEntry(AddSource("B.mp3", Pattern(2 * kChunk, 2)), "Artist\\Second\\B.mp3", "B");
        AddEntry(AddSource("C.mp3", "c"), "Artist\\Third\\C.mp3", "C");
        AddEntry("e:\\Music\\Missing.mp3", "Artist\\Fourth\\D.mp3", "D");
        // The first song's folder exists: only the second's has to be made.
        SmallDisk disk("/out/Artist/", c.room, c.noFolders);
        platform::files::SetFaultHook(&disk);

        RunMakingFolders();
        platform::files::SetFaultHook(nullptr);

        EXPECT_EQ(window_.messages.back().id, WM_COPYSTOPPED);
        EXPECT_EQ(window_.Count(WM_COPYDONE), 0u);
        EXPECT_EQ(worker_->StopReason(), "the destination disk is full");
        // Neither B's file nor its folder Second is left, and the later songs' folders are never
        // made.
        EXPECT_EQ(Tree(Out("")),
                  (std::vector<std::string>{"Artist/", "Artist/First/", "Artist/First/A.mp3"}));
        EXPECT_EQ(testsupport::ReadFile(Out("Artist/First/A.mp3")), Pattern(firstSize, 1));
        ASSERT_EQ(results_.size(), 4u);
        EXPECT_EQ(results_[0].Outcome, CopyOutcome::Copied);
        // B, C and the missing D are all marked for want of room once the disk is found full.
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(results_[i].Outcome, CopyOutcome::DiskFull) << i;
        EXPECT_NE(
            ErrorLog().find("=Execute:" + c.logged + ": there is not enough space on the disk\r\n"),
            std::string::npos)
            << ErrorLog();
    }
}

} // namespace
