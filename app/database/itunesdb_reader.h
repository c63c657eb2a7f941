#pragma once

#include "app/database/database_reading.h"
#include "app/database/playlist.h"
#include "app/database/section_entry.h"
#include "app/database/song.h"
#include "app/database/track_facts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a walk of the track list read, and where its last whole track item ends.
struct TrackListReading {
    DatabaseReading Reading;
    // Just past the last track item read whole; where the first item starts when none was.
    std::int64_t WholeEnd = 0;
};

// Takes the tracks of a walk one at a time. Each is read into the song and facts that Next()
// hands out, fresh ones, and Keep() or Drop() then says whether it was read whole.
class TrackSink {
public:
    struct Slot {
        TSong& Song;
        TrackFacts& Facts;
    };

    virtual ~TrackSink() = default;
    // No more than `count` tracks follow.
    virtual void Expect(std::size_t count) = 0;
    virtual Slot Next() = 0;
    virtual void Keep() = 0;
    virtual void Drop() = 0;
    // False for a sink that uses only the songs: the walk then leaves the facts as they are.
    virtual bool TakesFacts() const { return true; }
};

// Walks an iTunesDB held in memory by the lengths its records store. No tag, length or count
// is trusted: every read is checked against the buffer, and one that would leave it ends the
// walk there.
class ITunesDBReader {
public:
    explicit ITunesDBReader(std::span<const std::byte> buffer) : buffer_(buffer) {}

    // Stores the first two sections in `table` by their type; types other than 1 to 3 have no
    // entry and are passed over. True when one of the two is the track list.
    bool ReadSections(std::span<SectionEntry, 4> table) const;

    // The sections into `table`, then the tracks of the track list (see ReadTrackList), appended
    // to `songs` and their facts to `facts` (the two grow together). A buffer of no bytes is an
    // empty database; one without a track list in its first two sections is unreadable and gives
    // no song.
    TrackListReading ReadDatabase(std::span<SectionEntry, 4> table, std::vector<TSong>& songs,
                                  std::vector<TrackFacts>& facts) const;
    // The same walk, each track given to `tracks` instead.
    TrackListReading ReadDatabase(std::span<SectionEntry, 4> table, TrackSink& tracks) const;

    // Gives `tracks` the tracks of the track list that `trackSection` locates, in file order,
    // with every field but SizeText. A track is kept only when its item is whole: its header and
    // data objects lie inside its section and the buffer. The walk stops at the first track item
    // that is not whole, or when memory runs out, keeping the tracks read before it; the reading
    // says so.
    TrackListReading ReadTrackList(const SectionEntry& trackSection, TrackSink& tracks) const;

    // The playlists of the playlist section (type 3 when the file has one, else type 2), in file
    // order, leaving out the hidden ones (the first, the whole library, is hidden). Each item
    // names a track by its id; an item whose id is that of none of `songs` (a podcast group
    // header) is passed over, and an id that several songs share names the first. Stops at the
    // first playlist or item the buffer cannot hold, keeping what it read before.
    std::vector<Playlist> ReadPlaylists(const std::vector<TSong>& songs) const;

private:
    enum class TrackFault { None, ListEnds, ItemTooShort, ItemRunsPast, ObjectRunsPast };

    // Inline: a walk reads some hundred numbers per track.
    std::optional<std::int32_t> ReadInt(std::int64_t offset) const {
        if (offset < 0 || offset > Size() - 4) {
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(offset);
        const std::uint32_t value = std::to_integer<std::uint32_t>(buffer_[at]) |
                                    std::to_integer<std::uint32_t>(buffer_[at + 1]) << 8 |
                                    std::to_integer<std::uint32_t>(buffer_[at + 2]) << 16 |
                                    std::to_integer<std::uint32_t>(buffer_[at + 3]) << 24;
        return static_cast<std::int32_t>(value);
    }
    // The text of the text object at `object`, up to `end`, decoded into `text` by the encoding
    // it states.
    void ReadText(std::int64_t object, std::int64_t end, std::u16string& text) const;
    // Walks the track item at `position`, which must end by `limit`, into `song` and `facts`
    // (fresh ones; no facts are read without them) and moves `position` past it; on a fault
    // `position` is left anywhere.
    TrackFault ReadTrack(std::int64_t& position, std::int64_t limit, TSong& song,
                         TrackFacts* facts) const;
    // The numbers of the track item at `item` whose header is `headerLength` bytes long.
    void ReadTrackNumbers(std::int64_t item, std::int32_t headerLength, TrackFacts& facts) const;
    // Applies the data object at `position` to `song` or `facts` and moves `position` past it;
    // false when the object runs past `limit`.
    bool ReadObject(std::int64_t& position, std::int64_t limit, TSong& song,
                    TrackFacts* facts) const;

    // Where the playlist section's list header starts; nullopt when the file has none.
    std::optional<std::int64_t> PlaylistListStart() const;
    // Reads the playlist at `position` (its name and its items' track ids) and moves `position`
    // past it; false when the buffer cannot hold it.
    bool ReadPlaylist(std::int64_t& position, bool& hidden, std::u16string& name,
                      std::vector<std::int32_t>& trackIds) const;

    std::int64_t Size() const { return static_cast<std::int64_t>(buffer_.size()); }

    std::span<const std::byte> buffer_;
};
