/*
 * Builds binary iPod music databases byte by byte from spec structures: a database header, then
 * one section per entry of sectionOrder, each holding a track list, playlists, an album list or an
 * empty list. Every record starts with a four-letter tag and little-endian lengths. A record is
 * appended with a zero total length, and once its children follow it, PutU32 patches that length
 * at the record's start offset plus 8. Data objects are built standalone as ObjectSpec byte
 * vectors and copied into track and playlist items. WritePlayCounts writes a separate play-count
 * file, and CompressDatabase turns a finished database into its zlib-compressed form.
 */
#include "tools/itunesdb_writer.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace itunesdb {
namespace {

using Bytes = std::vector<std::byte>;

// Fixed header sizes of the list, playlist, item and object records; PadTo zero-fills each header
// up to its size, so fields not written explicitly stay 0.
constexpr std::uint32_t kSectionHeaderLength = 0x60;
constexpr std::uint32_t kListHeaderLength = 0x5C;
constexpr std::uint32_t kPlaylistHeaderLength = 0x6C;
constexpr std::uint32_t kPlaylistItemHeaderLength = 0x4C;
constexpr std::uint32_t kAlbumItemHeaderLength = 0x58;
constexpr std::uint32_t kObjectHeaderLength = 0x18;
// 20 bytes reach through the track id at offset 16, the last field AppendTrackItem appends
// unconditionally.
constexpr std::uint32_t kMinTrackHeaderLength = 20;
// 24 bytes reach through the section count at offset 20, the last field of the database header
// that is always appended.
constexpr std::uint32_t kMinDatabaseHeaderLength = 24;
// The byte CompressDatabase sets to 1; a header must extend past it to be compressed.
constexpr std::size_t kCompressedFlagOffset = 0xA8;
// Encoding codes written at offset 24 of text objects: Text() writes 1 for UTF-16LE, Utf8Text()
// writes 2.
constexpr std::uint32_t kUtf16Encoding = 1;
constexpr std::uint32_t kUtf8Encoding = 2;

// Album list objects (inside mhia items).
constexpr std::uint32_t kAlbumNameObject = 200;
// The two text objects of each album item: the album name, then the artist of its first track.
constexpr std::uint32_t kAlbumArtistObject = 201;
// Playlist item position object (inside mhip items).
constexpr std::uint32_t kPositionObject = 100;

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Copies only the four characters of the tag and drops the literal's terminating NUL.
void AppendTag(Bytes& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>(tag[i]));
    }
}

// Little-endian, lowest byte first: 0x0102 becomes 02 01 00 00.
void AppendU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

