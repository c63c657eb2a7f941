/*
 * Checks how TiPod loads songs when an iTunesSD list sits beside the iTunesDB, or replaces a
 * missing or unusable one. The tests write real MP3 files into a temporary iPod folder, build the
 * database and the list with the tool writers, then load the folder and compare the songs and
 * facts with the database alone or with what ReadSongFile gives for each file. A list that names
 * only database songs adds nothing; songs that only the list names follow the database's songs in
 * list order; with no usable database the list alone gives the songs. A last test walks track
 * items with TrackPersistentIds, including cut and malformed data.
 */
#include "app/database/iPodcomponent.h"
#include "app/database/itunesdb_reader.h"
#include "app/database/shuffle_songs.h"
#include "app/database/size_text.h"
#include "app/database/song_file_scan.h"
#include "platform/text.h"
#include "tests/support/ipod_folder.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"
#include "tools/itunessd_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

const std::vector<audiowriter::Note>& Notes() {
    // One short note is shared by every written file, so the files differ only by their tags.
    static const std::vector<audiowriter::Note> notes = {{440, 0.2}};
    return notes;
}

audiowriter::Tags TagsOf(const std::string& title) {
    // Every tag but the title is derived from it or fixed, so a loaded song can be told apart by
    // title.
    audiowriter::Tags tags;
    tags.title = title;
    tags.album = "Album of " + title;
    tags.artist = "Artist of " + title;
    tags.year = 2008;
    tags.trackNumber = 3;
    tags.trackCount = 9;
    return tags;
}

itunesdb::TrackSpec DatabaseSong(std::int32_t id, std::uint64_t persistentId,
                                 const std::u16string& title, const std::u16string& location) {
    itunesdb::SongFields fields;
    fields.trackId = id;
    fields.title = title;
    fields.location = location;
    fields.fileType = u"MPEG audio file";
    fields.numbers.persistentId = persistentId;
    return itunesdb::Song(fields);
}

Bytes Database(std::vector<itunesdb::TrackSpec> tracks) {
    itunesdb::DatabaseSpec database;
    database.tracks = std::move(tracks);
    return itunesdb::WriteITunesDB(database);
}

// The song a file gives as --scan reads it, at its place on the iPod.
ScannedSong AsScanned(const testsupport::IPodFolder& ipod, const std::string& location) {
    // The iPod location, with colons, is turned into the file's path inside the temporary folder.
    const fs::path host = testsupport::HostPathOfLocation(ipod.Path(), location);
    ScannedSong song = ReadSongFile(host.string()).value();
    // Location and SizeText are replaced with the iPod-style location and the size text, since
    // these are what the load gives for a listed song.
    song.Song.Location = platform::text::AnsiToWide(location);
    song.Song.SizeText = platform::text::AnsiToWide(SizeTextOf(fs::file_size(host)));
    return song;
}

TiPod Loaded(const testsupport::IPodFolder& ipod) {
    TiPod pod;
    // DriveRoot must be set before LoadDatabase, which finds the files from it.
    pod.DriveRoot = ipod.DriveRoot();
    pod.LoadDatabase();
    return pod;
}

using Writer = Bytes (*)(const std::vector<itunessd::TrackSpec>&);
// Tests loop over both writers, so each expectation holds for both list formats.
const struct Format {
    const char* name;
    Writer write;
} kFormats[] = {{"older format", itunessd::WriteOldITunesSD},
                {"newer format", itunessd::WriteNewITunesSD}};

class ShuffleSongsTest : public testing::Test {
protected:
    void PutSong(const std::string& location, const std::string& title) {
        const fs::path host = testsupport::HostPathOfLocation(ipod_.Path(), location);
        // The file is written at the path relative to the iPod folder, because WriteFile takes a
        // relative path.
        ipod_.WriteFile(fs::relative(host, ipod_.Path()),
                        audiowriter::WriteMp3(Notes(), TagsOf(title)));
    }
    void PutList(const Bytes& list) { ipod_.WriteFile("iPod_Control/iTunes/iTunesSD", list); }

    testsupport::IPodFolder ipod_;
};

