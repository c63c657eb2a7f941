/*
 * End-to-end tests of the copy command of quillmere-cli. A temporary iPod folder gets an iTunesDB
 * and song files from SongFile records, and the built program runs as a child process with its own
 * data folder, its output caught in files or on a pseudo-terminal. The checks cover which songs a
 * selection picks and in what order, the per-song lines, the summary and exit status, name
 * clashes, the saved overwrite option against flags, stops on an unwritable or full destination,
 * usage errors, the progress line and interruption by a signal. One test runs RunCommandLine in
 * this process with a file-layer fault hook.
 */
#include "cli/command_line.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/temp_folder.h"
#include "tools/itunesdb_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Declared here so Spawn can copy this process's environment into the child's.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// status stays -1 when the child could not be started or waited for, or did not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Bytes derived from index and seed modulo 251, with an extra step every 2048 bytes, so a chunk
// copied twice or to the wrong place shows up and different seeds give different files: i = 1 with
// seed 1 gives 132.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed + i / 2048) % 251);
    return bytes;
}

struct SongFile {
    std::u16string title;
    std::string location;               // as the database stores it
    std::optional<std::string> content; // nullopt: the file is missing
    std::u16string album;
    std::uint64_t persistentId = 0; // 0: the song is left out of the destination's record
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // Keeps the previous value, if any, so the destructor can restore it, or unset the variable
    // when there was none.
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* before = std::getenv(name_.c_str()))
            before_ = before;
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (before_)
            setenv(name_.c_str(), before_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    // Not copyable, so a single object restores the variable, and only once.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

// Waits, a little at a time, until `ready` holds; false if it never did within a minute.
template <typename Condition> bool Eventually(Condition ready) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        usleep(5000);
    }
    return true;
}

class CliCopyTest : public testing::Test {
protected:
    // Every test starts with the four default songs; a test may call WriteIPod again to replace
    // the database.
    void SetUp() override { WriteIPod(songs_); }

