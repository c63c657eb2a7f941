// quillmere-fuzz-seeds FOLDER: writes the fuzz targets' seed inputs, one folder per target,
// with the project's own writers: databases of several real layouts (plain and compressed),
// shuffle track lists of both formats, artwork databases, and the profile files, registry files,
// mount-table lines, search texts and song titles the program meets.
#include "tools/artworkdb_writer.h"
#include "tools/itunesdb_writer.h"
#include "tools/itunessd_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::byte>;

class SeedFolder {
public:
    // Each SeedFolder owns one target's folder under the root and numbers its seeds from 1
    // (seed-1, seed-2, ...). Two SeedFolders for the same target would write over each other's
    // seeds, since each count starts at zero. The folder and any missing parents are made up
    // front, and a failure there throws, which main reports.
    SeedFolder(const fs::path& root, const std::string& target) : folder_(root / target) {
        fs::create_directories(folder_);
    }
    void Add(std::string_view bytes) {
        // The count is raised before the name is built, so the first seed is seed-1. Binary mode
        // keeps NULs and CR LF pairs exactly as given, and opening an existing seed file truncates
        // it.
        std::ofstream out(folder_ / ("seed-" + std::to_string(++count_)), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // One check of the stream state after the write covers both a failed open and a short
        // write. The runtime_error reaches main, which prints it and returns 1.
        if (!out)
            throw std::runtime_error("cannot write a seed in " + folder_.string());
    }
    void Add(const Bytes& bytes) {
        // Views the byte vector as chars without copying, so both overloads share one write path.
        Add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // Texts joined by NULs, as the targets split their input.
    void AddParts(const std::vector<std::string_view>& parts) {
        // An empty part stays an empty field between two NULs, and a single part gets no NUL at
        // all. For example, {"a", "", "b"} joins to the 4 bytes a, NUL, NUL, b.
        std::string joined;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0)
                joined += '\0';
            joined += parts[i];
        }
        Add(std::string_view(joined));
    }

private:
    fs::path folder_;
    int count_ = 0;
};

itunesdb::SongFields Fields(std::int32_t id, std::u16string title, std::u16string location,
                            std::uint32_t headerLength) {
    // Album, artist, genre, file type, comment and composer are fixed. The tracks of one seed
    // differ only in id, title and location, and the track header length is whatever the caller
    // passes.
    itunesdb::SongFields fields;
    fields.trackId = id;
    fields.title = std::move(title);
    fields.location = std::move(location);
    fields.album = u"Album";
    fields.artist = u"Artist";
    fields.genre = u"Rock";
    fields.fileType = u"MPEG audio file";
    fields.comment = u"A comment";
    fields.composer = u"Composer";
    fields.headerLength = headerLength;
    return fields;
}

itunesdb::DatabaseSpec Database(std::uint32_t headerLength, std::vector<std::uint32_t> order,
                                std::size_t songs, std::uint32_t trackHeaderLength) {
    itunesdb::DatabaseSpec database;
    database.headerLength = headerLength;
    database.sectionOrder = std::move(order);
    for (std::size_t i = 0; i < songs; ++i) {
        const std::string digit = std::to_string(i);
        const std::u16string number(digit.begin(), digit.end());
        database.tracks.push_back(itunesdb::Song(Fields(
            static_cast<std::int32_t>(100 + i), u"Song " + number,
            u":iPod_Control:Music:F0" + number + u":S" + number + u".mp3", trackHeaderLength)));
    }
    return database;
}

