/*
 * Reads an iPod's Play Counts file into one entry per track and merges those entries into the
 * tracks' facts. Parse checks the mhdp tag, the header length, the entry length and the entry
 * count against the file's size before it reads any little-endian field. MergeInto first calls
 * Fits, so nothing is merged unless there is exactly one entry per track. MergePlayCountsFile and
 * PlayCountsFileProblem share ReadPlayCountsFile. That function returns nullopt both when the file
 * is absent, with `problem` left empty, and when the file fails, with `problem` set, so callers
 * tell the two cases apart only by the problem text.
 */
#include "app/database/play_counts.h"

#include "platform/files.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

constexpr std::size_t kMinHeaderLength = 16;  // up to and including the entry count
constexpr std::uint32_t kMinEntryLength = 12; // plays, last played, bookmark
// 0x10 = 16 bytes reach the end of the rating read at offset 12.
constexpr std::uint32_t kRatingEntryLength = 0x10;
// 0x1C = 28 bytes reach the end of the last skipped time read at offset 24.
constexpr std::uint32_t kSkipsEntryLength = 0x1C;
constexpr std::int32_t kHighestRating = 100;

// Little-endian; the caller must already know that `at + 3` lies inside `bytes`.
std::uint32_t U32(std::span<const std::byte> bytes, std::size_t at) {
    return std::to_integer<std::uint32_t>(bytes[at]) |
           std::to_integer<std::uint32_t>(bytes[at + 1]) << 8 |
           std::to_integer<std::uint32_t>(bytes[at + 2]) << 16 |
           std::to_integer<std::uint32_t>(bytes[at + 3]) << 24;
}

// Counts never wrap round to few.
std::uint32_t Sum(std::uint32_t a, std::uint32_t b) {
    // Comparing `b` with the room left above `a` keeps the check itself from overflowing: a =
    // 0xFFFFFFF0 and b = 0x20 give the maximum rather than 0x10.
    return b > std::numeric_limits<std::uint32_t>::max() - a
               ? std::numeric_limits<std::uint32_t>::max()
               : a + b;
}

// The iPod's Play Counts file; nullopt when it has none, or with `problem` saying why when the
// file cannot be read or is not one.
std::optional<PlayCounts> ReadPlayCountsFile(const std::string& driveRoot, std::string& problem) {
    const std::string path = PlayCounts::PathOn(driveRoot);
    // A missing file is not a problem, so `problem` stays empty.
    if (!platform::files::FileExists(path)) {
        return std::nullopt;
    }
    try {
        return PlayCounts::Parse(platform::files::ReadWholeFile(path), problem);
    } catch (const std::exception& failure) {
        // A read that fails with a std::exception is reported through its message.
        problem = failure.what();
        return std::nullopt;
    }
}

} // namespace

std::string PlayCounts::PathOn(const std::string& driveRoot) {
    return driveRoot + "\\iPod_Control\\iTunes\\Play Counts";
}

std::optional<PlayCounts> PlayCounts::Parse(std::span<const std::byte> file, std::string& problem) {
    const auto tagIs = [&](const char* tag) {
        return std::equal(tag, tag + 4, file.begin(),
                          [](char a, std::byte b) { return static_cast<std::byte>(a) == b; });
    };
    // The size test runs first, so tagIs only ever compares bytes that exist.
    if (file.size() < kMinHeaderLength || !tagIs("mhdp")) {
        problem = "it does not start with an mhdp header";
        return std::nullopt;
    }
    const std::uint32_t headerLength = U32(file, 4);
    const std::uint32_t entryLength = U32(file, 8);
    const std::uint32_t entryCount = U32(file, 12);
    // A header length of at least 16 and at most the file's size keeps the subtraction at the
    // count check from going below zero.
    if (headerLength < kMinHeaderLength || headerLength > file.size()) {
        problem = "its header length " + std::to_string(headerLength) + " does not fit its " +
                  std::to_string(file.size()) + " bytes";
        return std::nullopt;
    }
    // This also rules out a division by zero in the count check.
    if (entryLength < kMinEntryLength) {
        problem = "its entry length " + std::to_string(entryLength) + " is below 12";
        return std::nullopt;
    }
    // Dividing rather than multiplying keeps count × length from overflowing. A 116-byte file with
    // a 96-byte header and 12-byte entries has room for (116 − 96) / 12 = 1 entry, so a count of 2
    // is refused.
    if (entryCount > (file.size() - headerLength) / entryLength) {
        problem = "its " + std::to_string(entryCount) + " entries of " +
                  std::to_string(entryLength) + " bytes reach past its end";
        return std::nullopt;
    }
    PlayCounts counts;
    counts.entries_.reserve(entryCount);
    // Entries are stepped by the file's own entry length, so bytes this reader does not know are
    // skipped. Shorter entries leave Rating unset and Skips and LastSkipped at 0.
    for (std::size_t at = headerLength, i = 0; i < entryCount; ++i, at += entryLength) {
        Entry entry;
        entry.Plays = U32(file, at);
        entry.LastPlayed = U32(file, at + 4);
        entry.BookmarkMs = U32(file, at + 8);
        if (entryLength >= kRatingEntryLength) {
            entry.Rating = static_cast<std::int32_t>(U32(file, at + 12));
        }
        if (entryLength >= kSkipsEntryLength) {
            entry.Skips = U32(file, at + 20);
            entry.LastSkipped = U32(file, at + 24);
        }
        counts.entries_.push_back(entry);
    }
    return counts;
}

bool PlayCounts::Fits(std::size_t tracks, std::string& problem) const {
    if (entries_.size() != tracks) {
        problem = "it holds " + std::to_string(entries_.size()) + " entries for " +
                  std::to_string(tracks) + " tracks";
        return false;
    }
    return true;
}

bool PlayCounts::MergeInto(std::vector<TrackFacts>& facts, std::string& problem) const {
    if (!Fits(facts.size(), problem)) {
        return false;
    }
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const Entry& entry = entries_[i];
        TrackFacts& track = facts[i];
        track.PlayCount = Sum(track.PlayCount, entry.Plays);
        track.SkipCount = Sum(track.SkipCount, entry.Skips);
        // A time of 0 means the iPod recorded none, so the database's time is kept.
        if (entry.LastPlayed != 0) {
            track.LastPlayed = entry.LastPlayed;
        }
        if (entry.LastSkipped != 0) {
            track.LastSkipped = entry.LastSkipped;
        }
        // A rating out of range is no rating the iPod gave.
        if (entry.Rating && *entry.Rating >= 0 && *entry.Rating <= kHighestRating) {
            track.Rating = *entry.Rating;
        }
    }
    return true;
}

std::string MergePlayCountsFile(const std::string& driveRoot, std::vector<TrackFacts>& facts) {
    std::string problem;
    if (const std::optional<PlayCounts> counts = ReadPlayCountsFile(driveRoot, problem)) {
        // MergeInto's false result needs no check, because it has already written the reason into
        // `problem`.
        counts->MergeInto(facts, problem);
    }
    return problem;
}

std::string PlayCountsFileProblem(const std::string& driveRoot, std::size_t tracks) {
    std::string problem;
    if (const std::optional<PlayCounts> counts = ReadPlayCountsFile(driveRoot, problem)) {
        // This runs the same checks as MergePlayCountsFile but touches no facts.
        counts->Fits(tracks, problem);
    }
    return problem;
}
