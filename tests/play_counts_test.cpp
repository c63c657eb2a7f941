/*
 * Tests how a Play Counts file is read and folded into track facts, first from bytes and then from
 * a file beside an iPod's database. Bytes from itunesdb::WritePlayCounts go through
 * PlayCounts::Parse, which returns nothing and fills `problem` when it refuses them; only a parsed
 * result can then MergeInto a vector of TrackFacts, matching entries to tracks by position. The
 * fixture writes a two-track database into a test iPod folder, and each TiPod load reads whatever
 * Play Counts file is there at that moment, recording why in PlayCountsProblem when the file is
 * passed over.
 */
#include "app/database/iPodcomponent.h"
#include "app/database/play_counts.h"
#include "tests/support/ipod_folder.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;
using itunesdb::PlayCountEntry;

// What the database holds for two tracks before the Play Counts file is merged.
std::vector<TrackFacts> DatabaseFacts() {
    // The first track has a value in every field an entry can change, so each field that an entry
    // length reaches shows up as a changed number; the second track starts empty.
    TrackFacts played;
    played.PlayCount = 10;
    played.SkipCount = 2;
    played.LastPlayed = 3'600'000'000;
    played.LastSkipped = 3'500'000'000;
    played.Rating = 60;
    return {played, TrackFacts{}};
}

// Since the sync: the first track played 3 times, skipped once and rated 5 stars; the second
// rated 1 star and nothing else.
std::vector<PlayCountEntry> Entries() {
    // The first entry fills every field, the second only its rating, so an entry too short to hold
    // a rating leaves the second track untouched.
    return {{.plays = 3,
             .lastPlayed = 3'700'000'000,
             .bookmarkMs = 1500,
             .rating = 100,
             .skips = 1,
             .lastSkipped = 3'650'000'000},
            {.rating = 20}};
}

// Each case writes the same two entries cut to `entryLength` bytes apiece, and the expected facts
// show which fields that length holds: 0x0C plays and last played, 0x10 adds the rating, 0x1C adds
// skips and last skipped, while 0x14 and 0x20 merge like the shorter length below them.
TEST(PlayCountsTest, MergedAsTheNextSyncWouldByEntryLength) {
    const std::vector<TrackFacts> before = DatabaseFacts();
    // The first track as merged from entries of each length.
    TrackFacts playsOnly = before[0];
    // Plays are added, 10 + 3 = 13, while the last-played time is replaced by the entry's.
    playsOnly.PlayCount = 13;
    playsOnly.LastPlayed = 3'700'000'000;
    TrackFacts rated = playsOnly;
    // A rating is replaced outright, 60 becoming 100, not added.
    rated.Rating = 100;
    TrackFacts skipped = rated;
    // Skips are added like plays: 2 + 1 = 3.
    skipped.SkipCount = 3;
    skipped.LastSkipped = 3'650'000'000;
    // Apart from the rating, the second track keeps its empty facts at every length.
    TrackFacts secondRated;
    secondRated.Rating = 20;
    const struct {
        std::uint32_t entryLength;
        TrackFacts first;
        TrackFacts second;
    } cases[] =
        {
            {0x0C, playsOnly, TrackFacts{}}, {0x10, rated, secondRated},
            {0x14, rated, secondRated},      {0x1C, skipped, secondRated},
            {0x20, skipped, secondRated}, // longer entries of later iPods
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entryLength);
        std::string problem;
        const auto counts =
            PlayCounts::Parse(itunesdb::WritePlayCounts(Entries(), c.entryLength), problem);
        ASSERT_TRUE(counts) << problem;
        ASSERT_EQ(counts->Entries().size(), 2u);
        // The bookmark is read even at the shortest length, 0x0C.
        EXPECT_EQ(counts->Entries()[0].BookmarkMs, 1500u);
        std::vector<TrackFacts> facts = before;

        ASSERT_TRUE(counts->MergeInto(facts, problem)) << problem;

        EXPECT_EQ(facts[0], c.first);
        EXPECT_EQ(facts[1], c.second);
    }
}

