/*
 * Tests the iTunesDB reading behind TiPod. Databases are built in memory by the itunesdb writer
 * tool from song and track specs, often patched afterwards at offsets the writer's Layout reports,
 * then loaded with LoadFromBuffer, or written into a temporary iPod folder and loaded with
 * LoadDatabase. Each test compares the resulting Songs, Facts, SectionTable and Playlists, and the
 * Reading report of condition, counts and problem text, with what was written: every song whole,
 * only songs of whole track items when the bytes are damaged, and no more songs than the bytes can
 * hold. A real database from gtkpod is read when its fixture file exists.
 */
#include "app/database/iPodcomponent.h"
#include "app/database/itunesdb_reader.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/fault_hooks.h"
#include "tests/support/ipod_folder.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;
using itunesdb::DatabaseSpec;
using itunesdb::Layout;
using itunesdb::SongFields;
using itunesdb::SongWith;
using itunesdb::TrackSpec;

// Three songs with every field, and text outside Latin-1.
std::vector<SongFields> SampleSongs() {
    SongFields first = SongWith(101, u"Für Elise", u":iPod_Control:Music:F00:AAAA.mp3");
    first.album = u"Piano Works";
    first.artist = u"Beethoven";
    first.genre = u"Classical";
    first.fileType = u"MPEG audio file";
    first.comment = u"first take";
    first.eqSetting = u"Classical";
    first.composer = u"Ludwig van Beethoven";
    first.grouping = u"Bagatelles";
    SongFields second = SongWith(202, u"夜に駆ける 🎵", u":iPod_Control:Music:F01:BBBB.m4a");
    second.album = u"THE BOOK";
    second.artist = u"YOASOBI";
    second.genre = u"J-Pop";
    second.fileType = u"AAC audio file";
    second.comment = u"tab\there";
    second.eqSetting = u"Pop";
    second.composer = u"Ayase";
    second.grouping = u"Singles";
    // The third song has a negative track id and several fields left empty, and its album differs
    // from the first song's only in letter case.
    SongFields third = SongWith(-7, u"Intro", u":iPod_Control:Music:F02:CCCC.mp3");
    third.album = u"piano works";
    third.fileType = u"MPEG audio file";
    return {first, second, third};
}

// The song the reader should give for these fields: the texts and the track id, everything else at
// TSong's defaults, SizeText included, as these tests make no song files.
TSong ExpectedSong(const SongFields& fields) {
    TSong song;
    song.Title = fields.title;
    song.Location = fields.location;
    song.Album = fields.album;
    song.Artist = fields.artist;
    song.Genre = fields.genre;
    song.FileType = fields.fileType;
    song.Comment = fields.comment;
    song.EQSetting = fields.eqSetting;
    song.Composer = fields.composer;
    song.Grouping = fields.grouping;
    song.TrackId = fields.trackId;
    return song;
}

std::vector<TSong> ExpectedSongs(const std::vector<SongFields>& songs) {
    std::vector<TSong> expected;
    for (const SongFields& fields : songs) {
        expected.push_back(ExpectedSong(fields));
    }
    return expected;
}

// The defaults give the iTunes section order and a database header of 0xBC bytes; each song
// becomes one track item.
DatabaseSpec SpecOf(const std::vector<SongFields>& songs,
                    std::vector<std::uint32_t> order = itunesdb::kOrderITunes,
                    std::uint32_t headerLength = 0xBC) {
    DatabaseSpec database;
    database.headerLength = headerLength;
    database.sectionOrder = std::move(order);
    for (const SongFields& fields : songs) {
        database.tracks.push_back(itunesdb::Song(fields));
    }
    return database;
}

// Songs 100, 101, 102, and playlists of every kind; the last two are written into one playlist
// section each.
DatabaseSpec PlaylistDatabase(std::vector<std::uint32_t> order) {
    DatabaseSpec database =
        SpecOf({SongWith(100, u"A", u":a"), SongWith(101, u"B", u":b"), SongWith(102, u"C", u":c")},
               std::move(order));
    // Road Trip names 999, which no track has, and 100 twice; Podcasts holds 0s; Secret is hidden
    // and Recently Added smart. The playlist test below shows what each of them becomes.
    database.playlists = {
        {.name = u"Road Trip", .trackIds = {102, 100, 999, 100}},
        {.name = u"Recently Added", .trackIds = {101}, .smart = true},
        {.name = u"Secret", .trackIds = {100}, .hidden = true},
        {.name = u"Café 夜", .trackIds = {}, .utf8Name = true},
        {.name = u"Podcasts", .trackIds = {0, 101, 0, 102}, .onlyInSection = 3},
        {.name = u"Only In Two", .trackIds = {102}, .onlyInSection = 2},
    };
    return database;
}

// Little-endian: 0x01020304 is pushed as 04 03 02 01.
void AppendU32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    }
}

// Each UTF-16 code unit as two bytes, low byte first: u"A" gives 41 00.
Bytes Utf16Bytes(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    return bytes;
}

// A text object whose text length and stored total length are chosen freely.
itunesdb::ObjectSpec OddText(std::uint32_t type, std::int32_t textLength, std::uint32_t total,
                             const Bytes& textBytes) {
    // The four words fill the body from byte 24 of the object on: the encoding at 24, which
    // EncodedText overwrites, and the text length at 28, so the text starts at byte 40. Offset 8
    // is then overwritten with total, which need not match the bytes.
    Bytes body;
    AppendU32(body, 1);
    AppendU32(body, static_cast<std::uint32_t>(textLength));
    AppendU32(body, 1);
    AppendU32(body, 0);
    body.insert(body.end(), textBytes.begin(), textBytes.end());
    itunesdb::ObjectSpec object = itunesdb::Raw(type, std::move(body));
    itunesdb::PutU32(object.bytes, 8, total);
    return object;
}

// Negative values are stored in two's complement: -1 becomes FF FF FF FF.
void PutI32(Bytes& bytes, std::size_t offset, std::int32_t value) {
    itunesdb::PutU32(bytes, offset, static_cast<std::uint32_t>(value));
}

// The facts a library is sorted by, without the statistics (track_statistics_test reads those).
TrackFacts WithoutStatistics(const TrackFacts& facts) {
    // Members outside these eight keep TrackFacts' defaults in the copy, so comparisons ignore
    // them.
    return {facts.AlbumArtist, facts.TrackNumber, facts.TrackCount, facts.DiscNumber,
            facts.DiscCount,   facts.Year,        facts.Compilation, facts.LengthMs};
}

// Every test has its own iPod folder as drive e:, so size lookups meet a real, empty drive.
class ReaderTest : public testing::Test {
protected:
    // DriveRoot is set before loading so any size lookup goes to this test's folder; each call
    // reads into a fresh TiPod.
    TiPod Load(const Bytes& bytes) {
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadFromBuffer(bytes);
        return pod;
    }

    testsupport::IPodFolder ipod_;
};

// Besides SongCount matching Songs, the capacity may not exceed one song per 20 bytes of buffer
// plus one, so no room is reserved for more songs than the bytes could hold; 20 bytes is the
// length below which these tests show a track item refused.
void ExpectConsistent(const TiPod& pod, std::size_t bufferSize) {
    EXPECT_EQ(pod.SongCount, static_cast<std::int32_t>(pod.Songs.size()));
    EXPECT_LE(pod.Songs.capacity(), bufferSize / 20 + 1);
}

// --- Layouts real databases use -------------------------------------------------------------

using LayoutParam = std::tuple<std::vector<std::uint32_t>, std::uint32_t, std::uint32_t>;

// Each parameter is a section order, a database header length and a track header length.
class ReaderLayoutTest : public ReaderTest, public testing::WithParamInterface<LayoutParam> {};

