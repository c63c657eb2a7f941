/*
 * Tests NameTemplate, which parses a layout such as "{artist}/[{track}]{title}" and expands it for
 * one song into a relative file path. Expanded parses the layout, turns a SongOf into a TSong and
 * passes it with its TrackFacts and an extension to Expand; the small helpers build the facts each
 * case needs. Cases cover fields, widths, optional [...] parts that drop when their fields are
 * empty, fallbacks such as "Unknown Artist", safe and shortened names, and the messages Parse
 * gives for layouts it refuses. Layouts separate folders with "/" while results use "\\".
 */
#include "app/output/name_template.h"

#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text fields of a test song; only title has a value by default, so designated initializers set
// just what a case needs.
struct SongOf {
    std::string title = "Intro";
    std::string artist = {};
    std::string album = {};
    std::string genre = {};
    std::string composer = {};
    TrackFacts facts = {};
};

// One expansion case; label is shown through SCOPED_TRACE when it fails.
struct ExpandCase {
    const char* label;
    std::string layout;
    SongOf song;
    std::string expected; // with the extension .mp3
};

// A layout Parse refuses comes back as "problem: " plus its message, so the EXPECT shows why
// instead of failing on an empty optional.
std::string Expanded(const std::string& layout, const SongOf& of, std::string_view extension) {
    std::string problem;
    const std::optional<NameTemplate> naming = NameTemplate::Parse(layout, problem);
    if (!naming)
        return "problem: " + problem;
    TSong song;
    song.Title = platform::text::AnsiToWide(of.title);
    song.Artist = platform::text::AnsiToWide(of.artist);
    song.Album = platform::text::AnsiToWide(of.album);
    song.Genre = platform::text::AnsiToWide(of.genre);
    song.Composer = platform::text::AnsiToWide(of.composer);
    return naming->Expand(song, of.facts, extension);
}

// Fills only disc, track and year; every other fact stays at its default.
TrackFacts Numbers(std::int32_t disc, std::int32_t track, std::int32_t year = 0) {
    TrackFacts facts;
    facts.DiscNumber = disc;
    facts.TrackNumber = track;
    facts.Year = year;
    return facts;
}

// Sets only the inputs of {kind} and {rating}.
TrackFacts KindAndRating(std::uint32_t mediaKind, std::int32_t rating) {
    TrackFacts facts;
    facts.MediaKind = mediaKind;
    facts.Rating = rating;
    return facts;
}

// Sets only the album artist and compilation flag, which the cases show taking precedence over the
// artist.
TrackFacts AlbumBy(const std::string& albumArtist, bool compilation = false) {
    TrackFacts facts;
    facts.AlbumArtist = platform::text::AnsiToWide(albumArtist);
    facts.Compilation = compilation;
    return facts;
}

