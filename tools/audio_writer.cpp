/*
 * Builds small audio files in memory for tests: WAV and AIFF with 16-bit mono PCM, MP3 made of
 * synthetic one-line granules, and M4A holding either silent AAC frames or verbatim ALAC frames.
 * Little Put helpers append fixed-width numbers to a byte vector, and Box and Descriptor wrap
 * parts in sized containers. Tags become an ID3v2 tag for WAV, AIFF and MP3, or an MP4 udta box
 * for M4A, and a tag that is Empty is left out altogether. RenderNotes turns notes into samples
 * for the PCM and ALAC writers, while WriteMp3 maps notes straight to spectral lines. The codec
 * writers fill a SampleTable that WriteM4a lays out behind a movie box.
 */
#include "tools/audio_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace audiowriter {

namespace {

using Bytes = std::vector<std::byte>;

// Copies each char as one byte with no terminator, so UTF-8 text passes through unchanged.
void PutAscii(Bytes& out, std::string_view text) {
    for (char c : text) {
        out.push_back(static_cast<std::byte>(c));
    }
}

// Keeps only the low 8 bits; the wider writers below build on it by shifting.
void PutByte(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::byte>(value & 0xFF));
}

void PutLE16(Bytes& out, std::uint32_t value) {
    PutByte(out, value);
    PutByte(out, value >> 8);
}

void PutLE32(Bytes& out, std::uint32_t value) {
    PutLE16(out, value);
    PutLE16(out, value >> 16);
}

void PutBE16(Bytes& out, std::uint32_t value) {
    PutByte(out, value >> 8);
    PutByte(out, value);
}

void PutBE32(Bytes& out, std::uint32_t value) {
    PutBE16(out, value >> 16);
    PutBE16(out, value);
}

void PutBE64(Bytes& out, std::uint64_t value) {
    PutBE32(out, static_cast<std::uint32_t>(value >> 32));
    PutBE32(out, static_cast<std::uint32_t>(value));
}

void PutZeros(Bytes& out, std::size_t count) {
    out.insert(out.end(), count, std::byte{0});
}