TEST_P(ReaderLayoutTest, ReadsEverySongAndTheFirstTwoSections) {
    const auto& [order, databaseHeaderLength, trackHeaderLength] = GetParam();
    std::vector<SongFields> songs = SampleSongs();
    for (SongFields& fields : songs) {
        fields.headerLength = trackHeaderLength;
    }
    const Bytes bytes = itunesdb::WriteITunesDB(SpecOf(songs, order, databaseHeaderLength));

    const TiPod pod = Load(bytes);

    EXPECT_EQ(pod.Songs, ExpectedSongs(songs));
    EXPECT_EQ(pod.SongCount, 3);
    SectionEntry expected[4] = {};
    // Sections follow the database header one after another, each with its total length at offset
    // 8: with a header of 0xBC and a first section of total T, the second starts at 0xBC + T. Only
    // the first two sections get an entry, only types 0 to 3 have a slot, and the middle value is
    // 0x60 in every entry here.
    std::uint32_t start = databaseHeaderLength;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::uint32_t total = itunesdb::GetU32(bytes, start + 8);
        if (order[i] <= 3) {
            expected[order[i]] = {static_cast<std::int32_t>(total), 0x60,
                                  static_cast<std::int32_t>(start)};
        }
        start += total;
    }
    for (int type = 0; type < 4; ++type) {
        EXPECT_EQ(pod.SectionTable[type], expected[type]) << "section type " << type;
    }
}

// Six orders, three database header lengths and three track header lengths: 54 runs. The orders
// {2, 1} and {3, 1, 2} put the track list second.
INSTANTIATE_TEST_SUITE_P(
    SectionOrdersAndHeaderLengths, ReaderLayoutTest,
    testing::Combine(testing::Values(itunesdb::kOrderITunes, itunesdb::kOrderOld,
                                     itunesdb::kOrderOldPodcast, itunesdb::kOrderGtkpod,
                                     std::vector<std::uint32_t>{2, 1},
                                     std::vector<std::uint32_t>{3, 1, 2}),
                     testing::Values(0x68u, 0xBCu, 0xF4u), testing::Values(0x9Cu, 0x148u, 0x270u)));

// --- Data objects ---------------------------------------------------------------------------

struct ObjectCase {
    const char* name;
    std::int32_t textLength;
    std::uint32_t total;        // stored at offset 8
    std::u16string textWritten; // after the 40-byte start
    std::size_t oddBytes;       // written after the text
    std::u16string expectedTitle;
};

// The title object is malformed in a different way each time; in every case the album object right
// after it and the whole next track must still read, so the walk reaches the next object whatever
// the title's lengths say. The title gives only whole UTF-16 units that fit: "abc" from 7 bytes,
// "abcd" from a length of 100 in an object of 48 bytes, nothing from a negative length.
TEST_F(ReaderTest, StepsOverEachObjectToTheNextOne) {
    const std::uint32_t kBogus = 0xFFFFFFF0;
    const ObjectCase cases[] = {
        {"odd length, consistent total", 7, 47, u"abc", 1, u"abc"},
        {"odd length, bogus total", 7, kBogus, u"abc", 1, u"abc"},
        {"even length", 8, 48, u"abcd", 0, u"abcd"},
        {"zero length", 0, 40, u"", 0, u""},
        {"negative length, bogus total", -5, kBogus, u"", 0, u""},
        {"negative length, consistent total", -5, 40, u"", 0, u""},
        {"total below a header", 6, 10, u"xyz", 0, u"xyz"},
        {"text longer than its object", 100, 48, u"abcd", 0, u"abcd"},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes text = Utf16Bytes(c.textWritten);
        // Stray bytes are 0x41, the letter A, so any of them read as text would show in the title.
        text.resize(text.size() + c.oddBytes, std::byte{0x41});
        // Track id 5, no objects yet, and a track header of 0x9C bytes.
        TrackSpec track{5, {}, 0x9C};
        track.objects.push_back(OddText(itunesdb::kTitle, c.textLength, c.total, text));
        track.objects.push_back(itunesdb::Text(itunesdb::kAlbum, std::u16string_view(u"Next")));
        DatabaseSpec database;
        database.sectionOrder = {1, 2};
        database.tracks = {track, itunesdb::Song(SongWith(6, u"After", u":x"))};

        const TiPod pod = Load(itunesdb::WriteITunesDB(database));

        ASSERT_EQ(pod.Songs.size(), 2u);
        EXPECT_EQ(pod.Songs[0].Title, c.expectedTitle);
        EXPECT_EQ(pod.Songs[0].Album, u"Next");
        EXPECT_EQ(pod.Songs[1].Title, u"After");
        EXPECT_EQ(pod.Songs[1].TrackId, 6);
    }
}

// The narrow string's bytes as they are, without conversion.
Bytes Utf8Bytes(std::string_view text) {
    Bytes bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::byte>(c));
    }
    return bytes;
}

// A text object of `encoding` holding `textBytes`, with consistent lengths.
itunesdb::ObjectSpec EncodedText(std::uint32_t type, std::uint32_t encoding,
                                 const Bytes& textBytes) {
    // Lengths agree here: total 40 + n for n text bytes; the encoding word at 24 is set
    // afterwards.
    itunesdb::ObjectSpec object =
        OddText(type, static_cast<std::int32_t>(textBytes.size()),
                static_cast<std::uint32_t>(40 + textBytes.size()), textBytes);
    itunesdb::PutU32(object.bytes, 24, encoding);
    return object;
}