    // Track ids count from 1 in list order. A file is written only for a song with content, at the
    // host path HostRelative makes of its location, while the iTunesDB lists every song, missing
    // files included.
    void WriteIPod(const std::vector<SongFile>& songs) {
        itunesdb::DatabaseSpec database;
        std::int32_t id = 1;
        for (const SongFile& song : songs) {
            itunesdb::SongFields fields;
            fields.trackId = id++;
            fields.title = song.title;
            // Each byte is widened to one UTF-16 unit, so locations must be ASCII.
            fields.location = std::u16string(song.location.begin(), song.location.end());
            fields.album = song.album;
            fields.numbers.persistentId = song.persistentId;
            database.tracks.push_back(itunesdb::Song(fields));
            if (song.content) {
                ipod_.WriteFile(HostRelative(song.location), *song.content);
            }
        }
        const std::vector<std::byte> bytes = itunesdb::WriteITunesDB(database);
        ipod_.WriteFile("iPod_Control/iTunes/iTunesDB",
                        std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // ":iPod_Control:Music:F00:AAAA.mp3" gives iPod_Control/Music/F00/AAAA.mp3; empty parts are
    // skipped, and the appended ':' flushes the last part.
    static fs::path HostRelative(const std::string& location) {
        fs::path path;
        std::string part;
        for (char c : location + ":") {
            if (c != ':') {
                part += c;
            } else if (!part.empty()) {
                path /= part;
                part.clear();
            }
        }
        return path;
    }

    // Starts the built quillmere-cli with `home_` as its data folder, its standard output into
    // the file "out" and its standard error into `errFile` (a file or a terminal).
    pid_t Spawn(std::vector<std::string> args, const std::string& errFile) {
        // argv[0] is the program path from QUILLMERE_CLI. argv and envp point into args and
        // environment, which must outlive the posix_spawn call.
        args.insert(args.begin(), QUILLMERE_CLI);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The test's data folder comes first and any inherited QUILLMERE_HOME is dropped, so the
        // child never sees the real user's data folder.
        std::vector<std::string> environment{"QUILLMERE_HOME=" + home_.Str()};
        for (char** variable = environ; *variable; ++variable)
            if (!std::string(*variable).starts_with("QUILLMERE_HOME="))
                environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        const fs::path outFile = scratch_.Path() / "out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 are opened in the child only, truncating the files, so each run
        // starts with empty output and this process keeps its own descriptors.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t child = 0;
        const int spawned =
            posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // -1 when the program could not be started; Finish then returns a CliRun with status -1.
        return spawned == 0 ? child : -1;
    }

    // Waits for a child of Spawn; `err` is read from the file it wrote, unless given.
    CliRun Finish(pid_t child, std::optional<std::string> err = std::nullopt) {
        CliRun run;
        int waitStatus = 0;
        // The output files are read only after the child has exited, so all it wrote is in them.
        if (child <= 0 || waitpid(child, &waitStatus, 0) != child)
            return run;
        // A child killed by a signal has no exit status, so the interrupt test's 130 and 143 must
        // come from the program's own exit.
        run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
        run.out = testsupport::ReadFile(scratch_.Path() / "out");
        run.err = err ? *err : testsupport::ReadFile(ErrFile());
        return run;
    }

    CliRun Run(std::vector<std::string> args) {
        return Finish(Spawn(std::move(args), ErrFile()));
    }

    // Runs it with standard error on a terminal of `columns` columns; `err` is what it showed.
    CliRun RunOnTerminal(std::vector<std::string> args, unsigned short columns) {
        // The child opens the slave side by the name ptsname gives as its standard error, so it
        // writes to a terminal. O_NOCTTY keeps the terminal from becoming this process's
        // controlling one.
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            return {};
        // Rows, columns, then pixel sizes; TIOCSWINSZ sets the width the program can query.
        const winsize size{24, columns, 0, 0};
        ioctl(terminal, TIOCSWINSZ, &size);
        const pid_t child = Spawn(std::move(args), ptsname(terminal));
        // Read as it comes, so that a full terminal never holds the program up.
        std::string shown;
        char buffer[4096];
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            // Waits up to 100 ms for output and reads again at once whenever some came. Only when
            // nothing arrives does it ask, with WNOWAIT, whether the child has ended, leaving it
            // unreaped so Finish can still waitpid it. A failing waitid also ends the loop.
            if (poll(&ready, 1, 100) > 0) {
                const ssize_t n = read(terminal, buffer, sizeof buffer);
                if (n > 0) {
                    shown.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            siginfo_t ended{};
            if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                ended.si_pid == child)
                break;
        }
        close(terminal);
        // What the terminal showed is passed as err, so the err file is not read.
        return Finish(child, shown);
    }

    std::string ErrFile() const { return (scratch_.Path() / "err").string(); }

    // Builds copy <ipod> <dest> followed by the options.
    std::vector<std::string> Copy(std::vector<std::string> options) {
        options.insert(options.begin(), {"copy", ipod_.Str(), dest_.Str()});
        return options;
    }
    std::string Dest(const std::string& name) const { return (dest_.Path() / name).string(); }
    // Whether `process` holds a file open in `folder`: a copy in progress, which may have no
    // name there before it is whole.
    static bool WritesInto(pid_t process, const fs::path& folder) {
        std::error_code error;
        // Each entry of /proc/<pid>/fd is a link to what that descriptor holds open. An iteration
        // or read error, such as the process having ended, simply gives false.
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
            const fs::path target = fs::read_symlink(entry.path(), error);
            // The trailing '/' keeps a sibling folder sharing the same prefix from matching.
            if (!error && target.string().starts_with(folder.string() + "/"))
                return true;
        }
        return false;
    }
    std::vector<std::string> DestFiles() const { return testsupport::SortedNames(dest_.Path()); }
    void SaveOverwriteOption(bool overwrite) {
        // The hive user.reg in the child's data folder holds the saved option. ASSERT_TRUE in a
        // void helper returns only from the helper.
        platform::Registry registry((home_.Path() / "user.reg").string());
        registry.CreateKey("Software\\Quillmere");
        ASSERT_TRUE(registry.SetValue("Software\\Quillmere", "OverWriteExistFile",
                                      platform::RegValue::Dword(overwrite ? 1 : 0)));
    }

    // "Intro" and "intro" differ only in case, to force a name clash. "AC/DC" holds a '/' that
    // becomes '_' in the file name, and "Missing" has no file. All persistent ids are 0.
    const std::vector<SongFile> songs_{
        {u"Intro", ":iPod_Control:Music:F00:AAAA.mp3", Pattern(5000, 1), u"First"},
        {u"AC/DC", ":iPod_Control:Music:F01:BBBB.m4a", Pattern(3000, 2), u"Highway"},
        {u"intro", ":iPod_Control:Music:F02:CCCC.mp3", Pattern(100, 3), u"Second"},
        {u"Missing", ":iPod_Control:Music:F03:DDDD.mp3", std::nullopt, u"Gone"},
    };
    // Four separate folders: the iPod, the copy's destination, the program's data folder and the
    // captured output.
    testsupport::TempFolder ipod_;
    testsupport::TempFolder dest_;
    testsupport::TempFolder home_;
    testsupport::TempFolder scratch_;
};

TEST_F(CliCopyTest, AllCopiesEverySongAndPrintsWhereEachWentOrWhyNot) {
    const CliRun run = Run(Copy({"--all", "--overwrite"}));

    // 1 because the missing song was not copied, though the other three were.
    EXPECT_EQ(run.status, 1) << run.err;
    // Equal titles name the same file; the later song of the job gets the numbered name even
    // though overwriting is on.
    EXPECT_EQ(run.out, "Intro\t" + Dest("Intro.mp3") + "\n" +        //
                           "AC/DC\t" + Dest("AC_DC.m4a") + "\n" +    //
                           "intro\t" + Dest("intro(1).mp3") + "\n" + //
                           "Missing\tnot copied: the song's file is missing on the iPod\n");
    EXPECT_NE(run.err.find("1 of 4 songs was not copied"), std::string::npos) << run.err;
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"AC_DC.m4a", "Intro.mp3", "intro(1).mp3"}));
    EXPECT_TRUE(testsupport::ReadFile(Dest("Intro.mp3")) == *songs_[0].content);
    EXPECT_TRUE(testsupport::ReadFile(Dest("AC_DC.m4a")) == *songs_[1].content);
    EXPECT_TRUE(testsupport::ReadFile(Dest("intro(1).mp3")) == *songs_[2].content);
}

