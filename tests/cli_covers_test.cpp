// Album covers taken off a generated iPod as a user runs quillmere-cli: `covers`, `copy --covers`
// and the Artwork column of `list --all-fields`.
#include "app/output/embedded_cover.h"
#include "tests/support/cli_runner.h"
#include "tests/support/jpeg_reading.h"
#include "tests/support/temp_folder.h"
#include "tools/artworkdb_writer.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// One song of a generated iPod, filled positionally by the tests. For example, {u"Three",
// u"Somebody", u"Hits", 3, {40, 40, 200}, false, true} is a compilation MP3 with a blue thumbnail
// and no embedded picture.
struct Track {
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    // Also ties the song to its artwork entry, which WriteIPod gives the same persistent ID. The
    // list test expects a value of 2 printed as 0000000000000002.
    std::uint64_t persistentId;
    // Because black marks "none", no test can give an album a black thumbnail.
    artworkdb::Rgb thumbnail = {0, 0, 0}; // black: none
    bool ownPicture = false;              // its file carries one
    bool compilation = false;
    const char* extension = ".mp3"; // or ".m4a"
};

// Seven fixed bytes embedded as a file's own picture. The tests compare written covers and
// embedded pictures with exactly these bytes, so such a picture must reach the output byte for
// byte.
std::vector<std::byte> OwnPicture() {
    return {std::byte{0xFF}, std::byte{0xD8}, std::byte{'o'}, std::byte{'w'}, std::byte{'n'},
            std::byte{0xFF}, std::byte{0xD9}};
}

// Each test gets fresh ipod_, dest_ and home_ folders, because gtest builds a new fixture for
// every test. WriteIPod must run before any Run that reads the iPod.
class CliCoversTest : public testing::Test {
protected:
    // The iPod of `tracks`; thumbnails of 1029 (200 x 200) and 1028 (100 x 100), one colour each,
    // the small one grey so that a wrong choice of size shows.
    void WriteIPod(const std::vector<Track>& tracks) {
        itunesdb::DatabaseSpec database;
        std::vector<artworkdb::ImageSpec> images;
        // Song i gets trackId 100 + i and a file S<i> with its extension in F00. When it has a
        // thumbnail it also gets an image numbered 100 + i. For example, the second MP3 track
        // becomes S1.mp3 at :iPod_Control:Music:F00:S1.mp3 with image 101.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const Track& track = tracks[i];
            itunesdb::SongFields fields;
            fields.trackId = static_cast<std::int32_t>(100 + i);
            fields.title = track.title;
            fields.artist = track.artist;
            fields.album = track.album;
            fields.numbers.persistentId = track.persistentId;
            fields.numbers.compilation = track.compilation;
            const std::string name = "S" + std::to_string(i) + track.extension;
            const std::string location = ":iPod_Control:Music:F00:" + name;
            // The colon-separated location is widened byte by byte, which is right only because
            // every name built here is ASCII.
            fields.location = std::u16string(location.begin(), location.end());
            database.tracks.push_back(itunesdb::Song(fields));
            // Any extension other than ".m4a" gets an MP3 of a 0.1 s 440 Hz tone. The audio file
            // is written before EmbedCover, so there is a file to add the picture to.
            const fs::path file = ipod_.WriteFile("iPod_Control/Music/F00/" + name,
                                                  std::string_view(track.extension) == ".m4a"
                                                      ? audiowriter::WriteSilentAacM4a(0.1, 44100)
                                                      : audiowriter::WriteMp3({{440, 0.1}}));
            if (track.ownPicture)
                EmbedCover(file.string(), OwnPicture());
            if (track.thumbnail != artworkdb::Rgb{0, 0, 0}) {
                artworkdb::SizeSpec small;
                // small keeps the SizeSpec defaults apart from its pixels. Being grey, a cover
                // taken from it fails every ExpectColour check.
                small.pixels = [](int, int) { return artworkdb::Rgb{128, 128, 128}; };
                artworkdb::SizeSpec large;
                large.formatId = 1029;
                large.fileName = "F1029_1.ithmb";
                large.width = 200;
                // 160 picture rows plus the vertical padding make up the 200 rows named above, so
                // the tests expect a 200 x 160 JPEG once the padding is left out.
                large.height = 160;
                large.verticalPadding = 20;
                const artworkdb::Rgb colour = track.thumbnail;
                // The whole picture is one colour, so ExpectColour can sample any point of it.
                large.pixels = [colour](int, int) { return colour; };
                images.push_back({static_cast<std::uint32_t>(100 + i), track.persistentId,
                                  {small, large}});
            }
        }
        // Both databases are written after the loop, even for an empty list, so WriteIPod({})
        // still leaves an iPod folder with an empty library.
        ipod_.WriteFile("iPod_Control/iTunes/iTunesDB", itunesdb::WriteITunesDB(database));
        artworkdb::SaveArtwork(artworkdb::WriteArtwork(images),
                               (ipod_.Path() / "iPod_Control" / "Artwork").string());
    }

    // Runs the program at QUILLMERE_CLI_PATH with these arguments and this test's home_ folder.
    // The tests check the result's status, out and err.
    testsupport::CliRun Run(const std::vector<std::string>& arguments) {
        return testsupport::RunProgram(QUILLMERE_CLI_PATH, arguments, home_.Path());
    }
    // Lists the regular files below dest_ as relative paths, leaving out folders. The list is
    // sorted so comparisons don't depend on the order of the directory walk.
    std::vector<std::string> DestFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dest_.Path())) {
            if (entry.is_regular_file())
                names.push_back(fs::relative(entry.path(), dest_.Path()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempFolder ipod_;
    testsupport::TempFolder dest_;
    testsupport::TempFolder home_;
};

// The picture is one colour: its middle, away from any edge, within a JPEG's tolerance.
void ExpectColour(const std::string& file, int width, int height, artworkdb::Rgb colour) {
    // Decodes the bytes in memory: both callers pass a JPEG's contents, read either from a file or
    // from a tag.
    const testsupport::DecodedJpeg picture = testsupport::DecodeJpeg(file);
    // ASSERT in a void helper returns from it on a size mismatch, so At is never read outside the
    // picture.
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    // Samples the top-left corner, the centre and the bottom-right corner, for example (0,0),
    // (100,80) and (199,159) for 200 x 160. Each channel may be off by 10.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width / 2, height / 2},
                               std::pair{width - 1, height - 1}}) {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(picture.At(x, y)[channel], colour[static_cast<std::size_t>(channel)], 10)
                << x << "," << y;
    }
}

