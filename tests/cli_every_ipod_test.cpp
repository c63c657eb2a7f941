// Shuffles filled by other tools and the iPod touch or iPhone, as a user meets them with
// quillmere-cli: list, playlists, --scan and ipods.
#include "cli/command_line.h"
#include "platform/drives.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_folder.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"
#include "tools/itunessd_writer.h"
#include "tools/media_library_writer.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

// The twelve tab-separated columns that plain list prints. Every expected list output starts with
// this line.
const std::string kHeader = "Title\tFile Size\tAlbum\tArtist\tGenre\tFiletype\tComment\tEQSetting\t"
                            "Composer\tGrouping\tTrackId\tLocation\n";

// Creates any missing parent folders and truncates, so rewriting a path replaces the old file
// completely.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A 0.2 s 440 Hz MP3 whose tags give the title, the artist and the album Tool Album. Output fields
// can then be traced back to the file's own tags.
Bytes Mp3(const std::string& title, const std::string& artist) {
    audiowriter::Tags tags;
    tags.title = title;
    tags.artist = artist;
    tags.album = "Tool Album";
    return audiowriter::WriteMp3({{440, 0.2}}, tags);
}

// A shuffle filled by a tool: songs in its own folders, a stale iTunesDB of one song beside
// the list.
void MakeToolShuffle(const fs::path& root, bool newFormat) {
    // These songs lie outside iPod_Control, and only the iTunesSD list points to them.
    WriteBytes(root / "music/Intro.mp3", Mp3("Intro", "Band"));
    WriteBytes(root / "books/Kapitel 1.mp3", Mp3("Kapitel 1", "Autor"));
    // The stale song points to a file that is never written, yet list still expects it, with
    // trackId 5 and empty fields.
    itunesdb::SongFields stale;
    stale.trackId = 5;
    stale.title = u"Stale";
    stale.location = u":iPod_Control:Music:F00:GONE.mp3";
    itunesdb::DatabaseSpec database;
    database.tracks = {itunesdb::Song(stale)};
    WriteBytes(root / "iPod_Control/iTunes/iTunesDB", itunesdb::WriteITunesDB(database));
    // The list's paths use slashes, while list is expected to show them in colon form, such as
    // :music:Intro.mp3.
    const std::vector<itunessd::TrackSpec> list = {{"/music/Intro.mp3", 11},
                                                   {"/books/Kapitel 1.mp3", 12}};
    // newFormat picks which of the two iTunesSD layouts is written, so one test covers both.
    WriteBytes(root / "iPod_Control/iTunes/iTunesSD",
               newFormat ? itunessd::WriteNewITunesSD(list) : itunessd::WriteOldITunesSD(list));
}

// An iPod touch as ifuse shows its media folder.
void MakeTouch(const fs::path& root) {
    // The file's tags differ from the library's fields, so the output of list and of list --scan
    // can be told apart.
    WriteBytes(root / "iTunes_Control/Music/F12/ABCD.mp3", Mp3("Tag title", "Tag artist"));
    medialibrary::ItemSpec joga;
    joga.pid = 7;
    // Non-ASCII text shows that library strings reach the output unchanged.
    joga.title = "Jóga";
    joga.artist = "Björk";
    joga.album = "Homogenic";
    joga.genre = "Electronic";
    joga.folder = "iTunes_Control/Music/F12";
    joga.fileName = "ABCD.mp3";
    // cloud has no folder or file name, and list is expected to leave it out.
    medialibrary::ItemSpec cloud;
    cloud.pid = 8;
    cloud.title = "In the cloud";
    medialibrary::PlaylistSpec favourites;
    favourites.pid = 1;
    favourites.name = "Favourites";
    // Three entries, with 7 repeated and 8 having no file; playlists is expected to report a count
    // of 2.
    favourites.itemPids = {7, 8, 7};
    medialibrary::LibrarySpec library;
    library.items = {joga, cloud};
    library.playlists = {favourites};
    // The folder is made before the database file is written into it.
    fs::create_directories(root / "iTunes_Control/iTunes");
    medialibrary::WriteMediaLibrary((root / "iTunes_Control/iTunes/MediaLibrary.sqlitedb").string(),
                                    library);
}

class CliEveryIpodTest : public testing::Test {
protected:
    // Runs the built program with this test's own home_ folder.
    testsupport::CliRun Run(const std::vector<std::string>& arguments) const {
        return testsupport::RunProgram(QUILLMERE_CLI_PATH, arguments, home_.Path());
    }

    testsupport::TempFolder ipod_;
    testsupport::TempFolder home_;
};