// Builds long UTF-8 text for the length cases; times of 0 or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(NameTemplate, ExpandsFieldsOptionalPartsAndFolders) {
    // As its cases show, the suggested layout gives artist, album, then an optional disc and dash,
    // an optional two-digit track and space, and the title: disc 2, track 7 gives "2-07 Intro",
    // disc 3 alone gives "3-Intro".
    const std::string library(NameTemplate::SuggestedLayout);
    // Worked limits: 200 é, two bytes each in UTF-8, keep 127 (254 bytes) so the 128th is not
    // split; a 300-letter title keeps 251 letters, which with .mp3 makes 255 characters. Ratings
    // of 80, 10 and 255 read as 4 stars, none and 5.
    const ExpandCase cases[] = {
        {"the title alone, as without a template", "{title}", {}, "Intro.mp3"},
        {"library layout, every part",
         library,
         {.artist = "Harbor Lights", .album = "Night Drive", .facts = Numbers(2, 7)},
         "Harbor Lights\\Night Drive\\2-07 Intro.mp3"},
        {"no disc",
         library,
         {.artist = "Harbor Lights", .album = "Night Drive", .facts = Numbers(0, 7)},
         "Harbor Lights\\Night Drive\\07 Intro.mp3"},
        {"neither disc nor track",
         library,
         {.artist = "Harbor Lights", .album = "Night Drive"},
         "Harbor Lights\\Night Drive\\Intro.mp3"},
        {"a disc without a track drops the track's part only",
         library,
         {.artist = "A", .album = "B", .facts = Numbers(3, 0)},
         "A\\B\\3-Intro.mp3"},
        {"the album artist wins over the artist",
         library,
         {.artist = "Guest", .album = "B", .facts = AlbumBy("Host", true)},
         "Host\\B\\Intro.mp3"},
        {"a compilation without an album artist",
         library,
         {.artist = "Guest", .album = "Hits", .facts = AlbumBy("", true)},
         "Various Artists\\Hits\\Intro.mp3"},
        {"neither artist nor album", library, {}, "Unknown Artist\\Unknown Album\\Intro.mp3"},
        {"an empty folder named by its first field",
         "{genre}{artist}/[{disc}]/{year}/{title}",
         {},
         "Unknown\\Unknown\\Unknown\\Intro.mp3"},
        {"artist fields", "{artist}/{composer}/{title}", {}, "Unknown Artist\\Unknown\\Intro.mp3"},
        {"widths pad numbers and never cut them",
         "{track:03} {disc:1} {year:2} {title}",
         {.facts = Numbers(12, 7, 1987)},
         "007 12 1987 Intro.mp3"},
        {"numbers of 0 or less are empty",
         "[{year} - ][{track}.]{title}",
         {.facts = Numbers(-1, -3, 0)},
         "Intro.mp3"},
        {"an optional part may hold a folder",
         "{artist}/[Disc {disc}/]{title}",
         {.artist = "A", .facts = Numbers(2, 0)},
         "A\\Disc 2\\Intro.mp3"},
        {"dropped with its folder",
         "{artist}/[Disc {disc}/]{title}",
         {.artist = "A"},
         "A\\Intro.mp3"},
        {"an optional part without fields stays", "[x]{title}", {}, "xIntro.mp3"},
        {"genre and composer",
         "{genre}/{composer} - {title}",
         {.genre = "Jazz", .composer = "Dora Blue"},
         "Jazz\\Dora Blue - Intro.mp3"},
        // Every folder and the file name are safe names.
        {"a slash in a field is no folder",
         library,
         {.title = "Left/Right", .artist = "AC/DC", .album = "Live: Is It?"},
         "AC_DC\\Live_ Is It_\\Left_Right.mp3"},
        {"names that would leave the folder",
         library,
         {.title = "..", .artist = "..", .album = "."},
         "__\\_\\_..mp3"},
        // Names file managers and players would hide.
        {"a title, artist and album that begin with a dot",
         library,
         {.title = "...Baby One More Time",
          .artist = ".38 Special",
          .album = ".5: The Gray Chapter"},
         "_38 Special\\_5_ The Gray Chapter\\_..Baby One More Time.mp3"},
        {"a literal dot before the first field",
         ".{artist}/.hidden/[{track}]{title}",
         {.title = "", .artist = "A"},
         "_A\\_hidden\\Unknown.mp3"},
        {"trailing dots and spaces",
         library,
         {.artist = "R.E.M.", .album = "Out . "},
         "R.E.M_\\Out___\\Intro.mp3"},
        {"device names",
         library,
         {.title = "nul", .artist = "CON", .album = "Aux.Live"},
         "CON_\\Aux_.Live\\nul_.mp3"},
        {"control characters and the rest",
         "{artist}/{title}",
         {.title = "a*b<c>d|e\"f", .artist = "tab\there"},
         "tab_here\\a_b_c_d_e_f.mp3"},
        {"a literal folder made safe", "Songs: all/{title}", {}, "Songs_ all\\Intro.mp3"},
        {"an overlong folder is cut on a character boundary",
         "{album}/{title}",
         {.album = Repeat("é", 200)},
         Repeat("é", 127) + "\\Intro.mp3"},
        {"an overlong file name keeps its extension",
         "{artist}/{title}",
         {.title = std::string(300, 'a'), .artist = "A"},
         "A\\" + std::string(251, 'a') + ".mp3"},
        {"podcasts apart from music",
         "{kind}/{album}/{title}",
         {.album = "Show", .facts = KindAndRating(0x4, 0)},
         "Podcast\\Show\\Intro.mp3"},
        {"music for a kind of 0", "{kind}/{title}", {}, "Music\\Intro.mp3"},
        {"an audiobook",
         "{kind}/{title}",
         {.facts = KindAndRating(0x8, 0)},
         "Audiobook\\Intro.mp3"},
        {"the stars of a rating",
         "[{rating} stars/]{title}",
         {.facts = KindAndRating(1, 80)},
         "4 stars\\Intro.mp3"},
        {"no rating drops its part", "[{rating} stars/]{title}", {}, "Intro.mp3"},
        {"a rating below a star is none",
         "{title}[ {rating}]",
         {.facts = KindAndRating(1, 10)},
         "Intro.mp3"},
        {"a rating out of range is five stars",
         "{rating:02} {title}",
         {.facts = KindAndRating(1, 255)},
         "05 Intro.mp3"},
    };
    // Every case uses the .mp3 extension, and the layout is printed beside the label on failure.
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Expanded(c.layout, c.song, ".mp3"), c.expected) << c.layout;
    }
}