TEST_F(CliCopyTest, SelectorsCombineAsAUnionInCatalogueOrder) {
    // --search Highway matches AC/DC by its album, and --title INTRO matches both Intro and intro
    // regardless of case. The union comes out in database order, and Missing is not picked, so the
    // run succeeds with nothing on standard error.
    const CliRun run = Run(Copy({"--search", "Highway", "--title", "INTRO"}));

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Intro\t" + Dest("Intro.mp3") + "\n" + //
                           "AC/DC\t" + Dest("AC_DC.m4a") + "\n" + "intro\t" + Dest("intro(1).mp3") +
                           "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(CliCopyTest, OverwritingFollowsTheSavedOptionUnlessAFlagSaysOtherwise) {
    struct Case {
        std::optional<bool> saved; // nullopt: no hive at all
        std::string flag;
        bool replaces;
    };
    const Case cases[] = {
        {false, "", false},           {true, "", true},
        {false, "--overwrite", true}, {true, "--no-overwrite", false},
        {std::nullopt, "", true}, // the option's default when Quillmere never ran
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved.value_or(-1)) + " " + c.flag);
        // Each case starts from a destination holding only an old AC_DC.m4a, and with no hive
        // unless saved is set, so no case sees another's files.
        fs::remove_all(dest_.Path());
        fs::create_directories(dest_.Path());
        fs::remove(home_.Path() / "user.reg");
        dest_.WriteFile("AC_DC.m4a", "old");
        if (c.saved)
            SaveOverwriteOption(*c.saved);
        // Kept to check afterwards that the run never rewrote the saved option, even when a flag
        // overrode it.
        const std::string hiveBefore =
            c.saved ? testsupport::ReadFile(home_.Path() / "user.reg") : "";
        std::vector<std::string> options{"--title", "ac/dc"};
        if (!c.flag.empty())
            options.push_back(c.flag);

        const CliRun run = Run(Copy(options));

        EXPECT_EQ(run.status, 0) << run.err;
        // Without overwriting, the old file stays and the copy takes the numbered name.
        const std::string written = c.replaces ? "AC_DC.m4a" : "AC_DC(1).m4a";
        EXPECT_EQ(run.out, "AC/DC\t" + Dest(written) + "\n");
        EXPECT_TRUE(testsupport::ReadFile(Dest(written)) == *songs_[1].content);
        EXPECT_EQ(DestFiles().size(), c.replaces ? 1u : 2u);
        if (c.saved)
            EXPECT_EQ(testsupport::ReadFile(home_.Path() / "user.reg"), hiveBefore);
        else
            EXPECT_FALSE(fs::exists(home_.Path() / "user.reg"));
    }
}