void PutBytes(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Sizes above 0xFFFFFFF0 throw std::length_error, so any size that passes still fits a 32-bit
// field after up to 15 more bytes are added, such as the 8 that TagChunkSize adds.
std::uint32_t CheckedSize(std::size_t size, const char* what) {
    if (size > 0xFFFFFFF0u) {
        throw std::length_error(std::string("audio writer: ") + what + " is too large");
    }
    return static_cast<std::uint32_t>(size);
}

// AIFF keeps its sample rate as an 80-bit IEEE 754 extended number.
void PutExtended80(Bytes& out, std::uint32_t value) {
    // Zero has no leading bit to normalise, so it is written as ten zero bytes.
    if (value == 0) {
        PutZeros(out, 10);
        return;
    }
    // The mantissa keeps an explicit leading 1 in its top bit. For 44 100 the highest bit is 15,
    // so the exponent is 16383 + 15 = 0x400E, and the mantissa is 0xAC44 shifted left by 48.
    const int highestBit = std::bit_width(value) - 1;
    PutBE16(out, static_cast<std::uint32_t>(16383 + highestBit));
    PutBE64(out, static_cast<std::uint64_t>(value) << (63 - highestBit));
}

// --- MPEG-4 boxes ---

Bytes Box(std::string_view type, std::initializer_list<Bytes> parts) {
    // The size counts the 8-byte header plus every part, so `type` must be four characters for the
    // size to match the bytes written.
    std::size_t size = 8;
    for (const Bytes& part : parts) {
        size += part.size();
    }
    Bytes box;
    box.reserve(size);
    PutBE32(box, CheckedSize(size, "an MPEG-4 box"));
    PutAscii(box, type);
    for (const Bytes& part : parts) {
        PutBytes(box, part);
    }
    return box;
}

Bytes FullBoxHeader(std::uint32_t version, std::uint32_t flags) {
    Bytes out;
    // The version goes in the top byte and the flags in the low 24 bits.
    PutBE32(out, (version << 24) | (flags & 0xFFFFFF));
    return out;
}

void PutUnityMatrix(Bytes& out) {
    // A unity matrix: 1.0 in 16.16 fixed point for the two scale entries, and 1.0 in 2.30 fixed
    // point for the last one.
    const std::uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (std::uint32_t value : matrix) {
        PutBE32(out, value);
    }
}

Bytes MovieHeader(std::uint32_t timescale, std::uint32_t duration) {
    Bytes body = FullBoxHeader(0, 0);
    PutBE32(body, 0); // creation time: fixed, so that output is reproducible
    PutBE32(body, 0); // modification time
    PutBE32(body, timescale);
    PutBE32(body, duration);
    PutBE32(body, 0x10000); // rate 1.0
    PutBE16(body, 0x100);   // volume 1.0
    PutZeros(body, 10);
    PutUnityMatrix(body);
    // The 24 zero bytes are the pre-defined fields; version 0 keeps every time and duration field
    // 32 bits wide.
    PutZeros(body, 24);
    // The only track written has id 1, so the next free id is 2.
    PutBE32(body, 2); // next track id
    return Box("mvhd", {body});
}

Bytes TrackHeader(std::uint32_t duration) {
    Bytes body = FullBoxHeader(0, 0x7); // enabled, in movie, in preview
    PutBE32(body, 0);
    PutBE32(body, 0);
    PutBE32(body, 1); // track id
    PutBE32(body, 0);
    PutBE32(body, duration);
    PutZeros(body, 8);
    PutBE16(body, 0);     // layer
    PutBE16(body, 0);     // alternate group
    PutBE16(body, 0x100); // volume 1.0
    PutBE16(body, 0);
    PutUnityMatrix(body);
    PutBE32(body, 0); // width
    PutBE32(body, 0); // height
    return Box("tkhd", {body});
}

Bytes MediaHeader(std::uint32_t timescale, std::uint32_t duration) {
    Bytes body = FullBoxHeader(0, 0);
    PutBE32(body, 0);
    PutBE32(body, 0);
    PutBE32(body, timescale);
    PutBE32(body, duration);
    PutBE16(body, 0x55C4); // language "und"
    PutBE16(body, 0);
    return Box("mdhd", {body});
}

Bytes SoundHandler() {
    Bytes body = FullBoxHeader(0, 0);
    // Pre-defined zero, then the handler type, 12 reserved bytes, and the name with its
    // terminating zero.
    PutBE32(body, 0);
    PutAscii(body, "soun");
    PutZeros(body, 12);
    PutAscii(body, "SoundHandler");
    PutZeros(body, 1);
    return Box("hdlr", {body});
}

Bytes DataInformation() {
    // Flag 1 on the url entry marks the media as kept in this same file, so no location string
    // follows; the dref holds exactly that one entry.
    Bytes selfContained = FullBoxHeader(0, 1);
    Bytes references = FullBoxHeader(0, 0);
    PutBE32(references, 1);
    PutBytes(references, Box("url ", {selfContained}));
    return Box("dinf", {Box("dref", {references})});
}

// The AudioSampleEntry fields shared by every mono 16-bit sample description.
Bytes AudioSampleEntryFields(std::uint32_t sampleRate) {
    // The rate is stored as 16.16 fixed point, so zero or anything above 65 535 Hz cannot be
    // written. For example, 48 000 is written as 0xBB800000.
    if (sampleRate == 0 || sampleRate > 0xFFFF) {
        throw std::invalid_argument("audio writer: an MPEG-4 sample entry cannot hold " +
                                    std::to_string(sampleRate) + " Hz");
    }
    Bytes fields;
    PutZeros(fields, 6);
    // Index 1 points at the single dref entry written by DataInformation.
    PutBE16(fields, 1); // data reference index
    PutZeros(fields, 8);
    PutBE16(fields, 1);  // channels
    PutBE16(fields, 16); // bits per sample
    PutBE16(fields, 0);
    PutBE16(fields, 0);
    PutBE32(fields, sampleRate << 16); // 16.16 fixed point
    return fields;
}

// --- Tags ---

// ID3v2.4 sizes are "syncsafe": seven bits a byte.
void PutSyncsafe32(Bytes& out, std::uint32_t value) {
    // Writes four bytes of seven bits each, highest group first, which covers values below 2^28.
    // For example, 266 becomes 00 00 02 0A.
    for (int shift = 21; shift >= 0; shift -= 7) {
        PutByte(out, (value >> shift) & 0x7F);
    }
}

Bytes Utf16WithByteOrderMark(std::string_view utf8) {
    Bytes out;
    // The byte order mark is written little-endian (FF FE), and every unit after it follows the
    // same order; no terminator is added.
    PutLE16(out, 0xFEFF);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte decides the sequence length and keeps its payload bits, and each
        // continuation byte adds six more. A sequence cut off at the end of the input is decoded
        // from the bytes that exist, and `i` then passes the end, which stops the loop.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1Fu
                             : length == 3 ? lead & 0x0Fu
                                           : lead & 0x07u;
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        i += length;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 gives 0xF600 after
        // subtracting, hence 0xD83D then 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            PutLE16(out, 0xD800 + (code >> 10));
            PutLE16(out, 0xDC00 + (code & 0x3FF));
        } else {
            PutLE16(out, code);
        }
    }
    return out;
}

// A text in the frame encoding of the version: 1 (UTF-16 with BOM) or 3 (UTF-8).
Bytes Id3Text(std::string_view utf8, Id3Version version) {
    if (version == Id3Version::V23) {
        return Utf16WithByteOrderMark(utf8);
    }
    Bytes out;
    PutAscii(out, utf8);
    return out;
}

Bytes Id3Frame(std::string_view id, const Bytes& body, Id3Version version) {
    Bytes frame;
    PutAscii(frame, id);
    const std::uint32_t size = CheckedSize(body.size(), "an ID3 frame");
    // Version 2.3 stores the frame size as a plain big-endian number, while 2.4 uses syncsafe
    // bytes like the tag header.
    if (version == Id3Version::V23) {
        PutBE32(frame, size);
    } else {
        PutSyncsafe32(frame, size);
    }
    PutBE16(frame, 0); // flags
    PutBytes(frame, body);
    return frame;
}

Bytes Id3TextFrame(std::string_view id, std::string_view utf8, Id3Version version) {
    Bytes body;
    // The encoding byte has to match what Id3Text produces for the same version.
    PutByte(body, version == Id3Version::V23 ? 1 : 3);
    PutBytes(body, Id3Text(utf8, version));
    return Id3Frame(id, body, version);
}