// The picture a copy carries, read with TagLib itself: the ID3v2 front cover (a JPEG by its
// MIME type) of an MP3, the JPEG covr item of an MP4 file; nullopt when it has none.
std::optional<std::string> JpegInside(const fs::path& path) {
    // The extension alone picks the reader: ".m4a" is read as MP4, anything else as an MPEG file.
    if (path.extension() == ".m4a") {
        // false tells TagLib not to read audio properties, since only the tags matter here.
        TagLib::MP4::File file(path.c_str(), false);
        if (!file.tag() || !file.tag()->contains("covr"))
            return std::nullopt;
        const TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
        // EXPECT rather than ASSERT, so a copy with several covers is reported yet its first cover
        // is still checked.
        EXPECT_EQ(covers.size(), 1u);
        if (covers.isEmpty() || covers.front().format() != TagLib::MP4::CoverArt::JPEG)
            return std::nullopt;
        const TagLib::ByteVector& data = covers.front().data();
        return std::string(data.data(), data.size());
    }
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.hasID3v2Tag())
        return std::nullopt;
    const TagLib::ID3v2::FrameList& frames = file.ID3v2Tag()->frameList("APIC");
    // At most one APIC frame is allowed. More are reported, but the first is still examined.
    EXPECT_LE(frames.size(), 1u);
    if (frames.isEmpty())
        return std::nullopt;
    const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frames.front());
    // A picture of another type or MIME type counts as no cover at all.
    if (!picture || picture->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover ||
        picture->mimeType() != "image/jpeg")
        return std::nullopt;
    return std::string(picture->picture().data(), picture->picture().size());
}

