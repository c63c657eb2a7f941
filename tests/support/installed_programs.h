#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs `args` (the first looked up in PATH) to its end, with `extraEnvironment` before the
// test's own environment and nothing on standard input.
ProgramRun RunCommand(const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnvironment = {});

// Runs the programs installed in `bin` the way a user does, in a mount namespace of their own in
// which an empty file system covers `hidden` (the build folder): `quillmere-cli --version`
// prints `version`, `quillmere-cli list` reads an iPod of one song, and, with `withWindow`,
// `quillmere` starts offscreen and sets up its settings. Skips the test where no private mount
// namespace can be had.
void ExpectInstalledProgramsRunWithout(const std::filesystem::path& hidden,
                                       const std::filesystem::path& bin, bool withWindow,
                                       const std::string& version);

} // namespace testsupport
