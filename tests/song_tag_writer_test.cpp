// The database's details written into copies of song files, read back with TagLib and with the
// program's own reading of song files.
#include "app/database/song_file_scan.h"
#include "app/output/song_tag_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/ipod_folder.h"
#include "tools/audio_writer.h"

#include <gtest/gtest.h>

#include <taglib/aifffile.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;

// The tags a file brought from wherever it was made, which differ from the database's.
audiowriter::Tags OwnTags() {
    // Every value differs from what DatabaseSong and DatabaseFacts give, so a check can tell which
    // side a field came from; album and genre must survive because the database leaves them empty.
    audiowriter::Tags tags;
    tags.title = "Own Title";
    tags.artist = "Own Artist";
    tags.album = "Own Album";
    tags.genre = "Own Genre";
    tags.comment = "own comment";
    tags.year = 1970;
    tags.trackNumber = 9;
    return tags;
}

// What the database knows: every field but the album and genre, which it leaves empty.
TSong DatabaseSong() {
    TSong song;
    // The last character lies outside the Basic Multilingual Plane, so it is a surrogate pair here
    // and must come out as the four UTF-8 bytes the frame checks expect.
    song.Title = u"Für Elise \U0001F3B5";
    song.Artist = u"Harbor Lights";
    song.Composer = u"Ludwig";
    song.Grouping = u"Bagatelles";
    song.Comment = u"from the iPod";
    return song;
}

TrackFacts DatabaseFacts() {
    TrackFacts facts;
    facts.AlbumArtist = u"Various";
    facts.Year = 1810;
    facts.TrackNumber = 3;
    facts.TrackCount = 12;
    facts.DiscNumber = 1;
    facts.DiscCount = 2;
    facts.Compilation = true;
    facts.Bpm = 120;
    // A rating of 60 is expected back as the FMPS text "0.6" and the popularimeter byte 128, and
    // the play count of 7 as both FMPS_Playcount and the popularimeter counter.
    facts.Rating = 60;
    facts.PlayCount = 7;
    return facts;
}

std::string Text(const TagLib::String& text) {
    // Passing true makes TagLib return UTF-8, so every expected text here is a UTF-8 byte string.
    return text.to8Bit(true);
}

// The first text of an ID3v2 frame, or "(none)".
std::string Frame(const TagLib::ID3v2::Tag& tag, const char* id) {
    // Only the first frame with this id is read; ExpectDatabaseFrames counts the frames
    // separately.
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    return frames.isEmpty() ? "(none)" : Text(frames.front()->toString());
}

std::string UserText(const TagLib::ID3v2::Tag& tag, const char* description) {
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        const auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        // A tag may hold several TXXX frames, so the description picks the frame; the last field
        // is taken because a user text frame's field list starts with its description.
        if (user && Text(user->description()) == description)
            return Text(user->fieldList().back());
    }
    return "(none)";
}

const TagLib::ID3v2::PopularimeterFrame* Popularimeter(const TagLib::ID3v2::Tag& tag,
                                                       const char* email) {
    for (TagLib::ID3v2::Frame* frame : tag.frameList("POPM")) {
        // Popularimeter frames are told apart by their email, so the program's own frame and
        // another player's can be found separately; nullptr lets a test assert that a frame is
        // absent.
        const auto* popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(frame);
        if (popm && Text(popm->email()) == email)
            return popm;
    }
    return nullptr;
}

