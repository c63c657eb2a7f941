/*
 * Tests the text search and the pane views of song browsing. SearchFunc needs every
 * space-separated word of the search text to occur, with its exact letter case, somewhere inside
 * one field. SongMatchesSearch tries the song's fields one at a time, so all the words must meet
 * in a single field. IsSearchableText decides which texts Enter acts on. SongPassesView compares
 * pane values without regard to case, and ViewStatusText builds the status line for each kind of
 * view.
 */
#include "app/browse/song_search.h"
#include "app/browse/song_view.h"

#include <gtest/gtest.h>

TEST(SongSearchTest, EveryWordMustOccurInOneField) {
    struct Case {
        const char* text;
        const char* field;
        bool matches;
    };
    // A single leading or trailing space yields no empty word, but two trailing spaces leave an
    // empty last word, and with it even "word" fails to match.
    const Case cases[] = {
        {"blue moon", "Moonlight in blue", false}, // exact letter case
        {"blue Moon", "Moonlight in blue", true},  // any order, inside longer words
        {"oon", "Moonlight", true},
        {"moon", "Moonlight", false},
        {"a", "", false},                          // nothing occurs in an empty field
        {"  lead  trail", "lead and trail", true}, // leading and repeated spaces
        {"word ", "word", true},                   // one trailing space: no extra word
        {"word  ", "word", false},                 // two: an empty last word
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchFunc(c.text, c.field), c.matches) << c.text << " in " << c.field;
}

TEST(SongSearchTest, FieldsAreTriedOneByOne) {
    TSong song;
    song.Title = u"Night";
    song.Album = u"Drive";
    song.Composer = u"Night Drive";
    // This matches only because Composer alone holds both words; once it is cleared, Title and
    // Album each hold just one of them.
    EXPECT_TRUE(SongMatchesSearch(song, "Drive Night"));
    song.Composer.clear();
    EXPECT_FALSE(SongMatchesSearch(song, "Drive Night")); // words spread over two fields
    // Comment is one of the fields tried, and the words need not be next to each other or in
    // order.
    song.Comment = u"a Night to Drive";
    EXPECT_TRUE(SongMatchesSearch(song, "Drive Night"));
}

TEST(SongSearchTest, EnterIgnoresTextsEndingInAOneLetterWordOrTwoSpaces) {
    EXPECT_FALSE(IsSearchableText(""));
    EXPECT_FALSE(IsSearchableText("love y"));
    EXPECT_FALSE(IsSearchableText("love  "));
    EXPECT_TRUE(IsSearchableText("love "));
    // A one-letter text on its own is searchable; only a one-letter last word after other words,
    // two trailing spaces, or nothing but a space is refused.
    EXPECT_TRUE(IsSearchableText("a"));
    EXPECT_FALSE(IsSearchableText(" "));
    // The last word is counted in characters: a two-byte last character still makes a one-letter
    // word, while the same bytes ending a longer word pass.
    EXPECT_FALSE(IsSearchableText("love \xC3\xA9")); // the last character is one of two bytes
    EXPECT_TRUE(IsSearchableText("caf\xC3\xA9"));
}

TEST(SongViewTest, PaneViewsCompareWithoutRegardToCase) {
    TSong song;
    song.Album = u"Rock";
    song.Artist = u"Björk";
    song.FileType = u"MPEG audio file";
    EXPECT_TRUE(SongPassesView(ViewKind::Album, {"Blue", "rock"}, song));
    EXPECT_FALSE(SongPassesView(ViewKind::Album, {"Rocks"}, song));
    EXPECT_TRUE(SongPassesView(ViewKind::Artist, {"BJÖRK"}, song));
    // Letter case is folded even for accented letters, but an accented letter never equals its
    // plain one.
    EXPECT_FALSE(SongPassesView(ViewKind::Artist, {"Bjork"}, song)); // accents count
    EXPECT_TRUE(SongPassesView(ViewKind::FileType, {"mpeg AUDIO file"}, song));
    // An Empty view admits no song, even with no values.
    EXPECT_FALSE(SongPassesView(ViewKind::Empty, {}, song));
}

TEST(SongViewTest, StatusTextsOfThePaneViews) {
    // Album values are joined by a comma with no space, while the FileType line shows only the
    // first value followed by "Files".
    EXPECT_EQ(ViewStatusText(ViewKind::Album, {"Blue", "Red"}), "Files in album Blue,Red");
    EXPECT_EQ(ViewStatusText(ViewKind::Artist, {"A"}), "Files by artist A");
    EXPECT_EQ(ViewStatusText(ViewKind::FileType, {"WAV audio file", "MPEG audio file"}),
              "WAV audio file Files");
}
