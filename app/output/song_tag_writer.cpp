/*
 * Writes a song's database details into an audio file's tags with TagLib. WriteSongTags maps the
 * Windows path to a host path, sniffs the format from the file's first bytes and passes both to
 * WriteTo, which opens the file with the matching TagLib class and fills its ID3v2 tag through
 * WriteId3 or its MP4 items through WriteMp4. Each setter skips an empty value and replaces only
 * the frames it writes, so the file's other tags survive. Failures come back as text, never as an
 * exception.
 */
#include "app/output/song_tag_writer.h"

#include "app/database/audio_format.h"
#include "app/database/song.h"
#include "app/database/track_facts.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text.h"

#include <taglib/aifffile.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace {

// POPM frames with this email are the only ones replaced; ratings kept under any other email stay.
constexpr const char* kRatingEmail = "no@email";

TagLib::String Utf8(const std::u16string& text) {
    return TagLib::String(platform::text::WideToAnsi(text), TagLib::String::UTF8);
}

TagLib::String Number(std::int64_t value) {
    return TagLib::String(std::to_string(value), TagLib::String::UTF8);
}

// "n" or "n/N"; empty for no number.
TagLib::String NumberOf(std::int32_t number, std::int32_t count) {
    // A zero or negative number gives an empty text, which the setters skip; 3 of 12 gives "3/12",
    // 3 with a count of 0 gives "3".
    if (number <= 0)
        return {};
    return count > 0 ? Number(number) + "/" + Number(count) : Number(number);
}

// Whole stars, 1 to 5; 0 for no rating.
int Stars(std::int32_t rating) {
    if (rating <= 0)
        return 0;
    // Adding 10 rounds to the nearest 20: 50 gives 3, 49 gives 2; any positive rating below 10
    // still gives 1, and 90 or more gives 5.
    return std::clamp((rating + 10) / 20, 1, 5);
}

// The stars as FMPS writes them, a fraction of five: "0.6".
TagLib::String FmpsRating(int stars) {
    // Five stars is handled apart because 5 * 2 would give "0.10"; three stars give "0.6".
    return stars == 5 ? TagLib::String("1.0") : TagLib::String("0." + std::to_string(stars * 2));
}

// --- ID3v2 ---

void SetText(TagLib::ID3v2::Tag& tag, const char* id, const TagLib::String& text) {
    // An empty value leaves the file's existing frame in place rather than clearing it.
    if (text.isEmpty())
        return;
    // Removing first leaves exactly one frame of this id.
    tag.removeFrames(id);
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(text);
    tag.addFrame(frame);
}

void SetUserText(TagLib::ID3v2::Tag& tag, const char* description, const TagLib::String& text) {
    std::vector<TagLib::ID3v2::Frame*> earlier;
    // Matching frames are collected before any is removed, so the list is not changed while it is
    // walked; the description compares without regard to case.
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        const auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (user && user->description().upper() == TagLib::String(description).upper())
            earlier.push_back(frame);
    }
    for (TagLib::ID3v2::Frame* frame : earlier)
        tag.removeFrame(frame);
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(description);
    frame->setText(text);
    tag.addFrame(frame);
}

void SetComment(TagLib::ID3v2::Tag& tag, const TagLib::String& text) {
    if (text.isEmpty())
        return;
    std::vector<TagLib::ID3v2::Frame*> earlier;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM")) {
        const auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame);
        // Only comments without a description are replaced; comments with a description remain.
        if (comment && comment->description().isEmpty())
            earlier.push_back(frame);
    }
    for (TagLib::ID3v2::Frame* frame : earlier)
        tag.removeFrame(frame);
    auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    frame->setLanguage("eng");
    frame->setText(text);
    tag.addFrame(frame);
}

void SetPopularimeter(TagLib::ID3v2::Tag& tag, int stars, std::uint32_t plays) {
    // Indexed by the whole stars from Stars, so 1 to 5 stay in bounds; index 0 is not reached, as
    // only a positive star count calls this.
    constexpr std::array<int, 6> kRatingByte = {0, 1, 64, 128, 196, 255};
    std::vector<TagLib::ID3v2::Frame*> earlier;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("POPM")) {
        const auto* popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(frame);
        if (popm && popm->email() == kRatingEmail)
            earlier.push_back(frame);
    }
    for (TagLib::ID3v2::Frame* frame : earlier)
        tag.removeFrame(frame);
    auto* frame = new TagLib::ID3v2::PopularimeterFrame();
    frame->setEmail(kRatingEmail);
    frame->setRating(kRatingByte[static_cast<std::size_t>(stars)]);
    // The counter carries the play count, so it is written only when there is a rating to write a
    // POPM frame for.
    frame->setCounter(plays);
    tag.addFrame(frame);
}

void WriteId3(TagLib::ID3v2::Tag& tag, const TSong& song, const TrackFacts& facts) {
    SetText(tag, "TIT2", Utf8(song.Title));
    SetText(tag, "TPE1", Utf8(song.Artist));
    SetText(tag, "TALB", Utf8(song.Album));
    SetText(tag, "TPE2", Utf8(facts.AlbumArtist));
    SetText(tag, "TCON", Utf8(song.Genre));
    SetText(tag, "TCOM", Utf8(song.Composer));
    SetText(tag, "GRP1", Utf8(song.Grouping));
    SetComment(tag, Utf8(song.Comment));
    // Year, compilation and BPM are written only when set; a false compilation flag leaves an
    // existing TCMP frame alone.
    if (facts.Year > 0)
        SetText(tag, "TDRC", Number(facts.Year));
    SetText(tag, "TRCK", NumberOf(facts.TrackNumber, facts.TrackCount));
    SetText(tag, "TPOS", NumberOf(facts.DiscNumber, facts.DiscCount));
    if (facts.Compilation)
        SetText(tag, "TCMP", "1");
    if (facts.Bpm > 0)
        SetText(tag, "TBPM", Number(facts.Bpm));
    if (const int stars = Stars(facts.Rating); stars > 0) {
        SetPopularimeter(tag, stars, facts.PlayCount);
        SetUserText(tag, "FMPS_Rating", FmpsRating(stars));
    }
    // With a play count but no rating, the count goes only to the TXXX frame, since no POPM frame
    // is written.
    if (facts.PlayCount > 0)
        SetUserText(tag, "FMPS_Playcount", Number(facts.PlayCount));
}