// Red Album's cover comes from Two because One has none. Hits is a compilation, so its file is
// named after Various Artists. Four's own picture wins over its green thumbnail. Bare has no
// cover, and no file is expected for Six's empty album name.
TEST_F(CliCoversTest, CoversWritesEachAlbumsCoverNamedByAlbumArtistAndAlbum) {
    WriteIPod({{u"One", u"AC/DC", u"Red Album", 1, {}},
               {u"Two", u"AC/DC", u"Red Album", 2, {200, 40, 40}},
               {u"Three", u"Somebody", u"Hits", 3, {40, 40, 200}, false, true},
               {u"Four", u"Own", u"Pictured", 4, {40, 200, 40}, true},
               {u"Five", u"Nobody", u"Bare", 5, {}},
               {u"Six", u"Nobody", u"", 6, {200, 200, 200}}});
    const auto run = Run({"covers", ipod_.Str(), dest_.Str()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The slash in AC/DC becomes an underscore, so the name stays a single file.
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{"AC_DC - Red Album.jpg", "Own - Pictured.jpg",
                                                      "Various Artists - Hits.jpg"}));
    // Each cover written is reported on stdout as the album, a tab, then the full path.
    EXPECT_NE(run.out.find("Red Album\t" + (dest_.Path() / "AC_DC - Red Album.jpg").string() + "\n"),
              std::string::npos)
        << run.out;
    // The largest size, its paddings left out; the file's own picture before the thumbnail.
    ExpectColour(ReadFile(dest_.Path() / "AC_DC - Red Album.jpg"), 200, 160, {200, 40, 40});
    ExpectColour(ReadFile(dest_.Path() / "Various Artists - Hits.jpg"), 200, 160, {40, 40, 200});
    EXPECT_EQ(ReadFile(dest_.Path() / "Own - Pictured.jpg"), std::string("\xFF\xD8own\xFF\xD9"));
    // The four counted albums are Red Album, Hits, Pictured and Bare. Only Bare lacks a cover, and
    // Six's nameless album is not counted.
    EXPECT_NE(run.err.find("1 of 4 albums have no cover"), std::string::npos) << run.err;
}

TEST_F(CliCoversTest, CoversNeedsAFolderAndADestination) {
    WriteIPod({});
    // Status 2 is expected for a missing destination argument, a destination that doesn't exist,
    // and a folder with no iPod in it.
    EXPECT_EQ(Run({"covers", ipod_.Str()}).status, 2);
    EXPECT_EQ(Run({"covers", ipod_.Str(), (dest_.Path() / "missing").string()}).status, 2);
    EXPECT_EQ(Run({"covers", dest_.Str(), dest_.Str()}).status, 2); // no iPod there
}

TEST_F(CliCoversTest, CopyWithCoversPutsCoverJpgIntoEachAlbumFolder) {
    // First gets One's red thumbnail even though Two has none. Second gets Three's own picture.
    // Bare gets no cover.jpg at all.
    WriteIPod({{u"One", u"Band", u"First", 1, {200, 40, 40}},
               {u"Two", u"Band", u"First", 2, {}},
               {u"Three", u"Band", u"Second", 3, {}, true},
               {u"Four", u"Band", u"Bare", 4, {}}});
    const std::vector<std::string> copy = {"copy",   ipod_.Str(), dest_.Str(), "--all", "--name",
                                           "{albumartist}/{album}/{title}", "--covers", "-q"};
    auto run = Run(copy);
    ASSERT_EQ(run.status, 0) << run.err;
    // copy writes .quillmere-library.tsv as well, so it appears in every listing of a copy's
    // destination.
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{
                               ".quillmere-library.tsv", "Band/Bare/Four.mp3",
                               "Band/First/One.mp3", "Band/First/Two.mp3",
                               "Band/First/cover.jpg", "Band/Second/Three.mp3",
                               "Band/Second/cover.jpg"}));
    // Even with -q, each cover written is reported on stdout as "cover", a tab, then the path.
    EXPECT_NE(run.out.find("cover\t" + (dest_.Path() / "Band/First/cover.jpg").string()),
              std::string::npos)
        << run.out;
    ExpectColour(ReadFile(dest_.Path() / "Band/First/cover.jpg"), 200, 160, {200, 40, 40});
    EXPECT_EQ(ReadFile(dest_.Path() / "Band/Second/cover.jpg"), std::string("\xFF\xD8own\xFF\xD9"));

    // Copied again: a cover of the person's own is kept unless overwriting.
    dest_.WriteFile("Band/First/cover.jpg", "mine");
    // A cover.jpg with other contents is now in place. --no-overwrite must leave it alone and
    // print no cover line, while --overwrite must replace it with the album's red cover.
    std::vector<std::string> again = copy;
    again.push_back("--no-overwrite");
    run = Run(again);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dest_.Path() / "Band/First/cover.jpg"), "mine");
    EXPECT_EQ(run.out.find("cover\t"), std::string::npos) << run.out;
    again.back() = "--overwrite";
    run = Run(again);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectColour(ReadFile(dest_.Path() / "Band/First/cover.jpg"), 200, 160, {200, 40, 40});
}

