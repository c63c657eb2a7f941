#include "platform/drives.h"
#include "platform/files.h"
#include "platform/unnamed_files_ahead.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace files = platform::files;

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// e: is a temporary folder with two folders for copies: "group" hands its group (setgid) to
// what is made in it, "plain" does not, so a file shows in which of them it was made.
class UnnamedFilesAheadTest : public testing::Test {
protected:
    static constexpr gid_t Group = 4242;

    void SetUp() override {
        platform::DriveTableConfig config;
        config.mountsFile = (temp.Path() / "no-mounts").string();
        config.labelsFolder = (temp.Path() / "no-labels").string();
        config.listingRecheck = std::chrono::hours(1);
        platform::SetDrives(std::make_unique<platform::DriveTable>(config));
        platform::Drives().Attach('e', temp.Str());
        fs::create_directories(temp.Path() / "plain");
        fs::create_directories(temp.Path() / "group");
        ASSERT_EQ(chown((temp.Path() / "group").c_str(), getuid(), Group), 0);
        ASSERT_EQ(chmod((temp.Path() / "group").c_str(), 02755), 0);
    }
    void TearDown() override {
        files::SetFaultHook(nullptr);
        platform::SetDrives(nullptr);
    }

    // Writes the file taken, names it `path` and returns the group it got.
    gid_t Publish(std::optional<files::OutputFile> file, const std::string& path) {
        EXPECT_TRUE(file && file->IsOpen()) << path;
        if (!file)
            return 0;
        file->Write(path.data(), path.size());
        EXPECT_TRUE(file->Publish(path)) << path;
        file->Close();
        struct stat info {};
        stat(platform::Drives().ToHostPath(path).value_or("").c_str(), &info);
        return info.st_gid;
    }

    testsupport::TempFolder temp;
};

TEST_F(UnnamedFilesAheadTest, EachFileIsMadeInItsDestinationsFolderAndThosePassedOverVanish) {
    const std::size_t descriptorsBefore = OpenDescriptors();
    {
        files::UnnamedFilesAhead ahead({
            "e:\\group\\a.mp3",   // 0
            "",                   // 1: gets no file
            "e:\\plain\\b.mp3",   // 2: passed over
            "e:\\group\\c.mp3",   // 3
            "e:\\missing\\d.mp3", // 4: no such folder
            "e:\\plain\\e.mp3",   // 5
            "e:\\group\\f.mp3",   // 6: never asked for
        });
        EXPECT_EQ(Publish(ahead.Take(0), "e:\\group\\a.mp3"), Group);
        EXPECT_FALSE(ahead.Take(1));
        EXPECT_EQ(Publish(ahead.Take(3), "e:\\group\\c.mp3"), Group);
        EXPECT_FALSE(ahead.Take(2)) << "a destination passed over gets no file later";
        EXPECT_FALSE(ahead.Take(4));
        EXPECT_NE(Publish(ahead.Take(5), "e:\\plain\\e.mp3"), Group);
    }
    EXPECT_EQ(testsupport::SortedNames(temp.Path() / "group"),
              (std::vector<std::string>{"a.mp3", "c.mp3"}));
    EXPECT_EQ(testsupport::SortedNames(temp.Path() / "plain"), (std::vector<std::string>{"e.mp3"}));
    EXPECT_EQ(testsupport::ReadFile(temp.Path() / "group" / "c.mp3"), "e:\\group\\c.mp3");
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "a file not taken was kept open";
}

TEST_F(UnnamedFilesAheadTest, DroppedWithFilesWaitingItLeavesNothing) {
    const std::size_t descriptorsBefore = OpenDescriptors();
    {
        std::vector<std::string> destinations;
        for (int i = 0; i < 50; ++i)
            destinations.push_back("e:\\plain\\" + std::to_string(i) + ".mp3");
        files::UnnamedFilesAhead ahead(destinations);
        EXPECT_TRUE(ahead.Take(0)); // the thread has made files ahead, and waits for room
    }
    EXPECT_TRUE(testsupport::SortedNames(temp.Path() / "plain").empty());
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

// A fault hook is told of files by their names: the caller makes its own under a name.
TEST_F(UnnamedFilesAheadTest, NoFileIsMadeWhileAFaultHookWatches) {
    files::FaultHook hook;
    files::SetFaultHook(&hook);
    files::UnnamedFilesAhead ahead({"e:\\plain\\a.mp3", "e:\\plain\\b.mp3"});
    EXPECT_FALSE(ahead.Take(0));
    EXPECT_FALSE(ahead.Take(1));
}

} // namespace
