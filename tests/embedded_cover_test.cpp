/*
 * Tests that EmbedCover writes a JPEG cover into MP3, M4A, WAV and AIFF files and that
 * ReadEmbeddedCover reads it back with its extension. A suite with one parameter per file kind
 * runs the same round trip on each kind, and a second embed must replace the first cover. The
 * format tests then open the result with TagLib to check the ID3v2.4 APIC frame and the MP4 covr
 * item, and that the title and artist survive. A final test checks that a file that cannot hold
 * pictures is refused with an error naming its path, and that reading such a file, or one that
 * does not exist, yields no cover.
 */
#include "app/output/embedded_cover.h"
#include "tests/support/temp_folder.h"
#include "tools/audio_writer.h"

#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

#include <functional>
#include <stdexcept>

namespace {

using Bytes = std::vector<std::byte>;
using testsupport::TempFolder;

// The marker byte tells two covers apart; every picture is seven bytes long, which the ID3 test
// checks.
Bytes Jpeg(std::uint8_t marker) {
    // Enough of a JPEG for a tag: its start, some bytes, its end.
    return {std::byte{0xFF}, std::byte{0xD8}, std::byte{0xFF}, std::byte{0xE0},
            std::byte{marker}, std::byte{0xFF}, std::byte{0xD9}};
}

// The title and artist give the format tests frames that the cover write must keep.
audiowriter::Tags TitleOnly() {
    audiowriter::Tags tags;
    tags.title = "Kept Title";
    tags.artist = "Kept Artist";
    return tags;
}

// Each instance writes fresh file bytes, so every test starts from a file without a cover.
struct FileKind {
    const char* extension;
    std::function<Bytes()> write;
};

class EmbeddedCoverTest : public testing::TestWithParam<FileKind> {
protected:
    // Writes song plus the kind's extension into this test's folder and returns the path as a
    // string.
    std::string Write() {
        return folder.WriteFile(std::string("song") + GetParam().extension, GetParam().write())
            .string();
    }
    TempFolder folder;
};

TEST_P(EmbeddedCoverTest, AFileWithoutAPictureHasNone) {
    EXPECT_FALSE(ReadEmbeddedCover(Write()));
}

TEST_P(EmbeddedCoverTest, AnEmbeddedCoverIsReadBackAndReplacesTheEarlierOne) {
    const std::string path = Write();
    EmbedCover(path, Jpeg(1));
    EXPECT_EQ(ReadEmbeddedCover(path), (CoverPicture{Jpeg(1), ".jpg"}));
    // A second embed must replace the first picture rather than add another, so reading returns
    // only Jpeg(2).
    EmbedCover(path, Jpeg(2));
    EXPECT_EQ(ReadEmbeddedCover(path), (CoverPicture{Jpeg(2), ".jpg"}));
}

// The WAV and AIFF files get no tags at all: 4410 silent samples at 44100 Hz, a tenth of a second.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EmbeddedCoverTest,
    testing::Values(
        FileKind{".mp3", [] { return audiowriter::WriteMp3({{440, 0.2}}, TitleOnly()); }},
        FileKind{".m4a", [] { return audiowriter::WriteSilentAacM4a(0.2, 44100, TitleOnly()); }},
        FileKind{".wav",
                 [] { return audiowriter::WriteWav(std::vector<std::int16_t>(4410), 44100); }},
        FileKind{".aif",
                 [] { return audiowriter::WriteAiff(std::vector<std::int16_t>(4410), 44100); }}));

TEST(EmbeddedCoverId3Test, WritesAnId3v24FrontCoverAndKeepsTheOtherFrames) {
    TempFolder folder;
    const std::string path =
        folder.WriteFile("song.mp3", audiowriter::WriteMp3({{440, 0.2}}, TitleOnly())).string();
    EmbedCover(path, Jpeg(7));
    // Passing false tells TagLib not to read the audio properties, since only the tag is checked.
    TagLib::MPEG::File file(path.c_str(), false);
    ASSERT_TRUE(file.hasID3v2Tag());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    EXPECT_EQ(tag->header()->majorVersion(), 4u);
    EXPECT_EQ(tag->title(), "Kept Title");
    EXPECT_EQ(tag->artist(), "Kept Artist");
    // Exactly one APIC frame must remain, with the front cover type and the full seven bytes.
    ASSERT_EQ(tag->frameList("APIC").size(), 1u);
    const auto* picture =
        dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(tag->frameList("APIC").front());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->type(), TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    EXPECT_EQ(picture->mimeType(), "image/jpeg");
    EXPECT_EQ(picture->picture().size(), 7u);
}

TEST(EmbeddedCoverId3Test, AFrontCoverWinsOverAnEarlierPictureOfAnotherKind) {
    TempFolder folder;
    const std::string path =
        folder.WriteFile("song.mp3", audiowriter::WriteMp3({{440, 0.2}}, TitleOnly())).string();
    {
        // The scope closes this TagLib file after save, before the code under test opens the same
        // path.
        TagLib::MPEG::File file(path.c_str(), false);
        // After addFrame the frame belongs to the tag.
        auto* back = new TagLib::ID3v2::AttachedPictureFrame;
        back->setType(TagLib::ID3v2::AttachedPictureFrame::BackCover);
        back->setPicture(TagLib::ByteVector("\x89PNG\r\n\x1A\n....", 12));
        file.ID3v2Tag(true)->addFrame(back);
        file.save();
    }
    // With only a back cover present, reading still returns it, and the picture's bytes give the
    // .png extension.
    const auto onlyBack = ReadEmbeddedCover(path);
    ASSERT_TRUE(onlyBack);
    EXPECT_EQ(onlyBack->Extension, ".png");
    // The embedded front cover must then be the one read, with its JPEG bytes and extension.
    EmbedCover(path, Jpeg(3));
    EXPECT_EQ(ReadEmbeddedCover(path), (CoverPicture{Jpeg(3), ".jpg"}));
}

TEST(EmbeddedCoverMp4Test, WritesTheCovrItemAsJpeg) {
    TempFolder folder;
    const std::string path =
        folder.WriteFile("song.m4a", audiowriter::WriteSilentAacM4a(0.2, 44100, TitleOnly()))
            .string();
    EmbedCover(path, Jpeg(9));
    TagLib::MP4::File file(path.c_str(), false);
    ASSERT_TRUE(file.tag()->contains("covr"));
    const TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers.front().format(), TagLib::MP4::CoverArt::JPEG);
    EXPECT_EQ(file.tag()->title(), "Kept Title");
}

TEST(EmbeddedCoverFailureTest, AFileThatHoldsNoPicturesIsRefusedWithItsName) {
    TempFolder folder;
    const std::string text = folder.WriteFile("notes.txt", "not a song").string();
    try {
        EmbedCover(text, Jpeg(1));
        // Reached only when EmbedCover does not throw.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The error message must contain the full path of the refused file.
        EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
    }
    // Reading never throws for these: a text file and a file that does not exist both give no
    // cover.
    EXPECT_FALSE(ReadEmbeddedCover(text));
    EXPECT_FALSE(ReadEmbeddedCover((folder.Path() / "missing.mp3").string()));
}

} // namespace