TEST_F(CliCoversTest, CopyWithoutCoversWritesNone) {
    WriteIPod({{u"One", u"Band", u"First", 1, {200, 40, 40}}});
    const auto run = Run({"copy", ipod_.Str(), dest_.Str(), "--all", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{".quillmere-library.tsv", "One.mp3"}));
    // Only the copy and the library file are expected. JpegInside giving nullopt shows no picture
    // was embedded either.
    EXPECT_FALSE(JpegInside(dest_.Path() / "One.mp3")) << "no cover is embedded without --tags";
}

TEST_F(CliCoversTest, CopyWithTagsEmbedsTheAlbumsCoverInCopiesWithoutAPicture) {
    // Two is an M4A with no thumbnail in One's album, so it must get One's red cover as an MP4
    // covr item. Three has its own picture and a blue thumbnail. Five is an M4A with its own green
    // thumbnail.
    WriteIPod({{u"One", u"Band", u"First", 1, {200, 40, 40}},
               {u"Two", u"Band", u"First", 2, {}, false, false, ".m4a"},
               {u"Three", u"Band", u"Second", 3, {40, 40, 200}, true},
               {u"Four", u"Band", u"Bare", 4, {}},
               {u"Five", u"Band", u"Third", 5, {40, 200, 40}, false, false, ".m4a"}});
    const auto run = Run({"copy", ipod_.Str(), dest_.Str(), "--all", "--tags", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    // An empty stderr shows that no song is warned about, including Four, whose album has no
    // cover.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(DestFiles(), (std::vector<std::string>{".quillmere-library.tsv", "Five.m4a",
                                                      "Four.mp3", "One.mp3", "Three.mp3",
                                                      "Two.m4a"}));

    // Each album's thumbnail, largest size; a song without one gets its album's.
    const struct {
        const char* file;
        artworkdb::Rgb colour;
    } thumbnails[] = {{"One.mp3", {200, 40, 40}},
                      {"Two.m4a", {200, 40, 40}},
                      {"Five.m4a", {40, 200, 40}}};
    for (const auto& copy : thumbnails) {
        SCOPED_TRACE(copy.file);
        const std::optional<std::string> jpeg = JpegInside(dest_.Path() / copy.file);
        ASSERT_TRUE(jpeg.has_value());
        ExpectColour(*jpeg, 200, 160, copy.colour);
    }
    // JpegInside returns the exact bytes, so Three's own picture must survive unchanged instead of
    // being replaced by its blue thumbnail.
    EXPECT_EQ(JpegInside(dest_.Path() / "Three.mp3"), std::string("\xFF\xD8own\xFF\xD9"))
        << "a file's own picture is kept";
    EXPECT_FALSE(JpegInside(dest_.Path() / "Four.mp3")) << "its album has no cover";
    // S0.mp3 is One's file on the iPod. It must still carry no picture after its copy got one.
    EXPECT_FALSE(JpegInside(ipod_.Path() / "iPod_Control/Music/F00/S0.mp3"))
        << "the iPod's files stay as they were";
}

TEST_F(CliCoversTest, ListAllFieldsEndsWithTheSizeOfTheCover) {
    // One gives album First a 200 x 160 thumbnail; Two has none of its own.
    WriteIPod({{u"One", u"Band", u"First", 1, {200, 40, 40}}, {u"Two", u"Band", u"First", 2, {}}});
    const auto run = Run({"list", ipod_.Str(), "--all-fields"});
    ASSERT_EQ(run.status, 0) << run.err;
    // header marks the end of the first line and second the end of One's row, so the rest is Two's
    // row with its newline.
    const std::size_t header = run.out.find('\n');
    EXPECT_TRUE(run.out.substr(0, header).ends_with("\tPersistent ID\tArtwork")) << run.out;
    const std::size_t second = run.out.find('\n', header + 1);
    EXPECT_TRUE(run.out.substr(header + 1, second - header - 1).ends_with("\t200x160")) << run.out;
    // Two's row ends with its persistent ID as sixteen hex digits and an empty Artwork column. So
    // the column shows a song's own thumbnail, not its album's.
    EXPECT_TRUE(run.out.substr(second + 1).ends_with("\t0000000000000002\t\n")) << run.out;
}

} // namespace