Bytes Id3CommentFrame(std::string_view utf8, Id3Version version) {
    Bytes body;
    PutByte(body, version == Id3Version::V23 ? 1 : 3);
    PutAscii(body, "eng");
    // The empty description is still written through Id3Text, so in 2.3 it is just a byte order
    // mark; then comes a terminator of two zero bytes for UTF-16 or one for UTF-8.
    PutBytes(body, Id3Text("", version)); // no description
    PutZeros(body, version == Id3Version::V23 ? 2 : 1);
    PutBytes(body, Id3Text(utf8, version));
    return Id3Frame("COMM", body, version);
}

// "7/12", "7", or nothing when both are 0.
std::string NumberPair(std::uint32_t number, std::uint32_t count) {
    if (number == 0 && count == 0) {
        return {};
    }
    // A count without a number still gives a pair, so number 0 with count 12 yields "0/12".
    return count == 0 ? std::to_string(number)
                      : std::to_string(number) + "/" + std::to_string(count);
}

// The bytes a tag chunk of RIFF or AIFF takes: header, tag, and a pad byte to an even size.
std::uint32_t TagChunkSize(const Bytes& tag) {
    // Zero means no chunk is written. Otherwise the result is 8 header bytes plus the tag rounded
    // up to even: a 301-byte tag takes 310.
    if (tag.empty()) {
        return 0;
    }
    return 8 + CheckedSize(tag.size() + tag.size() % 2, "a tag");
}

// An "ilst" item holding UTF-8 text.
Bytes Mp4TextItem(std::string_view type, std::string_view utf8) {
    Bytes data = FullBoxHeader(0, 1); // well-known type 1: UTF-8
    PutBE32(data, 0);                 // locale
    PutAscii(data, utf8);
    return Box(type, {Box("data", {data})});
}

// "trkn" or "disk": a number and a count, big-endian 16-bit, in a binary item (type 0); the
// track pair ends in two more zero bytes.
Bytes Mp4NumberPairItem(std::string_view type, std::uint32_t number, std::uint32_t count,
                        bool trailingZeros) {
    Bytes data = FullBoxHeader(0, 0);
    PutBE32(data, 0); // locale
    PutBE16(data, 0);
    // Two zero bytes lead the pair. PutBE16 keeps only the low 16 bits of the number and count.
    PutBE16(data, number);
    PutBE16(data, count);
    if (trailingZeros) {
        PutBE16(data, 0);
    }
    return Box(type, {Box("data", {data})});
}

Bytes Mp4UserData(const Tags& tags) {
    // The check covers the POPM fields too, which are not written here, so tags holding only those
    // still produce a udta box with an empty ilst.
    if (tags.Empty()) {
        return {};
    }
    Bytes items;
    const std::pair<std::string_view, const std::string*> fields[] = {
        {"\xA9"
         "nam",
         &tags.title},
        {"\xA9"
         "alb",
         &tags.album},
        {"\xA9"
         "ART",
         &tags.artist},
        {"\xA9"
         "gen",
         &tags.genre},
        {"\xA9"
         "wrt",
         &tags.composer},
        {"\xA9"
         "cmt",
         &tags.comment},
        {"\xA9"
         "grp",
         &tags.grouping},
    };
    // Text items are written in the array's order, and empty strings are skipped.
    for (const auto& [type, text] : fields) {
        if (!text->empty()) {
            PutBytes(items, Mp4TextItem(type, *text));
        }
    }
    if (!tags.albumArtist.empty()) {
        PutBytes(items, Mp4TextItem("aART", tags.albumArtist));
    }
    if (tags.year != 0) {
        PutBytes(items, Mp4TextItem("\xA9"
                                    "day",
                                    std::to_string(tags.year)));
    }
    if (tags.trackNumber != 0 || tags.trackCount != 0) {
        PutBytes(items, Mp4NumberPairItem("trkn", tags.trackNumber, tags.trackCount, true));
    }
    if (tags.discNumber != 0 || tags.discCount != 0) {
        PutBytes(items, Mp4NumberPairItem("disk", tags.discNumber, tags.discCount, false));
    }
    if (tags.compilation) {
        // The flag travels as one byte holding 1, and the tempo as a 16-bit value, both typed as
        // signed integers.
        Bytes data = FullBoxHeader(0, 21); // well-known type 21: a signed integer
        PutBE32(data, 0);
        PutByte(data, 1);
        PutBytes(items, Box("cpil", {Box("data", {data})}));
    }
    if (tags.bpm != 0) {
        Bytes data = FullBoxHeader(0, 21);
        PutBE32(data, 0);
        PutBE16(data, tags.bpm);
        PutBytes(items, Box("tmpo", {Box("data", {data})}));
    }
    for (const auto& [name, value] :
         {std::pair<std::string_view, const std::string*>{"FMPS_Rating", &tags.fmpsRating},
          {"FMPS_Playcount", &tags.fmpsPlaycount}}) {
        if (!value->empty()) {
            // A freeform item is made of three boxes, mean, name and data, and is written only
            // when its value is not empty.
            Bytes mean = FullBoxHeader(0, 0);
            PutAscii(mean, "com.apple.iTunes");
            Bytes itemName = FullBoxHeader(0, 0);
            PutAscii(itemName, name);
            Bytes data = FullBoxHeader(0, 1);
            PutBE32(data, 0);
            PutAscii(data, *value);
            PutBytes(items, Box("----", {Box("mean", {mean}), Box("name", {itemName}),
                                         Box("data", {data})}));
        }
    }
    Bytes handler = FullBoxHeader(0, 0);
    PutBE32(handler, 0);
    PutAscii(handler, "mdirappl");
    PutZeros(handler, 9);
    // meta is a full box, so its four version and flag bytes come before the handler and the item
    // list.
    Bytes meta = FullBoxHeader(0, 0);
    PutBytes(meta, Box("hdlr", {handler}));
    PutBytes(meta, Box("ilst", {items}));
    return Box("udta", {Box("meta", {meta})});
}

