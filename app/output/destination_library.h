#pragma once

#include "app/copy/copy_job.h"
#include "app/output/library_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TiPod;

// What a destination folder holds of an iPod's songs. A song is held when its persistent id is
// in the folder's library record with the size its file on the iPod has now and its copy is
// still there; a song the record does not list (copied before the record was kept, or read from
// its file and so without an id) when the file its name gives, or a numbered variant of it that
// a copy without overwriting made, is there with that size.
class DestinationLibrary {
public:
    // `folder`: the destination, a Windows path; `record`: the library record read from it.
    DestinationLibrary(std::string folder, LibraryRecord record);

    // One plan per entry of `job`. A held song is skipped, and its target becomes the file that
    // holds it; a song whose copy the record lists with another size is copied again over that
    // copy, which becomes its target; every other entry is copied as planned. An entry whose
    // file is missing on the iPod is left to the copy to report. A song to copy whose name is
    // taken by a file that holds another song (one the record lists, or one this job found
    // held) gets the first free numbered name instead, whatever the overwrite option says.
    std::vector<EntryPlan> PlanUpdate(const TiPod& pod, CopyJob& job) const;

    // The file that holds the song at `index`, as its record entry says; nullopt when the record
    // does not list it or its copy is gone or outdated.
    std::optional<std::string> RecordedCopy(const TiPod& pod, std::size_t index) const;

    // Lists in the record every song of `job` that was copied or found held, with the size of its
    // file on the iPod, and writes the record into the folder (unless it would be empty and the
    // folder has none). Raises platform::OsError naming
    // the record when it cannot be written.
    void RecordJob(const TiPod& pod, const CopyJob& job);

    const LibraryRecord& Record() const { return record_; }

private:
    struct Holding {
        EntryPlan plan = EntryPlan::Copy;
        std::string path;
    };
    Holding Judge(const TiPod& pod, std::size_t index, const std::string& source,
                  const std::string& planned) const;

    std::string folder_;
    LibraryRecord record_;
};
