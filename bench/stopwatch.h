#pragma once

#include <chrono>
#include <cstdio>
#include <ctime>

// Wall-clock time since construction, on a clock that never jumps.
class Stopwatch {
public:
    Stopwatch() : start_(Clock::now()) {}

    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
};

// The processor time the calling thread has used, in seconds.
inline double ThreadCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// One figure of a benchmark's output: "name seconds".
inline void PrintFigure(const char* name, double seconds) {
    std::printf("%s %.3f\n", name, seconds);
    std::fflush(stdout);
}