// What iTunes writes: the list names the database's songs, so the database's reading stands,
// whether the list names a song by its persistent id or by its path in another case.
TEST_F(ShuffleSongsTest, AListOfTheDatabasesOwnSongsAddsNothing) {
    PutSong(":iPod_Control:Music:F00:AAAA.mp3", "Tag title A");
    PutSong(":iPod_Control:Music:F01:BBBB.mp3", "Tag title B");
    PutSong(":iPod_Control:Music:F02:MOVED.mp3", "Tag title C");
    // Its name decomposed on the drive and in the list, composed in the database.
    PutSong(":iPod_Control:Music:F03:Cafe\xCC\x81.mp3", "Tag title D");
    // Song C's recorded location names OLD.mp3 but its file is MOVED.mp3; only its persistent id
    // ties the two.
    ipod_.WriteDatabase(Database({
        DatabaseSong(1, 0xA1, u"Database A", u":iPod_Control:Music:F00:AAAA.mp3"),
        DatabaseSong(2, 0xB2, u"Database B", u":iPod_Control:Music:F01:BBBB.mp3"),
        // Its file moved since the database was written; its id still names it.
        DatabaseSong(3, 0xC3, u"Database C", u":iPod_Control:Music:F02:OLD.mp3"),
        DatabaseSong(4, 0xD4, u"Database D", u":iPod_Control:Music:F03:Caf\u00e9.mp3"),
    }));
    // This load runs before any list exists, so it is the baseline every case must match.
    const TiPod databaseAlone = Loaded(ipod_);
    ASSERT_EQ(databaseAlone.Songs.size(), 4u);

    // A's path differs from the file only in letter case, and the name with a combining accent
    // must match the database's composed form.
    const std::vector<itunessd::TrackSpec> byPath = {{"/IPOD_CONTROL/music/f00/aaaa.MP3"},
                                                     {"/iPod_Control/Music/F01/BBBB.mp3"},
                                                     {"/iPod_Control/Music/F03/Cafe\xCC\x81.mp3"}};
    // C is named only by its new path and its id 0xC3, which the database holds.
    const std::vector<itunessd::TrackSpec> byId = {{"/iPod_Control/Music/F00/AAAA.mp3", 0xA1},
                                                   {"/iPod_Control/Music/F01/BBBB.mp3", 0xB2},
                                                   {"/iPod_Control/Music/F02/MOVED.mp3", 0xC3}};
    const struct {
        const char* name;
        Bytes list;
    } cases[] = {
        {"older format, by path", itunessd::WriteOldITunesSD(byPath)},
        {"newer format, by path", itunessd::WriteNewITunesSD(byPath)},
        {"newer format, by id", itunessd::WriteNewITunesSD(byId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutList(c.list);
        const TiPod pod = Loaded(ipod_);
        EXPECT_EQ(pod.Songs, databaseAlone.Songs);
        EXPECT_EQ(pod.Facts, databaseAlone.Facts);
        EXPECT_EQ(pod.GetSongCount(), 4);
    }
}

// What other tools write: songs in folders of their own, a database that is stale.
TEST_F(ShuffleSongsTest, SongsOnlyTheListNamesFollowTheDatabasesReadFromTheirFiles) {
    PutSong(":music:Song One.mp3", "Song One");
    PutSong(":books:Kapitel 1 – Café.mp3", "Kapitel 1");
    PutSong(":iPod_Control:Music:F00:BOTH.mp3", "Tag title");
    ipod_.WriteFile("notes.txt", Bytes(100, std::byte{'x'}));
    ipod_.WriteDatabase(
        Database({DatabaseSong(1, 0x77, u"In both", u":iPod_Control:Music:F00:BOTH.mp3")}));
    // Of these, the missing file, the text file, the case-changed repeat of Song One and the
    // database's own song add nothing, leaving three songs.
    const std::vector<itunessd::TrackSpec> list = {
        {"/music/Song One.mp3", 0x1001},
        {"/music/missing.mp3", 0x1002},
        {"/notes.txt", 0x1003},
        {"/books/Kapitel 1 – Café.mp3", 0x1004},
        {"/MUSIC/song one.mp3", 0x1005},              // the first one again
        {"/iPod_Control/Music/F00/BOTH.mp3", 0x1006}, // the database's song, by its path
    };
    const ScannedSong one = AsScanned(ipod_, ":music:Song One.mp3");
    const ScannedSong chapter = AsScanned(ipod_, ":books:Kapitel 1 – Café.mp3");
    ASSERT_EQ(one.Song.Title, u"Song One");
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        PutList(format.write(list));
        const TiPod pod = Loaded(ipod_);
        ASSERT_EQ(pod.Songs.size(), 3u);
        // The database's song comes first, then the list's new songs in list order.
        EXPECT_EQ(pod.Songs[0].Title, u"In both");
        EXPECT_EQ(pod.Songs[1], one.Song);
        EXPECT_EQ(pod.Facts[1], one.Facts);
        EXPECT_EQ(pod.Songs[2], chapter.Song);
        EXPECT_EQ(pod.Facts[2], chapter.Facts);
        EXPECT_EQ(pod.GetSongCount(), 3);
        EXPECT_EQ(pod.Facts.size(), 3u);
    }
}

TEST_F(ShuffleSongsTest, WithoutAUsableDatabaseTheListAloneGivesTheSongs) {
    PutSong(":music:A.mp3", "First");
    PutSong(":music:B.mp3", "Second");
    const std::vector<itunessd::TrackSpec> list = {{"/music/A.mp3", 5}, {"/music/B.mp3", 6}};
    const ScannedSong first = AsScanned(ipod_, ":music:A.mp3");
    const ScannedSong second = AsScanned(ipod_, ":music:B.mp3");
    const struct {
        const char* name;
        std::optional<Bytes> database;
    } databases[] = {{"no iTunesDB", std::nullopt},
                     {"an empty iTunesDB", Bytes()},
                     {"an iTunesDB of garbage", Bytes(300, std::byte{0x5A})}};
    for (const auto& d : databases) {
        for (const Format& format : kFormats) {
            SCOPED_TRACE(std::string(d.name) + ", " + format.name);
            // Each case starts with no database, so a file from the previous case cannot leak in.
            ipod_.RemoveDatabase();
            if (d.database)
                ipod_.WriteDatabase(*d.database);
            PutList(format.write(list));
            const TiPod pod = Loaded(ipod_);
            ASSERT_EQ(pod.Songs.size(), 2u);
            EXPECT_EQ(pod.Songs[0], first.Song);
            EXPECT_EQ(pod.Songs[1], second.Song);
            EXPECT_EQ(pod.Facts, (std::vector<TrackFacts>{first.Facts, second.Facts}));
            EXPECT_EQ(pod.GetSongCount(), 2);
            // Any iTunesDB file present, even an empty or garbage one, stays the database path;
            // only with none is the path the list.
            const std::string expectedPath = d.database ? "e:\\iPod_Control\\iTunes\\itunesdb"
                                                        : "e:\\iPod_Control\\iTunes\\iTunesSD";
            EXPECT_EQ(pod.DatabasePath(), expectedPath);
        }
    }
}

TEST(TrackPersistentIdsTest, EveryTrackItemLongEnoughToHoldOneGivesItsId) {
    std::vector<itunesdb::TrackSpec> tracks = {
        DatabaseSong(1, 0x0102030405060708, u"A", u":a"),
        DatabaseSong(2, 0x99, u"B", u":b"),
        DatabaseSong(3, 0xFFFFFFFFFFFFFFFF, u"C", u":c"),
    };
    // Track B's header ends before its id, so its id is not returned.
    tracks[1].headerLength = 0x70; // ends where the id would start
    tracks[2].headerLength = 0x9C;
    itunesdb::DatabaseSpec written;
    written.tracks = tracks;
    itunesdb::Layout layout;
    const Bytes database = itunesdb::WriteITunesDB(written, layout);
    SectionEntry table[4];
    // The walk is given table[1], the section entry the reader filled for the tracks.
    ITunesDBReader(database).ReadSections(table);

    EXPECT_EQ(TrackPersistentIds(database, table[1]),
              (std::vector<std::uint64_t>{0x0102030405060708, 0xFFFFFFFFFFFFFFFF}));
    // Cut inside the last item's header: the items before it.
    const Bytes cut(database.begin(),
                    database.begin() + static_cast<std::ptrdiff_t>(layout.trackOffsets[2] + 100));
    EXPECT_EQ(TrackPersistentIds(cut, table[1]), (std::vector<std::uint64_t>{0x0102030405060708}));
    // An item stating no length ends the walk after it.
    Bytes stuck = database;
    // The first item is read before its zero length is seen, so its id is still returned.
    itunesdb::PutU32(stuck, layout.trackOffsets[0] + 8, 0);
    EXPECT_EQ(TrackPersistentIds(stuck, table[1]),
              (std::vector<std::uint64_t>{0x0102030405060708}));
    // Empty data gives no ids.
    EXPECT_TRUE(TrackPersistentIds({}, table[1]).empty());
}

} // namespace