TEST_F(CliEveryIpodTest, ListShowsEverySongAToolFilledShuffleHolds) {
    // The same folder is filled twice. WriteBytes truncates and every path is the same, so the
    // second pass fully replaces the first iTunesSD.
    for (const bool newFormat : {false, true}) {
        SCOPED_TRACE(newFormat ? "newer format" : "older format");
        MakeToolShuffle(ipod_.Path(), newFormat);

        const testsupport::CliRun run = Run({"list", ipod_.Str()});

        EXPECT_EQ(run.status, 0) << run.err;
        // The stale database song comes first, with everything empty except its trackId and
        // location. Then come the listed songs, named by their tags, with trackId 0 and their
        // paths in colon form.
        EXPECT_EQ(run.out,
                  kHeader + "Stale\t\t\t\t\t\t\t\t\t\t5\t:iPod_Control:Music:F00:GONE.mp3\n"
                            "Intro\t0.00MB\tTool Album\tBand\t\tMPEG audio file\t\t\t\t\t0\t"
                            ":music:Intro.mp3\n"
                            "Kapitel 1\t0.00MB\tTool Album\tAutor\t\tMPEG audio file\t\t\t\t\t0\t"
                            ":books:Kapitel 1.mp3\n");
    }
}

TEST_F(CliEveryIpodTest, ListAndPlaylistsReadAnIPodTouchsLibraryAndScanReadsItsSongFiles) {
    MakeTouch(ipod_.Path());

    // list reads MediaLibrary.sqlitedb and shows only the song that has a file, while --scan
    // ignores the library and shows the file's tags.
    const testsupport::CliRun list = Run({"list", ipod_.Str()});
    const testsupport::CliRun playlists = Run({"playlists", ipod_.Str()});
    const testsupport::CliRun scan = Run({"list", ipod_.Str(), "--scan"});

    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, kHeader + "Jóga\t0.00MB\tHomogenic\tBjörk\tElectronic\tMPEG audio file\t"
                                  "\t\t\t\t0\t:iTunes_Control:Music:F12:ABCD.mp3\n");
    EXPECT_EQ(playlists.status, 0) << playlists.err;
    // Favourites is printed once, with a tab and then the count 2.
    EXPECT_EQ(playlists.out, "Favourites\t2\n");
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.out, kHeader + "Tag title\t0.00MB\tTool Album\tTag artist\t\tMPEG audio file\t"
                                  "\t\t\t\t0\t:iTunes_Control:Music:F12:ABCD.mp3\n");
}

// Splits on newlines without keeping them; a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// ipods on a machine of temporary folders whose mount table holds an ifuse mount, a network
// share and a shuffle.
TEST(CliEveryIpodDrivesTest, IpodsCountsTheSongsOfAShuffleAndOfAnIPhoneOnIfuse) {
    // Every path lies under a temporary folder, and the drive table reads the mounts file written
    // below instead of the system's.
    testsupport::TempFolder machine;
    const fs::path phone = machine.Path() / "home/alice/iphone";
    const fs::path share = machine.Path() / "mnt/share";
    const fs::path shuffle = machine.Path() / "media/SHUFFLE";
    MakeTouch(phone);
    MakeToolShuffle(share, true); // never searched
    MakeToolShuffle(shuffle, false);
    // c is the root folder the config names. It becomes drive c: and, having no iPod, is listed
    // with a reason.
    fs::create_directories(machine.Path() / "c");
    // Lines in mount-table form: device, mount point, type, options and two numbers. The sshfs
    // share must not be searched; the ifuse and vfat mounts must be.
    machine.WriteFile("mounts", "/dev/vda1 / ext4 rw 0 0\n"
                                "ifuse " +
                                    phone.string() +
                                    " fuse.ifuse rw,nosuid,nodev 0 0\n"
                                    "bob@server:/ " +
                                    share.string() +
                                    " fuse.sshfs rw 0 0\n"
                                    "/dev/sdq1 " +
                                    shuffle.string() + " vfat rw 0 0\n");
    platform::DriveTableConfig config;
    config.mountsFile = (machine.Path() / "mounts").string();
    config.labelsFolder = (machine.Path() / "labels").string();
    config.rootFolder = (machine.Path() / "c").string();
    // Installs this drive table globally and refreshes it before the command runs in this process.
    // SetDrives(nullptr) then removes it before the checks.
    platform::SetDrives(std::make_unique<platform::DriveTable>(config));
    platform::Drives().Refresh();

    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunCommandLine({"ipods"}, out, err);
    platform::SetDrives(nullptr);

    EXPECT_EQ(status, 0) << err.str();
    // Each line holds a letter, label, path, and a song count or a reason. The phone counts its
    // one library song with a file, and the shuffle counts its stale song plus the two listed
    // ones.
    EXPECT_EQ(Lines(out.str()),
              (std::vector<std::string>{
                  "c:\t\t" + (machine.Path() / "c").string() + "\tno iPod_Control/iTunes folder",
                  "d:\tiphone\t" + phone.string() + "\t1",
                  "e:\tshuffle\t" + shuffle.string() + "\t3",
              }));
}

