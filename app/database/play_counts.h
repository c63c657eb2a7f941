#pragma once

#include "app/database/track_facts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What an iPod counted since its last sync, kept apart from its database in
// iPod_Control\iTunes\Play Counts: one entry per track item of the track list, in its order.
// Only ever read.
class PlayCounts {
public:
    struct Entry {
        std::uint32_t Plays = 0; // since the sync
        std::uint32_t LastPlayed = 0;
        std::uint32_t BookmarkMs = 0;
        std::optional<std::int32_t> Rating; // stars x 20; entries of 0x10 bytes and more
        std::uint32_t Skips = 0;            // since the sync; entries of 0x1C bytes and more
        std::uint32_t LastSkipped = 0;
    };

    static std::string PathOn(const std::string& driveRoot);

    // The entries of a file's bytes; nullopt, with `problem` saying why, when they are not a
    // whole Play Counts file.
    static std::optional<PlayCounts> Parse(std::span<const std::byte> file, std::string& problem);

    const std::vector<Entry>& Entries() const { return entries_; }

    // Merges the entries into the tracks' facts as the iPod's next sync would: plays and skips
    // are added, a last played or last skipped time that is not 0 replaces the database's, a
    // rating that differs replaces it. An entry count other than the number of tracks merges
    // nothing and returns false, with `problem` saying so.
    bool MergeInto(std::vector<TrackFacts>& facts, std::string& problem) const;
    // Whether the entries are one per track of `tracks`; false with `problem` saying so if not.
    bool Fits(std::size_t tracks, std::string& problem) const;

private:
    std::vector<Entry> entries_;
};

// Merges the Play Counts file of the iPod at `driveRoot`, when it has one, into `facts` (the
// tracks of its database, in order). Returns why the file was passed over, to follow its path
// and " passed over: " (it could not be read, it is not a Play Counts file, its entries are not
// one per track); empty when it was merged or there is none.
std::string MergePlayCountsFile(const std::string& driveRoot, std::vector<TrackFacts>& facts);
// Why MergePlayCountsFile would pass the file over for a database of `tracks` tracks, without
// merging it; empty when it would merge it or there is none.
std::string PlayCountsFileProblem(const std::string& driveRoot, std::size_t tracks);
