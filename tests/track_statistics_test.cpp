/*
 * Checks how the track reader fills TrackFacts from track items of many header lengths, then the
 * text helpers for media kinds, clock times and persistent ids, then values read from a real
 * database file. The synthetic databases come from the database writer in tools and are parsed
 * from memory through TiPod::LoadFromBuffer. The real file is copied into a test folder and read
 * from disk with LoadDatabase. ExpectedUpTo states, for one header length, which AllStatistics
 * values the reader may keep, so the first test can compare whole TrackFacts values at once.
 */
#include "app/database/iPodcomponent.h"
#include "app/database/track_fact_text.h"
#include "tests/support/ipod_folder.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;

// Every statistic set, each to a value no other has.
itunesdb::TrackNumbers AllStatistics() {
    return {.rating = 80,
            .bitRate = 256,
            .sampleRate = 48000,
            .playCount = 17,
            .otherPlayCount = 3,
            .lastPlayed = 3'700'000'000,
            .dateAdded = 3'600'000'000,
            .persistentId = 0x0123456789ABCDEFull,
            .unchecked = true,
            .bpm = 0x1234,
            .skipCount = 5,
            .lastSkipped = 3'650'000'000,
            .mediaKind = 0x4};
}

// The statistics of AllStatistics as far as a header reaches: `to` is the first offset it does
// not hold; the skips and the media kind need a header of 0xF4 bytes or more.
TrackFacts ExpectedUpTo(std::uint32_t to) {
    TrackFacts facts;
    // AllStatistics does not set lengthMs, so the 240 000 ms expected here is the writer's own
    // value; it counts only once the header reaches offset 44.
    facts.LengthMs = to >= 44 ? 240'000 : 0;
    // A header must hold the byte at offset 31 for the rating to count: length 31 expects 0 and
    // length 32 expects 80, and both lengths are tested.
    if (to > 31)
        facts.Rating = 80;
    // Each further threshold is the first offset past its field, so a length equal to it holds the
    // field whole and one byte less does not. For example, 63 keeps BitRate but not SampleRate,
    // and 83 leaves PlayCount at 0 while 84 gives 17.
    if (to >= 60)
        facts.BitRate = 256;
    if (to >= 64)
        facts.SampleRate = 48000;
    if (to >= 84)
        facts.PlayCount = 17;
    if (to >= 92)
        facts.LastPlayed = 3'700'000'000;
    if (to >= 108)
        facts.DateAdded = 3'600'000'000;
    if (to >= 120)
        facts.PersistentId = 0x0123456789ABCDEFull;
    // Checked stays false either way: the item says unchecked, or holds no such byte.
    if (to >= 124)
        facts.Bpm = 0x1234;
    // Both 0xA0 and 0xF0 stay below this threshold, so they expect no skip count and no media
    // kind; 0xF4 and every longer length expect all three.
    if (to >= 0xF4) {
        facts.SkipCount = 5;
        facts.LastSkipped = 3'650'000'000;
        facts.MediaKind = 0x4;
    }
    return facts;
}

// Each test gets a fresh IPodFolder. Load points the pod at that folder's drive root before
// parsing the bytes, so anything the load looks up on disk is found there.
class TrackStatisticsTest : public testing::Test {
protected:
    TiPod Load(const Bytes& bytes) {
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadFromBuffer(bytes);
        return pod;
    }

    testsupport::IPodFolder ipod_;
};