// frames and durations run in parallel, one duration for each frame; the duration is counted in
// samples, which is also the timescale because sampleRate is used for both.
struct SampleTable {
    Bytes sampleDescription;              // the one entry of stsd
    std::vector<Bytes> frames;            // one sample each
    std::vector<std::uint32_t> durations; // samples per frame
    std::uint32_t sampleRate = 0;
};

Bytes WriteM4a(const SampleTable& table, const Tags& tags) {
    const std::size_t frameCount = table.frames.size();
    // The total duration is the sum of the frame durations, in sample-rate units, and serves as
    // the duration of the movie, track and media alike.
    std::uint32_t duration = 0;
    for (std::uint32_t frameDuration : table.durations) {
        duration += frameDuration;
    }

    Bytes descriptions = FullBoxHeader(0, 0);
    PutBE32(descriptions, 1);
    PutBytes(descriptions, table.sampleDescription);

    // Runs of equal frame durations.
    Bytes timeToSample = FullBoxHeader(0, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    // Adjacent equal durations merge into one run: durations 4096, 4096 and 1000 give the runs (2,
    // 4096) and (1, 1000).
    for (std::uint32_t frameDuration : table.durations) {
        if (!runs.empty() && runs.back().second == frameDuration) {
            ++runs.back().first;
        } else {
            runs.emplace_back(1, frameDuration);
        }
    }
    PutBE32(timeToSample, static_cast<std::uint32_t>(runs.size()));
    for (const auto& [count, delta] : runs) {
        PutBE32(timeToSample, count);
        PutBE32(timeToSample, delta);
    }

    // Every frame in one chunk.
    Bytes sampleToChunk = FullBoxHeader(0, 0);
    // With frames present there is one entry: chunk 1 holds every frame and uses description 1.
    // With no frames, the table is empty.
    PutBE32(sampleToChunk, frameCount == 0 ? 0 : 1);
    if (frameCount != 0) {
        PutBE32(sampleToChunk, 1);
        PutBE32(sampleToChunk, static_cast<std::uint32_t>(frameCount));
        PutBE32(sampleToChunk, 1);
    }

    Bytes sampleSizes = FullBoxHeader(0, 0);
    // A default size of 0 means each frame's size is listed after the count.
    PutBE32(sampleSizes, 0); // sizes listed one by one
    PutBE32(sampleSizes, static_cast<std::uint32_t>(frameCount));
    std::size_t mediaSize = 0;
    for (const Bytes& frame : table.frames) {
        PutBE32(sampleSizes, CheckedSize(frame.size(), "an MPEG-4 frame"));
        mediaSize += frame.size();
    }

    Bytes fileType;
    PutAscii(fileType, "M4A ");
    PutBE32(fileType, 0);
    PutAscii(fileType, "M4A mp42isom");
    const Bytes fileTypeBox = Box("ftyp", {fileType});

    // The movie box comes before the media, so its size fixes where the media starts.
    auto movieBox = [&](std::uint32_t mediaOffset) {
        Bytes chunkOffsets = FullBoxHeader(0, 0);
        PutBE32(chunkOffsets, frameCount == 0 ? 0 : 1);
        if (frameCount != 0) {
            PutBE32(chunkOffsets, mediaOffset);
        }
        Bytes soundHeader = FullBoxHeader(0, 0);
        PutBE32(soundHeader, 0); // balance, reserved
        const Bytes sampleTable =
            Box("stbl", {Box("stsd", {descriptions}), Box("stts", {timeToSample}),
                         Box("stsc", {sampleToChunk}), Box("stsz", {sampleSizes}),
                         Box("stco", {chunkOffsets})});
        const Bytes media = Box(
            "mdia", {MediaHeader(table.sampleRate, duration), SoundHandler(),
                     Box("minf", {Box("smhd", {soundHeader}), DataInformation(), sampleTable})});
        return Box("moov", {MovieHeader(table.sampleRate, duration),
                            Box("trak", {TrackHeader(duration), media}), Mp4UserData(tags)});
    };
    const std::size_t movieSize = movieBox(0).size();
    const std::uint32_t mediaOffset =
        CheckedSize(fileTypeBox.size() + movieSize + 8, "an MPEG-4 file");

    Bytes file = fileTypeBox;
    PutBytes(file, movieBox(mediaOffset));
    PutBE32(file, CheckedSize(mediaSize + 8, "an MPEG-4 media box"));
    PutAscii(file, "mdat");
    for (const Bytes& frame : table.frames) {
        PutBytes(file, frame);
    }
    return file;
}

// An MPEG-4 descriptor with a one-byte length, enough for the small ones written here.
Bytes Descriptor(std::uint32_t tag, const Bytes& body) {
    // A length byte above 127 would set the bit that marks a multi-byte size, so larger bodies are
    // refused.
    if (body.size() > 127) {
        throw std::length_error("audio writer: an MPEG-4 descriptor is too large");
    }
    Bytes out;
    PutByte(out, tag);
    PutByte(out, static_cast<std::uint32_t>(body.size()));
    PutBytes(out, body);
    return out;
}

std::uint32_t AacFrequencyIndex(std::uint32_t sampleRate) {
    // Returns the rate's position in this list, for example 4 for 44 100 Hz; a rate not in the
    // list throws.
    const std::uint32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                                   24000, 22050, 16000, 12000, 11025, 8000};
    for (std::uint32_t index = 0; index < std::size(rates); ++index) {
        if (rates[index] == sampleRate) {
            return index;
        }
    }
    throw std::invalid_argument("audio writer: AAC has no sample rate " +
                                std::to_string(sampleRate));
}

