#pragma once

#include <string>
#include <vector>

// Runs a program to its end and returns the wall-clock seconds it took, its start included.
// Its standard output goes to `outputFile` (created or emptied), or to /dev/null when that is
// empty. Throws when it cannot be started or does not exit with 0.
double TimeProgram(const std::vector<std::string>& arguments, const std::string& outputFile = {});

// The path of quillmere-cli built beside this benchmark.
std::string CliProgram();

// Keeps one core busy in a child process for as long as it lives, as another program on a
// person's machine would.
class BusyCore {
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    int child_ = -1;
};

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