TEST_F(CliCopyTest, ACopyThatStopsReportsEverySongAndLeavesNoPartialFile) {
    fs::create_directories(dest_.Path() / "Intro.mp3"); // a folder where the first file goes

    // --title Intro also matches intro. Creating Intro.mp3 fails on the folder, which stops the
    // job, so AC/DC and intro get the "stopped at an earlier song" line.
    const CliRun run = Run(Copy({"--title", "Intro", "--title", "AC/DC"}));

    EXPECT_EQ(run.status, 1);
    const std::string lines = run.out;
    const std::string first = lines.substr(0, lines.find('\n'));
    // The reason names the file as the system does.
    EXPECT_EQ(first, "Intro\tnot copied: Cannot create file " + Dest("Intro.mp3"));
    EXPECT_NE(lines.find("AC/DC\tnot copied: the copy stopped at an earlier song\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("intro\tnot copied: the copy stopped at an earlier song\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(run.err.find("the copy stopped: Cannot create file " + Dest("Intro.mp3") + "\n"),
              std::string::npos)
        << run.err;
    // Only the folder remains: no partial file of any song is left behind.
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Intro.mp3"}));
    EXPECT_TRUE(fs::is_directory(Dest("Intro.mp3")));
}

// A destination of 256 KiB, a real disk: the first song fits, the big one does not. Every song
// gets its line, the ones from the big one on for the full disk, and the last word says so.
TEST_F(CliCopyTest, AFullDiskStopsTheCopyAtTheSongThatDoesNotFitAndSaysSoLast) {
    WriteIPod({
        {u"First", ":iPod_Control:Music:F00:AAAA.mp3", Pattern(100 << 10, 1), u"One"},
        {u"Big", ":iPod_Control:Music:F01:BBBB.mp3", Pattern(1 << 20, 2), u"One"},
        {u"Last", ":iPod_Control:Music:F02:CCCC.mp3", Pattern(100, 3), u"One"},
        {u"Gone", ":iPod_Control:Music:F03:DDDD.mp3", std::nullopt, u"One"},
    });
    // Mounting needs privileges; without them the test is skipped rather than failed.
    if (mount("tmpfs", dest_.Str().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The destructor unmounts on every way out of the test, a failed ASSERT included.
    struct Unmount {
        std::string folder;
        ~Unmount() { umount(folder.c_str()); }
    } unmount{dest_.Str()};

    const CliRun run = Run(Copy({"--all"}));

    EXPECT_EQ(run.status, 1) << run.err;
    // First, 100 KiB, fits in 256 KiB; Big, 1 MiB, does not. Every song from Big on, the missing
    // Gone included, is reported for the full disk rather than for its own reason.
    EXPECT_EQ(run.out, "First\t" + Dest("First.mp3") + "\n" +
                           "Big\tnot copied: the destination disk is full\n" +
                           "Last\tnot copied: the destination disk is full\n" +
                           "Gone\tnot copied: the destination disk is full\n");
    EXPECT_TRUE(run.err.ends_with(
        "quillmere-cli copy: the destination disk is full: 3 of 4 songs were not copied\n"))
        << run.err;
    // A full disk gets its own summary instead of the message for a stopped copy.
    EXPECT_EQ(run.err.find("the copy stopped"), std::string::npos) << run.err;
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"First.mp3"})); // and no partial file
    EXPECT_TRUE(testsupport::ReadFile(Dest("First.mp3")) == Pattern(100 << 10, 1));
}

// The same through the file layer, run in this process: no room for the second song's file.
class NoRoomFor : public platform::files::FaultHook {
public:
    explicit NoRoomFor(std::string name) : name_(std::move(name)) {}
    // Reports a full disk for any host path containing the name, so only writes of AC_DC.m4a fail.
    bool DiskFull(const std::string& hostPath) override {
        return hostPath.find(name_) != std::string::npos;
    }

private:
    std::string name_;
};

TEST_F(CliCopyTest, AFullDiskFoundByTheFileLayerEndsTheCopyTheSameWay) {
    // RunCommandLine reads QUILLMERE_HOME from this process's environment.
    const ScopedEnvironment home("QUILLMERE_HOME", home_.Str());
    NoRoomFor noRoom("AC_DC.m4a");
    // The hook is process-wide and points to a local object, so it is cleared right after the run.
    platform::files::SetFaultHook(&noRoom);
    std::ostringstream out, err;

    const int status = cli::RunCommandLine(Copy({"--all"}), out, err);
    platform::files::SetFaultHook(nullptr);

    EXPECT_EQ(status, 1) << err.str();
    EXPECT_EQ(out.str(), "Intro\t" + Dest("Intro.mp3") + "\n" +
                             "AC/DC\tnot copied: the destination disk is full\n" +
                             "intro\tnot copied: the destination disk is full\n" +
                             "Missing\tnot copied: the destination disk is full\n");
    EXPECT_EQ(err.str(),
              "quillmere-cli copy: the destination disk is full: 3 of 4 songs were not copied\n");
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Intro.mp3"}));
}

TEST_F(CliCopyTest, NoMatchingSongIsAFailureThatCopiesNothing) {
    const CliRun run = Run(Copy({"--title", "Nothing like it"}));

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no song"), std::string::npos) << run.err;
    EXPECT_TRUE(DestFiles().empty());
}

TEST_F(CliCopyTest, WrongArgumentsAndMissingFoldersAreUsageErrors) {
    testsupport::TempFolder notAnIPod;
    // Each case must end with status 2: missing arguments, no selector, a stray argument, an
    // unknown flag, --title without a value, both overwrite flags, a missing iPod or destination
    // folder, a destination that is a file, and a folder with no iPod database.
    const std::vector<std::vector<std::string>> cases = {
        {"copy"},
        {"copy", ipod_.Str()},
        {"copy", ipod_.Str(), dest_.Str()},
        {"copy", ipod_.Str(), dest_.Str(), "--all", "extra"},
        {"copy", ipod_.Str(), dest_.Str(), "--all", "--fast"},
        {"copy", ipod_.Str(), dest_.Str(), "--title"},
        {"copy", ipod_.Str(), dest_.Str(), "--all", "--overwrite", "--no-overwrite"},
        {"copy", (ipod_.Path() / "absent").string(), dest_.Str(), "--all"},
        {"copy", ipod_.Str(), (dest_.Path() / "absent").string(), "--all"},
        {"copy", ipod_.Str(), Dest("file"), "--all"},
        {"copy", notAnIPod.Str(), dest_.Str(), "--all"},
    };
    // Written before any case runs; Dest only builds the path.
    dest_.WriteFile("file", "not a folder");
    for (const auto& args : cases) {
        // Traces the most telling argument of each case: the last one when options are given, else
        // the iPod folder or the command.
        SCOPED_TRACE(args.size() > 3 ? args.back() : args.size() > 1 ? args[1] : args[0]);
        const CliRun run = Run(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
    // No case may leave anything in the destination.
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"file"}));
}