// Big-endian, used only for the chapter and smart-rule atoms: 0x0102 becomes 00 00 01 02.
void AppendU32BE(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

// Grows the record that begins at `start` to `length` bytes with zeros; a record that is already
// that long or longer is left unchanged.
void PadTo(Bytes& out, std::size_t start, std::size_t length) {
    if (out.size() - start < length) {
        out.resize(start + length, std::byte{0});
    }
}

// Writes `value` at `offset` within a header of `headerLength` bytes starting at `start`,
// when the header is long enough to hold it.
void PutInHeader(Bytes& out, std::size_t start, std::uint32_t headerLength, std::size_t offset,
                 std::uint32_t value) {
    // Silently skips fields past the header, so short headers can model older layouts: with
    // headerLength 100, offset 96 is written but offset 104 is dropped.
    if (offset + 4 <= headerLength) {
        PutU32(out, start + offset, value);
    }
}

// Decodes one sequence per loop pass; a lead byte that is neither ASCII nor a valid lead, such as
// a stray 0x80, gives U+FFFD and consumes one byte.
std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::uint32_t code = 0xFFFD;
        std::size_t extra = 0;
        // The lead byte's high bits give the number of continuation bytes; its low bits start the
        // code point. Example: C3 A9 gives lead bits 3, then (3 << 6) | 0x29 = 0xE9.
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        }
        ++i;
        bool valid = lead < 0x80 || extra > 0;
        for (std::size_t k = 0; k < extra && valid; ++k) {
            // A missing or non-continuation byte ends the sequence without being consumed, so it
            // is decoded again as a lead on the next pass.
            if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
            ++i;
        }
        if (!valid || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        std::uint32_t code = utf16[i];
        // A high surrogate is combined only when a low surrogate follows it; the ++i inside the
        // expression consumes that second unit.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        }
        // Writes 1 to 4 bytes by range: U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The 24-byte header every data object starts with; the total length is patched later.
Bytes ObjectHeader(std::uint32_t type) {
    // Layout: tag, header length 0x18, total length, type, then two zero words; Finish patches the
    // total length once the body follows.
    Bytes out;
    AppendTag(out, "mhod");
    AppendU32(out, kObjectHeaderLength);
    AppendU32(out, 0); // total length
    AppendU32(out, type);
    AppendU32(out, 0);
    AppendU32(out, 0);
    return out;
}

// Sets the total length at offset 8 to the whole object size, so it must run after the body is
// complete.
ObjectSpec Finish(std::uint32_t type, Bytes bytes) {
    PutU32(bytes, 8, static_cast<std::uint32_t>(bytes.size()));
    return ObjectSpec{type, std::move(bytes)};
}

// Appends the track item to `out`; `objectOffsets` receives where its objects start in `out`.
void AppendTrackItem(Bytes& out, const TrackSpec& track, std::vector<std::size_t>& objectOffsets) {
    // A header shorter than 20 bytes could not hold the fields appended below it, so it is
    // rejected instead of truncated.
    if (track.headerLength < kMinTrackHeaderLength) {
        throw std::invalid_argument("itunesdb writer: track header length " +
                                    std::to_string(track.headerLength) + " is below 20");
    }
    const std::size_t start = out.size();
    AppendTag(out, "mhit");
    AppendU32(out, track.headerLength);
    AppendU32(out, 0); // total length
    AppendU32(out, static_cast<std::uint32_t>(track.objects.size()));
    AppendU32(out, static_cast<std::uint32_t>(track.trackId));
    // Zero-fills the header to the caller's length; each field below is then written only if it
    // falls inside that length.
    PadTo(out, start, track.headerLength);
    PutInHeader(out, start, track.headerLength, 20, 1);          // visible
    PutInHeader(out, start, track.headerLength, 24, 0x4D503320); // "MP3 "
    const TrackNumbers& numbers = track.numbers;
    // One byte at `offset`, when the header holds it.
    auto putByte = [&](std::size_t offset, std::uint8_t value) {
        if (offset < track.headerLength) {
            out[start + offset] = static_cast<std::byte>(value);
        }
    };
    putByte(30, numbers.compilation ? 1 : 0);
    putByte(31, numbers.rating);
    PutInHeader(out, start, track.headerLength, 36, 4'000'000); // file size
    PutInHeader(out, start, track.headerLength, 40, track.numbers.lengthMs);
    PutInHeader(out, start, track.headerLength, 44, track.numbers.trackNumber);
    PutInHeader(out, start, track.headerLength, 48, track.numbers.trackCount);
    PutInHeader(out, start, track.headerLength, 52, track.numbers.year);
    PutInHeader(out, start, track.headerLength, 56, numbers.bitRate);
    // The sample rate sits in the upper 16 bits: 44100 is stored as 0xAC440000.
    PutInHeader(out, start, track.headerLength, 60, numbers.sampleRate << 16);
    PutInHeader(out, start, track.headerLength, 80, numbers.playCount);
    PutInHeader(out, start, track.headerLength, 84, numbers.otherPlayCount);
    PutInHeader(out, start, track.headerLength, 88, numbers.lastPlayed);
    PutInHeader(out, start, track.headerLength, 92, numbers.discNumber);
    PutInHeader(out, start, track.headerLength, 96, numbers.discCount);
    PutInHeader(out, start, track.headerLength, 104, numbers.dateAdded);
    // The 64-bit persistent id is split into its low word at 112 and high word at 116.
    PutInHeader(out, start, track.headerLength, 112,
                static_cast<std::uint32_t>(numbers.persistentId));
    PutInHeader(out, start, track.headerLength, 116,
                static_cast<std::uint32_t>(numbers.persistentId >> 32));
    putByte(120, numbers.unchecked ? 1 : 0);
    // BPM is stored as a little-endian 16-bit value at bytes 122 and 123; higher bits of bpm are
    // dropped.
    putByte(122, static_cast<std::uint8_t>(numbers.bpm & 0xFF));
    putByte(123, static_cast<std::uint8_t>(numbers.bpm >> 8));
    PutInHeader(out, start, track.headerLength, 156, numbers.skipCount);
    PutInHeader(out, start, track.headerLength, 160, numbers.lastSkipped);
    PutInHeader(out, start, track.headerLength, 208, numbers.mediaKind);
    PutInHeader(out, start, track.headerLength, 352, numbers.artworkId);
    // Object offsets are indices into `out`; when `out` is the whole database, they are absolute
    // file offsets.
    for (const ObjectSpec& object : track.objects) {
        objectOffsets.push_back(out.size());
        Append(out, object.bytes);
    }
    // The total length covers the header plus every object appended after it.
    PutU32(out, start + 8, static_cast<std::uint32_t>(out.size() - start));
}

// List headers carry an item count at offset 8 rather than a total length, so nothing is patched
// after the items.
void AppendListHeader(Bytes& out, const char (&tag)[5], std::uint32_t count) {
    const std::size_t start = out.size();
    AppendTag(out, tag);
    AppendU32(out, kListHeaderLength);
    AppendU32(out, count);
    PadTo(out, start, kListHeaderLength);
}

// A fixed 0x2C-byte object: the 24-byte header, the position at 24, and zero padding after it. Its
// total length is written directly instead of patched.
void AppendPositionObject(Bytes& out, std::uint32_t position) {
    const std::size_t start = out.size();
    AppendTag(out, "mhod");
    AppendU32(out, kObjectHeaderLength);
    AppendU32(out, 0x2C);
    AppendU32(out, kPositionObject);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, position);
    PadTo(out, start, 0x2C);
}

