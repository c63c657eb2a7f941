#include "app/database/itunesdb_reader.h"

#include "app/database/object_text.h"
#include "platform/huge_pages.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace {

constexpr int kSectionsRead = 2;
constexpr std::int64_t kMinTrackItemLength = 20; // up to and including the track id
constexpr std::int64_t kObjectHeaderLength = 24;
constexpr std::int64_t kEncodingOffset = 24;
constexpr std::int64_t kTextStart = 40; // 24-byte header, 16-byte text header

constexpr std::int32_t kAlbumArtistObject = 22;

// Where the text of an object of `type` goes.
std::u16string* TextSlot(std::int32_t type, TSong& song, TrackFacts* facts) {
    switch (type) {
    case 1:
        return &song.Title;
    case 2:
        return &song.Location;
    case 3:
        return &song.Album;
    case 4:
        return &song.Artist;
    case 5:
        return &song.Genre;
    case 6:
        return &song.FileType;
    case 7:
        return &song.EQSetting;
    case 8:
        return &song.Comment;
    case 12:
        return &song.Composer;
    case 13:
        return &song.Grouping;
    case kAlbumArtistObject:
        return facts ? &facts->AlbumArtist : nullptr;
    default:
        return nullptr; // 9 to 11 have slots that are never copied; the rest none
    }
}

// Keeps the tracks in two lists that grow together. Each is read in place rather than moved
// in: a catalogue walks tens of thousands.
class CatalogueSink : public TrackSink {
public:
    CatalogueSink(std::vector<TSong>& songs, std::vector<TrackFacts>& facts)
        : songs_(songs), facts_(facts) {}

    // Both have their room made, so neither can fail to grow and leave the two apart.
    void Expect(std::size_t count) override {
        songs_.reserve(songs_.size() + count);
        facts_.reserve(facts_.size() + count);
        // 50,000 songs take some 25 MiB here.
        platform::AdviseHugePages(songs_.data(), songs_.capacity() * sizeof(TSong));
        platform::AdviseHugePages(facts_.data(), facts_.capacity() * sizeof(TrackFacts));
    }
    Slot Next() override { return {songs_.emplace_back(), facts_.emplace_back()}; }
    void Keep() override {}
    void Drop() override {
        songs_.pop_back();
        facts_.pop_back();
    }

private:
    std::vector<TSong>& songs_;
    std::vector<TrackFacts>& facts_;
};

// Numbers of the track item header, by offset.
constexpr std::int64_t kCompilationOffset = 30; // one byte
constexpr std::int64_t kLengthOffset = 40;
constexpr std::int64_t kTrackNumberOffset = 44;
constexpr std::int64_t kTrackCountOffset = 48;
constexpr std::int64_t kYearOffset = 52;
constexpr std::int64_t kDiscNumberOffset = 92;
constexpr std::int64_t kDiscCountOffset = 96;
constexpr std::int64_t kRatingOffset = 31; // one byte
constexpr std::int64_t kBitRateOffset = 56;
constexpr std::int64_t kSampleRateOffset = 60; // Hz in the upper 16 bits
constexpr std::int64_t kPlayCountOffset = 80;  // the copy at 84 is not kept up to date
constexpr std::int64_t kLastPlayedOffset = 88;
constexpr std::int64_t kDateAddedOffset = 104;
constexpr std::int64_t kPersistentIdOffset = 112; // eight bytes
constexpr std::int64_t kUncheckedOffset = 120;    // one byte
constexpr std::int64_t kBpmOffset = 122;          // two bytes
constexpr std::int64_t kSkipCountOffset = 156;
constexpr std::int64_t kLastSkippedOffset = 160;
constexpr std::int64_t kMediaKindOffset = 208;
// Headers shorter than this hold other things where the skips and the media kind go.
constexpr std::int32_t kStatisticsHeaderLength = 0xF4;

} // namespace

void ITunesDBReader::ReadText(std::int64_t object, std::int64_t end, std::u16string& text) const {
    const std::int64_t begin = object + kTextStart;
    end = std::min(end, Size());
    if (begin < 0 || end <= begin) {
        text.clear();
        return;
    }
    const auto encoding = ReadInt(object + kEncodingOffset);
    AssignObjectText(
        text,
        buffer_.subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)),
        encoding.value_or(0));
}

bool ITunesDBReader::ReadSections(std::span<SectionEntry, 4> table) const {
    const auto databaseHeaderLength = ReadInt(4);
    if (!databaseHeaderLength) {
        return false;
    }
    bool trackList = false;
    std::int64_t start = *databaseHeaderLength;
    for (int i = 0; i < kSectionsRead; ++i) {
        const auto headerLength = ReadInt(start + 4);
        const auto totalLength = ReadInt(start + 8);
        const auto type = ReadInt(start + 12);
        if (!headerLength || !totalLength || !type) {
            break;
        }
        if (*type >= 1 && *type <= 3) {
            table[static_cast<std::size_t>(*type)] = {*totalLength, *headerLength,
                                                      static_cast<std::int32_t>(start)};
            trackList = trackList || *type == 1;
        }
        start += *totalLength;
    }
    return trackList;
}