TEST_F(CliCopyTest, OnATerminalOneLineShowsHowFarTheCopyHasComeUnlessQuiet) {
    const CliRun shown = RunOnTerminal(Copy({"--all"}), 100);

    EXPECT_EQ(shown.status, 1) << shown.err;
    // Standard output is still a file, so the per-song lines are unchanged on a terminal.
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "Intro\t" + Dest("Intro.mp3"));
    // The line of the first song, drawn over whatever stood on the row, and wiped at the end
    // before the summary.
    EXPECT_NE(shown.err.find("\r\x1b[K0/4 songs  0 B of 8.10 kB  Intro"), std::string::npos)
        << shown.err;
    const std::size_t summary = shown.err.find("quillmere-cli copy: 1 of 4 songs");
    ASSERT_NE(summary, std::string::npos) << shown.err;
    // No newline before the summary means every progress line was drawn over the same row.
    EXPECT_TRUE(shown.err.substr(0, summary).ends_with("\r\x1b[K")) << shown.err;
    EXPECT_EQ(shown.err.substr(0, summary).find('\n'), std::string::npos) << shown.err;

    fs::remove_all(dest_.Path());
    fs::create_directories(dest_.Path());
    const CliRun quiet = RunOnTerminal(Copy({"--all", "--quiet"}), 100);
    EXPECT_EQ(quiet.status, 1);
    // --quiet writes no escape sequence at all, yet the summary still appears.
    EXPECT_EQ(quiet.err.find('\x1b'), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("1 of 4 songs was not copied"), std::string::npos) << quiet.err;
}