TEST_F(TrackStatisticsTest, EachStatisticIsReadOnlyWhenTheHeaderHoldsIt) {
    // The real lengths, then lengths that end inside or right after a field. 0xA0 holds the
    // offsets of the skip count but is too old to have one there.
    const std::uint32_t lengths[] = {0x9C, 0xA0, 0xF4, 0x148, 0x184, 0x248, 0x270, 0xF0,
                                     163,  124,  123,  121,   120,   119,   108,   92,
                                     84,   83,   64,   63,    60,    32,    31};
    for (const std::uint32_t length : lengths) {
        SCOPED_TRACE(length);
        // Each length builds a new two-track database in which both tracks are written with that
        // same header length.
        itunesdb::DatabaseSpec database;
        database.tracks.push_back(
            {1, {itunesdb::Text(itunesdb::kTitle, "A")}, length, AllStatistics()});
        // A checked song with none of them: nothing carries over from the track before.
        itunesdb::TrackNumbers plain;
        // With these four set to zero, the second track should read as a default TrackFacts apart
        // from Checked.
        plain.bitRate = 0;
        plain.sampleRate = 0;
        plain.mediaKind = 0;
        plain.lengthMs = 0;
        database.tracks.push_back({2, {itunesdb::Text(itunesdb::kTitle, "B")}, length, plain});

        const TiPod pod = Load(itunesdb::WriteITunesDB(database));

        ASSERT_EQ(pod.Facts.size(), 2u);
        EXPECT_EQ(pod.Facts[0], ExpectedUpTo(length));
        TrackFacts checked;
        // Checked is read only when the header holds byte 120. At length 121 this checked track
        // reads true; at length 120 it reads false, the same as a flag that was never read.
        checked.Checked = length > 120;
        EXPECT_EQ(pod.Facts[1], checked);
    }
}

TEST_F(TrackStatisticsTest, AFileCutInsideTheStatisticsGivesNoSongOfThatItem) {
    itunesdb::DatabaseSpec database;
    itunesdb::Layout layout;
    database.tracks.push_back({1, {}, 0x270, AllStatistics()});
    // The layout receives the offset where each track item starts, so the cut below can be placed
    // relative to the item.
    const Bytes whole = itunesdb::WriteITunesDB(database, layout);
    const std::size_t item = layout.trackOffsets[0];
    // Cut inside the persistent id: a song is made of whole track items only.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(item + 116));

    const TiPod pod = Load(cut);

    // One truncated item yields no facts at all and marks the reading Damaged, rather than keeping
    // a partial song.
    EXPECT_TRUE(pod.Facts.empty());
    EXPECT_EQ(pod.Reading.Condition, DatabaseReading::State::Damaged);
}

// The cases expect combined bits to give one name: 0x6 and 0x60 have names of their own, 0x5 and
// 0x200004 take the name of their higher listed bit, and the unlisted bit 0x10 gives the same name
// as 0.
TEST(TrackFactTextTest, MediaKindNames) {
    const struct {
        std::uint32_t mask;
        const char* name;
    } cases[] = {
        {0, "Music"},          {0x1, "Music"},           {0x2, "Movie"},
        {0x4, "Podcast"},      {0x6, "Video Podcast"},   {0x8, "Audiobook"},
        {0x20, "Music Video"}, {0x40, "TV Show"},        {0x60, "TV Show"},
        {0x4000, "Ringtone"},  {0x100000, "Voice Memo"}, {0x200000, "iTunes U"},
        {0x5, "Podcast"},      {0x10, "Music"},          {0x200004, "iTunes U"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaKindName(c.mask), c.name) << std::hex << c.mask;
    }
}