// Every file below a folder with its size, a hash of its bytes and its time of change.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // Keys are paths relative to folder. Folders are included with their change time, so any new,
    // removed or touched entry alters the map.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string state = entry.is_directory() ? "folder" : "file";
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            // Each whole file is read and hashed with std::hash; two states differ when the size,
            // hash or time differs.
            std::string bytes(entry.file_size(), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            state += " of " + std::to_string(bytes.size()) + " bytes, hash " +
                     std::to_string(std::hash<std::string>()(bytes));
        }
        state += ", changed " + std::to_string(entry.last_write_time().time_since_epoch().count());
        files[fs::relative(entry.path(), folder).string()] = state;
    }
    return files;
}

// A folder bound read-only onto another, as Linux mounts a journaled HFS+ iPod or one that was
// not ejected cleanly; unmounted when it goes.
class ReadOnlyBind {
public:
    // Binds source onto target, then remounts the bind read-only. mount needs privileges, so
    // either call may fail here.
    ReadOnlyBind(const fs::path& source, const fs::path& target) : target_(target) {
        fs::create_directories(target);
        // On failure nothing is mounted, bound_ stays false and ReadOnly() reports false, which
        // makes the test skip.
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        bound_ = true;
        // If only the remount fails, the bind stays mounted and writable. ReadOnly() then reports
        // false, yet the destructor still unmounts it.
        readOnly_ =
            mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyBind() {
        // MNT_DETACH unmounts even while a file inside is still open.
        if (bound_)
            umount2(target_.c_str(), MNT_DETACH);
    }
    // Copying is deleted so each mount is unmounted exactly once.
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    bool ReadOnly() const { return bound_ && readOnly_; }

private:
    fs::path target_;
    bool bound_ = false;
    bool readOnly_ = false;
};

// An iPod whose files HFS+ named decomposed while its database names them composed, a shuffle
// and an iPod touch: everything reads and copies from a read-only mount, and nothing on a
// writable one changes.
TEST(CliReadOnlyTest, EveryCommandWorksOnAReadOnlyMountAndChangesNothingOnAWritableOne) {
    testsupport::TempFolder temp;
    const fs::path classic = temp.Path() / "classic";
    // The file is named in decomposed form while the database location names it composed, so list
    // must find the file through the database's name.
    WriteBytes(classic / "iPod_Control/Music/F00/Cafe\xCC\x81.mp3", Mp3("Caf\xC3\xA9", "Band"));
    // A song with no tags and no database entry, reached only by --scan. Its copy is expected
    // under the composed name.
    WriteBytes(classic / "iPod_Control/Music/F01/Jo\xCC\x81ga.mp3",
               audiowriter::WriteMp3({{440, 0.2}}));
    itunesdb::SongFields cafe;
    cafe.trackId = 1;
    cafe.title = u"Caf\u00e9";
    cafe.location = u":iPod_Control:Music:F00:Caf\u00e9.mp3";
    itunesdb::DatabaseSpec database;
    database.tracks = {itunesdb::Song(cafe)};
    WriteBytes(classic / "iPod_Control/iTunes/iTunesDB", itunesdb::WriteITunesDB(database));
    const fs::path shuffle = temp.Path() / "shuffle";
    MakeToolShuffle(shuffle, true);
    const fs::path touch = temp.Path() / "touch";
    MakeTouch(touch);

    const fs::path home = temp.Path() / "home";
    fs::create_directories(home);
    // Every run shares one home folder under temp.
    const auto run = [&home](const std::vector<std::string>& arguments) {
        return testsupport::RunProgram(QUILLMERE_CLI_PATH, arguments, home);
    };
    // What each command gives on an iPod folder, its copies in `dest`.
    const auto everything = [&run](const fs::path& ipod, const fs::path& dest) {
        std::vector<std::string> results;
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"list", ipod.string()},
              {"list", ipod.string(), "--scan"},
              {"playlists", ipod.string()},
              {"copy", ipod.string(), (dest / "db").string(), "--all", "--quiet"},
              {"copy", ipod.string(), (dest / "scan").string(), "--all", "--scan", "--quiet"}}) {
            // Both destination folders exist before every command, so each copy is given an
            // existing folder.
            fs::create_directories(dest / "db");
            fs::create_directories(dest / "scan");
            const testsupport::CliRun result = run(arguments);
            std::string out = result.out;
            // The copies' paths name the destination.
            for (std::size_t at; (at = out.find(dest.string())) != std::string::npos;)
                out.replace(at, dest.string().size(), "DEST");
            // Each result holds the command's name, its status, stdout with DEST substituted, then
            // stderr.
            results.push_back(arguments[0] + " " + std::to_string(result.status) + "\n" + out +
                              result.err);
        }
        return results;
    };

    std::map<std::string, std::vector<std::string>> writable;
    for (const fs::path& ipod : {classic, shuffle, touch}) {
        SCOPED_TRACE(ipod.filename().string());
        const auto before = Snapshot(ipod);
        writable[ipod.filename().string()] =
            everything(ipod, temp.Path() / "out-rw" / ipod.filename());
        // Running every command must leave each iPod folder unchanged in names, sizes, bytes and
        // times.
        EXPECT_EQ(Snapshot(ipod), before);
    }
    // The decomposed names were found through the database's composed ones, and the copies
    // are named composed.
    EXPECT_NE(writable["classic"][0].find("Caf\xC3\xA9\t0.00MB\t"), std::string::npos)
        << writable["classic"][0];
    EXPECT_TRUE(fs::exists(temp.Path() / "out-rw/classic/db/Caf\xC3\xA9.mp3"));
    EXPECT_TRUE(fs::exists(temp.Path() / "out-rw/classic/scan/J\xC3\xB3ga.mp3"))
        << writable["classic"][4];
    EXPECT_FALSE(fs::exists(temp.Path() / "out-rw/classic/scan/Jo\xCC\x81ga.mp3"));

    for (const fs::path& ipod : {classic, shuffle, touch}) {
        SCOPED_TRACE(ipod.filename().string());
        const ReadOnlyBind mounted(ipod, temp.Path() / "ro" / ipod.filename());
        if (!mounted.ReadOnly())
            GTEST_SKIP() << "cannot bind a folder read-only here";
        const fs::path probe = temp.Path() / "ro" / ipod.filename() / "probe";
        // Opening a file for writing must fail, showing the mount refuses writes before the
        // commands run.
        ASSERT_FALSE(std::ofstream(probe)) << "the mount takes writes";

        const auto results = everything(temp.Path() / "ro" / ipod.filename(),
                                        temp.Path() / "out-ro" / ipod.filename());

        std::vector<std::string> expected = writable[ipod.filename().string()];
        // Results may name the iPod folder itself. Its path is swapped for the mount's, so output
        // from the same iPod under another path must match exactly.
        for (std::string& result : expected) {
            for (std::size_t at; (at = result.find(ipod.string())) != std::string::npos;)
                result.replace(at, ipod.string().size(),
                               (temp.Path() / "ro" / ipod.filename()).string());
        }
        EXPECT_EQ(results, expected);
    }

    // ipods on the read-only mounts, named by the data folder's drive map.
    const ReadOnlyBind classicMount(classic, temp.Path() / "ro-ipods/classic");
    const ReadOnlyBind shuffleMount(shuffle, temp.Path() / "ro-ipods/shuffle");
    const ReadOnlyBind touchMount(touch, temp.Path() / "ro-ipods/touch");
    // The drives file in the home folder maps the letters p, q and r to the three mounts, so ipods
    // looks at them.
    std::ofstream(home / "drives") << "p=" << (temp.Path() / "ro-ipods/classic").string() << "\n"
                                   << "q=" << (temp.Path() / "ro-ipods/shuffle").string() << "\n"
                                   << "r=" << (temp.Path() / "ro-ipods/touch").string() << "\n";
    const testsupport::CliRun ipods = run({"ipods"});
    EXPECT_EQ(ipods.status, 0) << ipods.err;
    // Each path must be followed by its song count: one for the classic's database, three for the
    // shuffle and one for the touch.
    EXPECT_NE(ipods.out.find("/ro-ipods/classic\t1\n"), std::string::npos) << ipods.out;
    EXPECT_NE(ipods.out.find("/ro-ipods/shuffle\t3\n"), std::string::npos) << ipods.out;
    EXPECT_NE(ipods.out.find("/ro-ipods/touch\t1\n"), std::string::npos) << ipods.out;
}

} // namespace