TrackListReading ITunesDBReader::ReadDatabase(std::span<SectionEntry, 4> table,
                                              std::vector<TSong>& songs,
                                              std::vector<TrackFacts>& facts) const {
    CatalogueSink tracks(songs, facts);
    return ReadDatabase(table, tracks);
}

TrackListReading ITunesDBReader::ReadDatabase(std::span<SectionEntry, 4> table,
                                              TrackSink& tracks) const {
    TrackListReading result;
    if (buffer_.empty()) {
        result.Reading = {DatabaseReading::State::Empty, 0, 0, "the file is empty"};
        return result;
    }
    if (!ReadSections(table)) {
        result.Reading = {DatabaseReading::State::Unreadable, 0, 0, "no track list"};
        return result;
    }
    return ReadTrackList(table[1], tracks);
}

TrackListReading ITunesDBReader::ReadTrackList(const SectionEntry& trackSection,
                                               TrackSink& tracks) const {
    TrackListReading result;
    DatabaseReading& reading = result.Reading;
    const std::int64_t listStart =
        static_cast<std::int64_t>(trackSection.Start) + trackSection.HeaderLength;
    const auto listHeaderLength = ReadInt(listStart + 4);
    const auto trackCount = ReadInt(listStart + 8);
    if (!listHeaderLength || !trackCount) {
        reading = {DatabaseReading::State::Unreadable, 0, 0, "the track list is cut off"};
        return result;
    }
    if (*trackCount < 0) {
        reading = {DatabaseReading::State::Unreadable, 0, 0,
                   "the track list states a negative number of songs"};
        return result;
    }
    reading.SongsClaimed = *trackCount;
    // A section whose stated end lies inside the file bounds its track items; one that states
    // no plausible end leaves the file's end as the bound.
    const std::int64_t sectionEnd =
        static_cast<std::int64_t>(trackSection.Start) + trackSection.TotalLength;
    const bool boundedBySection = sectionEnd > listStart && sectionEnd < Size();
    const std::int64_t limit = boundedBySection ? sectionEnd : Size();
    const std::string pastWhat = boundedBySection ? "its section" : "the end of the file";

    std::int64_t position = listStart + *listHeaderLength;
    result.WholeEnd = position;
    std::int32_t songsRead = 0;
    TrackFault fault = TrackFault::None;
    try {
        // A count the remaining bytes cannot back is never made room for.
        const std::int64_t bytesLeft = std::clamp<std::int64_t>(limit - position, 0, limit);
        const std::int64_t count =
            std::min<std::int64_t>(*trackCount, bytesLeft / kMinTrackItemLength);
        tracks.Expect(static_cast<std::size_t>(count));
        const bool withFacts = tracks.TakesFacts();
        for (std::int64_t i = 0; i < count && fault == TrackFault::None; ++i) {
            const TrackSink::Slot slot = tracks.Next();
            try {
                fault = ReadTrack(position, limit, slot.Song, withFacts ? &slot.Facts : nullptr);
            } catch (...) {
                tracks.Drop();
                throw;
            }
            if (fault == TrackFault::None) {
                tracks.Keep();
                ++songsRead;
                result.WholeEnd = position;
            } else {
                tracks.Drop();
            }
        }
    } catch (const std::bad_alloc&) {
        reading.Problem = "there is not enough memory to read on";
    } catch (const std::exception& error) {
        reading.Problem = error.what();
    }
    reading.SongsRead = songsRead;
    switch (fault) {
    case TrackFault::ItemTooShort:
        reading.Problem = "a track item is shorter than its own fields";
        break;
    case TrackFault::ItemRunsPast:
        reading.Problem = "a track item runs past " + pastWhat;
        break;
    case TrackFault::ObjectRunsPast:
        reading.Problem = "a data object runs past " + pastWhat;
        break;
    case TrackFault::ListEnds:
    case TrackFault::None:
        if (reading.Problem.empty()) {
            reading.Problem = "the track list is cut off after " +
                              std::to_string(reading.SongsRead) + " track items";
        }
        break;
    }
    if (reading.SongsRead < reading.SongsClaimed) {
        reading.Condition = DatabaseReading::State::Damaged;
    } else {
        reading.Problem.clear();
    }
    return result;
}