// Every ID3v2 frame the database's details give, and the file's own album and genre kept.
void ExpectDatabaseFrames(const TagLib::ID3v2::Tag& tag) {
    // The written tag must be ID3v2.4 even when the file arrived with version 2.3, as old.mp3
    // does.
    EXPECT_EQ(tag.header()->majorVersion(), 4u);
    // Album and genre keep the file's own values; the track and disc numbers become
    // "number/total", the compilation flag becomes "1", and GRP1 carries the grouping.
    const std::pair<const char*, std::string> frames[] = {
        {"TIT2", "Für Elise \xF0\x9F\x8E\xB5"},
        {"TPE1", "Harbor Lights"},
        {"TALB", "Own Album"},
        {"TPE2", "Various"},
        {"TCON", "Own Genre"},
        {"TCOM", "Ludwig"},
        {"GRP1", "Bagatelles"},
        {"COMM", "from the iPod"},
        {"TDRC", "1810"},
        {"TRCK", "3/12"},
        {"TPOS", "1/2"},
        {"TCMP", "1"},
        {"TBPM", "120"},
    };
    for (const auto& [id, text] : frames) {
        EXPECT_EQ(Frame(tag, id), text) << id;
        // Exactly one frame per id shows that the writer replaced the file's own frame instead of
        // adding a second one beside it.
        EXPECT_EQ(tag.frameList(id).size(), 1u) << id;
    }
    EXPECT_EQ(UserText(tag, "FMPS_Rating"), "0.6");
    EXPECT_EQ(UserText(tag, "FMPS_Playcount"), "7");
    const auto* popm = Popularimeter(tag, "no@email");
    ASSERT_NE(popm, nullptr);
    EXPECT_EQ(popm->rating(), 128);
    EXPECT_EQ(popm->counter(), 7u);
}

class SongTagWriterTest : public testing::Test {
protected:
    std::string Put(const std::string& name, const Bytes& bytes) {
        host_ = ipod_.WriteFile(name, bytes).string();
        return ipod_.DriveRoot() + "\\" + name;
    }

    testsupport::IPodFolder ipod_;
    std::string host_;
};

// A single note keeps every generated audio file short.
const std::vector<audiowriter::Note> kNotes = {{440, 0.2}};