// Zero means no time and gives empty text. The second date is 172 800 s, two days, after the
// leap-day case, so it lands on 2000-03-02. 0xFFFFFFFF is the last second a 32-bit count reaches.
TEST(TrackFactTextTest, TimesReadByTheIPodsClockFrom1904) {
    const struct {
        std::uint32_t seconds;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "1904-01-01 00:00:01"},
        {3'034'627'200, "2000-02-29 00:00:00"},
        {3'034'800'000, "2000-03-02 00:00:00"},
        {3'445'116'966, "2013-03-03 00:56:06"},
        {0xFFFFFFFF, "2040-02-06 06:28:15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IPodClockText(c.seconds), c.text) << c.seconds;
    }
}

TEST(TrackFactTextTest, PersistentIdsAreSixteenUpperCaseDigits) {
    EXPECT_EQ(PersistentIdText(0x509D4A4F72C58340ull), "509D4A4F72C58340");
    EXPECT_EQ(PersistentIdText(0xABCull), "0000000000000ABC");
    EXPECT_EQ(PersistentIdText(~0ull), "FFFFFFFFFFFFFFFF");
    // A zero id prints as empty text, not as sixteen zeros.
    EXPECT_EQ(PersistentIdText(0), "");
}

// Values read by hand from the file's bytes, apart from this reader.
TEST(RealDatabaseStatisticsTest, GtkpodDatabaseOfTwentyThreeTracks) {
    // The fixture directory comes from a compile-time macro; when the file is absent, the test is
    // skipped rather than failed.
    const std::filesystem::path root =
        std::filesystem::path(QUILLMERE_FIXTURES_DIR) / "real/gtkpod-23-tracks";
    if (!std::filesystem::exists(root / "iPod_Control/iTunes/iTunesDB")) {
        GTEST_SKIP() << "no fixture at " << root;
    }
    const std::string content = testsupport::ReadFile(root / "iPod_Control/iTunes/iTunesDB");
    // The file's text is copied byte for byte into a std::byte vector, which is the form
    // IPodFolder takes.
    Bytes bytes(content.size());
    std::memcpy(bytes.data(), content.data(), content.size());
    testsupport::IPodFolder ipod(bytes);
    TiPod pod;
    pod.DriveRoot = ipod.DriveRoot();

    // Unlike Load in the fixture, this reads the database file from the folder on disk.
    pod.LoadDatabase();

    ASSERT_EQ(pod.Facts.size(), 23u);
    TrackFacts first = pod.Facts[0];
    EXPECT_EQ(first.Rating, 0);
    EXPECT_EQ(first.BitRate, 128);
    EXPECT_EQ(first.SampleRate, 44100);
    EXPECT_EQ(first.PlayCount, 0u);
    EXPECT_EQ(first.DateAdded, 3'445'116'966u);
    EXPECT_EQ(first.PersistentId, 0x509D4A4F72C58340ull);
    EXPECT_FALSE(first.Checked); // byte 120 is 1
    EXPECT_EQ(first.Bpm, 120);
    EXPECT_EQ(first.MediaKind, 1u);
    // Tracks 8 and 22 have zero bit rate and date added but still carry a persistent id. Every
    // listed track is expected to be checked, with no bpm, no skips and no last play, unlike the
    // first track.
    const struct {
        std::size_t track;
        std::int32_t bitRate;
        std::uint32_t playCount;
        std::uint32_t dateAdded;
        std::uint64_t persistentId;
    } tracks[] = {
        {1, 128, 0, 3'445'116'967, 0x76E50C71B480DCE8},
        {2, 64, 0, 3'445'116'967, 0x18121440E6529410},
        {4, 96, 0, 3'445'116'967, 0x228CBFAE6ABF8F9E},
        {7, 64, 1, 3'445'116'968, 0x861091516C9EECC3},
        {8, 0, 0, 0, 0xD92A64B39FB1FE49},
        {22, 0, 0, 0, 0xA096BCE0D3CC18F1},
    };
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.track);
        const TrackFacts& facts = pod.Facts[t.track];
        EXPECT_EQ(facts.BitRate, t.bitRate);
        EXPECT_EQ(facts.PlayCount, t.playCount);
        EXPECT_EQ(facts.DateAdded, t.dateAdded);
        EXPECT_EQ(facts.PersistentId, t.persistentId);
        EXPECT_TRUE(facts.Checked);
        EXPECT_EQ(facts.Bpm, 0);
        EXPECT_EQ(facts.SkipCount, 0u);
        EXPECT_EQ(facts.LastPlayed, 0u);
        EXPECT_EQ(facts.MediaKind, 1u);
    }
}

} // namespace