// Never a hidden file named by its extension alone, nor a name of the text between fields.
TEST(NameTemplate, ANameWhoseFieldsGiveNothingIsNamedByItsFirstField) {
    // Both fields are empty, so the folder takes only {artist}'s fallback, not "Unknown Artist -
    // Unknown Album".
    EXPECT_EQ(Expanded("{artist} - {album}/{title}", {}, ".mp3"), "Unknown Artist\\Intro.mp3");
    EXPECT_EQ(Expanded("{artist}/[{track}]", {.artist = "A"}, ".m4a"), "A\\Unknown.m4a");
    // With no extension, the fallback is the whole name.
    EXPECT_EQ(Expanded("{title}", {.title = ""}, ""), "Unknown");
    // Again the first field's fallback alone, not both fallbacks joined by the space.
    EXPECT_EQ(Expanded("{album} {artist}", {}, ".mp3"), "Unknown Album.mp3");
}

TEST(NameTemplate, TemplatesThatNameNoFileAreRefusedSayingWhy) {
    // Positions count from 1: in "a/{track" the "{" is the third character, and in "[[{disc}]]"
    // the nested "[" is the second.
    const std::pair<const char*, const char*> cases[] = {
        {"", "the template is empty"},
        {"/{title}", "a template is a path below DEST: it cannot start with \"/\""},
        {"[/]{title}", "a template is a path below DEST: it cannot start with \"/\""},
        {"{artist}/", "the template ends in \"/\": it needs a file name after its last folder"},
        {"{artist}//{title}", "the template has an empty folder name (\"//\")"},
        {"{name}", "unknown field {name}; the fields are {title}, {artist}, {album}, "
                   "{albumartist}, {genre}, {composer}, {year}, {track}, {disc}, {kind}, "
                   "{rating}"},
        {"{Title}", "unknown field {Title}; the fields are {title}, {artist}, {album}, "
                    "{albumartist}, {genre}, {composer}, {year}, {track}, {disc}, {kind}, "
                    "{rating}"},
        {"{title:02}", "{title:02}: only {year}, {track}, {disc} and {rating} take a width"},
        {"{kind:2}", "{kind:2}: only {year}, {track}, {disc} and {rating} take a width"},
        {"{track:}", "{track:}: a width is a number from 1 to 9, as in {track:02}"},
        {"{track:x}", "{track:x}: a width is a number from 1 to 9, as in {track:02}"},
        {"{track:0}", "{track:0}: a width is a number from 1 to 9, as in {track:02}"},
        {"{track:99999999999}",
         "{track:99999999999}: a width is a number from 1 to 9, as in {track:02}"},
        {"a/{track", "\"{\" at position 3 has no \"}\""},
        {"title}", "\"}\" at position 6 has no \"{\""},
        {"x[{disc}", "\"[\" at position 2 has no \"]\""},
        {"{disc}]", "\"]\" at position 7 has no \"[\""},
        {"[[{disc}]]", "\"[\" at position 2 is inside another \"[...]\""},
    };
    for (const auto& [layout, problem] : cases) {
        SCOPED_TRACE(layout);
        std::string said;
        // A refused layout yields no template and sets the message; said starts empty in each
        // case.
        EXPECT_FALSE(NameTemplate::Parse(layout, said).has_value());
        EXPECT_EQ(said, problem);
    }
}

} // namespace