TEST_F(SongTagWriterTest, EachFormatGetsTheDatabasesDetailsAndKeepsWhatTheDatabaseLeavesEmpty) {
    const auto samples = audiowriter::RenderNotes(kNotes, 8000);
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const std::string& host)> check;
    };
    // Each case builds a file in one format that carries its own tags, lets WriteSongTags rewrite
    // it, then reads it back with TagLib's reader for that format.
    const Case cases[] = {
        {"old.mp3", audiowriter::WriteMp3(kNotes, OwnTags(), audiowriter::Id3Version::V23),
         [](const std::string& host) {
             TagLib::MPEG::File file(host.c_str(), false);
             ASSERT_TRUE(file.hasID3v2Tag());
             ExpectDatabaseFrames(*file.ID3v2Tag());
         }},
        {"new.mp3", audiowriter::WriteMp3(kNotes, OwnTags(), audiowriter::Id3Version::V24),
         [](const std::string& host) {
             TagLib::MPEG::File file(host.c_str(), false);
             ExpectDatabaseFrames(*file.ID3v2Tag());
         }},
        {"bare.mp3", audiowriter::WriteMp3(kNotes),
         [](const std::string& host) {
             // A file with no tag at all gets a new ID3v2 tag, and the album stays absent because
             // neither the file nor the database has one.
             TagLib::MPEG::File file(host.c_str(), false);
             EXPECT_EQ(Frame(*file.ID3v2Tag(), "TIT2"), "Für Elise \xF0\x9F\x8E\xB5");
             EXPECT_EQ(Frame(*file.ID3v2Tag(), "TALB"), "(none)");
         }},
        {"song.wav", audiowriter::WriteWav(samples, 8000, OwnTags()),
         [](const std::string& host) {
             // WAV and AIFF carry the same ID3v2 frames as MP3; for AIFF, tag() itself returns the
             // ID3v2 tag.
             TagLib::RIFF::WAV::File file(host.c_str(), false);
             ExpectDatabaseFrames(*file.ID3v2Tag());
         }},
        {"song.aif", audiowriter::WriteAiff(samples, 8000, OwnTags()),
         [](const std::string& host) {
             TagLib::RIFF::AIFF::File file(host.c_str(), false);
             ExpectDatabaseFrames(*file.tag());
         }},
        {"song.m4a", audiowriter::WriteSilentAacM4a(0.2, 44100, OwnTags()),
         [](const std::string& host) {
             TagLib::MP4::File file(host.c_str(), false);
             const TagLib::MP4::Tag& tag = *file.tag();
             // The MP4 texts use the item names TagLib gives them, and the rating and play count
             // go into freeform com.apple.iTunes items holding the same FMPS texts as in ID3v2.
             const std::pair<const char*, std::string> texts[] = {
                 {"\251nam", "Für Elise \xF0\x9F\x8E\xB5"},
                 {"\251ART", "Harbor Lights"},
                 {"\251alb", "Own Album"},
                 {"aART", "Various"},
                 {"\251gen", "Own Genre"},
                 {"\251wrt", "Ludwig"},
                 {"\251grp", "Bagatelles"},
                 {"\251cmt", "from the iPod"},
                 {"\251day", "1810"},
                 {"----:com.apple.iTunes:FMPS_Rating", "0.6"},
                 {"----:com.apple.iTunes:FMPS_Playcount", "7"},
             };
             for (const auto& [key, text] : texts) {
                 ASSERT_TRUE(tag.contains(key)) << key;
                 EXPECT_EQ(Text(tag.item(key).toStringList().front()), text) << key;
             }
             // The track and disc numbers, the compilation flag and the tempo are not text items,
             // so they are read as integer pairs, a bool and an int.
             EXPECT_EQ(tag.item("trkn").toIntPair().first, 3);
             EXPECT_EQ(tag.item("trkn").toIntPair().second, 12);
             EXPECT_EQ(tag.item("disk").toIntPair().first, 1);
             EXPECT_EQ(tag.item("disk").toIntPair().second, 2);
             EXPECT_TRUE(tag.item("cpil").toBool());
             EXPECT_EQ(tag.item("tmpo").toInt(), 120);
         }},
        {"lossless.m4a", audiowriter::WriteAlacM4a(samples, 8000, OwnTags()),
         [](const std::string& host) {
             TagLib::MP4::File file(host.c_str(), false);
             // For the ALAC file, one field read back is enough to show that its tag was written.
             EXPECT_EQ(Text(file.tag()->item("\251ART").toStringList().front()), "Harbor Lights");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put points host_ at the file just written, so the check and ReadSongFile below read this
        // case's file.
        const std::string path = Put(c.name, c.bytes);

        // Success is signalled by nullopt; a failure comes back as a message.
        EXPECT_EQ(WriteSongTags(path, DatabaseSong(), DatabaseFacts()), std::nullopt);

        c.check(host_);
        // The program's own reading of song files finds the same.
        const std::optional<ScannedSong> read = ReadSongFile(host_);
        // The program's own reader must find the database's values in every format, including the
        // rating of 60 that the writer turned into tag values.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Song.Title, u"Für Elise \U0001F3B5");
        EXPECT_EQ(read->Song.Artist, u"Harbor Lights");
        EXPECT_EQ(read->Facts.Rating, 60);
        EXPECT_EQ(read->Facts.PlayCount, 7u);
        EXPECT_EQ(read->Facts.TrackNumber, 3);
        EXPECT_EQ(read->Facts.Bpm, 120);
    }
}

TEST_F(SongTagWriterTest, EachRatingHasItsOwnPopularimeterByteAndNoRatingWritesNone) {
    // Each database rating is paired with the popularimeter byte expected for it; the FMPS text is
    // the rating divided by 100, written with one decimal, as in ratingTexts.
    const std::pair<std::int32_t, int> ratings[] = {
        {20, 1}, {40, 64}, {60, 128}, {80, 196}, {100, 255}};
    const std::string ratingTexts[] = {"0.2", "0.4", "0.6", "0.8", "1.0"};
    for (std::size_t i = 0; i < std::size(ratings); ++i) {
        SCOPED_TRACE(ratings[i].first);
        // Each pass starts from a fresh untagged MP3, so nothing from the previous rating is left
        // behind.
        const std::string path = Put("rated.mp3", audiowriter::WriteMp3(kNotes));
        TrackFacts facts;
        facts.Rating = ratings[i].first;
        ASSERT_EQ(WriteSongTags(path, TSong(), facts), std::nullopt);
        TagLib::MPEG::File file(host_.c_str(), false);
        const auto* popm = Popularimeter(*file.ID3v2Tag(), "no@email");
        ASSERT_NE(popm, nullptr);
        EXPECT_EQ(popm->rating(), ratings[i].second);
        // With no plays, the frame's counter is 0 and no FMPS_Playcount is written.
        EXPECT_EQ(popm->counter(), 0u);
        EXPECT_EQ(UserText(*file.ID3v2Tag(), "FMPS_Rating"), ratingTexts[i]);
        EXPECT_EQ(UserText(*file.ID3v2Tag(), "FMPS_Playcount"), "(none)");
    }

    // A song never rated nor played: the file's own rating, by another player, stays.
    audiowriter::Tags own = OwnTags();
    // This file arrives with another player's popularimeter frame and its own FMPS rating.
    own.popmEmail = "player@example.org";
    own.popmRating = 255;
    own.popmCount = 3;
    own.fmpsRating = "1.0";
    const std::string path = Put("own.mp3", audiowriter::WriteMp3(kNotes, own));
    ASSERT_EQ(WriteSongTags(path, DatabaseSong(), TrackFacts()), std::nullopt);
    TagLib::MPEG::File file(host_.c_str(), false);
    // Default TrackFacts make the writer add no popularimeter frame of its own and leave the other
    // player's frame and FMPS_Rating as they were.
    EXPECT_EQ(Popularimeter(*file.ID3v2Tag(), "no@email"), nullptr);
    ASSERT_NE(Popularimeter(*file.ID3v2Tag(), "player@example.org"), nullptr);
    EXPECT_EQ(Popularimeter(*file.ID3v2Tag(), "player@example.org")->rating(), 255);
    EXPECT_EQ(UserText(*file.ID3v2Tag(), "FMPS_Rating"), "1.0");
    EXPECT_EQ(Frame(*file.ID3v2Tag(), "TRCK"), "9"); // the database has no track number
    // The file's own year stays as well.
    EXPECT_EQ(Frame(*file.ID3v2Tag(), "TDRC"), "1970");
}

TEST_F(SongTagWriterTest, FilesItDoesNotWriteAreLeftAsTheyAreAndAFileItCannotReadSaysSo) {
    // Bytes 8 to 11 of the file are the major brand in its leading ftyp box; setting them to "aax
    // " gives a file the writer must leave alone.
    Bytes aax = audiowriter::WriteSilentAacM4a(0.2, 44100, OwnTags());
    const Bytes brand = testsupport::BytesOf("aax ");
    std::copy(brand.begin(), brand.end(), aax.begin() + 8);
    const std::pair<const char*, Bytes> leftAlone[] = {
        {"book.aax", aax},
        {"cover.jpg", testsupport::BytesOf("\xFF\xD8\xFF\xE0 not audio")},
    };
    for (const auto& [name, bytes] : leftAlone) {
        SCOPED_TRACE(name);
        const std::string path = Put(name, bytes);
        EXPECT_EQ(WriteSongTags(path, DatabaseSong(), DatabaseFacts()), std::nullopt);
        // A byte-for-byte comparison shows that nothing was written, even though success was
        // reported.
        EXPECT_EQ(testsupport::ReadFile(host_),
                  std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    Bytes cut = audiowriter::WriteAlacM4a(audiowriter::RenderNotes(kNotes, 8000), 8000);
    cut.resize(60); // its type box and no movie
    const std::string path = Put("cut.m4a", cut);
    // A file that TagLib cannot parse is reported as an error and not skipped in silence.
    EXPECT_EQ(WriteSongTags(path, DatabaseSong(), DatabaseFacts()),
              std::optional<std::string>("TagLib cannot read the file"));
    // A path that does not exist gives an error that names the path.
    EXPECT_EQ(WriteSongTags("e:\\missing.mp3", DatabaseSong(), DatabaseFacts()),
              std::optional<std::string>("Cannot open file e:\\missing.mp3"));
}

} // namespace
