/*
 * Tests TLogClass's error log: how a local time becomes an entry's key, and where app.cnt is
 * written. The file goes to the app folder from SetAppDirSource, or to the root of the current
 * drive when none is set. Entries go under an "[Error Log]" section as key=message lines ending in
 * CRLF. A read-only or unwritable log must be left untouched without an exception. ScopedPlatform
 * maps drive paths such as c:\app under a temporary root folder.
 */
#include "app/storage/error_log.h"

#include "platform/profile.h"
#include "tests/support/scoped_platform.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// std::tm counts years from 1900 and months from 0, so the arguments are shifted here.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

class ErrorLogTest : public testing::Test {
protected:
    // SetAppDirSource keeps a pointer to a string that dies with its test, so it is cleared after
    // every test.
    void TearDown() override { TLogClass::SetAppDirSource(nullptr); }

    testsupport::ScopedPlatform platform_;
};

} // namespace

TEST_F(ErrorLogTest, KeyIsShortDateAndLongTimeOrTheDateAloneAtMidnight) {
    // Exactly midnight gives the date alone, while one second past it shows the time as 12:00:01
    // AM.
    EXPECT_EQ(TLogClass::KeyFor(LocalTime(2024, 12, 9, 15, 54, 12)), "12/9/2024 3:54:12 PM");
    EXPECT_EQ(TLogClass::KeyFor(LocalTime(2024, 12, 9, 0, 0, 0)), "12/9/2024");
    EXPECT_EQ(TLogClass::KeyFor(LocalTime(2024, 12, 9, 0, 0, 1)), "12/9/2024 12:00:01 AM");
}

TEST_F(ErrorLogTest, FirstEntryCreatesTheFileInAppDir) {
    // The app folder must exist first, since a log in a folder that does not exist is dropped
    // rather than created.
    std::filesystem::create_directories(platform_.Root().Path() / "app");
    const std::string appDir = "c:\\app";
    TLogClass::SetAppDirSource(&appDir);

    TLogClass::WriteErrorLog("FormShow:Cannot open file e:\\x");

    const std::string log = testsupport::ReadFile(platform_.Root().Path() / "app" / "app.cnt");
    // A result of rfind(..., 0) equal to 0 means the file starts with the section header.
    EXPECT_EQ(log.rfind("[Error Log]\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("=FormShow:Cannot open file e:\\x\r\n"), std::string::npos) << log;
}

TEST_F(ErrorLogTest, EmptyAppDirLogsToTheRootOfTheCurrentDrive) {
    TLogClass::WriteErrorLog("ReadRegistry:Invalid data type for 'ExeFile'");
    const std::string log = testsupport::ReadFile(platform_.Root().Path() / "app.cnt");
    EXPECT_NE(log.find("=ReadRegistry:Invalid data type for 'ExeFile'"), std::string::npos);
}

TEST_F(ErrorLogTest, EmptyMessageStillWritesItsKey) {
    TLogClass::WriteErrorLog("");
    const std::string log = testsupport::ReadFile(platform_.Root().Path() / "app.cnt");
    ASSERT_NE(log.find("[Error Log]\r\n"), std::string::npos);
    // With an empty message the file ends in the key, then "=" and CRLF.
    EXPECT_EQ(log.substr(log.size() - 3), "=\r\n");
}

TEST_F(ErrorLogTest, AReadOnlyLogIsLeftAsItIs) {
    const std::string before = "[Error Log]\r\n12/9/2024 3:54:12 PM=FormShow:earlier\r\n";
    const auto log = platform_.Root().WriteFile("app.cnt", before);
    // Mode 0444 makes the log read-only; afterwards its text and its mode must both be unchanged.
    std::filesystem::permissions(log, std::filesystem::perms(0444));
    EXPECT_NO_THROW(TLogClass::WriteErrorLog("dropped"));
    EXPECT_EQ(testsupport::ReadFile(log), before);
    EXPECT_EQ(std::filesystem::status(log).permissions(), std::filesystem::perms(0444));
}

TEST_F(ErrorLogTest, UnwritableLogIsDroppedSilently) {
    const std::string appDir = "c:\\missing\\folder";
    TLogClass::SetAppDirSource(&appDir);
    EXPECT_NO_THROW(TLogClass::WriteErrorLog("lost"));
    EXPECT_FALSE(std::filesystem::exists(platform_.Root().Path() / "missing"));
}