// A playlist item naming `trackId`; with no track, a podcast group header titled `groupTitle`.
void AppendPlaylistItem(Bytes& out, std::int32_t trackId, std::uint32_t position,
                        std::u16string_view groupTitle = {}) {
    // Item id 0 becomes a group header only when a title is supplied; with an empty title it gets
    // a position object like any track.
    const bool groupHeader = trackId == 0 && !groupTitle.empty();
    const std::size_t start = out.size();
    AppendTag(out, "mhip");
    AppendU32(out, kPlaylistItemHeaderLength);
    AppendU32(out, 0);                     // total length
    // Each item holds exactly one object, either the title text or the position object.
    AppendU32(out, 1);                     // data objects
    AppendU32(out, groupHeader ? 256 : 0); // podcast grouping flag
    // Items in a playlist are numbered from 1, so the item at position 0 gets group id 1.
    AppendU32(out, position + 1);          // group id
    AppendU32(out, static_cast<std::uint32_t>(trackId));
    PadTo(out, start, kPlaylistItemHeaderLength);
    if (groupHeader) {
        Append(out, Text(kTitle, groupTitle).bytes);
    } else {
        AppendPositionObject(out, position);
    }
    PutU32(out, start + 8, static_cast<std::uint32_t>(out.size() - start));
}

// The objects iTunes keeps for a smart playlist: its preferences (type 50) and its rules (51,
// big-endian "SLst": one rule, artist contains "a").
void AppendSmartObjects(Bytes& out) {
    // Preferences body: three flag bytes, then zeros to 0x48 bytes; Raw adds the 24-byte object
    // header.
    Bytes preferences;
    preferences.push_back(std::byte{1}); // live update
    preferences.push_back(std::byte{1}); // check rules
    preferences.push_back(std::byte{0}); // check limits
    preferences.resize(0x48, std::byte{0});
    Append(out, Raw(50, preferences).bytes);
    Bytes rules;
    AppendTag(rules, "SLst");
    // The rules list is written big-endian, unlike the rest of the database.
    AppendU32BE(rules, 0x00010001);
    AppendU32BE(rules, 1); // rules
    AppendU32BE(rules, 0); // all of them
    // Zero-fills the rules to 136 bytes before the first rule begins.
    rules.resize(136, std::byte{0});
    AppendU32BE(rules, 4);          // field: artist
    AppendU32BE(rules, 0x01000002); // action: contains
    // 44 zero bytes separate the rule's action from its text length.
    rules.resize(rules.size() + 44, std::byte{0});
    AppendU32BE(rules, 2); // text length
    // The rule text is UTF-16BE: 00 61 is the single unit "a", matching the length of 2 bytes.
    rules.push_back(std::byte{0});
    rules.push_back(std::byte{'a'});
    Append(out, Raw(51, rules).bytes);
}