TEST_F(ReaderTest, TextsDecodeByTheEncodingTheyState) {
    // Encoding 2 reads as UTF-8, and 0, 1 or any other value as UTF-16LE. An odd byte count in
    // UTF-16LE drops the last byte: "abcde" gives units 0x6261 and 0x6463, the 'e' lost. In UTF-8
    // each malformed or cut sequence becomes one U+FFFD: \xC3 before '(' lacks its continuation
    // byte, \xFF is never valid, and \xE5\xA4 misses the third byte of a three-byte character.
    const struct {
        const char* name;
        std::uint32_t encoding;
        Bytes text;
        std::u16string expected;
    } cases[] = {
        {"UTF-16LE", 1, Utf16Bytes(u"Für Elise 夜"), u"Für Elise 夜"},
        {"UTF-16LE, encoding 0", 0, Utf16Bytes(u"Für Elise"), u"Für Elise"},
        {"UTF-16LE, surrogate pair", 1, Utf16Bytes(u"🎵 x"), u"🎵 x"},
        {"UTF-16LE, odd length", 1, Utf8Bytes("abcde"), u"扡摣"},
        {"UTF-8", 2, Utf8Bytes("Für Elise 夜"), u"Für Elise 夜"},
        {"UTF-8, four-byte sequence", 2, Utf8Bytes("🎵 x"), u"🎵 x"},
        {"UTF-8, odd length", 2, Utf8Bytes("abc"), u"abc"},
        {"UTF-8, malformed", 2, Utf8Bytes("a\xC3(b\xFF"), u"a\uFFFD(b\uFFFD"},
        {"UTF-8, cut inside a character", 2, Utf8Bytes("ab\xE5\xA4"), u"ab\uFFFD"},
        {"UTF-8, empty", 2, {}, u""},
        {"another encoding reads as UTF-16LE", 3, Utf16Bytes(u"Ünknown"), u"Ünknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpec track{5, {}, 0x9C};
        track.objects.push_back(EncodedText(itunesdb::kTitle, c.encoding, c.text));
        // Title and album in the same encoding, then a UTF-16 artist: the artist shows the reader
        // is placed right after each decoded text.
        track.objects.push_back(EncodedText(itunesdb::kAlbum, c.encoding, c.text));
        track.objects.push_back(itunesdb::Text(itunesdb::kArtist, std::u16string_view(u"Next")));
        DatabaseSpec database;
        database.sectionOrder = {1, 2};
        database.tracks = {track, itunesdb::Song(SongWith(6, u"After", u":x"))};

        const TiPod pod = Load(itunesdb::WriteITunesDB(database));

        ASSERT_EQ(pod.Songs.size(), 2u);
        EXPECT_EQ(pod.Songs[0].Title, c.expected);
        EXPECT_EQ(pod.Songs[0].Album, c.expected);
        EXPECT_EQ(pod.Songs[0].Artist, u"Next");
        EXPECT_EQ(pod.Songs[1].Title, u"After");
    }
}

// Every UTF-16 object of the sample is rewritten as a UTF-8 text object; the same songs must come
// out, Japanese and emoji included.
TEST_F(ReaderTest, EveryFieldReadsFromUtf8Texts) {
    const std::vector<SongFields> songs = SampleSongs();
    DatabaseSpec database = SpecOf(songs);
    for (TrackSpec& track : database.tracks) {
        for (itunesdb::ObjectSpec& object : track.objects) {
            const std::u16string text = [&] {
                std::u16string units;
                // The text starts at byte 40; code units are rebuilt low byte first, and a last
                // lone byte is skipped.
                for (std::size_t i = 40; i + 1 < object.bytes.size(); i += 2) {
                    units.push_back(
                        static_cast<char16_t>(std::to_integer<unsigned>(object.bytes[i]) |
                                              std::to_integer<unsigned>(object.bytes[i + 1]) << 8));
                }
                return units;
            }();
            // WideToAnsi gives the narrow text that Utf8Text stores.
            object = itunesdb::Utf8Text(object.type, platform::text::WideToAnsi(text));
        }
    }

    const TiPod pod = Load(itunesdb::WriteITunesDB(database));

    EXPECT_EQ(pod.Songs, ExpectedSongs(songs));
}

// Raw with no bytes is an album object with no room for a text header: it still replaces "Earlier"
// with empty text, and the title after it reads.
TEST_F(ReaderTest, TextObjectTooShortForATextHeaderGivesAnEmptyText) {
    TrackSpec track{5,
                    {itunesdb::Text(itunesdb::kAlbum, "Earlier"),
                     itunesdb::Raw(itunesdb::kAlbum, {}), itunesdb::Text(itunesdb::kTitle, "Next")},
                    0x9C};
    DatabaseSpec database;
    database.tracks = {track};

    const TiPod pod = Load(itunesdb::WriteITunesDB(database));

    ASSERT_EQ(pod.Songs.size(), 1u);
    EXPECT_EQ(pod.Songs[0].Album, u"");
    EXPECT_EQ(pod.Songs[0].Title, u"Next");
}

// The second title object overrides the first, and the second track starts with no grouping rather
// than the first track's.
TEST_F(ReaderTest, LaterObjectOfATypeWinsAndFieldsStartEmptyForEachTrack) {
    TrackSpec first{1, {}, 0xF4};
    first.objects = {itunesdb::Text(itunesdb::kTitle, "Old"),
                     itunesdb::Text(itunesdb::kGrouping, "Group"),
                     itunesdb::Text(itunesdb::kTitle, "New")};
    TrackSpec second{2, {itunesdb::Text(itunesdb::kTitle, "Second")}, 0xF4};
    DatabaseSpec database;
    database.tracks = {first, second};

    const TiPod pod = Load(itunesdb::WriteITunesDB(database));

    ASSERT_EQ(pod.Songs.size(), 2u);
    EXPECT_EQ(pod.Songs[0].Title, u"New");
    EXPECT_EQ(pod.Songs[0].Grouping, u"Group");
    EXPECT_EQ(pod.Songs[1].Title, u"Second");
    EXPECT_EQ(pod.Songs[1].Grouping, u"");
}

// None of these types fills a field: the song must equal one with only the last object's title and
// the id, and no album artist appears. The list reaches the sign bit and the largest 32-bit value.
TEST_F(ReaderTest, ObjectsWithoutASlotLeaveEveryFieldAlone) {
    const std::uint32_t types[] = {0,  9,   10,         11,         14,        21,
                                   23, 100, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    TrackSpec track{9, {}, 0x148};
    for (const std::uint32_t type : types) {
        track.objects.push_back(itunesdb::Text(type, "no slot"));
    }
    track.objects.push_back(itunesdb::Text(itunesdb::kTitle, "Kept"));
    DatabaseSpec database;
    database.tracks = {track};

    const TiPod pod = Load(itunesdb::WriteITunesDB(database));

    TSong expected;
    expected.Title = u"Kept";
    expected.TrackId = 9;
    ASSERT_EQ(pod.Songs.size(), 1u);
    EXPECT_EQ(pod.Songs[0], expected);
    EXPECT_EQ(pod.Facts[0].AlbumArtist, u"");
}

// Numbers are read only as far as the track header reaches, and missing ones read 0: 96 bytes hold
// the disc number but not the disc count, 56 the track numbers and the year, 44 the compilation
// flag and the length, 31 the flag alone, 30 nothing. The album artist comes from its own data
// object whatever the header length.
TEST_F(ReaderTest, TrackFactsComeFromTheHeaderAsFarAsItReachesAndFromObject22) {
    const itunesdb::TrackNumbers numbers{.compilation = true,
                                         .lengthMs = 215'300,
                                         .trackNumber = 3,
                                         .trackCount = 12,
                                         .year = 1987,
                                         .discNumber = 2,
                                         .discCount = 4};
    const TrackFacts all{u"Various", 3, 12, 2, 4, 1987, true, 215'300};
    const struct {
        std::uint32_t headerLength;
        TrackFacts expected;
    } cases[] = {
        {0x9C, all},
        {0x270, all},
        {96, {u"Various", 3, 12, 2, 0, 1987, true, 215'300}}, // ends before the disc count
        {56, {u"Various", 3, 12, 0, 0, 1987, true, 215'300}}, // ends after the year
        {44, {u"Various", 0, 0, 0, 0, 0, true, 215'300}},
        {31, {u"Various", 0, 0, 0, 0, 0, true, 0}},
        {30, {u"Various", 0, 0, 0, 0, 0, false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headerLength);
        TrackSpec track{5, {itunesdb::Text(itunesdb::kTitle, "Song")}, c.headerLength, numbers};
        track.objects.push_back(itunesdb::Text(itunesdb::kAlbumArtist, "Various"));
        // The next track has none of them: facts start empty for each track, and an album artist
        // may be UTF-8.
        TrackSpec next{6, {itunesdb::Text(itunesdb::kTitle, "Next")}, c.headerLength};
        // Length cleared so this track's facts are all zero, like an empty TrackFacts.
        next.numbers.lengthMs = 0;
        TrackSpec utf8{7, {itunesdb::Utf8Text(itunesdb::kAlbumArtist, "Björk")}, c.headerLength};
        utf8.numbers.lengthMs = 0;
        DatabaseSpec database;
        database.tracks = {track, next, utf8};

        const TiPod pod = Load(itunesdb::WriteITunesDB(database));

        ASSERT_EQ(pod.Facts.size(), 3u);
        EXPECT_EQ(WithoutStatistics(pod.Facts[0]), c.expected);
        EXPECT_EQ(WithoutStatistics(pod.Facts[1]), TrackFacts{});
        EXPECT_EQ(pod.Facts[2].AlbumArtist, u"Björk");
        EXPECT_EQ(pod.Songs[0].Title, u"Song");
    }
}

// Objects of other kinds sit among and after the texts of the first three tracks; all four songs,
// the last one after every such object, must match as if those objects were absent.
TEST_F(ReaderTest, MusicVideosPodcastsAndChaptersDoNotDisturbLaterSongs) {
    std::vector<SongFields> songs = SampleSongs();
    songs.push_back(SongWith(400, u"Last Song", u":iPod_Control:Music:F03:DDDD.mp3"));
    DatabaseSpec database = SpecOf(songs);
    // A music video: its data object's offset 28 holds a width, not a text length.
    database.tracks[0].objects.insert(database.tracks[0].objects.begin() + 1,
                                  itunesdb::VideoData(480, 360));
    database.tracks[0].headerLength = 0x270;
    // A podcast episode with both URLs and a chapter list between its texts.
    auto& podcast = database.tracks[1].objects;
    podcast.insert(podcast.begin() + 2, itunesdb::PodcastUrl(itunesdb::kPodcastEnclosureUrl,
                                                             "http://example.org/ep1.mp3"));
    podcast.insert(podcast.begin() + 3,
                   itunesdb::PodcastUrl(itunesdb::kPodcastRssUrl, "http://example.org/feed"));
    podcast.insert(podcast.begin() + 4, itunesdb::Chapter(u"Opening", 0));
    podcast.push_back(itunesdb::VideoData(320, 240));
    database.tracks[2].objects.push_back(itunesdb::PodcastUrl(itunesdb::kPodcastRssUrl, "x"));

    const TiPod pod = Load(itunesdb::WriteITunesDB(database));

    EXPECT_EQ(pod.Songs, ExpectedSongs(songs));
}

// --- Counts, lengths and offsets the file cannot back ---------------------------------------

using State = DatabaseReading::State;

struct CountCase {
    std::int32_t stated;
    std::size_t expected;
    State state;
};

// The stated count is believed only downward: above the three items the file holds, three are read
// and the state is Damaged; at or below it exactly that many are read and the state is Whole; a
// negative count makes the list Unreadable.
TEST_F(ReaderTest, TrackCountIsCappedByTheTracksTheFileHolds) {
    const CountCase cases[] = {{INT_MAX, 3, State::Damaged}, {1000000, 3, State::Damaged},
                               {4, 3, State::Damaged},       {3, 3, State::Whole},
                               {2, 2, State::Whole},         {0, 0, State::Whole},
                               {-1, 0, State::Unreadable},   {INT_MIN, 0, State::Unreadable}};
    Layout layout;
    // The track list last in the file, so nothing but the end of the buffer follows its items.
    const Bytes written = itunesdb::WriteITunesDB(SpecOf(SampleSongs(), {2, 1}), layout);
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.stated);
        Bytes bytes = written;
        // The song count sits at offset 8 of the track list header.
        PutI32(bytes, layout.trackListOffset + 8, c.stated);

        const TiPod pod = Load(bytes);

        EXPECT_EQ(pod.Songs.size(), c.expected);
        ExpectConsistent(pod, bytes.size());
        const auto expected = ExpectedSongs(SampleSongs());
        EXPECT_TRUE(std::equal(pod.Songs.begin(), pod.Songs.end(), expected.begin()));
        EXPECT_EQ(pod.Reading.Condition, c.state);
        EXPECT_EQ(pod.Reading.SongsRead, static_cast<std::int32_t>(c.expected));
        // The claimed number is the stated one, except for an unreadable list, which claims 0.
        EXPECT_EQ(pod.Reading.SongsClaimed, c.state == State::Unreadable ? 0 : c.stated);
    }
}

// --- Damaged databases -------------------------------------------------------------------------

// A damaged database gives the songs of the track items read whole, in order, never a song made
// of part of one, and says how many of the stated songs that is and what is wrong.
TEST_F(ReaderTest, DamagedDatabasesGiveTheSongsOfWholeTrackItems) {
    Layout last;  // the track list last in the file: its items end at the file's end
    Layout first; // the track list first: its items end at the section's end
    const Bytes listLast = itunesdb::WriteITunesDB(SpecOf(SampleSongs(), {2, 1}), last);
    const Bytes listFirst = itunesdb::WriteITunesDB(SpecOf(SampleSongs(), {1, 2}), first);
    // Offsets of the third item, its second data object and its last data object, all within
    // listLast.
    const std::size_t third = last.trackOffsets[2];
    const std::size_t location = last.objectOffsets[2][1];
    const std::size_t lastObject = last.objectOffsets[2].back();
    const std::size_t firstSection = 0xBC;
    // cut truncates the buffer; put writes a 32-bit value, the wider argument cast down.
    auto cut = [](std::size_t size) { return [size](Bytes& bytes) { bytes.resize(size); }; };
    auto put = [](std::size_t offset, std::int64_t value) {
        return [offset, value](Bytes& bytes) {
            PutI32(bytes, offset, static_cast<std::int32_t>(value));
        };
    };
    // The track list section (the first) made to end `end` bytes into the file.
    auto sectionEndsAt = [&](std::size_t end) {
        return put(firstSection + 8, static_cast<std::int64_t>(end - firstSection));
    };
    const std::string pastTheEnd = " runs past the end of the file";
    struct Case {
        const char* name;
        const Bytes* base;
        std::function<void(Bytes&)> damage;
        std::size_t songs;
        State state;
        std::int32_t claimed;
        std::string problem;
    };
    // Cuts 19 and 20 bytes into the third item both lose it as a track item past the end, while a
    // cut exactly where it starts reads as a list cut off after 2 items; damage inside any of its
    // data objects also loses the whole third song, never part of it. With the track list first, a
    // shortened section stops the walk as the file's end would: inside the third item's second
    // object 2 songs stay, inside the second item's header 1. Damage before the first item leaves
    // no songs, Unreadable, or Empty when no bytes remain.
    const Case cases[] = {
        {"nothing wrong", &listLast, [](Bytes&) {}, 3, State::Whole, 3, ""},
        {"cut inside the third item's header fields", &listLast, cut(third + 19), 2, State::Damaged,
         3, "a track item" + pastTheEnd},
        {"cut after the third item's track id", &listLast, cut(third + 20), 2, State::Damaged, 3,
         "a track item" + pastTheEnd},
        {"cut inside a data object's header", &listLast, cut(location + 20), 2, State::Damaged, 3,
         "a data object" + pastTheEnd},
        {"cut inside a text", &listLast, cut(location + 44), 2, State::Damaged, 3,
         "a data object" + pastTheEnd},
        {"one byte short of the end", &listLast, cut(listLast.size() - 1), 2, State::Damaged, 3,
         "a data object" + pastTheEnd},
        {"cut where the third item starts", &listLast, cut(third), 2, State::Damaged, 3,
         "the track list is cut off after 2 track items"},
        {"fewer items than the list states", &listLast, put(last.trackListOffset + 8, 5), 3,
         State::Damaged, 5, "the track list is cut off after 3 track items"},
        {"a data object's length reaching past the end", &listLast, put(location + 8, INT_MAX), 2,
         State::Damaged, 3, "a data object" + pastTheEnd},
        {"a text reaching past the end", &listLast,
         [&](Bytes& bytes) {
             // The last object's total becomes 0 and its text length INT_MAX.
             PutI32(bytes, lastObject + 8, 0);
             PutI32(bytes, lastObject + 28, INT_MAX);
         },
         2, State::Damaged, 3, "a data object" + pastTheEnd},
        {"a track item shorter than its fields", &listLast, put(third + 4, 19), 2, State::Damaged,
         3, "a track item is shorter than its own fields"},
        {"a track item's header reaching past the end", &listLast, put(third + 4, INT_MAX), 2,
         State::Damaged, 3, "a track item" + pastTheEnd},
        {"a section ending inside a data object", &listFirst,
         sectionEndsAt(first.objectOffsets[2][1] + 10), 2, State::Damaged, 3,
         "a data object runs past its section"},
        {"a section ending inside a track item's header", &listFirst,
         sectionEndsAt(first.trackOffsets[1] + 100), 1, State::Damaged, 3,
         "a track item runs past its section"},
        {"cut inside the track list header", &listLast, cut(last.trackListOffset + 10), 0,
         State::Unreadable, 0, "the track list is cut off"},
        {"cut inside the database header", &listLast, cut(50), 0, State::Unreadable, 0,
         "no track list"},
        {"a negative count", &listLast, put(last.trackListOffset + 8, -3), 0, State::Unreadable, 0,
         "the track list states a negative number of songs"},
        {"no bytes", &listLast, cut(0), 0, State::Empty, 0, "the file is empty"},
        {"random bytes", &listLast,
         [](Bytes& bytes) {
             // 50000 random bytes from seed 18, in which no track list is found.
             std::mt19937 random(18);
             bytes.resize(50000);
             for (std::byte& byte : bytes)
                 byte = static_cast<std::byte>(random() & 0xFF);
         },
         0, State::Unreadable, 0, "no track list"},
    };
    const auto expected = ExpectedSongs(SampleSongs());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = *c.base;
        c.damage(bytes);

        const TiPod pod = Load(bytes);

        ASSERT_EQ(pod.Songs.size(), c.songs);
        // The songs read must be the first ones of the intact database, in order.
        EXPECT_TRUE(std::equal(pod.Songs.begin(), pod.Songs.end(), expected.begin()));
        ExpectConsistent(pod, bytes.size());
        EXPECT_EQ(pod.Reading.Condition, c.state);
        EXPECT_EQ(pod.Reading.SongsRead, static_cast<std::int32_t>(c.songs));
        EXPECT_EQ(pod.Reading.SongsClaimed, c.claimed);
        EXPECT_EQ(pod.Reading.Problem, c.problem);
    }
}

TEST_F(ReaderTest, LengthsReachingPastTheEndStayInsideTheFile) {
    Layout layout;
    const Bytes written = itunesdb::WriteITunesDB(SpecOf(SampleSongs(), {2, 1}), layout);
    const std::size_t firstSection = 0xBC;
    const std::size_t track0 = layout.trackOffsets[0];
    const std::size_t lastObject = layout.objectOffsets[2].back();
    // Without the sections the walk reads through an entry of zeros: what it finds is open.
    const std::size_t kAny = SIZE_MAX;
    struct Patch {
        const char* name;
        std::size_t offset;
        std::int32_t value;
        std::size_t songs;
    };
    const Patch patches[] = {
        {"database header length", 4, INT_MAX, 0},
        {"negative database header length", 4, -1000, 0},
        {"first section's total length", firstSection + 8, INT_MAX, kAny},
        {"negative first section length", firstSection + 8, INT_MIN, kAny},
        {"track list header length", layout.trackListOffset + 4, INT_MAX, 0},
        {"negative track list header length", layout.trackListOffset + 4, -200000, 0},
        {"track header length", track0 + 4, INT_MAX, 0},
        {"negative track header length", track0 + 4, -1, 0},
        {"data object count", track0 + 12, INT_MAX, 0},
        {"last object's total length and text length", lastObject + 8, -1, 2},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.name);
        Bytes bytes = written;
        PutI32(bytes, patch.offset, patch.value);
        // For the last patch the text length at 28 is made huge too, so both lengths of the object
        // reach past the end; the two songs before it stay.
        if (patch.offset == lastObject + 8) {
            PutI32(bytes, lastObject + 28, INT_MAX);
        }

        const TiPod pod = Load(bytes);

        if (patch.songs != kAny) {
            EXPECT_EQ(pod.Songs.size(), patch.songs);
        }
        ExpectConsistent(pod, bytes.size());
    }
}

TEST_F(ReaderTest, ATrackItemShorterThanItsOwnFieldsEndsTheWalk) {
    // Such an item would not move the walk forward: without the check one track is read again
    // and again, up to what the file's size allows.
    Layout layout;
    const Bytes written = itunesdb::WriteITunesDB(SpecOf(SampleSongs(), {2, 1}), layout);
    struct Case {
        std::size_t track;
        std::int32_t headerLength;
        std::size_t songs;
    };
    // Items before the short one are kept: a short first item gives no songs, a short second one
    // 1, a short third one 2.
    const Case cases[] = {{0, 0, 0}, {0, 19, 0}, {1, 0, 1}, {1, 1, 1}, {2, 19, 2}};
    for (const Case& item : cases) {
        SCOPED_TRACE("track " + std::to_string(item.track) + ", header length " +
                     std::to_string(item.headerLength));
        Bytes bytes = written;
        // A count of INT_MAX leaves only the length check to stop the walk.
        PutI32(bytes, layout.trackListOffset + 8, INT_MAX);
        const std::size_t track = layout.trackOffsets[item.track];
        PutI32(bytes, track + 4, item.headerLength);
        PutI32(bytes, track + 12, 0); // no data objects either

        const TiPod pod = Load(bytes);

        ASSERT_EQ(pod.Songs.size(), item.songs);
        ExpectConsistent(pod, bytes.size());
        const auto expected = ExpectedSongs(SampleSongs());
        EXPECT_TRUE(std::equal(pod.Songs.begin(), pod.Songs.end(), expected.begin()));
    }
}

TEST_F(ReaderTest, RunningOutOfMemoryEndsTheWalkWithTheSongsWalkedSoFar) {
    // A huge title in the second track: its text is what memory cannot hold.
    std::vector<SongFields> songs = SampleSongs();
    songs[1].title = std::u16string(600000, u'x');
    const Bytes hugeTitle = itunesdb::WriteITunesDB(SpecOf(songs));
    // Many tracks: the list of songs is what memory cannot hold.
    std::vector<SongFields> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(SongWith(i, u"Song", u":iPod_Control:Music:F00:A.mp3"));
    const Bytes manyTracks = itunesdb::WriteITunesDB(SpecOf(many));
    struct Case {
        const char* label;
        const Bytes* bytes;
        std::size_t limit;
        std::size_t songs;
    };
    // The 1 << 20 = 1,048,576 bytes allowed are below the 1,200,000 bytes of 600000 UTF-16 units,
    // so the second song is lost and the first kept; 100 songs' worth of TSong is too little for
    // 200 tracks, and no song is kept.
    const Case cases[] = {
        {"a text", &hugeTitle, 1 << 20, 1},
        {"the song list", &manyTracks, 100 * sizeof(TSong), 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        {
            // The limit holds only inside this block, so the checks after it allocate normally.
            const testsupport::ScopedAllocationLimit outOfMemory(item.limit);
            // Running out of memory must end the load without an exception, with the reading
            // marked Damaged.
            EXPECT_NO_THROW(pod.LoadFromBuffer(*item.bytes));
        }
        ASSERT_EQ(pod.Songs.size(), item.songs);
        EXPECT_EQ(pod.SongCount, static_cast<std::int32_t>(item.songs));
        if (item.songs > 0) {
            EXPECT_EQ(pod.Songs[0], ExpectedSong(songs[0]));
        }
        EXPECT_EQ(pod.Reading.Condition, State::Damaged);
        EXPECT_EQ(pod.Reading.SongsRead, static_cast<std::int32_t>(item.songs));
        EXPECT_EQ(pod.Reading.Problem, "there is not enough memory to read on");
    }
}

// Types 0 and above 3 leave no entry, and the track list is still found where it comes.
TEST_F(ReaderTest, SectionTypesWithoutAnEntryAreIgnored) {
    const std::vector<std::uint32_t> orders[] = {{0, 1},          {4, 1},          {1, 4},
                                                 {0xFFFFFFFF, 1}, {1, 0x7FFFFFFF}, {1, 99}};
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadFromBuffer(itunesdb::WriteITunesDB(SpecOf(SampleSongs(), order)));

        EXPECT_EQ(pod.Songs, ExpectedSongs(SampleSongs()));
        EXPECT_EQ(pod.SectionTable[0], SectionEntry{});
        EXPECT_EQ(pod.SectionTable[2], SectionEntry{});
        EXPECT_EQ(pod.SectionTable[3], SectionEntry{});
        EXPECT_EQ(pod.DriveRoot, ipod_.DriveRoot());
    }
}

TEST_F(ReaderTest, NoTrackListInTheFirstTwoSectionsIsUnreadable) {
    TiPod pod = Load(itunesdb::WriteITunesDB(SpecOf(SampleSongs(), {2, 1})));
    const SectionEntry trackEntry = pod.SectionTable[1];
    ASSERT_EQ(pod.SongCount, 3);

    // The entry of the earlier load is not read through: it belongs to another file.
    for (const auto& order : {std::vector<std::uint32_t>{2, 3, 1}, {5, 4}}) {
        SCOPED_TRACE(testing::PrintToString(order));
        pod.LoadFromBuffer(itunesdb::WriteITunesDB(SpecOf(SampleSongs(), order)));

        EXPECT_EQ(pod.SectionTable[1], trackEntry);
        // Songs of the earlier load are dropped.
        EXPECT_TRUE(pod.Songs.empty());
        EXPECT_EQ(pod.SongCount, 0);
        EXPECT_EQ(pod.Reading.Condition, State::Unreadable);
        EXPECT_EQ(pod.Reading.Problem, "no track list");
    }
}

TEST_F(ReaderTest, EmptyTrackListEmptiesTheCatalogue) {
    TiPod pod = Load(itunesdb::WriteITunesDB(SpecOf(SampleSongs())));
    ASSERT_EQ(pod.SongCount, 3);

    // The empty list also empties the album, artist and file type names built from the earlier
    // songs.
    pod.LoadFromBuffer(itunesdb::WriteITunesDB(SpecOf({})));

    EXPECT_EQ(pod.SongCount, 0);
    EXPECT_TRUE(pod.Songs.empty());
    EXPECT_TRUE(pod.AlbumNames().empty());
    EXPECT_TRUE(pod.ArtistNames().empty());
    EXPECT_TRUE(pod.FileTypeNames().empty());
}

TEST_F(ReaderTest, EmptyOrTinyBuffersLoadNothing) {
    for (std::size_t size : {0, 1, 4, 7, 8, 23}) {
        SCOPED_TRACE(size);
        const Bytes bytes(size, std::byte{0xFF});
        const TiPod pod = Load(bytes);
        EXPECT_TRUE(pod.Songs.empty());
        EXPECT_EQ(pod.SongCount, 0);
        // No bytes give Empty; any bytes too few for a database give Unreadable.
        EXPECT_EQ(pod.Reading.Condition, size == 0 ? State::Empty : State::Unreadable);
    }
}

// The reading counts the songs listed; whole means every song stated, damaged fewer.
void ExpectHonestReading(const DatabaseReading& reading, std::size_t songs) {
    ASSERT_EQ(reading.SongsRead, static_cast<std::int32_t>(songs));
    ASSERT_GE(reading.SongsClaimed, reading.SongsRead);
    // For example, 3 read of 5 claimed must not be Whole, and neither may an Unreadable or Empty
    // reading.
    ASSERT_EQ(reading.Condition == State::Whole,
              reading.SongsRead == reading.SongsClaimed && reading.Problem.empty() &&
                  reading.Condition != State::Unreadable && reading.Condition != State::Empty);
}

// Every song comes of a whole track item: the bytes up to the end of the last one read give the
// same songs, and one byte fewer loses the last of them.
void ExpectSongsOfWholeItems(const Bytes& bytes) {
    SectionEntry table[4];
    std::vector<TSong> songs;
    std::vector<TrackFacts> facts;
    // WholeEnd is where the last whole track item read ends.
    const TrackListReading whole = ITunesDBReader(bytes).ReadDatabase(table, songs, facts);
    if (songs.empty())
        return;
    const auto end = static_cast<std::size_t>(whole.WholeEnd);
    ASSERT_LE(end, bytes.size());
    // Cut at that end the same songs come out; one byte shorter, the last of them goes.
    for (const std::size_t size : {end, end - 1}) {
        const std::span<const std::byte> cut(bytes.data(), size);
        SectionEntry cutTable[4];
        std::vector<TSong> cutSongs;
        std::vector<TrackFacts> cutFacts;
        ITunesDBReader(cut).ReadDatabase(cutTable, cutSongs, cutFacts);
        const std::size_t expected = size == end ? songs.size() : songs.size() - 1;
        ASSERT_EQ(cutSongs.size(), expected) << "cut at " << size;
        ASSERT_TRUE(std::equal(cutSongs.begin(), cutSongs.end(), songs.begin()));
    }
}

// Random damage to real-looking databases: nothing read outside the buffer (checked by the
// sanitizer builds), nothing thrown, and the catalogue stays consistent.
TEST_F(ReaderTest, SurvivesRandomlyDamagedDatabases) {
    std::vector<SongFields> songs = SampleSongs();
    songs.push_back(SongWith(77, u"Video", u":iPod_Control:Music:F04:VVVV.m4v"));
    // Four bases: the gtkpod order with a video, a chapter and a podcast URL among the texts; the
    // iTunes order with a 0x68-byte header; the old order with UTF-8 titles and a cut UTF-8
    // artist; and the playlist database.
    DatabaseSpec database = SpecOf(songs, itunesdb::kOrderGtkpod, 0xF4);
    database.tracks[3].objects.push_back(itunesdb::VideoData());
    database.tracks[1].objects.push_back(itunesdb::Chapter());
    database.tracks[1].objects.push_back(itunesdb::PodcastUrl(itunesdb::kPodcastRssUrl, "http://a/b"));
    DatabaseSpec utf8 = SpecOf(songs, itunesdb::kOrderOld, 0xBC);
    for (TrackSpec& track : utf8.tracks) {
        track.objects.push_back(itunesdb::Utf8Text(itunesdb::kTitle, "Ünïcödé 夜に駆ける 🎵"));
        track.objects.push_back(itunesdb::Utf8Text(itunesdb::kArtist, "\xE5\xA4"));
    }
    const Bytes bases[] = {itunesdb::WriteITunesDB(database),
                           itunesdb::WriteITunesDB(SpecOf(songs, itunesdb::kOrderITunes, 0x68)),
                           itunesdb::WriteITunesDB(utf8),
                           itunesdb::WriteITunesDB(PlaylistDatabase(itunesdb::kOrderITunes))};
    // Zero, plus and minus one, the extremes, and sizes these tests show as limits: 19 and 20 for
    // a track item, 24 and 40 for a text object's encoding word and text start.
    const std::int32_t nasty[] = {0, 1, -1, 19, 20, 24, 40, INT_MAX, INT_MIN, 0x10000, -40};

    // A fixed seed repeats the same damage on every run.
    std::mt19937 random(20240521);
    TiPod pod; // one catalogue throughout, so stale entries get their turn
    pod.DriveRoot = ipod_.DriveRoot();
    for (int round = 0; round < 3000; ++round) {
        const Bytes& base = bases[round % std::size(bases)];
        Bytes bytes = base;
        // Damage 0 changes 1 to 8 bytes, 1 writes 1 to 3 aligned 32-bit values, 2 cuts the buffer
        // short, and 3 does all three in that order.
        const int damage = static_cast<int>(random() % 4);
        if (damage == 0 || damage == 3) {
            for (int k = static_cast<int>(random() % 8); k >= 0; --k) {
                bytes[random() % bytes.size()] = static_cast<std::byte>(random() & 0xFF);
            }
        }
        if (damage == 1 || damage == 3) {
            // Aim at the numbers records are walked by.
            for (int k = static_cast<int>(random() % 3); k >= 0; --k) {
                // Multiples of 4 no greater than size - 4, so the whole value fits.
                const std::size_t offset = (random() % (bytes.size() / 4)) * 4;
                PutI32(bytes, offset, nasty[random() % std::size(nasty)]);
            }
        }
        if (damage == 2 || damage == 3) {
            // The new size is 0 to size - 1; 0 leaves an empty buffer.
            bytes.resize(random() % bytes.size());
        }
        // Asks for the allocation to end where the bytes end, so a read past them leaves the
        // allocation.
        bytes.shrink_to_fit();

        ASSERT_NO_THROW(pod.LoadFromBuffer(bytes));
        ASSERT_EQ(pod.SongCount, static_cast<std::int32_t>(pod.Songs.size()));
        ExpectHonestReading(pod.Reading, pod.Songs.size());
        ExpectSongsOfWholeItems(bytes);
        ASSERT_EQ(pod.Facts.size(), pod.Songs.size());
        // Playlists may name only songs that were read.
        for (const Playlist& playlist : pod.Playlists) {
            for (const std::size_t song : playlist.Songs) {
                ASSERT_LT(song, pod.Songs.size());
            }
        }
        ASSERT_LE(pod.Songs.size(), bytes.size() / 20);
    }
}

TEST_F(ReaderTest, FiftyThousandTracks) {
    DatabaseSpec database;
    database.tracks.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        SongFields fields = SongWith(i, u"Title " + platform::text::AnsiToWide(std::to_string(i)),
                                     u":iPod_Control:Music:F00:A.mp3");
        fields.album = i % 2 ? u"Odd" : u"even";
        database.tracks.push_back(itunesdb::Song(fields));
    }
    const TiPod pod = Load(itunesdb::WriteITunesDB(database));

    ASSERT_EQ(pod.SongCount, 50000);
    EXPECT_EQ(pod.Songs.back().Title, u"Title 49999");
    EXPECT_EQ(pod.Songs.back().TrackId, 49999);
    // Names are deduplicated, and "even" comes before "Odd" although 'O' is below 'e' in byte
    // order, so letter case does not decide the order.
    EXPECT_EQ(pod.AlbumNames(), (NameList{"even", "Odd"}));
}

// --- Playlists --------------------------------------------------------------------------------

TEST_F(ReaderTest, PlaylistsComeFromSectionThreeWhenThereIsOneElseFromTwo) {
    // Ids 100, 101 and 102 are songs 0, 1 and 2: Road Trip drops 999 and keeps 100 twice, Podcasts
    // drops its 0s, the hidden Secret and the master list do not appear, and an empty playlist
    // stays. Section 3 wins when the file has one, else section 2; with neither there are no
    // playlists.
    const Playlist roadTrip{u"Road Trip", {2, 0, 0}};
    const Playlist recent{u"Recently Added", {1}};
    const Playlist cafe{u"Café 夜", {}};
    const struct {
        std::vector<std::uint32_t> order;
        std::vector<Playlist> expected;
    } cases[] = {
        {itunesdb::kOrderITunes, {roadTrip, recent, cafe, {u"Podcasts", {1, 2}}}},
        {itunesdb::kOrderGtkpod, {roadTrip, recent, cafe, {u"Podcasts", {1, 2}}}},
        {{1, 2, 3}, {roadTrip, recent, cafe, {u"Podcasts", {1, 2}}}},
        {itunesdb::kOrderOld, {roadTrip, recent, cafe, {u"Only In Two", {2}}}},
        {{2, 1, 5}, {roadTrip, recent, cafe, {u"Only In Two", {2}}}},
        {{1, 5}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.order));
        const TiPod pod = Load(itunesdb::WriteITunesDB(PlaylistDatabase(c.order)));
        EXPECT_EQ(pod.Songs.size(), 3u);
        EXPECT_EQ(pod.Playlists, c.expected);
    }
}

TEST_F(ReaderTest, ADamagedPlaylistEndsTheListKeepingThoseBeforeIt) {
    Layout layout;
    const Bytes whole = itunesdb::WriteITunesDB(PlaylistDatabase(itunesdb::kOrderOld), layout);
    // The second playlist of section 2 (the first after the master) starts after the master's
    // items; find "Recently Added"'s header by its tag after the first user playlist.
    std::vector<std::size_t> playlistStarts;
    // Playlist headers carry the tag "mhyp"; searching from the last track item on finds the six
    // of section 2 in the old order.
    for (std::size_t at = layout.trackOffsets.back(); at + 4 <= whole.size(); ++at) {
        if (std::memcmp(whole.data() + at, "mhyp", 4) == 0) {
            playlistStarts.push_back(at);
        }
    }
    ASSERT_EQ(playlistStarts.size(), 6u); // master, Road Trip, Recently Added, Secret, Café, Two
    const std::size_t recentlyAdded = playlistStarts[2];
    // Offset 0x6C + 8 is the length of the playlist's first object, 4 its header length and 16 its
    // item count.
    const struct {
        const char* label;
        std::size_t offset; // from the playlist's start
        std::int32_t value;
    } damage[] = {
        {"an object length past the end", 0x6C + 8, INT_MAX},
        {"an object shorter than its header", 0x6C + 8, 8},
        {"a header too short for the hidden flag", 4, 20},
        {"an item count beyond the file", 16, INT_MAX},
    };
    for (const auto& d : damage) {
        SCOPED_TRACE(d.label);
        Bytes bytes = whole;
        PutI32(bytes, recentlyAdded + d.offset, d.value);
        const TiPod pod = Load(bytes);
        // Damage to Recently Added loses it and every playlist after it, while Road Trip and the
        // songs stay.
        EXPECT_EQ(pod.Playlists, (std::vector<Playlist>{{u"Road Trip", {2, 0, 0}}}));
        EXPECT_EQ(pod.Songs.size(), 3u);
    }
    // Every cut from one byte short of the whole down to the start of Recently Added keeps Road
    // Trip whole.
    for (std::size_t size = whole.size(); size-- > recentlyAdded;) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const TiPod pod = Load(cut);
        ASSERT_GE(pod.Playlists.size(), 1u) << size;
        ASSERT_EQ(pod.Playlists[0], (Playlist{u"Road Trip", {2, 0, 0}})) << size;
    }
}

// --- The database file on the drive ---------------------------------------------------------

class LoadDatabaseTest : public testing::Test {
protected:
    // Removing the hook after each test keeps one that stops early from leaving opens or reads
    // failing for the next.
    void TearDown() override { platform::files::SetFaultHook(nullptr); }

    TiPod Loaded() {
        TiPod pod;
        pod.DriveRoot = ipod_.DriveRoot();
        pod.LoadDatabase();
        return pod;
    }

    testsupport::IPodFolder ipod_{itunesdb::WriteITunesDB(SpecOf(SampleSongs()))};
};

// Sizes are in units of 2^20 bytes with two decimals: 3621468 / 1048576 = 3.4537 gives 3.45MB, and
// 3000000000, above 2^31, gives 2861.02MB.
TEST_F(LoadDatabaseTest, ReadsTheDatabaseAndTheSizesOfTheSongFiles) {
    ipod_.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", 3621468);
    ipod_.AddSongFile(":iPod_Control:Music:F01:BBBB.m4a", 3000000000ull);

    const TiPod pod = Loaded();

    ASSERT_EQ(pod.Songs.size(), 3u);
    EXPECT_EQ(pod.Songs[0].SizeText, u"3.45MB");
    EXPECT_EQ(pod.Songs[1].SizeText, u"2861.02MB");
    EXPECT_EQ(pod.Songs[2].SizeText, u""); // listed although its file is missing
    EXPECT_EQ(pod.Songs[2].Title, u"Intro");
}

TEST_F(LoadDatabaseTest, LoadingTwiceGivesTheSameCatalogue) {
    ipod_.AddSongFile(":iPod_Control:Music:F00:AAAA.mp3", 1572864);
    TiPod pod = Loaded();
    const std::vector<TSong> first = pod.Songs;

    // A second load replaces the songs rather than adding to them.
    pod.LoadDatabase();

    EXPECT_EQ(pod.Songs, first);
    // 1572864 is exactly 1.5 × 1048576, shown as 1.5MB without a trailing zero.
    EXPECT_EQ(pod.Songs[0].SizeText, u"1.5MB");
}

// Each case first loads the whole database, then changes the folder and loads again; the catalogue
// must be emptied, not left over from the earlier load.
TEST_F(LoadDatabaseTest, AMissingOrEmptyDatabaseLeavesNoSongsOfTheLoadBefore) {
    const struct {
        const char* name;
        std::function<void(testsupport::IPodFolder&)> make;
        State state;
    } cases[] = {
        {"missing", [](testsupport::IPodFolder& ipod) { ipod.RemoveDatabase(); }, State::Missing},
        {"empty", [](testsupport::IPodFolder& ipod) { ipod.WriteDatabase({}); }, State::Empty},
        {"empty beside an empty iTunesCDB",
         [](testsupport::IPodFolder& ipod) {
             ipod.WriteDatabase({});
             ipod.WriteCompressedDatabase({});
         },
         State::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiPod pod = Loaded();
        ASSERT_EQ(pod.SongCount, 3);
        ASSERT_TRUE(pod.Reading.IsWhole());
        c.make(ipod_);

        pod.LoadDatabase();

        EXPECT_TRUE(pod.Songs.empty());
        EXPECT_TRUE(pod.Facts.empty());
        EXPECT_TRUE(pod.Playlists.empty());
        EXPECT_EQ(pod.SongCount, 0);
        EXPECT_EQ(pod.Reading.Condition, c.state);
        EXPECT_TRUE(pod.Reading.IsAbsent());
        // Restores the folder for the next case.
        std::filesystem::remove(ipod_.CompressedDatabasePath());
        ipod_.WriteDatabase(itunesdb::WriteITunesDB(SpecOf(SampleSongs())));
    }
}

TEST_F(LoadDatabaseTest, OpenAndReadFailuresRaiseAndLeaveNoSongs) {
    testsupport::FailEveryOpen failOpen;
    testsupport::FailEveryRead failRead;
    const struct {
        platform::files::FaultHook* hook;
        bool compressed; // the database in iTunesCDB
        std::string message;
    } cases[] = {
        {&failOpen, false, "Cannot open file e:\\iPod_Control\\iTunes\\itunesdb"},
        {&failRead, false, "Stream read error"},
        {&failOpen, true, "Cannot open file e:\\iPod_Control\\iTunes\\iTunesCDB"},
        {&failRead, true, "Stream read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TiPod pod = Loaded();
        const TiPod before = pod;
        // A different one-song database is written, so a load that went through would show.
        const Bytes next = itunesdb::WriteITunesDB(SpecOf({SampleSongs()[0]}, {2, 1}));
        if (c.compressed) {
            ipod_.WriteCompressedDatabase(itunesdb::CompressDatabase(next));
        } else {
            ipod_.WriteDatabase(next);
        }
        platform::files::SetFaultHook(c.hook);

        try {
            pod.LoadDatabase();
            ADD_FAILURE() << "no error raised";
        } catch (const platform::OsError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        platform::files::SetFaultHook(nullptr);

        EXPECT_TRUE(pod.Songs.empty());
        EXPECT_EQ(pod.SongCount, 0);
        EXPECT_EQ(pod.Reading.Condition, State::Unreadable);
        EXPECT_EQ(pod.Reading.Problem, c.message);
        // Section entries stay as the earlier load left them; type 0 is not checked.
        for (int type = 1; type < 4; ++type) {
            EXPECT_EQ(pod.SectionTable[type], before.SectionTable[type]);
        }
        ipod_.WriteDatabase(itunesdb::WriteITunesDB(SpecOf(SampleSongs())));
        std::filesystem::remove(ipod_.CompressedDatabasePath());
    }
}

// --- A real database -------------------------------------------------------------------------

const std::filesystem::path kGtkpodDatabase = std::filesystem::path(QUILLMERE_FIXTURES_DIR) /
                                              "real/gtkpod-23-tracks/iPod_Control/iTunes/iTunesDB";

Bytes GtkpodDatabase() {
    const std::string content = testsupport::ReadFile(kGtkpodDatabase);
    Bytes bytes(content.size());
    std::memcpy(bytes.data(), content.data(), content.size());
    return bytes;
}

TEST(RealDatabaseTest, GtkpodDatabaseOfTwentyThreeTracks) {
    if (!std::filesystem::exists(kGtkpodDatabase)) {
        GTEST_SKIP() << "no fixture at " << kGtkpodDatabase;
    }
    testsupport::IPodFolder ipod(GtkpodDatabase());
    TiPod pod;
    pod.DriveRoot = ipod.DriveRoot();

    pod.LoadDatabase();

    const char16_t* titles[] = {
        u"THE MVP Episode #20",
        u"The Future And You -- February 27, 2013",
        u"Tales to Terrify Show No 60 Nicole Cushing, Ray Banks ",
        u"StarShipSofa No 278 Theodora Goss",
        u"Ruby 1.9.3-p392",
        u"Flight, JS1K, TodoMVC 1.1",
        u"TWIS_2013_02_14.mp3",
        u"CtK 24: Dappering the Dans",
        u"How Skynet Could Help Save the Planet",
        u"AngelHack, hackathon.io",
        u"094 RR Robust Ruby with Ara T. Howard",
        u"07 February, 2013 – This Week in Science",
        u"14 February, 2013 – This Week in Science",
        u"Tales to Terrify Show No 60 Nicole Cushing Ray Banks",
        u"Episode 37: You're riding the Rails bro!",
        u"Flight, JS1K, TodoMVC 1.1",
        u"Inside Isaac: A Discussion of Newton, Part 1",
        u"John Rennie Hacks the Planet",
        u"Human Skin Depigmented More Than Once",
        u"Sourdough Bacteria Pump Out Mold Killers",
        u"Shoo Away Asteroids with a Coat of Paint",
        u"Episode 6: Walking the Books",
        u"S06E01 – We Need to Talk About Ubuntu",
    };
    ASSERT_EQ(pod.SongCount, 23);
    ASSERT_EQ(pod.Songs.size(), 23u);
    EXPECT_TRUE(pod.Reading.IsWhole());
    EXPECT_EQ(pod.Reading.SongsRead, 23);
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(pod.Songs[i].Title, titles[i]) << "track " << i;
        // Track ids run from 52 to 74.
        EXPECT_EQ(pod.Songs[i].TrackId, static_cast<std::int32_t>(52 + i));
        // The folder holds no song files, so no sizes are shown.
        EXPECT_EQ(pod.Songs[i].SizeText, u"");
    }
    TSong first;
    first.Title = titles[0];
    first.Location = u":iPod_Control:Music:F01:libgpod805604.mp3";
    first.Album = u"Scott Sigler Audiobooks";
    first.Artist = u"Scott Sigler";
    first.Genre = u"Science Fiction";
    first.FileType = u"MPEG audio file";
    first.Comment = u" 00000602 000005F9 000085F6 000085F6 001C894E 001C894E 00007FFF 00007FFF "
                    u"00000105 00000105";
    first.Composer = u"Scott Sigler";
    first.TrackId = 52;
    EXPECT_EQ(pod.Songs[0], first);
    EXPECT_EQ(pod.Songs[22].Album, u"Ubuntu Podcast » MP3");
    EXPECT_EQ(pod.Songs[22].Location, u":iPod_Control:Music:F00:libgpod863057.mp3");
    // Section 3 starts where section 1 ends: 244 + 24558 = 24802.
    EXPECT_EQ(pod.SectionTable[1], (SectionEntry{24558, 0x60, 244}));
    EXPECT_EQ(pod.SectionTable[3], (SectionEntry{9692, 0x60, 24802}));
    EXPECT_EQ(pod.SectionTable[2], SectionEntry{});
    EXPECT_EQ(pod.FileTypeNames(), (NameList{"mp3", "MPEG audio file"}));
    ASSERT_EQ(pod.Facts.size(), 23u);
    EXPECT_EQ(WithoutStatistics(pod.Facts[0]),
              (TrackFacts{u"Scott Sigler", 20, 0, 0, 0, 2013, false, 2'133'524}));
    EXPECT_EQ(WithoutStatistics(pod.Facts[1]),
              (TrackFacts{u"", 1, 0, 0, 0, 2013, false, 1'728'900}));
    EXPECT_EQ(WithoutStatistics(pod.Facts[4]),
              (TrackFacts{u"", 222, 0, 0, 0, 0, false, 1'427'489}));
    // Section 3 groups the podcasts under headers that name no track; the library's playlist,
    // "artm", is hidden.
    EXPECT_EQ(pod.Playlists,
              (std::vector<Playlist>{
                  {u"Podcasts", {8, 9, 10, 13, 14, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22}}}));
}

TEST(RealDatabaseTest, GtkpodDatabaseCutShortKeepsItsWholeTracks) {
    if (!std::filesystem::exists(kGtkpodDatabase)) {
        GTEST_SKIP() << "no fixture at " << kGtkpodDatabase;
    }
    const Bytes whole = GtkpodDatabase();
    testsupport::IPodFolder ipod(whole);
    TiPod complete;
    complete.DriveRoot = ipod.DriveRoot();
    complete.LoadDatabase();
    // Only the first 3000 bytes of the database.
    ipod.WriteDatabase(Bytes(whole.begin(), whole.begin() + 3000));
    TiPod pod;
    pod.DriveRoot = ipod.DriveRoot();

    pod.LoadDatabase();

    EXPECT_EQ(pod.Reading.Condition, DatabaseReading::State::Damaged);
    EXPECT_EQ(pod.Reading.SongsClaimed, 23);
    EXPECT_EQ(pod.Reading.SongsRead, 2);
    // The third item reaches past byte 3000, so two whole songs of the 23 claimed remain, the same
    // as the first two of the complete load.
    EXPECT_EQ(pod.Reading.Problem, "a track item runs past the end of the file");
    ASSERT_EQ(pod.Songs.size(), 2u);
    EXPECT_TRUE(std::equal(pod.Songs.begin(), pod.Songs.end(), complete.Songs.begin()));
}

} // namespace
