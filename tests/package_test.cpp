// The Debian package as a user gets it: made by cpack from the build folder into a fresh folder,
// read the way dpkg and lintian read it, unpacked, and its programs run from where they unpack
// with the build folder hidden under an empty file system.
#include "app/product_addresses.h"
#include "tests/support/installed_programs.h"
#include "tests/support/temp_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::RunCommand;

const std::string AppId = QUILLMERE_APP_ID;
const std::string Version = QUILLMERE_VERSION;
const fs::path BuildFolder = QUILLMERE_BUILD_FOLDER;
const fs::path SourceFolder = QUILLMERE_SOURCE_FOLDER;
constexpr bool WithWindows = QUILLMERE_WITH_WINDOWS;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The package names of a Depends field, without their versions.
std::set<std::string> PackageNames(const std::string& depends) {
    std::set<std::string> names;
    static const std::regex name(R"((^|[,|]\s*)([a-z0-9][a-z0-9+.-]+))");
    for (auto match = std::sregex_iterator(depends.begin(), depends.end(), name);
         match != std::sregex_iterator(); ++match)
        names.insert((*match)[2]);
    return names;
}

// The first group of the first match of `pattern` in `text`.
std::string Find(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// `text` as a regular expression that matches it alone.
std::string Literal(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

class PackageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian"})
            if (!OnPath(tool)) {
                missing_ = tool;
                return;
            }
        folder_ = new testsupport::TempFolder;
        const ProgramRun architecture = RunCommand({"dpkg", "--print-architecture"});
        architecture_ = architecture.out.substr(0, architecture.out.find('\n'));
        made_ = new ProgramRun(
            RunCommand({QUILLMERE_CPACK, "--config", (BuildFolder / "CPackConfig.cmake").string(),
                        "-B", folder_->Str()}));
        unpacked_ = new ProgramRun(
            RunCommand({"dpkg-deb", "--extract", Package().string(), Root().string()}));
    }
    static void TearDownTestSuite() {
        delete unpacked_;
        delete made_;
        delete folder_;
    }
    void SetUp() override {
        if (!missing_.empty())
            GTEST_SKIP() << missing_ << " is not installed: no package to make or check";
        ASSERT_EQ(made_->status, 0) << made_->out << made_->err;
        ASSERT_TRUE(fs::is_regular_file(Package())) << made_->out;
        ASSERT_EQ(unpacked_->status, 0) << unpacked_->err;
    }

    static fs::path Package() {
        return folder_->Path() / ("quillmere_" + Version + "_" + architecture_ + ".deb");
    }
    static fs::path Root() { return folder_->Path() / "root"; }

    // The regular files the package holds, as paths below its root.
    static std::set<std::string> PackagedFiles() {
        const ProgramRun listed = RunCommand({"dpkg-deb", "--contents", Package().string()});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::set<std::string> files;
        for (const std::string& line : Lines(listed.out)) {
            const auto path = line.find(" ./");
            if (!line.empty() && line[0] == '-' && path != std::string::npos)
                files.insert(line.substr(path + 3));
        }
        return files;
    }

    static std::vector<fs::path> Programs() {
        std::vector<fs::path> programs = {Root() / "usr/bin/quillmere-cli"};
        if (WithWindows)
            programs.push_back(Root() / "usr/bin/quillmere");
        return programs;
    }

    static inline std::string missing_;
    static inline std::string architecture_;
    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline ProgramRun* made_ = nullptr;
    static inline ProgramRun* unpacked_ = nullptr;
};

// The comparison is of whole sets, so an extra file in the package fails this test just as a
// missing one does. Only regular files are compared, because PackagedFiles skips folders and
// links.
TEST_F(PackageTest, HoldsWhatAnInstallUnderUsrHoldsAndNothingElse) {
    std::set<std::string> expected = {
        "usr/bin/quillmere-cli", "usr/share/man/man1/quillmere-cli.1.gz",
        "usr/share/doc/quillmere/guide.html", "usr/share/doc/quillmere/copyright",
        "usr/share/doc/quillmere/changelog.gz"};
    if (WithWindows) {
        expected.insert({"usr/bin/quillmere", "usr/share/man/man1/quillmere.1.gz",
                         "usr/share/applications/" + AppId + ".desktop",
                         "usr/share/metainfo/" + AppId + ".metainfo.xml",
                         "usr/share/icons/hicolor/scalable/apps/" + AppId + ".svg"});
        // One PNG icon per square size, in the hicolor size folders: 16 gives
        // "usr/share/icons/hicolor/16x16/apps/<AppId>.png", and so on up to 256.
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            const std::string sized = std::to_string(size) + "x" + std::to_string(size);
            expected.insert("usr/share/icons/hicolor/" + sized + "/apps/" + AppId + ".png");
        }
    }
    EXPECT_EQ(PackagedFiles(), expected);

    if (WithWindows) {
        const std::string entry =
            testsupport::ReadFile(Root() / ("usr/share/applications/" + AppId + ".desktop"));
        // Newlines on both sides make the Exec key match only as a whole line with exactly this
        // absolute path. Exec on the first line, or on a last line with no newline, would not
        // match.
        EXPECT_NE(entry.find("\nExec=/usr/bin/quillmere\n"), std::string::npos) << entry;
        // The guide the window opens is the package's own.
        EXPECT_EQ(GuideAddressFor((Root() / "usr/bin/quillmere").string()),
                  FileAddress((Root() / "usr/share/doc/quillmere/guide.html").string()));
    }
}