struct PlaylistItems {
    std::vector<std::int32_t> trackIds;
    std::u16string groupTitle; // the title of group headers (items of id 0)
};

void AppendPlaylist(Bytes& out, const std::u16string& name, const PlaylistItems& items, bool hidden,
                    bool smart, bool utf8Name) {
    const std::size_t start = out.size();
    AppendTag(out, "mhyp");
    AppendU32(out, kPlaylistHeaderLength);
    AppendU32(out, 0);             // total length
    // A smart playlist carries three objects: its title, preferences and rules.
    AppendU32(out, smart ? 3 : 1); // data objects
    // The item count at offset 16 counts items only, not data objects.
    AppendU32(out, static_cast<std::uint32_t>(items.trackIds.size()));
    AppendU32(out, hidden ? 1 : 0); // byte 20: hidden
    PadTo(out, start, kPlaylistHeaderLength);
    if (utf8Name) {
        Append(out, Utf8Text(kTitle, Utf16ToUtf8(name)).bytes);
    } else {
        Append(out, Text(kTitle, std::u16string_view(name)).bytes);
    }
    if (smart) {
        AppendSmartObjects(out);
    }
    // Item positions run from 0 in list order; AppendPlaylistItem stores each position in its
    // position object and uses position + 1 as the group id.
    for (std::size_t i = 0; i < items.trackIds.size(); ++i) {
        AppendPlaylistItem(out, items.trackIds[i], static_cast<std::uint32_t>(i), items.groupTitle);
    }
    PutU32(out, start + 8, static_cast<std::uint32_t>(out.size() - start));
}

// The master playlist (every track, hidden, titled like the iPod), then the playlists that go
// into a section of `type`.
void AppendPlaylists(Bytes& out, std::uint32_t type, const DatabaseSpec& database) {
    // A playlist with onlyInSection 0 goes into every playlist and podcast section; any other
    // value limits it to sections of that type.
    std::vector<const PlaylistSpec*> playlists;
    for (const PlaylistSpec& playlist : database.playlists) {
        if (playlist.onlyInSection == 0 || playlist.onlyInSection == type) {
            playlists.push_back(&playlist);
        }
    }
    // The count includes the master playlist, which is written first and is not part of
    // database.playlists.
    AppendListHeader(out, "mhlp", static_cast<std::uint32_t>(1 + playlists.size()));
    PlaylistItems all;
    // The master playlist lists every track in database order, under a UTF-16 title.
    for (const TrackSpec& track : database.tracks) {
        all.trackIds.push_back(track.trackId);
    }
    AppendPlaylist(out, u"iPod", all, true, false, false);
    for (const PlaylistSpec* playlist : playlists) {
        // The playlist's own name serves as the title of any group-header item (track id 0) it
        // contains.
        AppendPlaylist(out, playlist->name, {playlist->trackIds, playlist->name}, playlist->hidden,
                       playlist->smart, playlist->utf8Name);
    }
}

// Returns the first object of the given type, or null; later duplicates are ignored.
const ObjectSpec* FindObject(const TrackSpec& track, std::uint32_t type) {
    for (const ObjectSpec& object : track.objects) {
        if (object.type == type) {
            return &object;
        }
    }
    return nullptr;
}

// The text of a text object as written by Text().
std::u16string TextOf(const ObjectSpec& object) {
    std::u16string text;
    // Reads the byte length at offset 28 and the UTF-16LE units from offset 40, the layout Text()
    // writes; the loop also stops at the end of the object, and an odd final byte is dropped.
    const std::uint32_t length = GetU32(object.bytes, 28);
    for (std::size_t i = 0; i + 1 < length && 40 + i + 1 < object.bytes.size(); i += 2) {
        text.push_back(
            static_cast<char16_t>(std::to_integer<unsigned>(object.bytes[40 + i]) |
                                  (std::to_integer<unsigned>(object.bytes[41 + i]) << 8)));
    }
    return text;
}

