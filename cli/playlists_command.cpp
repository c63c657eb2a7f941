/*
 * Lists each playlist of the iPod in a folder as its escaped name, a tab and its song count, read
 * from the database. A database read in part still lists what was read; the fault is then reported
 * afterwards and the command exits with failure.
 */
#include "cli/playlists_command.h"

#include "cli/exit_codes.h"
#include "cli/ipod_catalogue.h"
#include "cli/list_lines.h"
#include "platform/text.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace cli {

int RunPlaylists(const std::string& folder, std::ostream& out, std::ostream& err) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "quillmere-cli: " << folder << " is not a folder\n";
        return kExitUsage;
    }
    int status = kExitSuccess;
    const std::optional<TiPod> pod =
        LoadCatalogue(folder, CatalogueSource::Database, "quillmere-cli: ", err, status);
    if (!pod) {
        return status;
    }
    for (const Playlist& playlist : pod->Playlists) {
        out << EscapeField(platform::text::WideToAnsi(playlist.Name)) << '\t'
            << playlist.Songs.size() << '\n';
    }
    out.flush();
    // Checked only after flushing the listing, so the fault line follows all the playlist lines.
    if (DatabaseFault(*pod, folder, "quillmere-cli: ", err)) {
        return kExitFailure;
    }
    return out ? kExitSuccess : kExitFailure;
}

} // namespace cli