// Writes bits from the most significant end, as Apple Lossless frames are read.
class BitSink {
public:
    void Put(std::uint32_t value, int count) {
        // Writes the low `count` bits of value, highest first, starting a zero byte whenever the
        // bit count reaches a multiple of 8. Put(5, 3) followed by Put(1, 1) gives the byte 0xB0,
        // and unused low bits of the last byte stay 0.
        for (int bit = count - 1; bit >= 0; --bit) {
            if (used_ % 8 == 0) {
                bytes_.push_back(std::byte{0});
            }
            if ((value >> bit) & 1u) {
                bytes_.back() |= static_cast<std::byte>(0x80u >> (used_ % 8));
            }
            ++used_;
        }
    }
    // Moves the bytes out, so a sink is meant to be taken once after all Puts.
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
    std::size_t used_ = 0;
};

Bytes AlacFrame(const std::int16_t* samples, std::uint32_t count, bool partial) {
    BitSink bits;
    bits.Put(0, 3);  // single channel element
    bits.Put(0, 4);  // element instance
    bits.Put(0, 12); // unused, must be zero
    // The partial flag is set only for a frame shorter than the standard length, and only then is
    // the 32-bit sample count written.
    bits.Put(partial ? 1 : 0, 1);
    bits.Put(0, 2); // no bytes shifted out
    bits.Put(1, 1); // escape: samples stored verbatim
    if (partial) {
        bits.Put(count, 32);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each sample is written as its 16-bit two's-complement pattern, so a full frame of N
        // samples takes 23 + 16N + 3 bits, rounded up to whole bytes.
        bits.Put(static_cast<std::uint16_t>(samples[i]), 16);
    }
    bits.Put(7, 3); // end of frame
    return bits.Take();
}

// --- MPEG-1 Layer III ---

constexpr std::uint32_t kMp3SamplesPerGranule = 576;
constexpr long kMp3LoudestGain = 204; // about a third of full scale for one line

// One granule: a single spectral line of magnitude 1 at the given gain; line 0 is silence.
struct Mp3Granule {
    std::uint32_t line = 0;
    std::uint32_t gain = 0;
};

std::uint32_t Mp3LineOf(double frequencyHz) {
    if (frequencyHz <= 0) {
        return 0;
    }
    const double lineWidth = kMp3SampleRate / 2.0 / kMp3SamplesPerGranule; // 38.28 Hz
    return static_cast<std::uint32_t>(std::clamp(std::lround(frequencyHz / lineWidth - 0.5), 1L,
                                                 static_cast<long>(kMp3SamplesPerGranule - 1)));
}

// Side information and main data of one mono frame. The main data of both granules follows
// the side information directly (main data begin 0). Lines are coded with Huffman table 1:
// "1" for a pair of zeros, "01" / "001" for a 1 in the first / second place, then its sign.
// A tone keeps its phase only when its line's sign runs + + - - from granule to granule.
Bytes Mp3FrameBody(const Mp3Granule& first, const Mp3Granule& second, std::size_t granuleIndex) {
    BitSink side;
    BitSink main;
    side.Put(0, 9); // main data begin
    side.Put(0, 5); // private bits
    side.Put(0, 4); // scale factors not shared between granules
    // Each granule is coded in turn: side information goes to one sink and the Huffman bits to
    // another, and the two are joined after both granules are written.
    const Mp3Granule* granules[2] = {&first, &second};
    for (std::size_t g = 0; g < 2; ++g) {
        const Mp3Granule& granule = *granules[g];
        std::uint32_t codedBits = 0;
        std::uint32_t pairs = 0;
        if (granule.line != 0) {
            // The big-values pairs reach up to the pair that holds the line. Every pair before it
            // codes as a single 1 bit, and an even line sits first in its pair.
            pairs = granule.line / 2 + 1;
            for (std::uint32_t pair = 0; pair + 1 < pairs; ++pair) {
                main.Put(1, 1);
            }
            const bool inFirstPlace = granule.line % 2 == 0;
            main.Put(1, inFirstPlace ? 2 : 3);
            // The sign is taken from the granule's index in the whole stream, so granules 0 and 1
            // of each four are positive and granules 2 and 3 are negative.
            main.Put((granuleIndex + g) % 4 >= 2 ? 1 : 0, 1);
            codedBits = pairs - 1 + (inFirstPlace ? 2 : 3) + 1;
        }
        // Per granule the side fields take 59 bits, so with the 18 leading bits the side
        // information is 136 bits, or 17 bytes.
        side.Put(codedBits, 12); // bits of scale factors (none) and Huffman code
        side.Put(pairs, 9);      // big values
        side.Put(granule.gain, 8);
        side.Put(0, 4); // scale factor lengths 0
        side.Put(0, 1); // long blocks
        for (int region = 0; region < 3; ++region) {
            side.Put(1, 5); // Huffman table 1
        }
        side.Put(0, 4); // region 0 count
        side.Put(0, 3); // region 1 count
        side.Put(0, 3); // no preflag, scale factor scale 0, count1 table A
    }
    Bytes body = side.Take();
    PutBytes(body, main.Take());
    return body;
}

} // namespace

