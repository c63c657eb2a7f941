// Cover files handed to the writer's thread: written whole, reported in the order given, a
// failure reported for its own file only.
#include "app/output/cover_writer.h"
#include "tests/support/ipod_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::IPodFolder;

// The size and content depend on the number: 1000 + 37 × number bytes, so number 2 gives 1074.
// Byte i holds (i × 7 + number) mod 256, so a cover written from another index, or cut short,
// fails the comparison.
std::vector<std::byte> PictureOf(int number) {
    std::vector<std::byte> picture(1000 + static_cast<std::size_t>(number) * 37);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::byte>(i * 7 + static_cast<std::size_t>(number));
    return picture;
}

// Turns the bytes into a string so they can be compared with what testsupport::ReadFile returns.
std::string Text(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(CoverWriterTest, ReportsEveryFileInOrderAndAFailureForItsOwnFileOnly) {
    IPodFolder drive('g');
    // A read-only cover and a folder that does not exist: the two ways a cover is refused.
    drive.WriteFile("kept.jpg", std::vector<std::byte>{std::byte{1}});
    // Write permission is removed, so writing over kept.jpg is refused. The test later checks that
    // it still holds its single byte.
    fs::permissions(drive.Path() / "kept.jpg", fs::perms::owner_read | fs::perms::group_read);
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back("g:\\" + std::to_string(i) + ".jpg");
    // Index 7 goes to the read-only file and index 23 to a folder that was never made.
    paths[7] = "g:\\kept.jpg";
    paths[23] = "g:\\missing\\23.jpg";

    std::vector<CoverWriter::Written> written;
    {
        CoverWriter writer;
        for (int i = 0; i < 40; ++i) {
            writer.Write(paths[static_cast<std::size_t>(i)], PictureOf(i));
            // Reports are drained after every Write, so the ones taken early and the ones from
            // Finish together must keep the order of the calls.
            for (CoverWriter::Written& file : writer.TakeWritten())
                written.push_back(std::move(file));
        }
        for (CoverWriter::Written& file : writer.Finish())
            written.push_back(std::move(file));
        // Once Finish has returned, nothing is left to take.
        EXPECT_TRUE(writer.TakeWritten().empty());
    }

    ASSERT_EQ(written.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(written[i].Path, paths[i]);
        if (i == 7 || i == 23) {
            EXPECT_NE(written[i].Problem, "");
            continue;
        }
        EXPECT_EQ(written[i].Problem, "");
        EXPECT_EQ(testsupport::ReadFile(drive.Path() / (std::to_string(i) + ".jpg")),
                  Text(PictureOf(static_cast<int>(i))));
    }
    EXPECT_NE(written[7].Problem.find("read-only"), std::string::npos) << written[7].Problem;
    EXPECT_EQ(testsupport::ReadFile(drive.Path() / "kept.jpg"), "\x01");
    // A refused write must not have made the missing folder.
    EXPECT_FALSE(fs::exists(drive.Path() / "missing"));
}

TEST(CoverWriterTest, WritesWhatItWasGivenBeforeItIsGone) {
    IPodFolder drive('g');
    {
        // The writer is destroyed without calling Finish. Every cover handed to it must still be
        // on disk afterwards.
        CoverWriter writer;
        for (int i = 0; i < 12; ++i)
            writer.Write("g:\\" + std::to_string(i) + ".jpg", PictureOf(i));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(testsupport::ReadFile(drive.Path() / (std::to_string(i) + ".jpg")),
                  Text(PictureOf(i)));
    // Nothing half-made is left beside them.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(drive.Path()))
        ++entries;
    // Twelve covers plus the iPod_Control folder: no temporary file may remain.
    EXPECT_EQ(entries, 13u); // the covers and iPod_Control
}

} // namespace
