#include "app/output/destination_library.h"

#include "app/database/iPodcomponent.h"
#include "app/output/output_naming.h"
#include "app/output/playlist_export.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/text.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

// The size of the file at `path`; nullopt when no file is there. An update asks this of every
// song twice, so the path is first tried as written below its drive's folder, at the cost of
// one stat; only a path not found so goes through the drive table's lookup, which also finds
// names that differ in letter case.
std::optional<std::uint64_t> FileSize(const std::string& path) {
    if (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) {
        if (const std::optional<std::string> folder = platform::Drives().HostFolder(path[0])) {
            std::string host = *folder + path.substr(2);
            std::replace(host.begin() + static_cast<std::ptrdiff_t>(folder->size()), host.end(),
                         '\\', '/');
            struct stat info {};
            if (host.find("/.") == std::string::npos && stat(host.c_str(), &info) == 0)
                return S_ISREG(info.st_mode) ? std::optional<std::uint64_t>(info.st_size)
                                             : std::nullopt;
        }
    }
    const auto entry = platform::Drives().Resolve(path);
    if (!entry || !entry->exists || entry->folder)
        return std::nullopt;
    return entry->size;
}

std::uint64_t PersistentIdOf(const TiPod& pod, std::size_t index) {
    return index < pod.Facts.size() ? pod.Facts[index].PersistentId : 0;
}

} // namespace

DestinationLibrary::DestinationLibrary(std::string folder, LibraryRecord record)
    : folder_(std::move(folder)), record_(std::move(record)) {}

DestinationLibrary::Holding DestinationLibrary::Judge(const TiPod& pod, std::size_t index,
                                                      const std::string& source,
                                                      const std::string& planned) const {
    const std::optional<std::uint64_t> sourceSize = FileSize(source);
    if (!sourceSize)
        return {EntryPlan::Copy, planned};
    if (const LibraryRecordEntry* entry = record_.Find(PersistentIdOf(pod, index))) {
        std::string copy = LibraryRecord::PathIn(folder_, *entry);
        if (FileSize(copy))
            return {entry->Size == *sourceSize ? EntryPlan::Skip : EntryPlan::Replace,
                    std::move(copy)};
    }
    // A song copied before the record was kept lies at its name, or at the numbered name its
    // copy took when another song had that name.
    std::optional<std::uint64_t> size = FileSize(planned);
    for (std::uint64_t n = 1; size; ++n) {
        if (size == sourceSize)
            return {EntryPlan::Skip, n == 1 ? planned : NumberedVariant(planned, n - 1)};
        size = FileSize(NumberedVariant(planned, n));
    }
    return {EntryPlan::Copy, planned};
}

std::vector<EntryPlan> DestinationLibrary::PlanUpdate(const TiPod& pod, CopyJob& job) const {
    std::vector<EntryPlan> plans;
    plans.reserve(job.Count());
    for (std::size_t i = 0; i < job.Count(); ++i) {
        const std::size_t song = i < job.Songs.size() ? job.Songs[i] : pod.Songs.size();
        Holding holding = Judge(pod, song, job.Sources[i], job.Targets[i]);
        plans.push_back(holding.plan);
        job.Targets[i] = std::move(holding.path);
    }
    // Overwriting is for files of the same song; a file that holds another stays. The files
    // found held are gathered only when a song to copy meets an existing file.
    std::optional<std::unordered_set<std::string>> held; // folded paths below the folder
    for (std::size_t i = 0; i < job.Count(); ++i) {
        if (plans[i] != EntryPlan::Copy || !FileSize(job.Targets[i]))
            continue;
        if (!held) {
            held.emplace();
            for (std::size_t h = 0; h < job.Count(); ++h)
                if (plans[h] == EntryPlan::Skip)
                    held->insert(platform::text::FoldCase(PathBelow(folder_, job.Targets[h])));
        }
        const std::string below = PathBelow(folder_, job.Targets[i]);
        const std::uint64_t owner = record_.IdAt(below);
        const std::size_t song = i < job.Songs.size() ? job.Songs[i] : pod.Songs.size();
        if ((owner == 0 || owner == PersistentIdOf(pod, song)) &&
            !held->contains(platform::text::FoldCase(below)))
            continue;
        const std::string planned = job.Targets[i];
        for (std::uint64_t n = 1; platform::files::FileExists(job.Targets[i]); ++n)
            job.Targets[i] = NumberedVariant(planned, n);
    }
    return plans;
}

std::optional<std::string> DestinationLibrary::RecordedCopy(const TiPod& pod,
                                                            std::size_t index) const {
    const LibraryRecordEntry* entry = record_.Find(PersistentIdOf(pod, index));
    if (!entry || index >= pod.Songs.size())
        return std::nullopt;
    std::string copy = LibraryRecord::PathIn(folder_, *entry);
    if (!FileSize(copy) || FileSize(pod.SongPath(pod.Songs[index])) != entry->Size)
        return std::nullopt;
    return copy;
}

void DestinationLibrary::RecordJob(const TiPod& pod, const CopyJob& job) {
    for (std::size_t i = 0; i < job.Count() && i < job.Results.size() && i < job.Songs.size();
         ++i) {
        const CopyOutcome outcome = job.Results[i].Outcome;
        if (outcome != CopyOutcome::Copied && outcome != CopyOutcome::AlreadyHeld)
            continue;
        const std::uint64_t id = PersistentIdOf(pod, job.Songs[i]);
        const std::optional<std::uint64_t> size = FileSize(job.Sources[i]);
        if (id != 0 && size)
            record_.Put({id, *size, PathBelow(folder_, job.Targets[i])});
    }
    // Songs without ids (read from their files) leave no record where there was none.
    if (record_.Size() == 0 && !platform::files::FileExists(LibraryRecord::FileIn(folder_)))
        return;
    record_.WriteTo(folder_);
}
