#include "app/database/folder_file_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string TextOf(std::uint64_t size) {
    const std::string digits = std::to_string(size);
    return std::u16string(digits.begin(), digits.end());
}

// Enough names to outgrow the room asked for several times over, so that lookups pass names of
// the same hash slot and the table is rebuilt while it fills.
TEST(FolderFileTableTest, FindsEveryFileByItsExactNameOnly) {
    constexpr std::uint64_t kFiles = 5000;
    FolderFileTable table(10);
    for (std::uint64_t i = 0; i < kFiles; ++i)
        table.Add("S" + std::to_string(i) + ".mp3", {i, TextOf(i)});

    for (std::uint64_t i = 0; i < kFiles; ++i) {
        const FolderFile* file = table.Find("S" + std::to_string(i) + ".mp3");
        ASSERT_NE(file, nullptr) << i;
        EXPECT_EQ(file->Size, i);
        EXPECT_EQ(file->SizeText, TextOf(i));
    }
    for (const char* other : {"s1.mp3", "S1.MP3", "S1", "S5000.mp3", "S1.mp3 ", ""})
        EXPECT_EQ(table.Find(other), nullptr) << other;
}

TEST(FolderFileTableTest, ANameGivenAgainKeepsItsFirstFileAndAnEmptyNameIsNone) {
    FolderFileTable table;
    EXPECT_EQ(table.Find("A.mp3"), nullptr);
    table.Add("A.mp3", {1, u"first"});
    table.Add("A.mp3", {2, u"second"});
    table.Add("", {3, u"nameless"});

    ASSERT_NE(table.Find("A.mp3"), nullptr);
    EXPECT_EQ(table.Find("A.mp3")->SizeText, u"first");
    EXPECT_EQ(table.Find(""), nullptr);
}

} // namespace