ITunesDBReader::TrackFault ITunesDBReader::ReadTrack(std::int64_t& position, std::int64_t limit,
                                                     TSong& song, TrackFacts* facts) const {
    if (position == limit) {
        return TrackFault::ListEnds;
    }
    if (position < 0 || position > limit - kMinTrackItemLength) {
        return TrackFault::ItemRunsPast;
    }
    const auto headerLength = ReadInt(position + 4);
    const auto objectCount = ReadInt(position + 12);
    const auto trackId = ReadInt(position + 16);
    if (!headerLength || !objectCount || !trackId) {
        return TrackFault::ItemRunsPast;
    }
    // A header shorter than the fields read from it would leave the walk where it is (a hostile
    // file could have one track read again up to the count), and a negative one would walk
    // backwards.
    if (*headerLength < kMinTrackItemLength) {
        return TrackFault::ItemTooShort;
    }
    if (*headerLength > limit - position) {
        return TrackFault::ItemRunsPast;
    }
    song.TrackId = *trackId;
    if (facts) {
        ReadTrackNumbers(position, *headerLength, *facts);
    }
    std::int64_t objectPosition = position + *headerLength;
    for (std::int32_t i = 0; i < *objectCount; ++i) {
        if (!ReadObject(objectPosition, limit, song, facts)) {
            return TrackFault::ObjectRunsPast;
        }
    }
    position = objectPosition;
    return TrackFault::None;
}

void ITunesDBReader::ReadTrackNumbers(std::int64_t item, std::int32_t headerLength,
                                      TrackFacts& facts) const {
    // Older, shorter headers end before some of the numbers; those stay 0.
    auto number = [&](std::int64_t offset) {
        return offset + 4 <= headerLength ? ReadInt(item + offset).value_or(0) : 0;
    };
    facts.LengthMs = number(kLengthOffset);
    facts.TrackNumber = number(kTrackNumberOffset);
    facts.TrackCount = number(kTrackCountOffset);
    facts.Year = number(kYearOffset);
    facts.DiscNumber = number(kDiscNumberOffset);
    facts.DiscCount = number(kDiscCountOffset);
    // The little-endian number of `size` bytes at `offset`, when the header and the buffer both
    // hold it; nullopt otherwise.
    auto bytes = [&](std::int64_t offset, int size) -> std::optional<std::uint64_t> {
        const std::int64_t at = item + offset;
        if (offset + size > headerLength || at < 0 || at > Size() - size) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = size; i-- > 0;) {
            value = value << 8 |
                    std::to_integer<std::uint64_t>(buffer_[static_cast<std::size_t>(at + i)]);
        }
        return value;
    };
    auto unsignedNumber = [&](std::int64_t offset) {
        return static_cast<std::uint32_t>(bytes(offset, 4).value_or(0));
    };
    facts.Compilation = bytes(kCompilationOffset, 1).value_or(0) != 0;
    facts.Rating = static_cast<std::int32_t>(bytes(kRatingOffset, 1).value_or(0));
    facts.BitRate = number(kBitRateOffset);
    facts.SampleRate = static_cast<std::int32_t>(unsignedNumber(kSampleRateOffset) >> 16);
    facts.PlayCount = unsignedNumber(kPlayCountOffset);
    facts.LastPlayed = unsignedNumber(kLastPlayedOffset);
    facts.DateAdded = unsignedNumber(kDateAddedOffset);
    facts.PersistentId = bytes(kPersistentIdOffset, 8).value_or(0);
    if (const auto unchecked = bytes(kUncheckedOffset, 1)) {
        facts.Checked = *unchecked == 0;
    }
    facts.Bpm = static_cast<std::int32_t>(bytes(kBpmOffset, 2).value_or(0));
    if (headerLength >= kStatisticsHeaderLength) {
        facts.SkipCount = unsignedNumber(kSkipCountOffset);
        facts.LastSkipped = unsignedNumber(kLastSkippedOffset);
        facts.MediaKind = unsignedNumber(kMediaKindOffset);
    }
}

bool ITunesDBReader::ReadObject(std::int64_t& position, std::int64_t limit, TSong& song,
                                TrackFacts* facts) const {
    if (position > limit - 16) {
        return false;
    }
    const auto totalLength = ReadInt(position + 8);
    const auto type = ReadInt(position + 12);
    if (!totalLength || !type) {
        return false;
    }
    // An object whose stored length reaches past the limit is cut off, whatever its text says.
    if (*totalLength > limit - position) {
        return false;
    }
    // Not every object is text (podcast URLs, chapters, video data): the stored total length
    // is the reliable step whenever it is plausible.
    std::optional<std::int32_t> textLength;
    std::int64_t end = 0;
    if (*totalLength >= kObjectHeaderLength) {
        end = position + *totalLength;
        if (position + 32 <= end) {
            textLength = ReadInt(position + 28);
        }
    } else {
        if (position > limit - 32) {
            return false;
        }
        textLength = ReadInt(position + 28);
        end = position + kTextStart + std::max<std::int32_t>(textLength.value_or(0), 0);
        if (!textLength || end > limit) {
            return false;
        }
    }
    if (std::u16string* slot = TextSlot(*type, song, facts)) {
        if (textLength && *textLength > 0) {
            ReadText(position, std::min(end, position + kTextStart + *textLength), *slot);
        } else {
            slot->clear();
        }
    }
    position = end;
    return true;
}
