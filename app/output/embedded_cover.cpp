/*
 * Reads and writes the cover picture inside song files through TagLib. Reading opens the file
 * without audio properties and picks its kind by dynamic_cast on the concrete TagLib file. It then
 * hands the ID3v2 or MP4 tag to a per-format chooser, which copies the picture bytes and names
 * their extension from the bytes alone. Writing branches on the same kinds and puts the JPEG in as
 * the only front cover (ID3v2) or the only covr item (MP4), then saves. A null file, an
 * unsupported kind or a failed save becomes std::runtime_error.
 */
#include "app/output/embedded_cover.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Compared with the first bytes of a picture: only a picture at least this long whose opening
// matches every byte counts as PNG.
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

CoverPicture PictureOf(const TagLib::ByteVector& data) {
    // The bytes are copied into the picture, so it outlives the TagLib file. The extension comes
    // from those bytes, not from any MIME type or format the tag states.
    const auto* first = reinterpret_cast<const std::byte*>(data.data());
    CoverPicture picture{{first, first + data.size()}, {}};
    picture.Extension = CoverExtensionOf(picture.Bytes);
    return picture;
}

std::optional<CoverPicture> CoverOfId3(const TagLib::ID3v2::Tag* tag) {
    if (!tag)
        return std::nullopt;
    const TagLib::ID3v2::FrameList& frames = tag->frameList("APIC");
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    // Frames with empty picture data are passed over. The first usable frame is taken, and a front
    // cover replaces it only while the chosen one is not already a front cover. For frames [band
    // logo, front cover A, front cover B] the result is A.
    for (TagLib::ID3v2::Frame* frame : frames) {
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture || picture->picture().isEmpty())
            continue;
        if (!chosen || (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                        chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover))
            chosen = picture;
    }
    if (!chosen)
        return std::nullopt;
    return PictureOf(chosen->picture());
}

std::optional<CoverPicture> CoverOfMp4(const TagLib::MP4::Tag* tag) {
    if (!tag || !tag->contains("covr"))
        return std::nullopt;
    // Only the first covr entry that has data is used; its stated image format is ignored in
    // favour of the bytes.
    for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
        if (!art.data().isEmpty())
            return PictureOf(art.data());
    }
    return std::nullopt;
}

// Replaces the tag's front covers with `jpeg`.
void PutFrontCover(TagLib::ID3v2::Tag& tag, const TagLib::ByteVector& jpeg) {
    // The list is copied, so removing frames from the tag does not disturb this loop. Every front
    // cover goes; pictures of other types stay.
    const TagLib::ID3v2::FrameList frames = tag.frameList("APIC");
    for (TagLib::ID3v2::Frame* frame : frames) {
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (picture && picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            tag.removeFrame(frame);
    }
    // The tag takes ownership in addFrame, hence release rather than letting the unique_ptr free
    // the frame.
    auto frame = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
    frame->setMimeType("image/jpeg");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setTextEncoding(TagLib::String::UTF8);
    frame->setPicture(jpeg);
    tag.addFrame(frame.release());
}

} // namespace

std::string CoverExtensionOf(std::span<const std::byte> picture) {
    return picture.size() >= sizeof kPngSignature &&
                   std::memcmp(picture.data(), kPngSignature, sizeof kPngSignature) == 0
               ? ".png"
               : ".jpg";
}

std::optional<CoverPicture> ReadEmbeddedCover(const std::string& hostPath) {
    // false skips reading audio properties, since only the tags are needed.
    const TagLib::FileRef file(hostPath.c_str(), false);
    if (file.isNull())
        return std::nullopt;
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file()))
        return CoverOfId3(mpeg->ID3v2Tag());
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file()))
        return CoverOfMp4(mp4->tag());
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file()))
        return wav->hasID3v2Tag() ? CoverOfId3(wav->ID3v2Tag()) : std::nullopt;
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file.file()))
        return aiff->hasID3v2Tag() ? CoverOfId3(aiff->tag()) : std::nullopt;
    return std::nullopt;
}

void EmbedCover(const std::string& hostPath, std::span<const std::byte> jpeg) {
    // The bytes are copied into a TagLib buffer, whose length is an unsigned int.
    const TagLib::ByteVector bytes(reinterpret_cast<const char*>(jpeg.data()),
                                   static_cast<unsigned int>(jpeg.size()));
    TagLib::FileRef file(hostPath.c_str(), false);
    bool saved = false;
    if (file.isNull()) {
        throw std::runtime_error("Cannot embed a cover in " + hostPath +
                                 ": not a song file that can be tagged");
    } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file())) {
        // true makes TagLib create an ID3v2 tag when the MP3 has none, so the dereference has a
        // tag to work on.
        PutFrontCover(*mpeg->ID3v2Tag(true), bytes);
        // Only the ID3v2 tag is saved, as version 2.4; no other tag is stripped or filled from it.
        saved = mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                           TagLib::File::DoNotDuplicate);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file())) {
        TagLib::MP4::CoverArtList covers;
        // covr is set to a list holding just this JPEG, so any earlier covers of the MP4 file are
        // dropped.
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, bytes));
        mp4->tag()->setItem("covr", TagLib::MP4::Item(covers));
        saved = mp4->save();
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file())) {
        PutFrontCover(*wav->ID3v2Tag(), bytes);
        saved = wav->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone,
                          TagLib::ID3v2::v4);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file.file())) {
        PutFrontCover(*aiff->tag(), bytes);
        saved = aiff->save(TagLib::ID3v2::v4);
    } else {
        throw std::runtime_error("Cannot embed a cover in " + hostPath +
                                 ": its kind of file holds no pictures");
    }
    // A save that TagLib reports as failed becomes an error naming the file rather than a silent
    // miss.
    if (!saved)
        throw std::runtime_error("Cannot embed a cover in " + hostPath + ": it cannot be saved");
}