bool Tags::Empty() const {
    // True only when every field holds its default, which is how the writers decide to leave the
    // tag out entirely.
    return title.empty() && album.empty() && artist.empty() && genre.empty() && composer.empty() &&
           comment.empty() && grouping.empty() && albumArtist.empty() && year == 0 &&
           trackNumber == 0 && trackCount == 0 && discNumber == 0 && discCount == 0 &&
           !compilation && bpm == 0 && fmpsRating.empty() && fmpsPlaycount.empty() &&
           popmRating == 0 && popmCount == 0;
}

std::vector<std::byte> Id3v2Tag(const Tags& tags, Id3Version version) {
    if (tags.Empty()) {
        return {};
    }
    Bytes frames;
    // Version 2.3 files the grouping under TIT1 and 2.4 under GRP1; the year likewise moves
    // between TYER and TDRC.
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"TIT2", &tags.title},    {"TALB", &tags.album},
        {"TPE1", &tags.artist},   {"TCON", &tags.genre},
        {"TCOM", &tags.composer}, {version == Id3Version::V23 ? "TIT1" : "GRP1", &tags.grouping},
    };
    for (const auto& [id, text] : texts) {
        if (!text->empty()) {
            PutBytes(frames, Id3TextFrame(id, *text, version));
        }
    }
    // These texts are built here rather than pointed to, so the array holds its own strings; an
    // empty result skips the frame.
    const std::pair<std::string_view, std::string> facts[] = {
        {"TPE2", tags.albumArtist},
        {"TRCK", NumberPair(tags.trackNumber, tags.trackCount)},
        {"TPOS", NumberPair(tags.discNumber, tags.discCount)},
        {version == Id3Version::V23 ? "TYER" : "TDRC",
         tags.year != 0 ? std::to_string(tags.year) : std::string()},
        {"TCMP", tags.compilation ? "1" : ""},
    };
    for (const auto& [id, text] : facts) {
        if (!text.empty()) {
            PutBytes(frames, Id3TextFrame(id, text, version));
        }
    }
    if (!tags.comment.empty()) {
        PutBytes(frames, Id3CommentFrame(tags.comment, version));
    }
    if (tags.bpm != 0) {
        PutBytes(frames, Id3TextFrame("TBPM", std::to_string(tags.bpm), version));
    }
    for (const auto& [name, value] :
         {std::pair<std::string_view, const std::string*>{"FMPS_Rating", &tags.fmpsRating},
          {"FMPS_Playcount", &tags.fmpsPlaycount}}) {
        if (!value->empty()) {
            Bytes body;
            PutByte(body, 3); // UTF-8, which both versions read
            PutAscii(body, name);
            PutByte(body, 0);
            PutAscii(body, *value);
            PutBytes(frames, Id3Frame("TXXX", body, version));
        }
    }
    // POPM is written when either the rating or the count is nonzero, with the email as a
    // terminated string even when it is empty.
    if (tags.popmRating != 0 || tags.popmCount != 0) {
        Bytes body;
        PutAscii(body, tags.popmEmail);
        PutByte(body, 0);
        PutByte(body, tags.popmRating);
        PutBE32(body, tags.popmCount);
        PutBytes(frames, Id3Frame("POPM", body, version));
    }
    constexpr std::size_t kPadding = 256; // room to edit the tag in place, as taggers leave
    Bytes tag;
    PutAscii(tag, "ID3");
    PutByte(tag, version == Id3Version::V23 ? 3 : 4);
    PutByte(tag, 0); // revision
    PutByte(tag, 0); // flags
    // The size counts the frames and the padding but not the 10-byte header itself.
    PutSyncsafe32(tag, CheckedSize(frames.size() + kPadding, "an ID3 tag"));
    PutBytes(tag, frames);
    PutZeros(tag, kPadding);
    return tag;
}

std::vector<std::int16_t> RenderNotes(const std::vector<Note>& notes, std::uint32_t sampleRate) {
    if (sampleRate == 0) {
        throw std::invalid_argument("audio writer: a sample rate of 0 Hz");
    }
    const double rate = sampleRate;
    // At 44 100 Hz the fade spans 529.2 samples at each end of a note.
    const double fade = 0.012 * rate; // samples of fade in and out
    std::vector<std::int16_t> samples;
    for (const Note& note : notes) {
        // Each note renders round(seconds × rate) samples, and its time restarts at 0, so every
        // note starts at phase zero.
        const auto count = static_cast<std::size_t>(std::lround(note.seconds * rate));
        for (std::size_t i = 0; i < count; ++i) {
            if (note.frequencyHz <= 0) {
                samples.push_back(0);
                continue;
            }
            const double t = static_cast<double>(i) / rate;
            const double phase = 2.0 * std::numbers::pi * note.frequencyHz * t;
            const double tone =
                (std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase)) / 1.47;
            // `edge` is the distance to the nearer end of the note, giving a linear fade in and
            // out, while the exponential term decays over the whole note.
            const double edge = std::min(static_cast<double>(i), static_cast<double>(count - i));
            const double envelope = std::min(1.0, edge / fade) * std::exp(-2.5 * t);
            // The 0.4 scale keeps the peak near 13 107, well inside the 16-bit range.
            samples.push_back(
                static_cast<std::int16_t>(std::lround(0.4 * 32767 * envelope * tone)));
        }
    }
    return samples;
}

