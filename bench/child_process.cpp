/*
 * Starts a program with its standard output redirected and times it until it exits, forks a child
 * that spins on a core until the owning BusyCore is destroyed, and takes medians of timings.
 * Nothing is shared between these pieces.
 */
#include "bench/child_process.h"

#include "bench/stopwatch.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

double TimeProgram(const std::vector<std::string>& arguments, const std::string& outputFile) {
    // posix_spawnp needs mutable char pointers, so the arguments are copied; `words` must outlive
    // the spawn.
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Started before the spawn, so the program's start-up counts in its time.
    const Stopwatch stopwatch;
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // Destroyed before any throw, so the actions never leak.
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    // Death by a signal or any nonzero exit throws, naming the whole command joined by spaces.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const std::string& word : arguments)
            command += (command.empty() ? "" : " ") + word;
        throw std::runtime_error(command + " failed");
    }
    return stopwatch.Seconds();
}

std::string CliProgram() {
    return QUILLMERE_CLI_PROGRAM;
}

BusyCore::BusyCore() {
    child_ = fork();
    if (child_ < 0)
        throw std::runtime_error("cannot start the busy child process");
    // The child never returns; only the destructor's SIGKILL ends it.
    if (child_ == 0) {
        volatile unsigned long spins = 0;
        for (;;)
            spins = spins + 1;
    }
}

BusyCore::~BusyCore() {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For {4, 1, 3, 2}: sorted 1, 2, 3, 4, middle 2, result (2 + 3) / 2 = 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
