// `cmake --install` into a fresh prefix, as a person or a packager runs it: every file in its
// place, the desktop files accepted by Debian's validators, and the installed programs running
// from the prefix alone, with the build folder hidden under an empty file system.
#include "app/product_addresses.h"
#include "tests/support/installed_programs.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The application id names the desktop entry, the metadata file and every icon; it and the build
// folder come from macros the build defines.
const std::string AppId = QUILLMERE_APP_ID;
// The folder the programs were built in, whose path must not show up in what is installed.
const fs::path BuildFolder = QUILLMERE_BUILD_FOLDER;

using testsupport::ProgramRun;
using testsupport::RunCommand;

// Width and height of a PNG file, from its header.
std::pair<int, int> PngSize(const fs::path& path) {
    // A PNG file begins with a signature whose bytes 1 to 3 spell "PNG", and its first chunk, the
    // image header, holds width and height as big-endian 32-bit numbers at bytes 16 and 20; a file
    // too short or without the signature gives (0, 0), which no size check accepts.
    const std::string bytes = testsupport::ReadFile(path);
    if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG")
        return {0, 0};
    // Big-endian: bytes 00 00 01 00 give 256.
    auto number = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return {number(16), number(20)};
}

// The value of `key` in a desktop entry's text.
std::string EntryValue(const std::string& entry, const std::string& key) {
    // The first line starting with "key=" wins, so a localized "Name[de]=" is never taken for
    // "Name"; a missing key gives empty text.
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    return {};
}

// Installs once for the whole suite: the members are static pointers because only the static setup
// runs once per suite, and every test checks the stored result first.
class InstallTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A prefix with a space: the desktop entry has to quote the program's path.
        prefix_ = new testsupport::TempFolder;
        // Keeps cmake's exit status and output for the tests to report.
        installed_ = new ProgramRun(RunCommand(
            {QUILLMERE_CMAKE, "--install", BuildFolder.string(), "--prefix", Prefix().string()}));
    }
    static void TearDownTestSuite() {
        delete installed_;
        delete prefix_;
    }
    static fs::path Prefix() { return prefix_->Path() / "my prefix"; }

    static testsupport::TempFolder* prefix_;
    static ProgramRun* installed_;
};

testsupport::TempFolder* InstallTest::prefix_ = nullptr;
ProgramRun* InstallTest::installed_ = nullptr;

TEST_F(InstallTest, EveryFileLandsInItsPlace) {
    // A failed install makes every later check meaningless, so the test stops here and shows
    // cmake's output.
    ASSERT_EQ(installed_->status, 0) << installed_->out << installed_->err;
    std::vector<fs::path> expected = {"bin/quillmere-cli", "share/man/man1/quillmere-cli.1",
                                      "share/doc/quillmere/guide.html",
                                      "share/doc/quillmere/copyright"};
    // Only a build with windows installs the windowed program, its manual page, the desktop entry,
    // the metadata and the icons.
    if (QUILLMERE_WITH_WINDOWS) {
        expected.insert(expected.end(), {"bin/quillmere", "share/man/man1/quillmere.1",
                                         "share/applications/" + AppId + ".desktop",
                                         "share/metainfo/" + AppId + ".metainfo.xml",
                                         "share/icons/hicolor/scalable/apps/" + AppId + ".svg"});
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            const std::string sized = std::to_string(size) + "x" + std::to_string(size);
            const fs::path icon = "share/icons/hicolor/" + sized + "/apps/" + AppId + ".png";
            expected.push_back(icon);
            // Each icon's own header must match its folder: the 48x48 folder holds a 48-by-48
            // image.
            EXPECT_EQ(PngSize(Prefix() / icon), std::make_pair(size, size)) << icon;
        }
    }
    for (const fs::path& file : expected)
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;

    // The manual page is the program's own help.
    const std::string manual = testsupport::ReadFile(Prefix() / "share/man/man1/quillmere-cli.1");
    // .TH is the title line of a manual page, here naming section 1; on failure its first 300
    // characters are shown.
    EXPECT_NE(manual.find(".TH QUILLMERE-CLI \"1\""), std::string::npos) << manual.substr(0, 300);
    EXPECT_NE(manual.find(QUILLMERE_VERSION), std::string::npos);
    // Manual pages write each hyphen as \-, so the option --quiet appears as \-\-quiet.
    EXPECT_NE(manual.find("\\-\\-quiet"), std::string::npos);
}