Bytes TextObjectOfType(std::uint32_t type, const std::u16string& text) {
    // The object is built as a title and then retyped at offset 12; only its bytes are returned.
    ObjectSpec object = Text(kTitle, text);
    PutU32(object.bytes, 12, type);
    return object.bytes;
}

// One album item per distinct album of the tracks, as iTunes 9 and later keep them.
void AppendAlbumList(Bytes& out, const std::vector<TrackSpec>& tracks) {
    // The map keeps albums sorted by their UTF-16 code units, and emplace keeps the artist of the
    // first track seen for each album.
    std::map<std::u16string, std::u16string> albums; // album -> artist of its first track
    for (const TrackSpec& track : tracks) {
        const ObjectSpec* album = FindObject(track, kAlbum);
        // Objects shorter than the 40 bytes of a Text() header are skipped; a track without an
        // album adds no album item.
        if (album == nullptr || album->bytes.size() < 40) {
            continue;
        }
        const ObjectSpec* artist = FindObject(track, kArtist);
        albums.emplace(TextOf(*album),
                       artist != nullptr && artist->bytes.size() >= 40 ? TextOf(*artist) : u"");
    }
    AppendListHeader(out, "mhla", static_cast<std::uint32_t>(albums.size()));
    // Album ids start at 1 and follow the map's sorted order, not track order.
    std::uint32_t albumId = 1;
    for (const auto& [album, artist] : albums) {
        const std::size_t start = out.size();
        AppendTag(out, "mhia");
        AppendU32(out, kAlbumItemHeaderLength);
        AppendU32(out, 0); // total length
        AppendU32(out, 2); // data objects
        AppendU32(out, 0);
        AppendU32(out, albumId++);
        PadTo(out, start, kAlbumItemHeaderLength);
        Append(out, TextObjectOfType(kAlbumNameObject, album));
        Append(out, TextObjectOfType(kAlbumArtistObject, artist));
        PutU32(out, start + 8, static_cast<std::uint32_t>(out.size() - start));
    }
}

void AppendSectionBody(Bytes& out, std::uint32_t type, const DatabaseSpec& database, Layout& layout,
                       bool& trackListWritten) {
    switch (type) {
    case kTrackSection: {
        // Only the first track section records the layout; later track sections are written in
        // full, but their offsets are not kept.
        const bool record = !trackListWritten;
        trackListWritten = true;
        if (record) {
            layout.trackListOffset = out.size();
        }
        AppendListHeader(out, "mhlt", static_cast<std::uint32_t>(database.tracks.size()));
        for (const TrackSpec& track : database.tracks) {
            std::vector<std::size_t> objectOffsets;
            const std::size_t trackOffset = out.size();
            AppendTrackItem(out, track, objectOffsets);
            if (record) {
                layout.trackOffsets.push_back(trackOffset);
                layout.objectOffsets.push_back(std::move(objectOffsets));
            }
        }
        return;
    }
    case kPlaylistSection:
    case kPodcastSection:
        AppendPlaylists(out, type, database);
        return;
    case kAlbumSection:
        AppendAlbumList(out, database.tracks);
        return;
    case kSmartPlaylistSection:
        AppendListHeader(out, "mhlp", 0);
        return;
    // Types 6, 10 and 8 get empty lists; any other unknown type leaves a section with only its
    // header.
    case 6:
    case 10:
        AppendListHeader(out, "mhlt", 0);
        return;
    case 8:
        AppendListHeader(out, "mhli", 0);
        return;
    default:
        return;
    }
}

} // namespace

// The length of the whole object, header included, since `bytes` holds both.
std::uint32_t ObjectSpec::TotalLength() const {
    return static_cast<std::uint32_t>(bytes.size());
}

// The length at 28 is in bytes, two per unit: "Hi" gives 4, and the object totals 44 bytes.
ObjectSpec Text(std::uint32_t type, std::u16string_view text) {
    Bytes out = ObjectHeader(type);
    AppendU32(out, kUtf16Encoding);
    AppendU32(out, static_cast<std::uint32_t>(text.size() * 2));
    AppendU32(out, 1);
    AppendU32(out, 0);
    for (const char16_t unit : text) {
        out.push_back(static_cast<std::byte>(unit & 0xFF));
        out.push_back(static_cast<std::byte>(unit >> 8));
    }
    return Finish(type, std::move(out));
}

