#include "cli/ipods_command.h"

#include "app/database/database_file.h"
#include "app/database/iPodcomponent.h"
#include "app/database/ipod_discovery.h"
#include "app/database/media_library_reader.h"
#include "app/database/shuffle_songs.h"
#include "cli/exit_codes.h"
#include "cli/list_lines.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <exception>
#include <string>

namespace cli {
namespace {

// What the iPod at `root` holds: the number of songs its database holds whole, or why it has
// none or fewer than it states.
std::string DatabaseState(const std::string& root) {
    try {
        // The songs of an iPod touch's library and of a shuffle's track list are counted as the
        // catalogue reads them: neither states a count that holds.
        if (platform::files::FileExists(MediaLibraryPath(root)) ||
            platform::files::FileExists(ShuffleListPath(root))) {
            TiPod pod;
            pod.DriveRoot = root;
            pod.LoadDatabase();
            return DatabaseStateText(pod.Reading);
        }
        return DatabaseStateText(SurveyDatabase(root));
    } catch (const std::exception& error) {
        return std::string("database unreadable: ") + error.what();
    }
}

} // namespace

int RunIpods(std::ostream& out, std::ostream& err) {
    bool found = false;
    try {
        const platform::DriveTable& drives = platform::Drives();
        for (const char letter : SearchedDriveLetters(drives.LogicalDrives())) {
            const std::string root = DriveRootOf(letter);
            std::string label;
            try {
                label = SelectorLabel(letter);
            } catch (const std::exception&) {
                // Listed without one, as the iPod list shows it.
            }
            const bool ipod = HasiPodFolder(root);
            found = found || ipod;
            out << root << '\t' << EscapeField(label) << '\t'
                << EscapeField(drives.HostFolder(letter).value_or("")) << '\t'
                << EscapeField(ipod ? DatabaseState(root) : "no iPod_Control/iTunes folder")
                << '\n';
        }
    } catch (const std::exception& error) {
        out.flush();
        err << "quillmere-cli ipods: " << error.what() << "\n";
        return kExitFailure;
    }
    out.flush();
    if (!found) {
        err << "quillmere-cli ipods: no iPod found (no drive holds iPod_Control/iTunes)\n";
        return kExitUsage;
    }
    return out ? kExitSuccess : kExitFailure;
}

} // namespace cli