std::vector<std::byte> WriteWav(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                                const Tags& tags) {
    const std::uint32_t dataSize = CheckedSize(samples.size() * 2, "WAV audio");
    const Bytes tag = Id3v2Tag(tags, Id3Version::V23);
    const std::uint32_t tagChunkSize = TagChunkSize(tag);
    Bytes out;
    out.reserve(44 + dataSize + tagChunkSize);
    PutAscii(out, "RIFF");
    // The RIFF size covers "WAVE" (4), the fmt chunk (24) and the data chunk header (8) — hence 36
    // — plus the data and the tag chunk.
    PutLE32(out, 36 + dataSize + tagChunkSize);
    PutAscii(out, "WAVE");
    PutAscii(out, "fmt ");
    PutLE32(out, 16);
    PutLE16(out, 1); // PCM
    PutLE16(out, 1); // channels
    PutLE32(out, sampleRate);
    PutLE32(out, sampleRate * 2); // bytes per second
    PutLE16(out, 2);              // bytes per sample frame
    PutLE16(out, 16);
    PutAscii(out, "data");
    PutLE32(out, dataSize);
    for (std::int16_t sample : samples) {
        PutLE16(out, static_cast<std::uint16_t>(sample));
    }
    if (!tag.empty()) {
        PutAscii(out, "id3 ");
        PutLE32(out, static_cast<std::uint32_t>(tag.size()));
        PutBytes(out, tag);
        // A pad byte keeps the chunk even; the data itself always is, at 2 bytes a sample.
        PutZeros(out, tag.size() % 2);
    }
    return out;
}

std::vector<std::byte> WriteAiff(const std::vector<std::int16_t>& samples, std::uint32_t sampleRate,
                                 const Tags& tags) {
    const std::uint32_t dataSize = CheckedSize(samples.size() * 2, "AIFF audio");
    const Bytes tag = Id3v2Tag(tags, Id3Version::V23);
    const std::uint32_t tagChunkSize = TagChunkSize(tag);
    Bytes out;
    out.reserve(54 + dataSize + tagChunkSize);
    PutAscii(out, "FORM");
    // The FORM size counts the form type, COMM with its 18-byte body, SSND with its offset and
    // block size, and the tag chunk; 54 in the reserve adds the 12-byte FORM header to the 42
    // fixed bytes.
    PutBE32(out, 4 + (8 + 18) + (8 + 8 + dataSize) + tagChunkSize);
    PutAscii(out, "AIFF");
    PutAscii(out, "COMM");
    PutBE32(out, 18);
    PutBE16(out, 1); // channels
    // This is the number of sample frames, which equals the sample count for mono; CheckedSize
    // above already bounds it.
    PutBE32(out, static_cast<std::uint32_t>(samples.size()));
    PutBE16(out, 16);
    PutExtended80(out, sampleRate);
    PutAscii(out, "SSND");
    PutBE32(out, 8 + dataSize);
    PutBE32(out, 0); // offset
    PutBE32(out, 0); // block size
    for (std::int16_t sample : samples) {
        PutBE16(out, static_cast<std::uint16_t>(sample));
    }
    if (!tag.empty()) {
        // AIFF names the tag chunk in upper case, where WAV uses "id3 ".
        PutAscii(out, "ID3 ");
        PutBE32(out, static_cast<std::uint32_t>(tag.size()));
        PutBytes(out, tag);
        PutZeros(out, tag.size() % 2);
    }
    return out;
}

std::vector<std::byte> WriteMp3(const std::vector<Note>& notes, const Tags& tags,
                                Id3Version version) {
    std::vector<Mp3Granule> granules;
    for (const Note& note : notes) {
        // Each note becomes round(seconds × rate / 576) granules, but at least one, so even a very
        // short note is heard.
        const auto count =
            std::max<long>(1, std::lround(note.seconds * kMp3SampleRate / kMp3SamplesPerGranule));
        const std::uint32_t line = Mp3LineOf(note.frequencyHz);
        for (long i = 0; i < count; ++i) {
            // Fades by 1.5 dB every third granule, like a struck string.
            const long gain = kMp3LoudestGain - (i == 0 ? 4 : i / 3);
            granules.push_back({line, static_cast<std::uint32_t>(std::max<long>(gain, 150))});
        }
    }
    // Every frame holds two granules, so an odd count gets a silent granule at the end.
    if (granules.size() % 2 != 0) {
        granules.push_back({});
    }

    const std::uint32_t bytesPerFrameTimesRate = 144 * kMp3BitRate; // 417.96 bytes a frame
    const std::uint32_t baseLength = bytesPerFrameTimesRate / kMp3SampleRate;
    // Frames are 417 bytes, plus a padding byte whenever the carried remainder reaches the rate.
    // With a remainder of 42 300 out of 44 100, the first frame is unpadded and the second and
    // most later ones are padded.
    const std::uint32_t remainder = bytesPerFrameTimesRate % kMp3SampleRate;
    Bytes out = Id3v2Tag(tags, version);
    std::uint32_t carried = 0;
    for (std::size_t first = 0; first < granules.size(); first += 2) {
        carried += remainder;
        const bool padded = carried >= kMp3SampleRate;
        if (padded) {
            carried -= kMp3SampleRate;
        }
        // Sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, padding; mono, original.
        const std::size_t frameStart = out.size();
        PutByte(out, 0xFF);
        PutByte(out, 0xFB);
        PutByte(out, 0x90 | (padded ? 0x02 : 0x00));
        PutByte(out, 0xC4);
        // The granule pair's stream index goes along so the signs keep their + + - - cycle across
        // frames.
        PutBytes(out, Mp3FrameBody(granules[first], granules[first + 1], first));
        const std::size_t length = baseLength + (padded ? 1 : 0);
        // The body takes at most about 94 bytes with the header, below the 417 a frame takes at
        // the stated rates; the rest is filled with zeros.
        PutZeros(out, frameStart + length - out.size());
    }
    return out;
}