// Converts through Utf8ToUtf16, so malformed input becomes U+FFFD in the stored text.
ObjectSpec Text(std::uint32_t type, std::string_view utf8) {
    return Text(type, std::u16string_view(Utf8ToUtf16(utf8)));
}

// The length field counts UTF-8 bytes: "é" gives 2.
ObjectSpec Utf8Text(std::uint32_t type, std::string_view utf8) {
    Bytes out = ObjectHeader(type);
    AppendU32(out, kUtf8Encoding);
    AppendU32(out, static_cast<std::uint32_t>(utf8.size()));
    AppendU32(out, 1);
    AppendU32(out, 0);
    for (const char c : utf8) {
        out.push_back(static_cast<std::byte>(c));
    }
    return Finish(type, std::move(out));
}

// The URL bytes follow the 24-byte header directly, with no encoding, length field or terminator.
ObjectSpec PodcastUrl(std::uint32_t type, std::string_view utf8Url) {
    Bytes out = ObjectHeader(type);
    for (const char c : utf8Url) {
        out.push_back(static_cast<std::byte>(c));
    }
    return Finish(type, std::move(out));
}

ObjectSpec Chapter(std::u16string_view chapterTitle, std::uint32_t startMs) {
    // Chapter lists are big-endian atoms after 12 bytes of unknown numbers.
    Bytes name;
    // The name atom is 22 bytes (size, tag, three words and a two-byte count) plus two bytes per
    // unit: "Intro" gives 32.
    AppendU32BE(name, static_cast<std::uint32_t>(22 + chapterTitle.size() * 2));
    AppendTag(name, "name");
    AppendU32BE(name, 1);
    AppendU32BE(name, 0);
    AppendU32BE(name, 0);
    name.push_back(std::byte{0});
    // A single byte holds the number of UTF-16 units; the units follow big-endian.
    name.push_back(std::byte{static_cast<unsigned char>(chapterTitle.size())});
    for (const char16_t unit : chapterTitle) {
        name.push_back(static_cast<std::byte>(unit >> 8));
        name.push_back(static_cast<std::byte>(unit & 0xFF));
    }
    Bytes chap;
    // The chap atom's 20 bytes are its size, tag, start time and two words, followed by the name
    // atom.
    AppendU32BE(chap, static_cast<std::uint32_t>(20 + name.size()));
    AppendTag(chap, "chap");
    AppendU32BE(chap, startMs);
    AppendU32BE(chap, 1);
    AppendU32BE(chap, 0);
    Append(chap, name);
    Bytes hedr;
    // A fixed 28-byte hedr atom whose last word is 1000.
    AppendU32BE(hedr, 28);
    AppendTag(hedr, "hedr");
    AppendU32BE(hedr, 1);
    AppendU32BE(hedr, 0);
    AppendU32BE(hedr, 0);
    AppendU32BE(hedr, 0);
    AppendU32BE(hedr, 1000);

    Bytes out = ObjectHeader(kChapterData);
    AppendU32(out, 0x000002B8);
    AppendU32(out, 0x00000001);
    AppendU32(out, 0x00000000);
    // The sean atom's size covers its own 20 bytes plus both child atoms.
    AppendU32BE(out, static_cast<std::uint32_t>(20 + chap.size() + hedr.size()));
    AppendTag(out, "sean");
    AppendU32BE(out, 1);
    AppendU32BE(out, 2); // children
    AppendU32BE(out, 0);
    Append(out, chap);
    Append(out, hedr);
    return Finish(kChapterData, std::move(out));
}

ObjectSpec VideoData(std::uint32_t width, std::uint32_t height) {
    Bytes out = ObjectHeader(kVideoData);
    // Height comes before width, at offsets 24 and 28.
    AppendU32(out, height);
    AppendU32(out, width);
    // Pads the whole object to 108 bytes; offset 0 is the start of the header, not of the body.
    PadTo(out, 0, 108);
    // 0x3F800000 is the IEEE-754 bit pattern of 1.0f.
    PutU32(out, 40, 0x3F800000); // frame aspect 1.0f
    return Finish(kVideoData, std::move(out));
}

