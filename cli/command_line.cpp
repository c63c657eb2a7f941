/*
 * Sends the argument list, whose first word names the command, to the runner of that command and
 * returns the exit status the runner gives. A lone --help or --version is answered here. The
 * fixed-size commands list, playlists, covers and ipods have their argument counts checked here.
 * Everything after "copy" goes unchecked to the copy command's own parser. Each usage error writes
 * one message line and then the whole usage text to err, and returns kExitUsage. Output goes only
 * to the streams passed in, so a caller can capture it.
 */
#include "cli/command_line.h"

#include "cli/copy_command.h"
#include "cli/covers_command.h"
#include "cli/exit_codes.h"
#include "cli/ipods_command.h"
#include "cli/list_command.h"
#include "cli/playlists_command.h"
#include "cli/version.h"

namespace cli {

// The single help text. It is printed to out for --help, and appended to err after every usage
// error that RunCommandLine reports.
std::string UsageText() {
    // Laid out as help2man reads it: the manual page is made from this text.
    return "Usage: quillmere-cli list FOLDER [--scan] [--all-fields]\n"
           "  or:  quillmere-cli copy FOLDER DEST [OPTION]...\n"
           "  or:  quillmere-cli playlists FOLDER\n"
           "  or:  quillmere-cli covers FOLDER DEST\n"
           "  or:  quillmere-cli ipods\n"
           "  or:  quillmere-cli --help | --version\n"
           "Lists or copies the songs of the iPod in FOLDER: its mount point, or a copy of one\n"
           "holding iPod_Control/iTunes/iTunesDB or iTunesCDB (and a shuffle's iTunesSD), or\n"
           "iTunes_Control/iTunes/MediaLibrary.sqlitedb of an iPod touch or iPhone.\n"
           "\n"
           "  list FOLDER       Print the songs as tab-separated lines: a header line, then\n"
           "                    one line per song. Within a field, backslash, tab, line feed\n"
           "                    and carriage return are written as \\\\, \\t, \\n, \\r.\n"
           "                    From a damaged database it prints the songs it could read\n"
           "                    whole and says on standard error how many that is.\n"
           "  copy FOLDER DEST  Copy songs into the folder DEST, named after their titles or\n"
           "                    sorted into folders by --name, and print each song's title\n"
           "                    and where it went, or why it was not copied. On a terminal, a\n"
           "                    line on standard error shows how far the copy has come;\n"
           "                    Ctrl+C stops it cleanly. See quillmere-cli copy --help.\n"
           "  playlists FOLDER  Print the iPod's playlists, one tab-separated line each: the\n"
           "                    name and the number of its songs.\n"
           "  covers FOLDER DEST\n"
           "                    Write every album's cover into the folder DEST as\n"
           "                    ALBUMARTIST - ALBUM.jpg (.png for a PNG picture), and print\n"
           "                    the album's name and the file written, tab-separated. A\n"
           "                    cover is the picture the song file of the album's first\n"
           "                    song that has one carries, else that song's thumbnail in\n"
           "                    the iPod's artwork database.\n"
           "  ipods             List every drive Quillmere sees, in letter order, as\n"
           "                    tab-separated lines: the drive, its label, its folder, and the\n"
           "                    number of songs its iPod database holds, or why it has none\n"
           "                    (\"database damaged: 12 of 44 songs readable\").\n"
           "                    Exit status 0 when a drive holds an iPod, 2 when none does.\n"
           "\n"
           "Option of list and copy:\n"
           "  --scan            take the songs from the song files under iPod_Control/Music\n"
           "                    (iTunes_Control/Music on an iPod touch or iPhone)\n"
           "                    and the tags they hold, not from the database, for an iPod\n"
           "                    whose database is lost or damaged\n"
           "\n"
           "Option of list:\n"
           "  --all-fields      after the song's columns, print its album artist, track\n"
           "                    number and count, disc number and count, year, compilation\n"
           "                    (1 or 0), length in milliseconds, rating (0 to 100), play\n"
           "                    and skip counts, when last played and skipped and when added\n"
           "                    (YYYY-MM-DD HH:MM:SS by the iPod's clock, empty for never),\n"
           "                    bit rate (kbit/s), sample rate (Hz), BPM, kind (Music,\n"
           "                    Podcast, Audiobook, ...), checked (1 or 0), persistent ID\n"
           "                    (16 hexadecimal digits) and the size of its cover in the\n"
           "                    artwork database (WxH, empty for none); plays and skips the\n"
           "                    iPod counted since its last sync (iPod_Control/iTunes/Play\n"
           "                    Counts) are added in\n"
           "\n"
           "Options of copy:\n"
           "  --all             every song\n"
           "  --title TEXT      the songs with that title (letter case ignored)\n"
           "  --search TEXT     the songs the search field would show for TEXT\n"
           "  --playlist NAME   the songs of that playlist (letter case ignored)\n"
           "  --name TEMPLATE   place each song at DEST/TEMPLATE plus its extension; see\n"
           "                    quillmere-cli copy --help for the fields\n"
           "  --playlists       also write each playlist with a copied song into DEST as\n"
           "                    NAME.m3u8, naming the files copied\n"
           "  --overwrite       replace existing files (default: as the saved option says)\n"
           "  --no-overwrite    keep existing files; the copies get numbered names\n"
           "  -q, --quiet       show no progress line\n"
           "\n"
           "Other options:\n"
           "  --help            print this help\n"
           "  --version         print the version\n"
           "\n"
           "Exit status: 0 on success, 1 when the database cannot be opened or read whole or a\n"
           "song was not copied or a playlist not written, 2 for wrong arguments or when FOLDER\n"
           "holds no iPod database, 130 when a copy was interrupted by Ctrl+C.\n";
}

// The first matching branch decides the outcome. The help and version tests need the option to
// stand alone, so "list --help" reaches RunList with "--help" as its folder, and "--help list" is
// reported as the unknown command "--help".
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    // A size of exactly 1 makes indexing arguments[0] valid here. The later branches test
    // !arguments.empty() for the same reason.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << UsageText();
        return kExitSuccess;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << VersionText();
        return kExitSuccess;
    }
    // The two flags may appear in any order, before or after the folder, and may repeat. "list F
    // --scan --scan" is the same as one --scan.
    if (!arguments.empty() && arguments[0] == "list") {
        std::vector<std::string> folders;
        CatalogueSource source = CatalogueSource::Database;
        ListColumns columns = ListColumns::Song;
        // Any word that is not one of the two flags counts as a folder, including an unknown
        // option. "list F --foo" therefore collects two folders and fails the count check below,
        // rather than reporting the option.
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == "--scan") {
                source = CatalogueSource::SongFiles;
            } else if (arguments[i] == "--all-fields") {
                columns = ListColumns::AllFields;
            } else {
                folders.push_back(arguments[i]);
            }
        }
        // Both zero folders and two or more folders are usage errors. The reason is printed ahead
        // of the general usage text.
        if (folders.size() != 1) {
            err << "quillmere-cli: list takes exactly one FOLDER\n" << UsageText();
            return kExitUsage;
        }
        return RunList(folders[0], source, columns, out, err);
    }
    if (!arguments.empty() && arguments[0] == "playlists") {
        // A size of exactly 2 is "playlists FOLDER". This command takes no flags, so any extra
        // word, even --scan, is a usage error.
        if (arguments.size() != 2) {
            err << "quillmere-cli: playlists takes exactly one FOLDER\n" << UsageText();
            return kExitUsage;
        }
        return RunPlaylists(arguments[1], out, err);
    }
    if (!arguments.empty() && arguments[0] == "covers") {
        // A size of exactly 3 is "covers FOLDER DEST". The order of the two paths is the only
        // thing that tells them apart.
        if (arguments.size() != 3) {
            err << "quillmere-cli: covers takes a FOLDER and a DEST\n" << UsageText();
            return kExitUsage;
        }
        return RunCovers(arguments[1], arguments[2], out, err);
    }
    if (!arguments.empty() && arguments[0] == "ipods") {
        // Anything after "ipods" is rejected rather than ignored.
        if (arguments.size() != 1) {
            err << "quillmere-cli: ipods takes no arguments\n" << UsageText();
            return kExitUsage;
        }
        return RunIpods(out, err);
    }
    // Copy receives the words after "copy" and does its own parsing, so "copy --help" prints the
    // copy command's longer usage, not this one.
    if (!arguments.empty() && arguments[0] == "copy")
        return RunCopyCommand({arguments.begin() + 1, arguments.end()}, out, err);
    // This point is reached with an empty list or an unrecognised first word. Both cases end with
    // the usage text and kExitUsage.
    if (arguments.empty()) {
        err << "quillmere-cli: no command given\n";
    } else {
        err << "quillmere-cli: unknown command \"" << arguments[0] << "\"\n";
    }
    err << UsageText();
    return kExitUsage;
}

} // namespace cli
