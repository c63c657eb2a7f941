/*
 * Tests ReadITunesSD on files built by the tools' writer in both the older and the newer iTunesSD
 * layout. Paths come back as UTF-16, and only the newer format yields persistent ids, so the older
 * one reads as id 0. Expected converts the fixed Tracks specs into what the reader should return.
 * OffsetSlot and Record compute where the newer writer puts each record offset and each record, so
 * the damage cases can overwrite exact fields.
 */
#include "app/database/itunessd_reader.h"
#include "tools/itunessd_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::byte>;
using itunessd::TrackSpec;

// The static vector lets every call return the same tracks. The paths cover plain ASCII, accented
// Latin, CJK and an emoji outside the 16-bit range, so every UTF-8 length from 1 to 4 bytes is
// used.
const std::vector<TrackSpec>& Tracks() {
    static const std::vector<TrackSpec> tracks = {
        {"/iPod_Control/Music/F00/ABCD.mp3", 0x1122334455667788, itunessd::kMp3, 1, 1},
        {"/music/Ärzte/Café del Mar.m4a", 0xFEDCBA9876543210, itunessd::kAac, 2, 1},
        {"/books/夜/第一章 🎧.mp3", 7, itunessd::kMp3, 0, 0},
        {"/a.wav", 0, itunessd::kWav, 0, 0},
    };
    return tracks;
}

// With withIds false every id is 0, which is what the older format yields.
std::vector<ShuffleEntry> Expected(bool withIds) {
    std::vector<ShuffleEntry> entries;
    for (const TrackSpec& track : Tracks()) {
        std::u16string path;
        // The writer's paths are UTF-8; the test compares with the UTF-16 the reader gives.
        for (std::size_t i = 0; i < track.path.size();) {
            const auto lead = static_cast<unsigned char>(track.path[i]);
            // The lead byte gives the sequence length, and the mask keeps its payload bits. For
            // 'Ä' (0xC3 0x84) the length is 2, 0xC3 & 0x1F = 0x03, and 0x03 << 6 | 0x04 = 0xC4.
            // This relies on the literals being well-formed UTF-8.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length; ++k)
                code = code << 6 | (static_cast<unsigned char>(track.path[i + k]) & 0x3F);
            // Code points above 0xFFFF become a surrogate pair: U+1F3A7 minus 0x10000 is 0xF3A7,
            // giving 0xD800 + 0x3C = 0xD83C and 0xDC00 + 0x3A7 = 0xDFA7.
            if (code >= 0x10000) {
                path += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                path += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                path += static_cast<char16_t>(code);
            }
            i += length;
        }
        entries.push_back({path, withIds ? track.persistentId : 0});
    }
    return entries;
}

// Writes the value low byte first, at any offset, so a case can overwrite one 32-bit field in
// place.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::byte>(value >> (8 * i));
}

// Where the newer format's pieces lie, as the writer lays them out.
constexpr std::size_t kTrackHeader = itunessd::kNewHeaderLength;
// The table of record offsets starts 20 bytes into the track header, with 4 bytes per track.
std::size_t OffsetSlot(std::size_t track) {
    return kTrackHeader + 20 + 4 * track;
}
// The records follow right after the whole offset table, each kNewRecordLength bytes long, in
// track order.
std::size_t Record(std::size_t track, std::size_t tracks) {
    return kTrackHeader + 20 + 4 * tracks + track * itunessd::kNewRecordLength;
}

TEST(ITunesSDReaderTest, ReadsThePathsOfBothFormatsAndTheIdsOfTheNewer) {
    EXPECT_EQ(ReadITunesSD(itunessd::WriteOldITunesSD(Tracks())), Expected(false));
    EXPECT_EQ(ReadITunesSD(itunessd::WriteNewITunesSD(Tracks())), Expected(true));
    EXPECT_TRUE(ReadITunesSD(itunessd::WriteOldITunesSD({})).empty());
    EXPECT_TRUE(ReadITunesSD(itunessd::WriteNewITunesSD({})).empty());
}