void WriteDatabases(const fs::path& root) {
    SeedFolder seeds(root, "database_fuzzer");
    // Each plain seed pairs a database header length, a section order and a track header length,
    // with 3, 2, 1 and then 0 songs. The last one is a database with no tracks at all.
    seeds.Add(itunesdb::WriteITunesDB(Database(0xBC, itunesdb::kOrderITunes, 3, 0x248)));
    seeds.Add(itunesdb::WriteITunesDB(Database(0x68, itunesdb::kOrderOld, 2, 0x9C)));
    seeds.Add(itunesdb::WriteITunesDB(Database(0xBC, itunesdb::kOrderOldPodcast, 1, 0x148)));
    seeds.Add(itunesdb::WriteITunesDB(Database(0xBC, itunesdb::kOrderITunes, 0, 0x248)));

    // Texts in UTF-8 and objects that are not text, as phones and other tools write them.
    itunesdb::DatabaseSpec mixed = Database(0xF4, itunesdb::kOrderGtkpod, 4, 0xF4);
    // Database was asked for 4 tracks here, so indexes 0 to 3 exist. Each track gets one extra
    // object after those the writer builds from its fields.
    mixed.tracks[0].objects.push_back(itunesdb::Utf8Text(itunesdb::kTitle, "Ünïcödé 夜に駆ける"));
    mixed.tracks[1].objects.push_back(itunesdb::Chapter());
    mixed.tracks[2].objects.push_back(itunesdb::VideoData());
    mixed.tracks[3].objects.push_back(
        itunesdb::PodcastUrl(itunesdb::kPodcastRssUrl, "http://example.org/feed"));
    const Bytes mixedBytes = itunesdb::WriteITunesDB(mixed);
    seeds.Add(mixedBytes);

    // Track and disc numbers, years, compilations and album artists, with playlists: a plain one,
    // a smart one, a hidden one, one in the podcast section only and one naming a missing track.
    itunesdb::DatabaseSpec library = Database(0xF4, itunesdb::kOrderITunes, 4, 0x248);
    for (std::size_t i = 0; i < library.tracks.size(); ++i) {
        itunesdb::TrackNumbers& numbers = library.tracks[i].numbers;
        numbers.trackNumber = static_cast<std::uint32_t>(i + 1);
        numbers.trackCount = 4;
        numbers.discNumber = 1;
        numbers.discCount = 2;
        numbers.year = 1999 + static_cast<std::uint32_t>(i);
        numbers.compilation = i == 3;
    }
    library.tracks[0].objects.push_back(itunesdb::Utf8Text(itunesdb::kAlbumArtist, "Various"));
    // The playlists name tracks by the ids Database gave, 100 to 103. "Road trip" names 101 twice,
    // while "Gone" names 999 and "Podcasts" names 0, and no track has either id.
    library.playlists = {{u"Road trip", {103, 101, 101}},
                         {u"Recent", {100, 102}, true},
                         {u"Hidden", {100}, false, true},
                         {u"Podcasts", {0, 102}, false, false, false, 3},
                         {u"Gone", {100, 999}, false, false, true}};
    const Bytes libraryBytes = itunesdb::WriteITunesDB(library);
    seeds.Add(libraryBytes);

    // iTunesCDB, as newer iPod nanos keep it.
    seeds.Add(itunesdb::CompressDatabase(mixedBytes));
    seeds.Add(itunesdb::CompressDatabase(libraryBytes));
    seeds.Add(itunesdb::CompressDatabase(
        itunesdb::WriteITunesDB(Database(0xBC, itunesdb::kOrderITunes, 5, 0x184))));
}

void WriteProfiles(const fs::path& root) {
    SeedFolder seeds(root, "profile_fuzzer");
    const std::string_view layout =
        "[Visible]\r\nAlbumList=1\r\nArtistList=0\r\nTypeList=1\r\n\r\n"
        "[COLWIDTH]\r\nColumnWidths=181,64,100,100,64,80,64,64,64,64\r\n";
    // Each seed is four NUL-separated parts, the last being the profile text that the first three
    // go with. The hand-written text adds a byte-order mark, bare LF line ends, spaced section
    // names, comments, quotes, a line without '=' and a repeated section.
    seeds.AddParts({"Visible", "ArtistList", "1", layout});
    seeds.AddParts({"COLWIDTH", "ColumnWidths", "200,64,100", layout});
    seeds.AddParts({"Sizes", "Main", "640x480", layout});
    seeds.AddParts({"Error Log", "2024-05-21 10:00:00", "Execute:Cannot open file e:\\Music\\A.mp3",
                    "[Error Log]\r\n2024-05-20 09:59:58=LoadDatabase:Stream read error\r\n"});
    seeds.AddParts({"visible", "albumlist", "\"0\"",
                    "\xEF\xBB\xBF; written by hand\n[ Visible ]\nAlbumList = 0 ; off\n\n"
                    "[Other]\nKey='quoted'\nNoEquals\n[Visible]\nAlbumList=1"});
    // An empty fourth part gives the target no profile text to start from.
    seeds.AddParts({"New", "Key", "Value", ""});
}