// --- MP4 ---

void SetItem(TagLib::MP4::Tag& tag, const char* key, const TagLib::String& text) {
    if (!text.isEmpty())
        tag.setItem(key, TagLib::StringList(text));
}

void WriteMp4(TagLib::MP4::Tag& tag, const TSong& song, const TrackFacts& facts) {
    SetItem(tag, "\251nam", Utf8(song.Title));
    SetItem(tag, "\251ART", Utf8(song.Artist));
    SetItem(tag, "\251alb", Utf8(song.Album));
    SetItem(tag, "aART", Utf8(facts.AlbumArtist));
    if (!song.Genre.empty()) {
        tag.removeItem("gnre"); // a numbered genre would stand beside the named one
        SetItem(tag, "\251gen", Utf8(song.Genre));
    }
    SetItem(tag, "\251wrt", Utf8(song.Composer));
    SetItem(tag, "\251grp", Utf8(song.Grouping));
    SetItem(tag, "\251cmt", Utf8(song.Comment));
    if (facts.Year > 0)
        SetItem(tag, "\251day", Number(facts.Year));
    if (facts.TrackNumber > 0)
        tag.setItem("trkn", TagLib::MP4::Item(facts.TrackNumber, std::max(facts.TrackCount, 0)));
    if (facts.DiscNumber > 0)
        tag.setItem("disk", TagLib::MP4::Item(facts.DiscNumber, std::max(facts.DiscCount, 0)));
    if (facts.Compilation)
        tag.setItem("cpil", TagLib::MP4::Item(true));
    if (facts.Bpm > 0)
        tag.setItem("tmpo", TagLib::MP4::Item(facts.Bpm));
    // MP4 has no POPM frame here; rating and play count go only to the freeform FMPS items.
    if (const int stars = Stars(facts.Rating); stars > 0)
        SetItem(tag, "----:com.apple.iTunes:FMPS_Rating", FmpsRating(stars));
    if (facts.PlayCount > 0)
        SetItem(tag, "----:com.apple.iTunes:FMPS_Playcount", Number(facts.PlayCount));
}

AudioFormat FormatOf(const std::string& path) {
    platform::files::InputFile file(path);
    std::vector<std::byte> head(4096);
    // Shrinks to what was read, so a file shorter than 4096 bytes is sniffed from its real bytes
    // only.
    head.resize(file.Read(head.data(), head.size()));
    return SniffAudioFormat(head);
}

const char* const kUnreadable = "TagLib cannot read the file";
const char* const kUnsaved = "TagLib could not save the file";

std::optional<std::string> WriteTo(const std::string& host, AudioFormat format, const TSong& song,
                                   const TrackFacts& facts) {
    switch (format) {
    case AudioFormat::Mpeg: {
        // The false skips reading audio properties, which writing tags does not need.
        TagLib::MPEG::File file(host.c_str(), false);
        if (!file.isValid())
            return kUnreadable;
        // ID3v2Tag(true) creates the tag when the file has none.
        WriteId3(*file.ID3v2Tag(true), song, facts);
        // Saves only the ID3v2 tag, as version 2.4; StripNone keeps any other tags in the file and
        // DoNotDuplicate keeps the values from being copied into them.
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                       TagLib::File::DoNotDuplicate))
            return kUnsaved;
        return std::nullopt;
    }
    case AudioFormat::Mpeg4: {
        TagLib::MP4::File file(host.c_str(), false);
        // A file TagLib opens without an MP4 tag is reported as unreadable rather than given one.
        if (!file.isValid() || !file.tag())
            return kUnreadable;
        WriteMp4(*file.tag(), song, facts);
        if (!file.save())
            return kUnsaved;
        return std::nullopt;
    }
    case AudioFormat::Wav: {
        TagLib::RIFF::WAV::File file(host.c_str(), false);
        if (!file.isValid())
            return kUnreadable;
        WriteId3(*file.ID3v2Tag(), song, facts);
        if (!file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4))
            return kUnsaved;
        return std::nullopt;
    }
    case AudioFormat::Aiff: {
        TagLib::RIFF::AIFF::File file(host.c_str(), false);
        if (!file.isValid())
            return kUnreadable;
        WriteId3(*file.tag(), song, facts);
        if (!file.save(TagLib::ID3v2::v4))
            return kUnsaved;
        return std::nullopt;
    }
    // These formats are left untouched, and falling through to nullopt reports that as success.
    case AudioFormat::AudibleMpeg4:
    case AudioFormat::Audible:
    case AudioFormat::None:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> WriteSongTags(const std::string& path, const TSong& song,
                                         const TrackFacts& facts) {
    try {
        const std::optional<std::string> host = platform::Drives().ToHostPath(path);
        if (!host)
            return "no such drive: " + path;
        // The format is sniffed through the Windows path, while TagLib opens the host path.
        return WriteTo(*host, FormatOf(path), song, facts);
    } catch (const std::exception& error) {
        // Any std::exception from the file layer or TagLib becomes the returned text.
        return error.what();
    }
}
