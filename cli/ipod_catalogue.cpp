/*
 * Builds the catalogue of an iPod folder, either by scanning its song files or by reading its
 * database. Each refusal or failure becomes a single line on err with the caller's prefix, plus an
 * exit status in status and nullopt. The first overload delegates to the second with
 * TiPod::LoadDatabase as the reader, and the list command passes a streaming reader instead.
 * DatabaseFault is called after loading to report a database that was read only in part.
 */
#include "cli/ipod_catalogue.h"

#include "app/database/play_counts.h"
#include "cli/exit_codes.h"
#include "cli/ipod_drive.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace cli {

std::optional<TiPod> LoadCatalogue(const std::string& folder, CatalogueSource source,
                                   const std::string& prefix, std::ostream& err, int& status) {
    return LoadCatalogue(folder, source, prefix, err, status,
                         [](TiPod& pod) { pod.LoadDatabase(); });
}

std::optional<TiPod> LoadCatalogue(const std::string& folder, CatalogueSource source,
                                   const std::string& prefix, std::ostream& err, int& status,
                                   const std::function<void(TiPod&)>& readDatabase) {
    // The outer catch covers anything else that throws, such as opening the drive or scanning, and
    // reports the folder with the exception text.
    try {
        TiPod pod;
        const IPodDrive drive(folder);
        pod.DriveRoot = drive.DriveRoot();
        // A scan needs only one of the two music folders; the database is not consulted.
        if (source == CatalogueSource::SongFiles) {
            if (!platform::files::DirectoryExists(pod.DriveRoot + "\\iPod_Control\\Music") &&
                !platform::files::DirectoryExists(pod.DriveRoot + "\\iTunes_Control\\Music")) {
                err << prefix << "no iPod_Control/Music or iTunes_Control/Music folder in "
                    << folder << "\n";
                status = kExitUsage;
                return std::nullopt;
            }
            pod.LoadSongFiles();
            return pod;
        }
        const std::string database = pod.DatabasePath();
        if (!platform::files::FileExists(database)) {
            err << prefix << "no iPod database in " << folder
                << " (looked for iPod_Control/iTunes/iTunesCDB, iTunesDB and iTunesSD, and "
                   "iTunes_Control/iTunes/MediaLibrary.sqlitedb)\n";
            status = kExitUsage;
            return std::nullopt;
        }
        // Opening a pipe or a device for reading could wait for ever.
        const std::optional<std::string> host = platform::Drives().ToHostPath(database);
        std::error_code error;
        // The check uses the host path because the database path is drive-side; a path with no
        // host form is refused too, and the message shows whichever path is known.
        if (!host || !std::filesystem::is_regular_file(*host, error)) {
            err << prefix << "cannot read " << host.value_or(database) << ": not a regular file\n";
            status = kExitFailure;
            return std::nullopt;
        }
        // Read errors are worded by DatabaseFault from pod.Reading, not by the exception text the
        // outer catch would print.
        try {
            readDatabase(pod);
        } catch (const std::exception&) {
            DatabaseFault(pod, folder, prefix, err);
            status = kExitFailure;
            return std::nullopt;
        }
        // Not an error: the database's own counts are listed and copied as they are.
        if (!pod.PlayCountsProblem.empty()) {
            // Shown as a host path when one exists, otherwise as the drive-side path.
            const std::string playCounts = PlayCounts::PathOn(pod.DriveRoot);
            err << prefix << platform::Drives().ToHostPath(playCounts).value_or(playCounts)
                << " passed over: " << pod.PlayCountsProblem << "\n";
        }
        return pod;
    } catch (const std::exception& failure) {
        err << prefix << folder << ": " << failure.what() << "\n";
        status = kExitFailure;
        return std::nullopt;
    }
}

bool DatabaseFault(const TiPod& pod, const std::string& folder, const std::string& prefix,
                   std::ostream& err) {
    // A whole database writes nothing, so callers can use the result directly to choose the exit
    // status.
    if (pod.Reading.IsWhole()) {
        return false;
    }
    err << prefix << folder << ": " << DatabaseFaultText(pod.Reading)
        << "; --scan lists the songs from the song files\n";
    return true;
}

} // namespace cli