std::vector<std::byte> WriteSilentAacM4a(double seconds, std::uint32_t sampleRate,
                                         const Tags& tags) {
    const std::uint32_t frequencyIndex = AacFrequencyIndex(sampleRate);
    // A negative duration counts as zero and the frame count is rounded up: 2 s at 44 100 Hz and
    // 1024 samples a frame gives 87 frames.
    const auto frameCount = static_cast<std::size_t>(
        std::ceil(std::max(0.0, seconds) * sampleRate / kAacSamplesPerFrame));

    // A single channel element with global gain 160, no scale factor bands and no tools,
    // then the end element: 32 bits that decode to 1024 silent samples.
    const Bytes silentFrame = {std::byte{0x01}, std::byte{0x40}, std::byte{0x20}, std::byte{0x07}};

    Bytes audioConfig;
    // Object type in the top 5 bits, frequency index in the next 4, channel count in the next 4;
    // at 44 100 Hz this is 0x1208.
    PutBE16(audioConfig, (2u << 11) | (frequencyIndex << 7) | (1u << 3)); // AAC-LC, mono
    // The bit rate follows from the 4-byte frame: 32 bits × 44 100 / 1024 gives 1378 bit/s.
    const std::uint32_t bitRate =
        static_cast<std::uint32_t>(silentFrame.size() * 8 * sampleRate / kAacSamplesPerFrame);
    Bytes decoderConfig;
    PutByte(decoderConfig, 0x40); // MPEG-4 audio
    PutByte(decoderConfig, 0x15); // audio stream
    PutByte(decoderConfig, 0);    // decoder buffer size, 24 bits
    // The 24-bit buffer size is written as a zero byte followed by 768 in 16 bits; the maximum and
    // average bit rates are the same because every frame is identical.
    PutBE16(decoderConfig, 768);
    PutBE32(decoderConfig, bitRate);
    PutBE32(decoderConfig, bitRate);
    PutBytes(decoderConfig, Descriptor(0x05, audioConfig));
    Bytes stream;
    PutBE16(stream, 1); // stream id
    PutByte(stream, 0);
    PutBytes(stream, Descriptor(0x04, decoderConfig));
    // The ES descriptor nests the decoder configuration, which holds the audio config, followed by
    // an SL config with predefined value 2.
    PutBytes(stream, Descriptor(0x06, Bytes{std::byte{0x02}}));
    Bytes esds = FullBoxHeader(0, 0);
    PutBytes(esds, Descriptor(0x03, stream));

    SampleTable table;
    table.sampleRate = sampleRate;
    table.sampleDescription =
        Box("mp4a", {AudioSampleEntryFields(sampleRate), Box("esds", {esds})});
    table.frames.assign(frameCount, silentFrame);
    table.durations.assign(frameCount, kAacSamplesPerFrame);
    return WriteM4a(table, tags);
}

std::vector<std::byte> WriteAlacM4a(const std::vector<std::int16_t>& samples,
                                    std::uint32_t sampleRate, const Tags& tags) {
    SampleTable table;
    table.sampleRate = sampleRate;
    std::uint32_t largestFrame = 0;
    std::size_t totalBytes = 0;
    for (std::size_t start = 0; start < samples.size(); start += kAlacSamplesPerFrame) {
        const auto count = static_cast<std::uint32_t>(
            std::min<std::size_t>(kAlacSamplesPerFrame, samples.size() - start));
        // Every frame holds the standard number of samples except possibly the last, which is
        // flagged partial and carries its own count.
        table.frames.push_back(
            AlacFrame(samples.data() + start, count, count != kAlacSamplesPerFrame));
        table.durations.push_back(count);
        largestFrame =
            std::max(largestFrame, static_cast<std::uint32_t>(table.frames.back().size()));
        totalBytes += table.frames.back().size();
    }
    // The average bit rate is total bits × rate / samples; with no samples there are no frames and
    // it is 0.
    const std::uint32_t averageBitRate =
        samples.empty() ? 0
                        : static_cast<std::uint32_t>(totalBytes * 8 * sampleRate / samples.size());

    Bytes config = FullBoxHeader(0, 0);
    // The fields follow the decoder configuration's order: frame length, version, bit depth, the
    // three rice parameters, channels, max run, largest frame, average bit rate and sample rate.
    PutBE32(config, kAlacSamplesPerFrame);
    PutByte(config, 0);   // compatible version
    PutByte(config, 16);  // bit depth
    PutByte(config, 40);  // rice history mult
    PutByte(config, 10);  // rice initial history
    PutByte(config, 14);  // rice limit
    PutByte(config, 1);   // channels
    PutBE16(config, 255); // max run
    PutBE32(config, largestFrame);
    PutBE32(config, averageBitRate);
    PutBE32(config, sampleRate);

    table.sampleDescription =
        Box("alac", {AudioSampleEntryFields(sampleRate), Box("alac", {config})});
    return WriteM4a(table, tags);
}

} // namespace audiowriter