TEST_F(CliCopyTest, AnInterruptRemovesTheSongInProgressKeepsTheOthersAndSaysWhichIsWhich) {
    // Big is written empty and then grown to 64 MiB by resize_file, so its copy takes long enough
    // to be caught midway. The persistent ids go into the destination's record.
    const std::vector<SongFile> songs{
        {u"First", ":iPod_Control:Music:F00:AAAA.mp3", Pattern(5000, 1), u"One", 0xF1},
        {u"Big", ":iPod_Control:Music:F01:BBBB.mp3", std::string(), u"One", 0xB1},
        {u"Last", ":iPod_Control:Music:F02:CCCC.mp3", Pattern(100, 3), u"One", 0x1A},
    };
    WriteIPod(songs);
    fs::resize_file(ipod_.Path() / "iPod_Control/Music/F01/BBBB.mp3", 64 << 20);
    struct Case {
        int signal;
        int status;
    };
    // 128 plus the signal number: 2 for SIGINT and 15 for SIGTERM.
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(c.signal);
        fs::remove_all(dest_.Path());
        fs::create_directories(dest_.Path());
        const pid_t child = Spawn(Copy({"--all"}), ErrFile());
        ASSERT_GT(child, 0);

        // Caught in the middle of the big song: the first is in place, the big one is still
        // being written, with no name of its own yet.
        bool midway = false;
        // Each try stops the child with SIGSTOP, so the files are examined while nothing changes,
        // and resumes it only when the moment is not yet right. Once Big.mp3 exists the wait ends
        // with midway false.
        ASSERT_TRUE(Eventually([&] {
            kill(child, SIGSTOP);
            int status = 0;
            waitpid(child, &status, WUNTRACED);
            midway = fs::exists(Dest("First.mp3")) && !fs::exists(Dest("Big.mp3")) &&
                     WritesInto(child, dest_.Path());
            if (midway || fs::exists(Dest("Big.mp3")))
                return true;
            kill(child, SIGCONT);
            return false;
        }));
        ASSERT_TRUE(midway) << "the big song was copied before it could be interrupted";
        // The signal is sent while the child is stopped; SIGCONT then lets it handle it.
        kill(child, c.signal);
        kill(child, SIGCONT);

        const CliRun run = Finish(child);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Every song from the interrupted one on is reported as interrupted.
        EXPECT_EQ(run.out, "First\t" + Dest("First.mp3") + "\n" +
                               "Big\tnot copied: interrupted\n" +
                               "Last\tnot copied: interrupted\n");
        EXPECT_NE(run.err.find("quillmere-cli copy: interrupted; stopping"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("quillmere-cli copy: interrupted: 1 of 3 songs copied\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("2 of 3 songs were not copied"), std::string::npos) << run.err;
        // Only the finished song and the library record remain; the big song's unfinished copy is
        // gone.
        EXPECT_EQ(DestFiles(), (std::vector<std::string>{".quillmere-library.tsv", "First.mp3"}));
        EXPECT_TRUE(testsupport::ReadFile(Dest("First.mp3")) == *songs[0].content);
        // The record lists the song done, so that an update goes on from there.
        EXPECT_EQ(testsupport::ReadFile(Dest(".quillmere-library.tsv")),
                  "# persistent id\tsize on the iPod\tpath\n00000000000000F1\t5000\tFirst.mp3\n");
    }
}

} // namespace
