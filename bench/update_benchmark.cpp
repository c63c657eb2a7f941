#include "bench/update_benchmark.h"

#include "app/copy/copy_job.h"
#include "app/database/iPodcomponent.h"
#include "app/output/destination_library.h"
#include "app/output/library_record.h"
#include "app/output/name_template.h"
#include "app/output/output_naming.h"
#include "bench/bench_ipod.h"
#include "bench/stopwatch.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// A copy of the same size as the song's file on the iPod, taking no disk.
void PlaceCopy(const std::string& windowsPath, std::uint64_t size) {
    const std::optional<std::string> host = platform::Drives().ToHostPath(windowsPath);
    if (!host)
        throw std::runtime_error("no host path for " + windowsPath);
    fs::create_directories(fs::path(*host).parent_path());
    const int fd = open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0)
        close(fd);
    if (!sized)
        throw std::runtime_error("cannot place " + *host);
}

CopyJob WholeLibraryJob(const TiPod& pod, const CopyDestination& destination) {
    CopyJob job;
    for (std::size_t i = 0; i < pod.Songs.size(); ++i)
        job.Add(pod, i, destination);
    return job;
}

void ExpectNothingNew(const std::vector<EntryPlan>& plans, const char* how) {
    const auto toCopy = std::count_if(plans.begin(), plans.end(),
                                      [](EntryPlan plan) { return plan != EntryPlan::Skip; });
    if (toCopy != 0)
        throw std::runtime_error(std::string(how) + " found " + std::to_string(toCopy) +
                                 " songs to copy, not 0");
}

} // namespace

void RunUpdateBenchmark(BenchMachine& machine, int tracks) {
    const fs::path ipod = machine.MakeFolder("ipod");
    WriteGeneratedIpod(ipod, tracks);
    machine.AttachDrive('e', ipod);
    machine.AttachDrive('f', machine.MakeFolder("library"));
    std::printf("tracks %d\n", tracks);

    TiPod pod;
    pod.DriveRoot = "e:";
    pod.LoadDatabase();
    std::string problem;
    const CopyDestination destination{"f:",
                                      NameTemplate::Parse(NameTemplate::SuggestedLayout, problem)};

    // The library a first copy left: every song in its place, all of them in the record.
    CopyJob first = WholeLibraryJob(pod, destination);
    for (std::size_t i = 0; i < first.Count(); ++i) {
        const auto size = platform::Drives().Resolve(first.Sources[i]);
        // Songs of one name and album get numbered names, as a copy without overwriting gives.
        const std::string planned = first.Targets[i];
        for (std::uint64_t n = 1; platform::files::FileExists(first.Targets[i]); ++n)
            first.Targets[i] = NumberedVariant(planned, n);
        PlaceCopy(first.Targets[i], size ? size->size : 0);
        first.Results[i].Outcome = CopyOutcome::Copied;
    }
    DestinationLibrary("f:", LibraryRecord{}).RecordJob(pod, first);

    // The files were just written, so the cache is warm. Naming every song makes the job, as
    // for any copy; deciding is reading the record and looking at the files it names.
    const Stopwatch naming;
    CopyJob job = WholeLibraryJob(pod, destination);
    PrintFigure("name", naming.Seconds());
    const CopyJob named = job;

    const Stopwatch byRecord;
    const DestinationLibrary library("f:", LibraryRecord::ReadFrom("f:"));
    ExpectNothingNew(library.PlanUpdate(pod, job), "the record");
    PrintFigure("decide", byRecord.Seconds());

    job = named;
    const Stopwatch byNames;
    ExpectNothingNew(DestinationLibrary("f:", LibraryRecord{}).PlanUpdate(pod, job), "the names");
    PrintFigure("decide-without-record", byNames.Seconds());
}