// The newer record's path field starts 24 bytes in. A 255-byte path plus the overwritten byte fill
// all 256 bytes, so the reader must stop at the field's end and not at a zero.
TEST(ITunesSDReaderTest, AFullLengthPathNeedsNoEnd) {
    const std::string longest(254, 'x');
    Bytes newer = itunessd::WriteNewITunesSD({{"/" + longest}});
    // The byte after it, the path's last one, is no zero either.
    newer[Record(0, 1) + 24 + 255] = std::byte{'y'};
    const std::vector<ShuffleEntry> entries = ReadITunesSD(newer);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Path, u"/" + std::u16string(254, u'x') + u"y");

    Bytes older = itunessd::WriteOldITunesSD({{"/" + std::string(260, 'x')}});
    // The older path sits 33 bytes into the first entry as UTF-16, low byte first. Byte 520 is the
    // low half of the 261st unit, the last 'x', and all 261 units are expected back with no
    // terminator.
    older[itunessd::kOldHeaderLength + 33 + 520] = std::byte{'z'};
    const std::vector<ShuffleEntry> oldEntries = ReadITunesSD(older);
    ASSERT_EQ(oldEntries.size(), 1u);
    EXPECT_EQ(oldEntries[0].Path, u"/" + std::u16string(259, u'x') + u"z");
}

// Damaged and hostile files give the tracks they hold whole, and never more.
TEST(ITunesSDReaderTest, NoCountOrOffsetIsTrusted) {
    const Bytes older = itunessd::WriteOldITunesSD(Tracks());
    const Bytes newer = itunessd::WriteNewITunesSD(Tracks());
    const std::size_t n = Tracks().size();
    // Each case damages a copy of one well-formed file and expects a prefix of Tracks(). Reading
    // therefore stops at the first bad count, offset or record, and later tracks are dropped even
    // when intact: a bad offset in slot 1 leaves only track 0.
    const struct {
        const char* name;
        const Bytes& file;
        std::function<void(Bytes&)> damage;
        std::size_t tracks; // the first ones of Tracks()
    } cases[] = {
        {"old: empty file", older, [](Bytes& b) { b.clear(); }, 0},
        {"old: header cut", older, [](Bytes& b) { b.resize(10); }, 0},
        {"old: last entry cut", older, [](Bytes& b) { b.pop_back(); }, 3},
        {"old: count beyond the entries", older,
         [](Bytes& b) { b[0] = b[1] = b[2] = std::byte{0xFF}; }, 4},
        {"old: count below them", older, [](Bytes& b) { b[2] = std::byte{2}; }, 2},
        {"new: header cut before the track header offset", newer, [](Bytes& b) { b.resize(39); },
         0},
        {"new: track header offset outside", newer, [](Bytes& b) { PutU32(b, 36, 0xFFFFFFF0); }, 0},
        {"new: track header offset at no track header", newer, [](Bytes& b) { PutU32(b, 36, 8); },
         0},
        {"new: track count beyond the offsets", newer,
         [](Bytes& b) { PutU32(b, kTrackHeader + 8, 0xFFFFFFFF); }, 4},
        {"new: a record offset outside", newer,
         [](Bytes& b) { PutU32(b, OffsetSlot(2), static_cast<std::uint32_t>(b.size() - 8)); }, 2},
        {"new: a record offset at no record", newer, [](Bytes& b) { PutU32(b, OffsetSlot(1), 0); },
         1},
        {"new: the last record cut", newer, [n](Bytes& b) { b.resize(Record(n - 1, n) + 300); }, 3},
        {"new: a record named again", newer,
         [n](Bytes& b) { PutU32(b, OffsetSlot(3), static_cast<std::uint32_t>(Record(2, n))); }, 3},
        {"new: a record stating a length of 0", newer,
         [](Bytes& b) { PutU32(b, Record(0, 4) + 4, 0); }, 4},
        {"new: a record stating a huge length", newer,
         [](Bytes& b) { PutU32(b, Record(0, 4) + 4, 0xFFFFFFFF); }, 1},
    };
    // Further cases fix the limits. A repeated offset stops reading instead of yielding the record
    // twice, a stated length of 0 still gives all four tracks, and a huge length keeps only the
    // first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        c.damage(file);
        // The format is told by which file the reference points at, since both files hold the same
        // tracks.
        const bool newFormat = &c.file == &newer;
        std::vector<ShuffleEntry> expected = Expected(newFormat);
        expected.resize(c.tracks);
        EXPECT_EQ(ReadITunesSD(file), expected);
    }
}

} // namespace