void WriteRegistries(const fs::path& root) {
    SeedFolder seeds(root, "registry_fuzzer");
    // The last part of each registry seed is a whole exported file, and the first three are a key
    // path, a value name and a value text.
    const std::string_view hive = "Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\Software\\Quillmere]\r\n"
                                  "\"ExeFile\"=\"c:\\\\Users\\\\alice\\\\Quillmere\"\r\n"
                                  "\"DBClickPlaySong\"=dword:00000001\r\n"
                                  "\"OverWriteExistFile\"=dword:00000000\r\n\r\n";
    seeds.AddParts({"Software\\Quillmere", "OverWriteExistFile", "on", hive});
    seeds.AddParts({"Software\\Quillmere\\Sub", "Name \"quoted\"", "c:\\path", hive});
    const std::string_view rich =
        "REGEDIT4\r\n; exported by hand\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "@=\"default\"\r\n"
        "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n"
        "\"List\"=hex(7):61,00,00,00,62,00,00,00,\\\r\n  00,00\r\n"
        "\"Blob\"=hex:01,02,ff\r\n"
        "\"Broken\"=dword:xyz\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\r\n\"Kept\"=\"as it is\"\r\n\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n";
    seeds.AddParts({"Software\\Other", "", "new default", rich});
    seeds.AddParts({"software\\other", "list", "replaced", rich});
    // The same hive saved as UTF-16, as the Windows editor does.
    std::string wide = "\xFF\xFE";
    for (char c : hive) {
        wide += c;
        wide += '\0';
    }
    seeds.AddParts({"Software\\Quillmere", "ExeFile", "d:\\", wide});
    seeds.AddParts({"Software", "New", "value", ""});
}

void WriteMountLines(const fs::path& root) {
    SeedFolder seeds(root, "mount_line_fuzzer");
    // The plain Add puts each mount line in as it stands, with no NUL separators. The
    // backslash-040 and backslash-011 sequences are the octal escapes mount tables use for a space
    // and a tab.
    seeds.Add(std::string_view("/dev/sdb1 /media/alice/IPOD vfat "
                               "rw,nosuid,nodev,relatime,uid=1000,gid=1000,fmask=0022 0 0"));
    seeds.Add(std::string_view("/dev/sdc1 /media/alice/My\\040Disk\\011Two ext4 rw,relatime 0 0"));
    seeds.Add(std::string_view("proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0"));
    seeds.Add(std::string_view("/dev/loop3 /snap/core/1 squashfs ro,nodev,relatime 0 0"));
    // This seed gives the device, mount point and file type as separate NUL parts instead of one
    // line.
    seeds.AddParts({"/dev/sdd1", "/run/media/bob/back\\slash dir", "fuseblk"});
}

void WriteShuffleLists(const fs::path& root) {
    SeedFolder seeds(root, "itunessd_fuzzer");
    // The three tracks cover three file types, paths in ASCII, accented Latin and CJK, and a zero
    // persistent id. Each is written in both formats.
    const std::vector<itunessd::TrackSpec> tracks = {
        {"/iPod_Control/Music/F00/ABCD.mp3", 0x1122334455667788, itunessd::kMp3, 1, 1},
        {"/music/Björk/Jóga.m4a", 0x42, itunessd::kAac, 2, 1},
        {"/books/夜/第一章.wav", 0, itunessd::kWav, 0, 0},
    };
    seeds.Add(itunessd::WriteOldITunesSD(tracks));
    seeds.Add(itunessd::WriteNewITunesSD(tracks));
    // An empty track list gives each format's smallest file.
    seeds.Add(itunessd::WriteOldITunesSD({}));
    seeds.Add(itunessd::WriteNewITunesSD({}));
}

