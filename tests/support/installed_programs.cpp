/*
 * Runs built programs as child processes for tests and checks that the installed programs work
 * with the build folder hidden. Start spawns a program with input from /dev/null and its output
 * and errors in the files `out` and `err` of a scratch folder. Finish waits for that child and
 * reads those files, so both calls must be given the same folder.
 * ExpectInstalledProgramsRunWithout forks a child that covers the hidden folder with a tmpfs, runs
 * the programs there and writes a text report, which the parent then checks.
 */
#include "tests/support/installed_programs.h"

#include "tests/support/temp_folder.h"
#include "tools/itunesdb_writer.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Starts `args` with standard output and error into files of `scratch`.
pid_t Start(std::vector<std::string> args, const fs::path& scratch,
            const std::vector<std::string>& extraEnvironment) {
    // argv points into `args`, which is taken by value so its strings stay alive and writable
    // until posix_spawnp has used them.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The extra variables come first, then every variable of this process; envp points into
    // `environment`, which must outlive the spawn.
    std::vector<std::string> environment = extraEnvironment;
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 are reopened in the child only, and the output files are truncated on
    // each start.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (scratch / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    // posix_spawnp returns an error number; on failure child becomes -1, so Finish skips the wait
    // and reports status -1.
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

ProgramRun Finish(pid_t child, const fs::path& scratch) {
    ProgramRun run;
    int status = 0;
    // A normal exit gives its code; a death by signal gives 128 plus the signal, e.g. 128 +
    // SIGTERM (15) = 143. If the wait fails, status stays -1.
    if (child > 0 && waitpid(child, &status, 0) == child)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(scratch / "out");
    run.err = ReadFile(scratch / "err");
    return run;
}

} // namespace

ProgramRun RunCommand(const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnvironment) {
    TempFolder scratch;
    // Both calls sit in one expression, so `scratch` is removed only after Finish has read the
    // output files.
    return Finish(Start(args, scratch.Path(), extraEnvironment), scratch.Path());
}

void ExpectInstalledProgramsRunWithout(const fs::path& hidden, const fs::path& bin, bool withWindow,
                                       const std::string& version) {
    // An iPod and a data folder of the test's own, outside the hidden folder.
    TempFolder world;
    itunesdb::SongFields song;
    song.trackId = 1;
    song.title = u"Intro";
    song.location = u":iPod_Control:Music:F00:AAAA.mp3";
    itunesdb::DatabaseSpec database;
    database.tracks.push_back(itunesdb::Song(song));
    const std::vector<std::byte> bytes = itunesdb::WriteITunesDB(database);
    world.WriteFile("ipod/iPod_Control/iTunes/iTunesDB", bytes);
    world.WriteFile("ipod/iPod_Control/Music/F00/AAAA.mp3", "music");
    world.WriteFile("home/drives", "e=" + (world.Path() / "ipod").string() + "\n");
    const fs::path report = world.Path() / "report";
    fs::create_directory(report);

    // The hiding is done in a forked child, so the new mount namespace and the tmpfs never change
    // this test process's view of the files.
    const pid_t hiding = fork();
    if (hiding == 0) {
        // Making every mount private keeps the tmpfs from propagating back to the parent's
        // namespace. Any failure here exits with 77, which the parent turns into a skip.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", hidden.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(77);
        std::ofstream out(report / "results");
        // Booleans print as 1 or 0, the form the parent searches for.
        out << "hidden folder empty=" << fs::is_empty(hidden) << "\n";
        const ProgramRun versionRun = RunCommand({(bin / "quillmere-cli").string(), "--version"});
        out << "version=" << versionRun.status << " " << versionRun.out;
        const ProgramRun list = RunCommand(
            {(bin / "quillmere-cli").string(), "list", (world.Path() / "ipod").string()});
        out << "list=" << list.status << " " << (list.out.find("Intro\t") != std::string::npos)
            << "\n";
        if (withWindow) {
            // The window program runs until it is closed: it has started when it has set up
            // its settings; it is still running a moment later, and then it is ended.
            TempFolder scratch;
            const pid_t window = Start({(bin / "quillmere").string()}, scratch.Path(),
                                       {"QT_QPA_PLATFORM=offscreen",
                                        "QUILLMERE_HOME=" + (world.Path() / "home").string()});
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            // The wait ends when the settings file appears, after a minute, or as soon as waitpid
            // reports the window program gone.
            while (!fs::exists(world.Path() / "home/user.reg") &&
                   std::chrono::steady_clock::now() < giveUp &&
                   waitpid(window, nullptr, WNOHANG) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            kill(window, SIGTERM);
            const ProgramRun ended = Finish(window, scratch.Path());
            // An expected status of 128 + SIGTERM means the program was ended by the signal and
            // did not exit on its own; its error output follows for the parent to show.
            out << "window=" << ended.status
                << " settings=" << fs::exists(world.Path() / "home/user.reg") << "\n"
                << ended.err;
        }
        out.flush();
        // _exit keeps the child from returning into the test and from running the destructor of
        // `world`, which would delete the folder the parent still reads.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(hiding, &status, 0), hiding);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here: cannot hide " << hidden;
    const std::string results = ReadFile(report / "results");
    EXPECT_NE(results.find("hidden folder empty=1\n"), std::string::npos) << results;
    EXPECT_NE(results.find("version=0 quillmere-cli (Quillmere) " + version + "\n"),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("list=0 1\n"), std::string::npos) << results;
    if (withWindow) { // ended by the test, not by a fault of its own
        EXPECT_NE(results.find("window=" + std::to_string(128 + SIGTERM) + " settings=1\n"),
                  std::string::npos)
            << results;
    }
}

} // namespace testsupport