// No plays and zero times leave the first track as the database had it, its rating 60 being equal;
// the second entry's rating 0 still replaces 40, so zero counts as a rating.
TEST(PlayCountsTest, ZeroTimesKeepTheDatabasesAndAnEqualOrZeroRatingIsTaken) {
    std::vector<PlayCountEntry> entries = {{.plays = 0, .rating = 60}, {.rating = 0}};
    std::vector<TrackFacts> facts = DatabaseFacts();
    facts[1].Rating = 40; // rating removed on the iPod
    std::string problem;
    const auto counts = PlayCounts::Parse(itunesdb::WritePlayCounts(entries), problem);
    ASSERT_TRUE(counts);

    ASSERT_TRUE(counts->MergeInto(facts, problem));

    EXPECT_EQ(facts[0], DatabaseFacts()[0]);
    EXPECT_EQ(facts[1].Rating, 0);
}

TEST(PlayCountsTest, CountsSaturateInsteadOfWrappingRound) {
    std::vector<TrackFacts> facts = DatabaseFacts();
    // 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits; the merge stops at 0xFFFFFFFF instead.
    facts[0].PlayCount = 0xFFFFFFF0;
    std::string problem;
    const auto counts =
        PlayCounts::Parse(itunesdb::WritePlayCounts({{.plays = 0x20}, {}}), problem);
    ASSERT_TRUE(counts);

    ASSERT_TRUE(counts->MergeInto(facts, problem));

    EXPECT_EQ(facts[0].PlayCount, 0xFFFFFFFFu);
}

// Entries are matched to tracks by position, so any other count refuses the merge as a whole: the
// facts stay as they were and the problem names both counts.
TEST(PlayCountsTest, AnEntryCountOtherThanTheTrackCountMergesNothing) {
    for (const std::size_t entryCount : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(entryCount);
        std::vector<PlayCountEntry> entries(entryCount, PlayCountEntry{.plays = 4, .rating = 20});
        std::string problem;
        const auto counts = PlayCounts::Parse(itunesdb::WritePlayCounts(entries), problem);
        ASSERT_TRUE(counts);
        std::vector<TrackFacts> facts = DatabaseFacts();

        EXPECT_FALSE(counts->MergeInto(facts, problem));

        EXPECT_EQ(facts, DatabaseFacts());
        EXPECT_EQ(problem, "it holds " + std::to_string(entryCount) + " entries for 2 tracks");
    }
}

