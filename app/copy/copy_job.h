#pragma once

#include "app/output/name_template.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TiPod;
struct TSong;
struct TrackFacts;

using TStringList = std::vector<std::string>;

// What became of one entry of a copy job.
enum class CopyOutcome {
    NotReached,    // the job stopped or was abandoned before this entry
    Copied,        // complete, at the entry's CopyTargets path
    MissingSource, // no file at the source path; skipped
    Failed,        // this entry's error (the reason says which)
    DiskFull,      // the destination had no room left at this entry or an earlier one
    AlreadyHeld,   // the destination holds the song already, at the entry's CopyTargets path
};

// The reason of an AlreadyHeld entry, as the report and the command line show it.
inline constexpr const char* kAlreadyHeldReason = "Already in the destination";
// The reason of a Copied entry whose copy was kept without the song's details written into it.
inline constexpr const char* kDetailsNotWritten = "Copied; its details could not be written: ";

// What a copy that takes only the songs new to its destination does with an entry.
enum class EntryPlan {
    Copy,    // as every copy does
    Skip,    // the destination holds the song: nothing is written
    Replace, // the song's file changed on the iPod: its old copy, at the target path, is replaced
};

// The reason of every DiskFull entry, and what the job stopped for.
constexpr const char* DestinationFullReason = "the destination disk is full";

struct CopyResult {
    CopyOutcome Outcome = CopyOutcome::NotReached;
    std::string Reason; // empty for Copied, unless its details could not be written
};

// Where a job puts its files: below `Folder`, each named by `Naming`, or without one after its
// title alone, in the folder itself.
struct CopyDestination {
    std::string Folder; // a Windows path
    std::optional<NameTemplate> Naming = {};

    // Folder + "\" + the song's name, ending in the extension of its file on the iPod.
    std::string PlannedPath(const TSong& song, const TrackFacts& facts) const;
    // Whether a job's files may lie in folders below `Folder` that are still to be made.
    bool HasFolders() const { return Naming.has_value(); }
};

// Appends one entry for `song` to the three parallel lists: its file on the iPod, its planned
// destination, and its title as shown.
void AppendCopyEntry(const TiPod& pod, const TSong& song, const TrackFacts& facts,
                     const CopyDestination& destination, TStringList& sources, TStringList& targets,
                     TStringList& names);

// A copy job's parallel lists with a result per entry and the catalogue song of each, for
// callers that own no lists of their own (the headless copy).
struct CopyJob {
    TStringList Sources;
    TStringList Targets;
    TStringList Names;
    std::vector<CopyResult> Results;
    std::vector<std::size_t> Songs; // the index of each entry's song in the catalogue
    std::vector<EntryPlan> Plans;   // empty, or one per entry when copying only what is new

    // Adds the catalogue's song at `index`.
    void Add(const TiPod& pod, std::size_t index, const CopyDestination& destination);
    std::size_t Count() const { return Names.size(); }
};
