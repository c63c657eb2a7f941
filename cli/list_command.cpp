#include "cli/list_command.h"

#include "app/database/song_file_sizes.h"
#include "cli/exit_codes.h"
#include "cli/streamed_song_list.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace cli {
namespace {

// Left to the system, which takes the memory back whole as the process ends right after the
// listing: giving back a large catalogue's strings one by one takes a tenth of the listing, and
// its other large blocks a few percent more.
template <typename Kept> void KeepUntilExit(Kept kept) {
    static auto* const keptOnes = new std::vector<Kept>();
    keptOnes->push_back(std::move(kept));
}

} // namespace

int RunList(const std::string& folder, CatalogueSource source, ListColumns columns,
            std::ostream& out, std::ostream& err) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "quillmere-cli: " << folder << " is not a folder\n";
        return kExitUsage;
    }
    int status = kExitSuccess;
    // The song columns need no catalogue: each song is made a line as the database is walked,
    // while the song files' sizes are looked up.
    StreamedSongList streamedLines;
    std::unique_ptr<SongFileSizes> sizes;
    bool streamed = false;
    const auto streamDatabase = [&](TiPod& ipod) {
        sizes = std::make_unique<SongFileSizes>(ipod.DriveRoot);
        streamed = ipod.StreamDatabase(streamedLines);
        if (!streamed) {
            sizes.reset();
            ipod.LoadDatabase();
        }
    };
    std::optional<TiPod> pod =
        source == CatalogueSource::Database && columns == ListColumns::Song
            ? LoadCatalogue(folder, source, "quillmere-cli: ", err, status, streamDatabase)
            : LoadCatalogue(folder, source, "quillmere-cli: ", err, status);
    if (!pod) {
        return status;
    }
    out << ListHeaderLine(columns) << '\n';
    if (streamed) {
        const std::vector<const FolderFile*> files =
            sizes->FindFiles(streamedLines.Count(), [&streamedLines](std::size_t line) {
                return streamedLines.LocationAt(line);
            });
        streamedLines.Write(out, [&pod, &streamedLines, &files](std::size_t line) {
            return pod->SizeTextAt(streamedLines.LocationAt(line), files[line]);
        });
    } else {
        WriteListLines(out, pod->Songs.size(),
                       [&pod, columns](std::string& text, std::size_t begin, std::size_t end) {
                           for (std::size_t i = begin; i < end; ++i) {
                               AppendListLine(text, pod->Songs[i], pod->FactsAt(i), columns);
                               text += '\n';
                           }
                       });
    }
    out.flush();
    const bool fault = DatabaseFault(*pod, folder, "quillmere-cli: ", err);
    KeepUntilExit(std::move(*pod));
    KeepUntilExit(std::move(streamedLines));
    KeepUntilExit(std::move(sizes));
    if (fault) {
        return kExitFailure;
    }
    return out ? kExitSuccess : kExitFailure;
}

} // namespace cli