TEST(PlayCountsTest, BytesThatAreNoWholePlayCountsFileAreRefused) {
    // The good file is 152 bytes, and its two 28-byte entries take 56 of them; the patched offsets
    // 4, 8 and 12 hold the header length, entry length and entry count.
    const Bytes good = itunesdb::WritePlayCounts(Entries());
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        Bytes bytes = good;
        itunesdb::PutU32(bytes, offset, value);
        return bytes;
    };
    Bytes wrongTag = good;
    // The tag's last byte is changed, so the length fields that follow are still good.
    wrongTag[3] = std::byte{'x'};
    const struct {
        const char* name;
        Bytes bytes;
        std::string problem;
    } cases[] = {
        {"empty", {}, "it does not start with an mhdp header"},
        {"short", Bytes(good.begin(), good.begin() + 12), "it does not start with an mhdp header"},
        {"tag", wrongTag, "it does not start with an mhdp header"},
        {"header past the end", patched(4, 0x1000),
         "its header length 4096 does not fit its 152 bytes"},
        {"header too short", patched(4, 8), "its header length 8 does not fit its 152 bytes"},
        {"entry length", patched(8, 8), "its entry length 8 is below 12"},
        {"entries past the end", patched(12, 3), "its 3 entries of 28 bytes reach past its end"},
        {"huge count", patched(12, 0xFFFFFFFF),
         "its 4294967295 entries of 28 bytes reach past its end"},
        {"cut", Bytes(good.begin(), good.end() - 1),
         "its 2 entries of 28 bytes reach past its end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(PlayCounts::Parse(c.bytes, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

// --- The file beside the database -------------------------------------------------------------

class PlayCountsFileTest : public testing::Test {
protected:
    // Both tracks start with 10 plays and rating 60, so a merged value can be told from the
    // database's own.
    PlayCountsFileTest() {
        itunesdb::DatabaseSpec database;
        for (std::int32_t id : {1, 2}) {
            itunesdb::TrackSpec track{id, {itunesdb::Text(itunesdb::kTitle, "Song")}};
            track.numbers.playCount = 10;
            track.numbers.rating = 60;
            database.tracks.push_back(track);
        }
        ipod_.WriteDatabase(itunesdb::WriteITunesDB(database));
    }

    // A fresh TiPod is loaded on each call, so each case reads the file as it was last written.
    TiPod Loaded() {
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadDatabase();
        return pod;
    }

    std::filesystem::path WritePlayCounts(const Bytes& bytes) {
        return ipod_.WriteFile("iPod_Control/iTunes/Play Counts", bytes);
    }

    testsupport::IPodFolder ipod_;
};

// The first track gets 10 + 2 = 12 plays and rating 100, the second entry's rating equals its own;
// loading only reads, so both files keep their bytes.
TEST_F(PlayCountsFileTest, LoadingMergesTheFileAndLeavesItAsItWas) {
    const Bytes file = itunesdb::WritePlayCounts({{.plays = 2, .rating = 100}, {.rating = 60}});
    const std::filesystem::path path = WritePlayCounts(file);
    const std::string database = testsupport::ReadFile(ipod_.DatabasePath());

    const TiPod pod = Loaded();

    EXPECT_EQ(pod.PlayCountsProblem, "");
    ASSERT_EQ(pod.Facts.size(), 2u);
    EXPECT_EQ(pod.Facts[0].PlayCount, 12u);
    EXPECT_EQ(pod.Facts[0].Rating, 100);
    EXPECT_EQ(pod.Facts[1].PlayCount, 10u);
    EXPECT_EQ(pod.Facts[1].Rating, 60);
    EXPECT_EQ(testsupport::ReadFile(path),
              std::string(reinterpret_cast<const char*>(file.data()), file.size()));
    EXPECT_EQ(testsupport::ReadFile(ipod_.DatabasePath()), database);
}

// A refused file leaves every play count at the database's 10, and the reason is kept on the pod.
TEST_F(PlayCountsFileTest, AFileThatDoesNotFitIsPassedOverAndSaysWhy) {
    const struct {
        const char* name;
        Bytes bytes;
        std::string problem;
    } cases[] = {
        {"three entries", itunesdb::WritePlayCounts({{.plays = 2}, {.plays = 2}, {.plays = 2}}),
         "it holds 3 entries for 2 tracks"},
        {"not one", Bytes(40, std::byte{0}), "it does not start with an mhdp header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same Play Counts file before its own load.
        WritePlayCounts(c.bytes);

        const TiPod pod = Loaded();

        EXPECT_EQ(pod.PlayCountsProblem, c.problem);
        ASSERT_EQ(pod.Facts.size(), 2u);
        EXPECT_EQ(pod.Facts[0].PlayCount, 10u);
        EXPECT_EQ(pod.Facts[1].PlayCount, 10u);
    }
}

// With no Play Counts file at all, there is no problem and the database's counts stand.
TEST_F(PlayCountsFileTest, NoFileNoProblem) {
    const TiPod pod = Loaded();
    EXPECT_EQ(pod.PlayCountsProblem, "");
    EXPECT_EQ(pod.Facts[0].PlayCount, 10u);
}

} // namespace