// Wraps any body in the object header, so the total length is 24 plus the body size.
ObjectSpec Raw(std::uint32_t type, std::vector<std::byte> body) {
    Bytes out = ObjectHeader(type);
    Append(out, body);
    return Finish(type, std::move(out));
}

SongFields SongWith(std::int32_t trackId, std::u16string title, std::u16string location) {
    SongFields fields;
    fields.trackId = trackId;
    fields.title = std::move(title);
    fields.location = std::move(location);
    return fields;
}

TrackSpec Song(const SongFields& fields) {
    TrackSpec track;
    track.trackId = fields.trackId;
    track.headerLength = fields.headerLength;
    track.numbers = fields.numbers;
    // Text objects are emitted in this fixed order, and empty fields produce none, so the object
    // count equals the number of non-empty fields.
    const std::pair<std::uint32_t, const std::u16string*> order[] = {
        {kTitle, &fields.title},
        {kLocation, &fields.location},
        {kAlbum, &fields.album},
        {kArtist, &fields.artist},
        {kGenre, &fields.genre},
        {kFileType, &fields.fileType},
        {kEQSetting, &fields.eqSetting},
        {kComment, &fields.comment},
        {kComposer, &fields.composer},
        {kGrouping, &fields.grouping},
        {kAlbumArtist, &fields.albumArtist},
    };
    for (const auto& [type, text] : order) {
        if (!text->empty()) {
            track.objects.push_back(Text(type, std::u16string_view(*text)));
        }
    }
    return track;
}