void WriteSearchTexts(const fs::path& root) {
    SeedFolder seeds(root, "search_words_fuzzer");
    seeds.AddParts({"love song", "Love song of the year"});
    seeds.AddParts({"  live  ", "Live at home"});
    seeds.AddParts({"夜 駆ける", "夜に駆ける"});
    seeds.AddParts({"a b c", "c b a"});
}

void WriteTitles(const fs::path& root) {
    SeedFolder seeds(root, "output_naming_fuzzer");
    const std::string_view location = ":iPod_Control:Music:F00:ABCD.mp3";
    // Each title goes with the same location, folder and number "1", leaving out the template and
    // artist parts.
    for (std::string_view title : {"Intro", "AC/DC", "AC_DC", "CON", "..", "Trailing. . ",
                                   "Live.At.Home", "a\\b:c*d?e\"f<g>h|i", "Björk – Jóga", ""}) {
        seeds.AddParts({title, location, "e:\\Music", "1"});
    }
    // A 300-byte title forces shortening. The 130 "é" make a 260-byte UTF-8 title, each é two
    // bytes, so a cut at a byte limit can fall inside a character.
    seeds.AddParts({std::string(300, 'x'), location, "e:\\", "7"});
    std::string accents;
    for (int i = 0; i < 130; ++i)
        accents += "é";
    seeds.AddParts({accents, ":iPod_Control:Music:F01:WXYZ.m4a", "e:\\Music", "12"});
    // The location's dots and parent steps test how an extension is taken from it.
    seeds.AddParts({"Intro", ":a:b./../../x", "e:\\Music", "2"});
    // Name templates: the library layout, optional folders, and broken ones.
    for (std::string_view layout :
         {"{albumartist}/{album}/[{disc}-][{track:02} ]{title}", "{artist}/[Disc {disc}/]{title}",
          "[{year}]/{genre}{composer}/{title}", "{title", "a//b", "[x[y]]/{title}", "{track:0}"}) {
        // Each template is paired with the number 1985 and the artist "AC/DC". The target checks
        // every folder and the file name for separators, so that slash must not survive as one.
        seeds.AddParts({"Intro", location, "e:\\Music", "1985", layout, "AC/DC"});
    }
}

// Artwork databases whose pictures lie in the one F1028_1.ithmb file the target writes: one
// size, several sizes of several layouts, paddings, UTF-8 names, a height left to the size.
void WriteArtworkDatabases(const fs::path& root) {
    SeedFolder seeds(root, "artwork_fuzzer");
    // Every size lies in F1028_1.ithmb, the one thumbnail file the artwork target writes, and only
    // the format and the dimensions vary.
    auto size = [](std::int32_t format, int width, int height) {
        artworkdb::SizeSpec stored;
        stored.formatId = format;
        stored.fileName = "F1028_1.ithmb";
        stored.width = width;
        stored.height = height;
        return stored;
    };
    seeds.Add(artworkdb::WriteArtwork({{100, 1, {size(1028, 64, 64)}}}).database);
    artworkdb::SizeSpec padded = size(1029, 40, 30);
    padded.horizontalPadding = 5;
    padded.verticalPadding = 4;
    padded.utf16Name = false;
    artworkdb::SizeSpec derived = size(3001, 32, 16);
    // A stated height of 0 leaves the height to be worked out from the size.
    derived.statedHeight = 0;
    seeds.Add(artworkdb::WriteArtwork({{100, 1, {size(1028, 16, 16), padded}},
                                       {101, 2, {size(1013, 20, 10), derived}},
                                       {102, 3, {size(2002, 8, 8)}}})
                  .database);
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the root folder, is taken. A wrong count prints usage and returns 2,
    // apart from the 1 returned when a write fails.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const fs::path root = argv[1];
        // The root is cleared first because every SeedFolder restarts at seed-1. An earlier run
        // that wrote more seeds would otherwise leave stale higher-numbered files behind.
        fs::remove_all(root);
        // The writers run in turn, and the first exception stops the remaining folders from being
        // written.
        WriteDatabases(root);
        WriteArtworkDatabases(root);
        WriteProfiles(root);
        WriteRegistries(root);
        WriteMountLines(root);
        WriteShuffleLists(root);
        WriteSearchTexts(root);
        WriteTitles(root);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