TEST_F(PackageTest, DependsOnThePackageOfEveryLibraryTheProgramsLink) {
    // Each of the four fields is printed on its own line. An empty Depends still prints its
    // newline and leaves an empty fourth line, so the size check below holds and the named-prefix
    // checks are what fail.
    const ProgramRun fields = RunCommand(
        {"dpkg-deb", "--show", "--showformat=${Package}\n${Version}\n${Architecture}\n${Depends}\n",
         Package().string()});
    ASSERT_EQ(fields.status, 0) << fields.err;
    const std::vector<std::string> values = Lines(fields.out);
    ASSERT_EQ(values.size(), 4u) << fields.out;
    EXPECT_EQ(values[0], "quillmere");
    EXPECT_EQ(values[1], Version);
    EXPECT_EQ(values[2], architecture_);
    const std::set<std::string> depends = PackageNames(values[3]);

    // What the core links (ICU, zlib, TagLib, the C++ runtime) and what the window adds.
    std::vector<std::string> named = {"libicu", "zlib1g", "libtag", "libstdc++6", "libc6"};
    if (WithWindows)
        named.insert(named.end(), {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6"});
    // These are prefixes, not whole names, because library package names carry soname suffixes.
    // Any name that starts with "libicu" satisfies the first entry.
    for (const std::string& prefix : named)
        EXPECT_TRUE(std::ranges::any_of(
            depends, [&](const std::string& name) { return name.starts_with(prefix); }))
            << prefix << " missing from Depends: " << values[3];

    // Every library a program asks for comes from a package the package depends on, or from
    // one that such a package depends on in turn (libtag1v5 on libtag1v5-vanilla, say).
    std::set<std::string> reachable = depends;
    // The dependencies are followed one level only. dpkg-query prints the Depends of each direct
    // dependency installed here, and packages two steps away are not added. The query's exit
    // status is not checked, so a dependency that is not installed just adds no line.
    std::vector<std::string> query = {"dpkg-query", "--show", "--showformat=${Depends}\n"};
    query.insert(query.end(), depends.begin(), depends.end());
    for (const std::string& line : Lines(RunCommand(query).out))
        reachable.merge(PackageNames(line));
    // The libraries the programs name, where the dynamic loader finds them; dpkg knows each
    // by one of its two names on a merged /usr.
    std::map<std::string, std::vector<std::string>> libraries;
    // Both names of every library go into this single dpkg-query call, which is run once after all
    // programs are read.
    query = {"dpkg-query", "--search"};
    for (const fs::path& program : Programs()) {
        const ProgramRun dynamic = RunCommand({"readelf", "--dynamic", program.string()});
        const ProgramRun loaded = RunCommand({"ldd", program.string()});
        ASSERT_EQ(dynamic.status, 0) << dynamic.err;
        ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
        for (const std::string& line : Lines(dynamic.out)) {
            // A readelf line such as "0x0000000000000001 (NEEDED) Shared library: [libz.so.1]"
            // gives "libz.so.1". A library already met in an earlier program is skipped, so it is
            // searched once.
            const std::string library = Find(line, R"(\(NEEDED\).*\[(.+)\])");
            if (library.empty() || libraries.contains(library))
                continue;
            // This matches an ldd line such as "\tlibz.so.1 => /lib/x86_64-linux-gnu/libz.so.1
            // (0x...)". Literal keeps the dots and pluses in the library name from matching other
            // characters. A "not found" line has no path, so the assertion below fails.
            const std::string path = Find(loaded.out, "\t" + Literal(library) + R"( => (\S+) )");
            ASSERT_FALSE(path.empty()) << program.filename() << " needs " << library << ":\n"
                                       << loaded.out;
            // substr(4) drops "/usr" and keeps the slash: "/usr/lib/x/libz.so.1" becomes
            // "/lib/x/libz.so.1", and "/lib/x/libz.so.1" becomes "/usr/lib/x/libz.so.1".
            const std::string other = path.starts_with("/usr/") ? path.substr(4) : "/usr" + path;
            libraries[library] = {path, other};
            query.insert(query.end(), {path, other});
        }
    }
    ASSERT_FALSE(libraries.empty());
    // dpkg-query --search prints "package: path" for each path it knows. On a merged /usr one of
    // each pair is usually unknown, which is why the exit status is ignored here.
    const std::vector<std::string> owners = Lines(RunCommand(query).out);
    // For each library, gather the owners of either of its names. The part before the first ": "
    // can be "libc6:amd64" or a comma-separated list, and PackageNames reduces either to bare
    // names by stopping at the colon.
    for (const auto& [library, paths] : libraries) {
        std::set<std::string> packages;
        for (const std::string& line : owners)
            for (const std::string& path : paths)
                if (line.ends_with(": " + path))
                    packages.merge(PackageNames(line.substr(0, line.find(": "))));
        EXPECT_TRUE(std::ranges::any_of(
            packages, [&](const std::string& package) { return reachable.contains(package); }))
            << library << " (from " << testing::PrintToString(packages)
            << ") is not in Depends: " << values[3];
    }
}

TEST_F(PackageTest, LintianFindsNoErrorAndTheReadmeExplainsEveryWarning) {
    // --fail-on error makes lintian exit non-zero only for errors. A display limit of 0 prints
    // every instance of a tag, so no warning line is folded away before it is checked.
    const ProgramRun lintian = RunCommand(
        {"lintian", "--fail-on", "error", "--tag-display-limit", "0", Package().string()});
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
    const std::string readme = testsupport::ReadFile(SourceFolder / "README.md");
    for (const std::string& line : Lines(lintian.out)) {
        EXPECT_FALSE(line.starts_with("E: ")) << line;
        // "W: quillmere: some-tag extra words" gives "some-tag". The [^:]* part also accepts
        // anything between the package name and the colon. The README must then contain the tag in
        // backticks.
        const std::string warning = Find(line, R"(^W: quillmere[^:]*: ([a-z0-9-]+))");
        if (!warning.empty()) {
            EXPECT_NE(readme.find("`" + warning + "`"), std::string::npos)
                << "README.md does not explain lintian's " << line;
        }
    }
}

TEST_F(PackageTest, TheVersionAndTheLicenceAreTheSameEverywhere) {
    // A gzip failure is recorded as a test failure and its output, probably empty, is still
    // returned, so the version check that follows fails with a readable message.
    auto unzipped = [](const fs::path& file) {
        const ProgramRun run = RunCommand({"gzip", "--decompress", "--stdout", file.string()});
        EXPECT_EQ(run.status, 0) << file << ": " << run.err;
        return run.out;
    };
    const fs::path doc = Root() / "usr/share/doc/quillmere";
    // std::regex's default ECMAScript grammar has ^ match only at the start of the text, so the
    // version is taken from the first changelog line only.
    EXPECT_EQ(Find(unzipped(doc / "changelog.gz"), R"(^quillmere \(([^)]+)\))"), Version);
    std::vector<fs::path> manualPages = {"quillmere-cli.1.gz"};
    if (WithWindows)
        manualPages.emplace_back("quillmere.1.gz");
    for (const fs::path& page : manualPages)
        EXPECT_EQ(Find(unzipped(Root() / "usr/share/man/man1" / page),
                       R"re(\.TH [^\n]*"Quillmere ([^"]+)")re"),
                  Version)
            << page;

    const std::string copyright = testsupport::ReadFile(doc / "copyright");
    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << copyright;
    // The pattern finds the "Files: *" stanza and skips its lines lazily up to the first License
    // line. Because [^\n]+ cannot cross a blank line, the License line must belong to that stanza.
    // For example "Files: *\nCopyright: x\nLicense: GPL-3+\n" gives "GPL-3+".
    const std::string licence = Find(copyright, R"(\nFiles: \*\n(?:[^\n]+\n)*?License: ([^\n]+))");
    EXPECT_FALSE(licence.empty()) << copyright;
    EXPECT_NE(copyright.find("\n\nLicense: " + licence + "\n "), std::string::npos)
        << "no text for " << licence << " in\n"
        << copyright;
    if (WithWindows) {
        const std::string metadata =
            testsupport::ReadFile(Root() / ("usr/share/metainfo/" + AppId + ".metainfo.xml"));
        EXPECT_EQ(Find(metadata, R"re(<release version="([^"]+)")re"), Version) << metadata;
        EXPECT_EQ(Find(metadata, R"(<project_license>([^<]+)<)"), licence) << metadata;
    }
}

TEST_F(PackageTest, NoFileNamesTheBuildOrSourceFolder) {
    // Every unpacked regular file is searched as raw bytes, binaries included, for the absolute
    // build and source folder strings.
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = testsupport::ReadFile(entry.path());
        for (const fs::path& folder : {BuildFolder, SourceFolder})
            EXPECT_EQ(bytes.find(folder.string()), std::string::npos)
                << fs::relative(entry.path(), Root()) << " names " << folder;
    }
    for (const fs::path& program : Programs()) {
        const ProgramRun dynamic = RunCommand({"readelf", "--dynamic", program.string()});
        ASSERT_EQ(dynamic.status, 0) << dynamic.err;
        // "PATH)" matches both the "(RPATH)" and "(RUNPATH)" entry types in readelf's dynamic
        // section listing.
        EXPECT_EQ(dynamic.out.find("PATH)"), std::string::npos)
            << program.filename() << " carries a library search path:\n"
            << dynamic.out;
    }
}

TEST_F(PackageTest, TheUnpackedProgramsRunWithTheBuildFolderHidden) {
    testsupport::ExpectInstalledProgramsRunWithout(BuildFolder, Root() / "usr/bin", WithWindows,
                                                   Version);
}

} // namespace