std::vector<std::byte> WriteITunesDB(const DatabaseSpec& database, Layout& layout) {
    // Below 24 bytes, the header could not hold the section count written at offset 20.
    if (database.headerLength < kMinDatabaseHeaderLength) {
        throw std::invalid_argument("itunesdb writer: database header length " +
                                    std::to_string(database.headerLength) + " is below 24");
    }
    // The layout is cleared first, so offsets from an earlier call never mix with this one.
    layout = Layout{};
    // The reserve estimate only presizes the buffer; the bytes written do not depend on it.
    std::size_t trackBytes = 0;
    for (const TrackSpec& track : database.tracks) {
        trackBytes += track.headerLength;
        for (const ObjectSpec& object : track.objects) {
            trackBytes += object.bytes.size();
        }
    }
    const auto playlistSections = static_cast<std::size_t>(std::count_if(
        database.sectionOrder.begin(), database.sectionOrder.end(),
        [](std::uint32_t type) { return type == kPlaylistSection || type == kPodcastSection; }));
    Bytes out;
    out.reserve(database.headerLength + database.sectionOrder.size() * 0x100 + trackBytes +
                playlistSections * database.tracks.size() * (kPlaylistItemHeaderLength + 0x2C));
    AppendTag(out, "mhbd");
    AppendU32(out, database.headerLength);
    AppendU32(out, 0); // total length
    AppendU32(out, 1);
    // Chosen by header length: 0xF4 or more gives 0x30, 0xBC to 0xF3 gives 0x19, and anything
    // shorter gives 0x0D.
    AppendU32(out,
              database.headerLength >= 0xF4 ? 0x30 : (database.headerLength >= 0xBC ? 0x19 : 0x0D));
    AppendU32(out, static_cast<std::uint32_t>(database.sectionOrder.size()));
    PadTo(out, 0, database.headerLength);
    // These three fields exist only in headers longer than 24 bytes; shorter headers skip them.
    PutInHeader(out, 0, database.headerLength, 24, 0x04FB3DB8); // database id
    PutInHeader(out, 0, database.headerLength, 28, 0x085E03BC);
    PutInHeader(out, 0, database.headerLength, 32, 2);

    bool trackListWritten = false;
    // Sections follow sectionOrder exactly, duplicates included; each gets a 0x60-byte header with
    // its type at offset 12 and a total length patched after its body.
    for (const std::uint32_t type : database.sectionOrder) {
        const std::size_t start = out.size();
        AppendTag(out, "mhsd");
        AppendU32(out, kSectionHeaderLength);
        AppendU32(out, 0); // total length
        AppendU32(out, type);
        PadTo(out, start, kSectionHeaderLength);
        AppendSectionBody(out, type, database, layout, trackListWritten);
        PutU32(out, start + 8, static_cast<std::uint32_t>(out.size() - start));
    }
    // The database's total length at offset 8 is the size of the whole file.
    PutU32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::byte> WriteITunesDB(const DatabaseSpec& database) {
    // For callers that do not need offsets; the layout is filled and then discarded.
    Layout layout;
    return WriteITunesDB(database, layout);
}

std::vector<std::byte> WritePlayCounts(const std::vector<PlayCountEntry>& entries,
                                       std::uint32_t entryLength) {
    // Header: tag, header length, entry length at 8, entry count at 12, zero-padded to 0x60 bytes.
    constexpr std::uint32_t kHeaderLength = 0x60;
    Bytes out;
    AppendTag(out, "mhdp");
    AppendU32(out, kHeaderLength);
    AppendU32(out, entryLength);
    AppendU32(out, static_cast<std::uint32_t>(entries.size()));
    PadTo(out, 0, kHeaderLength);
    for (const PlayCountEntry& entry : entries) {
        const std::size_t start = out.size();
        // Each entry is zero-filled to entryLength bytes; offset 16 is never written and stays 0.
        PadTo(out, start, entryLength);
        const std::pair<std::size_t, std::uint32_t> fields[] = {
            {0, entry.plays},   {4, entry.lastPlayed}, {8, entry.bookmarkMs},
            {12, entry.rating}, {20, entry.skips},     {24, entry.lastSkipped},
        };
        for (const auto& [offset, value] : fields) {
            // Fields past the entry length are dropped: with entryLength 16, plays, lastPlayed,
            // bookmarkMs and rating are written, but skips and lastSkipped are not.
            PutInHeader(out, start, entryLength, offset, value);
        }
    }
    return out;
}

std::vector<std::byte> CompressDatabase(const std::vector<std::byte>& database) {
    const std::uint32_t headerLength = GetU32(database, 4);
    // The header must lie within the input and reach past the flag byte at 0xA8.
    if (headerLength <= kCompressedFlagOffset || headerLength > database.size()) {
        throw std::invalid_argument("itunesdb writer: a header of " + std::to_string(headerLength) +
                                    " bytes has no room for the compressed flag");
    }
    // Only the body after the header is compressed, at zlib level 1; the header stays
    // uncompressed.
    const auto* body = reinterpret_cast<const Bytef*>(database.data()) + headerLength;
    const uLong bodySize = database.size() - headerLength;
    uLongf compressedSize = compressBound(bodySize);
    // The buffer is sized by compressBound before compressing, then shrunk to the size zlib
    // reports.
    Bytes out(headerLength + compressedSize);
    if (compress2(reinterpret_cast<Bytef*>(out.data()) + headerLength, &compressedSize, body,
                  bodySize, 1) != Z_OK) {
        throw std::runtime_error("itunesdb writer: zlib could not compress the database");
    }
    out.resize(headerLength + compressedSize);
    // The header is copied after compression; compress2 writes only past headerLength, so the
    // order does not matter.
    std::copy(database.begin(), database.begin() + headerLength, out.begin());
    out[kCompressedFlagOffset] = std::byte{1};
    // Sets offset 0x0C, which WriteITunesDB writes as 1, to 2; offset 8 then gets the compressed
    // file size.
    PutU32(out, 0x0C, 2);
    PutU32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
}

// Little-endian write into existing bytes; it never grows the vector, and any write past the end
// throws out_of_range.
void PutU32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
    if (offset + 4 > bytes.size()) {
        throw std::out_of_range("itunesdb writer: PutU32 at " + std::to_string(offset) +
                                " is past the end of " + std::to_string(bytes.size()) + " bytes");
    }
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

// Little-endian read with the same bounds check: 04 03 02 01 reads as 0x01020304.
std::uint32_t GetU32(const std::vector<std::byte>& bytes, std::size_t offset) {
    if (offset + 4 > bytes.size()) {
        throw std::out_of_range("itunesdb writer: GetU32 at " + std::to_string(offset) +
                                " is past the end of " + std::to_string(bytes.size()) + " bytes");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= std::to_integer<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

} // namespace itunesdb