TEST_F(InstallTest, TheDesktopEntryAndTheMetadataPassTheValidators) {
    if (!QUILLMERE_WITH_WINDOWS)
        GTEST_SKIP() << "built without windows: no desktop entry";
    ASSERT_EQ(installed_->status, 0) << installed_->err;
    const fs::path entry = Prefix() / ("share/applications/" + AppId + ".desktop");
    const fs::path metadata = Prefix() / ("share/metainfo/" + AppId + ".metainfo.xml");

    const ProgramRun desktop = RunCommand({"desktop-file-validate", entry.string()});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    // Hints are advice (two main categories are meant: audio and utility); nothing worse.
    EXPECT_EQ(desktop.out.find("error:"), std::string::npos) << desktop.out;
    EXPECT_EQ(desktop.out.find("warning:"), std::string::npos) << desktop.out;
    // --no-net keeps appstreamcli from checking anything over the network.
    const ProgramRun appstream =
        RunCommand({"appstreamcli", "validate", "--no-net", metadata.string()});
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;

    const std::string text = testsupport::ReadFile(entry);
    EXPECT_EQ(EntryValue(text, "Name"), "Quillmere");
    // The quotes are needed because the prefix holds a space.
    EXPECT_EQ(EntryValue(text, "Exec"), "\"" + (Prefix() / "bin/quillmere").string() + "\"");
    EXPECT_EQ(EntryValue(text, "Icon"), AppId);
    // Each wanted entry is searched with its semicolon, so "Audio;" is not met by "AudioVideo;"
    // alone.
    for (const std::string category : {"AudioVideo;", "Audio;", "Utility;"})
        EXPECT_NE(EntryValue(text, "Categories").find(category), std::string::npos) << category;
    for (const std::string keyword : {"iPod;", "music;", "copy;", "export;", "transfer;"})
        EXPECT_NE(EntryValue(text, "Keywords").find(keyword), std::string::npos) << keyword;
    const std::string meta = testsupport::ReadFile(metadata);
    for (const std::string& part :
         std::vector<std::string>{"<summary>", "<description>", "<screenshot type=\"default\">",
                                  "<launchable type=\"desktop-id\">" + AppId + ".desktop"})
        EXPECT_NE(meta.find(part), std::string::npos) << part;
}

TEST_F(InstallTest, TheInstalledProgramsNeedNothingFromTheBuildFolder) {
    ASSERT_EQ(installed_->status, 0) << installed_->err;
    std::vector<std::string> programs = {"quillmere-cli"};
    if (QUILLMERE_WITH_WINDOWS)
        programs.push_back("quillmere");
    for (const std::string& program : programs) {
        // readelf -d prints the program's dynamic section, where library search paths such as
        // RPATH and RUNPATH appear; none may name the build folder.
        const ProgramRun dynamic =
            RunCommand({"readelf", "-d", (Prefix() / "bin" / program).string()});
        ASSERT_EQ(dynamic.status, 0) << dynamic.err;
        EXPECT_EQ(dynamic.out.find(BuildFolder.string()), std::string::npos)
            << program << " looks for libraries in the build folder:\n"
            << dynamic.out;
    }
    // The user guide the installed program finds beside itself is the installed one.
    EXPECT_EQ(GuideAddressFor((Prefix() / "bin/quillmere").string()),
              FileAddress((Prefix() / "share/doc/quillmere/guide.html").string()));

    testsupport::ExpectInstalledProgramsRunWithout(BuildFolder, Prefix() / "bin",
                                                   QUILLMERE_WITH_WINDOWS, QUILLMERE_VERSION);
}

} // namespace
