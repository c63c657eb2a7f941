/*
 * Exports album covers for the iPod in a folder and, after a copy, a cover per receiving folder.
 * RunCovers checks both folders, loads the catalogue, and maps the destination to a Windows path.
 * It then names each album's cover from a fixed template and makes the name unique regardless of
 * letter case. It hands the bytes to a CoverWriter and prints a line for each file the writer
 * reports. SaveCopiedFolderCovers passes only the songs the copy job actually copied to
 * SaveFolderCovers and prints one "cover" line per folder cover.
 */
#include "cli/covers_command.h"

#include "app/copy/copy_job.h"
#include "app/database/iPodcomponent.h"
#include "app/output/album_covers.h"
#include "app/output/cover_writer.h"
#include "app/output/folder_covers.h"
#include "app/output/name_template.h"
#include "app/output/output_naming.h"
#include "app/output/shown_paths.h"
#include "cli/exit_codes.h"
#include "cli/ipod_catalogue.h"
#include "cli/list_lines.h"
#include "platform/drives.h"
#include "platform/text.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace cli {
namespace {

namespace fs = std::filesystem;

// Expanded per album with that album's first song and facts; the cover's extension is passed
// alongside.
constexpr std::string_view kCoverName = "{albumartist} - {album}";

} // namespace

int RunCovers(const std::string& folder, const std::string& destination, std::ostream& out,
              std::ostream& err) {
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined is reported as not
    // a folder, and no catalogue is loaded.
    for (const std::string* path : {&folder, &destination}) {
        if (!fs::is_directory(*path, error)) {
            err << "quillmere-cli covers: " << *path << " is not a folder\n";
            return kExitUsage;
        }
    }
    int status = kExitSuccess;
    const std::optional<TiPod> pod = LoadCatalogue(folder, CatalogueSource::Database,
                                                   "quillmere-cli covers: ", err, status);
    if (!pod)
        return status;
    // Made absolute and normalised first, so a relative destination maps to the same drive path as
    // its full form.
    const std::optional<std::string> target = platform::Drives().ToWindowsPath(
        fs::absolute(destination, error).lexically_normal().string());
    if (!target) {
        err << "quillmere-cli covers: " << destination << " is on no drive\n";
        return kExitUsage;
    }
    std::string problem;
    const std::optional<NameTemplate> naming = NameTemplate::Parse(kCoverName, problem);
    AlbumCovers covers(*pod);
    std::unordered_set<std::string> namesUsed; // letter case aside, as FAT compares names
    std::size_t albums = 0, withoutCover = 0, notWritten = 0;
    // Each line is printed once its file is written, in the albums' order.
    CoverWriter writer;
    // Holds one album name per Write not yet reported; printWritten pairs each reported file with
    // the front name, so the writer must report files in the order they were given.
    std::deque<std::string> albumsGiven;
    const auto printWritten = [&](const std::vector<CoverWriter::Written>& written) {
        for (const CoverWriter::Written& file : written) {
            out << EscapeField(albumsGiven.front()) << '\t';
            albumsGiven.pop_front();
            if (file.Problem.empty()) {
                out << EscapeField(ShownPath(file.Path)) << '\n';
            } else {
                out << EscapeField("not written: " + WithShownPath(file.Problem)) << '\n';
                ++notWritten;
            }
        }
    };
    // albums counts every album, including those without a cover, so the summary reads "3 of 10
    // albums".
    for (const std::size_t song : covers.FirstSongsOfAlbums()) {
        ++albums;
        std::optional<CoverPicture> cover = covers.TakeCoverOfAlbum(song);
        if (!cover) {
            ++withoutCover;
            continue;
        }
        const std::string planned =
            *target + "\\" + naming->Expand(pod->Songs[song], pod->FactsAt(song), cover->Extension);
        std::string path = planned;
        // Always numbered from the planned name: if "A - B.jpg" is taken in any letter case, n = 1
        // and then n = 2 are tried until a free key is found.
        for (std::uint64_t n = 1; namesUsed.contains(platform::text::NoCaseSortKey(path)); ++n)
            path = NumberedVariant(planned, n);
        // The chosen name's key is recorded so that later albums avoid it, numbered variants
        // included.
        namesUsed.insert(platform::text::NoCaseSortKey(path));
        albumsGiven.push_back(platform::text::WideToAnsi(pod->Songs[song].Album));
        writer.Write(path, std::move(cover->Bytes));
        printWritten(writer.TakeWritten());
    }
    // Finish hands back the files still pending after the last Write; they are printed after the
    // others.
    printWritten(writer.Finish());
    out.flush();
    // Albums without a cover only produce a warning; they do not change the exit status.
    if (withoutCover > 0)
        err << "quillmere-cli covers: " << withoutCover << " of " << albums
            << (albums == 1 ? " album has" : " albums have") << " no cover\n";
    if (notWritten > 0) {
        err << "quillmere-cli covers: " << notWritten
            << (notWritten == 1 ? " cover was" : " covers were") << " not written\n";
        return kExitFailure;
    }
    // A failed write to out, such as a closed pipe, still ends in failure.
    return out ? kExitSuccess : kExitFailure;
}

std::size_t SaveCopiedFolderCovers(const TiPod& pod, const CopyJob& job, bool overwrite,
                                   std::ostream& out) {
    std::vector<CopiedSong> copied;
    // Songs, Targets and Results are read by the same index up to Count, pairing each copied song
    // with its target.
    for (std::size_t i = 0; i < job.Count(); ++i) {
        if (job.Results[i].Outcome == CopyOutcome::Copied)
            copied.push_back({job.Songs[i], job.Targets[i]});
    }
    AlbumCovers covers(pod);
    std::size_t notWritten = 0;
    for (const FolderCover& cover : SaveFolderCovers(covers, copied, overwrite)) {
        out << "cover\t";
        if (cover.Problem.empty()) {
            out << EscapeField(ShownPath(cover.Path)) << '\n';
        } else {
            out << EscapeField("not written: " + WithShownPath(cover.Problem)) << '\n';
            ++notWritten;
        }
    }
    // Zero when every folder cover was written; the caller decides the exit status.
    return notWritten;
}

} // namespace cli
