// quillmere-demo-ipod [--compressed] OUTPUT_FOLDER: writes a small iPod (database and playable,
// tagged song files) that shows what Quillmere does with the awkward things real iPods hold.

#include "tools/artworkdb_writer.h"
#include "tools/audio_writer.h"
#include "tools/itunesdb_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Left in every demo so that a later run knows the folder is its own to replace.
constexpr const char* kMarkerName = ".quillmere-demo-ipod";
// Song files are spread over this many folders; FolderName wraps the track index with it, and
// MakeDemoIpod creates exactly this many folders.
constexpr std::size_t kMusicFolderCount = 5;     // F00 to F04
// Rate at which the tones of WAV, AIFF and Apple Lossless files are rendered; the silent AAC files
// use 44100 instead.
constexpr std::uint32_t kToneSampleRate = 22050; // keeps the demo small
// Track i gets this value plus i as its persistent id, and DemoCovers gives track i's image the
// same value, which ties each cover to its song.
constexpr std::uint64_t kFirstPersistentId = 0x51A7C0DE00000001;

enum class Format { Mp3, Aac, Wav, Aiff, AppleLossless };
// VideoData adds a 480 x 360 video object to the track, Podcast adds an enclosure address and a
// feed address, and None adds neither.
enum class Extra { None, VideoData, Podcast };

// One row of the demo's catalogue. AddText skips empty text fields, so they produce no database
// object. A track without an album gets no track numbers, no year and no cover.
struct DemoTrack {
    const char* title = "";
    const char* artist = "";
    const char* album = "";
    const char* genre = "";
    Format format = Format::Mp3;
    double seconds = 2.0;
    const char* comment = "";
    const char* eqSetting = "";
    const char* composer = "";
    const char* grouping = "";
    Extra extra = Extra::None;
    bool fileMissing = false;     // listed in the database, absent from the folder
    bool nameCaseDiffers = false; // upper case in the database, lower case on disk
    // With 0, discNumber and discCount stay 0; any other value also counts towards the album's
    // highest disc.
    std::uint32_t disc = 0;       // of an album of several discs
    const char* albumArtist = "";
    bool compilation = false;
};

// Text for each track's file type object. MakeDemoIpod also prints it in the listing and uses it
// as the key of the per-type file counts.
const char* FileTypeText(Format format) {
    switch (format) {
    case Format::Mp3:
        return "MPEG audio file";
    case Format::Aac:
        return "AAC audio file";
    case Format::Wav:
        return "WAV audio file";
    case Format::Aiff:
        return "AIFF audio file";
    case Format::AppleLossless:
        return "Apple Lossless audio file";
    }
    // Reached only for a value outside the enum; it keeps every path returning a string.
    return "";
}

// AAC and Apple Lossless share the .m4a extension, so only the file type text tells them apart.
const char* Extension(Format format) {
    switch (format) {
    case Format::Mp3:
        return ".mp3";
    case Format::Aac:
    case Format::AppleLossless:
        return ".m4a";
    case Format::Wav:
        return ".wav";
    case Format::Aiff:
        return ".aif";
    }
    return "";
}

// AAC files are silent: it is the one format the demo cannot encode.
const std::vector<DemoTrack>& DemoTracks() {
    using enum Format;
    // One track a line or two reads better than one field a line.
    // clang-format off
    static const std::vector<DemoTrack> tracks = {
        // Two albums whose names differ only in letter case.
        {.title = "Intro", .artist = "Harbor Lights", .album = "Night Drive", .genre = "Electronic",
         .format = Mp3, .seconds = 2.0, .comment = "Recorded in one take"},
        {.title = "Neon Boulevard", .artist = "Harbor Lights", .album = "Night Drive",
         .genre = "Electronic", .format = Mp3, .seconds = 3.0, .eqSetting = "#!#112#!#"},
        {.title = "Tail Lights", .artist = "Harbor Lights", .album = "Night Drive",
         .genre = "Electronic", .format = Mp3, .seconds = 3.0, .fileMissing = true},
        {.title = "Midnight Exit", .artist = "Harbor Lights", .album = "Night Drive",
         .genre = "Electronic", .format = Mp3, .seconds = 2.5, .nameCaseDiffers = true},
        {.title = "Coastline at 3 AM", .artist = "Harbor Lights", .album = "Night Drive",
         .genre = "Electronic", .format = Wav, .seconds = 2.0},
        {.title = "Engine Hum", .artist = "The Velvet Foxes", .album = "night drive",
         .genre = "Rock", .format = Aac, .seconds = 2.0},
        {.title = "Rearview", .artist = "The Velvet Foxes", .album = "night drive",
         .genre = "Rock", .format = Wav, .seconds = 2.0, .grouping = "Road Songs"},
        {.title = "Last Gas Station", .artist = "The Velvet Foxes", .album = "night drive",
         .genre = "Rock", .format = Aiff, .seconds = 2.5, .grouping = "Road Songs"},
        // Titles, artists and albums beyond Latin letters.
        {.title = "夜明けの歌", .artist = "佐藤まりこ", .album = "夜明け", .genre = "J-Pop",
         .format = AppleLossless, .seconds = 2.0, .comment = "初回限定盤"},
        {.title = "桜の道", .artist = "佐藤まりこ", .album = "夜明け", .genre = "J-Pop",
         .format = AppleLossless, .seconds = 2.0},
        {.title = "東京の雨", .artist = "佐藤まりこ", .album = "夜明け", .genre = "J-Pop",
         .format = Aac, .seconds = 2.0},
        {.title = "Белые ночи", .artist = "Ансамбль «Север»", .album = "Белые ночи",
         .genre = "Folk", .format = Aiff, .seconds = 2.0},
        {.title = "Зимняя дорога", .artist = "Ансамбль «Север»", .album = "Белые ночи",
         .genre = "Folk", .format = Aiff, .seconds = 2.0, .composer = "Пётр Орлов"},
        {.title = "Колыбельная", .artist = "Ансамбль «Север»", .album = "Белые ночи",
         .genre = "Folk", .format = Wav, .seconds = 1.5, .nameCaseDiffers = true},
        {.title = "Θάλασσα", .artist = "Ελένη Παπαδάκη", .album = "Θάλασσα", .genre = "World",
         .format = Wav, .seconds = 2.0},
        {.title = "Καλημέρα", .artist = "Ελένη Παπαδάκη", .album = "Θάλασσα", .genre = "World",
         .format = Wav, .seconds = 1.5, .eqSetting = "#!#103#!#"},
        {.title = "Ο δρόμος", .artist = "Ελένη Παπαδάκη", .album = "Θάλασσα", .genre = "World",
         .format = AppleLossless, .seconds = 2.0},
        {.title = "Café à l'aube", .artist = "Chloé Lefèvre", .album = "Café à l'aube",
         .genre = "Chanson", .format = Mp3, .seconds = 3.0},
        {.title = "Señorita Mañana", .artist = "Chloé Lefèvre & Íñigo Peña",
         .album = "Café à l'aube", .genre = "Chanson", .format = Mp3, .seconds = 2.5,
         .comment = "Duo avec Íñigo Peña", .albumArtist = "Chloé Lefèvre"},
        {.title = "Über den Wolken", .artist = "Chloé Lefèvre", .album = "Café à l'aube",
         .genre = "Chanson", .format = Mp3, .seconds = 2.5},
        {.title = "Ça ira mieux demain", .artist = "Chloé Lefèvre", .album = "Café à l'aube",
         .genre = "Chanson", .format = Mp3, .seconds = 3.0, .eqSetting = "#!#100#!#"},
        // A second "Intro", and titles that cannot be Windows file names as they are.
        // A sampler of several artists: a compilation.
        {.title = "Intro", .artist = "Quiet Arcade", .album = "Sound Check", .genre = "Rock",
         .format = Wav, .seconds = 1.5, .compilation = true},
        {.title = "Left/Right: Which Way?", .artist = "Quiet Arcade", .album = "Sound Check",
         .genre = "Rock", .format = Wav, .seconds = 2.0, .compilation = true},
        {.title = "The \"Best\" Song * Ever", .artist = "Quiet Arcade", .album = "Sound Check",
         .genre = "Rock", .format = Mp3, .seconds = 2.5, .compilation = true},
        {.title = "A Very Long Song Title That Keeps Going Well Past The Status Line",
         .artist = "Quiet Arcade", .album = "Sound Check", .genre = "Rock", .format = Wav,
         .seconds = 2.0, .comment = "Longer than the status line shows", .compilation = true},
        {.title = "Back\\Slash <Remix> | Edit", .artist = "Quiet Arcade", .album = "Sound Check",
         .genre = "Rock", .format = Aac, .seconds = 2.0, .compilation = true},
        // Composers and groupings.
        {.title = "Air", .artist = "Kammerorchester Lindenau", .album = "Morning Pieces",
         .genre = "Classical", .format = AppleLossless, .seconds = 2.5,
         .composer = "Johann Sebastian Bach", .grouping = "Baroque", .disc = 1},
        {.title = "Canon in D", .artist = "Kammerorchester Lindenau", .album = "Morning Pieces",
         .genre = "Classical", .format = AppleLossless, .seconds = 2.5, .eqSetting = "#!#107#!#",
         .composer = "Johann Pachelbel", .grouping = "Baroque", .disc = 1},
        {.title = "Minuet in G", .artist = "Kammerorchester Lindenau", .album = "Morning Pieces",
         .genre = "Classical", .format = Aiff, .seconds = 2.0,
         .composer = "Christian Petzold", .grouping = "Baroque", .disc = 1},
        {.title = "Gymnopédie No. 1", .artist = "Kammerorchester Lindenau",
         .album = "Morning Pieces", .genre = "Classical", .format = Aiff, .seconds = 2.5,
         .comment = "Lent et douloureux", .composer = "Erik Satie", .grouping = "Piano",
         .disc = 2},
        {.title = "Träumerei", .artist = "Kammerorchester Lindenau", .album = "Morning Pieces",
         .genre = "Classical", .format = AppleLossless, .seconds = 2.0,
         .composer = "Robert Schumann", .grouping = "Piano", .disc = 2},
        {.title = "Blue Hour", .artist = "Dora Blue Trio", .album = "Late Set", .genre = "Jazz",
         .format = Mp3, .seconds = 3.5, .eqSetting = "#!#104#!#", .composer = "Dora Blue"},
        {.title = "Walking Home", .artist = "Dora Blue Trio", .album = "Late Set",
         .genre = "Jazz", .format = Mp3, .seconds = 3.0, .composer = "Dora Blue"},
        {.title = "Heart & Soul (Radio Edit)", .artist = "Dora Blue Trio", .album = "Late Set",
         .genre = "Jazz", .format = Mp3, .seconds = 2.5, .eqSetting = "#!#104#!#"},
        // Objects that are not text, in the middle of the track list as iTunes leaves them.
        {.title = "Last Call (Live Session)", .artist = "Dora Blue Trio", .album = "Late Set",
         .genre = "Jazz", .format = Aac, .seconds = 2.0, .comment = "Filmed at the Blue Room",
         .extra = Extra::VideoData},
        {.title = "Episode 1: Welcome Aboard", .artist = "Quillmere Radio",
         .album = "Quillmere Weekly", .genre = "Podcast", .format = Mp3, .seconds = 3.0,
         .comment = "Show notes on the podcast's page", .extra = Extra::Podcast},
        {.title = "Episode 2: Copying Songs Home", .artist = "Quillmere Radio",
         .album = "Quillmere Weekly", .genre = "Podcast", .format = Mp3, .seconds = 3.0,
         .extra = Extra::Podcast, .nameCaseDiffers = true},
        // Songs without an album, some without an artist.
        {.title = "Voice Memo 2009-04-12", .format = Wav, .seconds = 2.0},
        {.title = "Untitled Sketch", .genre = "Ambient", .format = Aiff, .seconds = 2.0},
        {.title = "Birdsong in the Garden", .genre = "Ambient", .format = AppleLossless,
         .seconds = 2.0, .comment = "Field recording"},
        {.title = "Demo Take 3", .artist = "Quiet Arcade", .genre = "Rock", .format = Mp3,
         .seconds = 2.5},
        {.title = "Slow Tide", .artist = "Harbor Lights", .genre = "Electronic", .format = Aac,
         .seconds = 2.0},
        {.title = "Lindenau Sunrise", .artist = "Kammerorchester Lindenau", .genre = "Classical",
         .format = Aiff, .seconds = 2.0, .grouping = "Encores"},
        {.title = "Μελωδία", .artist = "Ελένη Παπαδάκη", .genre = "World", .format = Wav,
         .seconds = 1.5},
    };
    // clang-format on
    return tracks;
}

// Notes of D major that the MP3 writer's spectral lines also hit nearly in tune.
std::vector<audiowriter::Note> MelodyFor(std::size_t trackIndex, double seconds) {
    // Seven pitches in rising order. position indexes this array, so a step of one moves the tune
    // to the neighbouring note.
    static const double scale[] = {246.94, 329.63, 440.00, 554.37, 587.33, 739.99, 783.99};
    // Note lengths in seconds, drawn at random for every note but the last.
    static const double lengths[] = {0.25, 0.375, 0.5};
    constexpr int scaleSize = static_cast<int>(std::size(scale));
    // Seeded from the track index, so each track gets its own tune and a rerun rebuilds the same
    // bytes.
    std::uint32_t state = 0x5EED + static_cast<std::uint32_t>(trackIndex) * 7919u;
    // Linear congruential step; it returns bits 16 to 30 of the new state, a value from 0 to
    // 32767.
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    std::vector<audiowriter::Note> notes;
    // The first pitch can fall anywhere on the scale.
    int position = static_cast<int>(next() % scaleSize);
    double total = 0;
    // Notes are added while more than 0.6 s remain, which leaves between 0.1 and 0.6 s for the
    // closing note. For 2.0 s with three draws of 0.5: after two notes the total is 1.0 and 1.6 <
    // 2.0, so the loop goes on; after three it is 1.5 and 2.1 >= 2.0, so the last note gets 0.5. A
    // track of 0.6 s or less is a single note.
    while (total + 0.6 < seconds) {
        const double length = lengths[next() % std::size(lengths)];
        notes.push_back({scale[position], length});
        total += length;
        // Each following note moves by -2 to +2 scale steps, clamped at both ends of the scale, so
        // the tune wanders instead of jumping.
        position = std::clamp(position + static_cast<int>(next() % 5) - 2, 0, scaleSize - 1);
    }
    // The closing note takes whatever time is left, so the note lengths add up to the requested
    // seconds.
    notes.push_back({scale[position], seconds - total});
    return notes;
}

// The year each album came out.
std::uint32_t YearOf(std::string_view album) {
    // Keys match exactly and by case, so the two albums called Night Drive, which differ only in
    // case, get different years.
    static const std::map<std::string_view, std::uint32_t> years = {
        {"Night Drive", 2008},      {"night drive", 2011},    {"夜明け", 2015},
        {"Белые ночи", 1999},       {"Θάλασσα", 2003},        {"Café à l'aube", 2012},
        {"Sound Check", 2019},      {"Morning Pieces", 2001}, {"Late Set", 2016},
        {"Quillmere Weekly", 2024},
    };
    const auto found = years.find(album);
    // Songs without an album, and any album missing from the table, get year 0.
    return found == years.end() ? 0 : found->second;
}

// Track numbers count the tracks of each disc of an album in list order; songs without an album
// have none.
std::vector<itunesdb::TrackNumbers> NumbersOf(const std::vector<DemoTrack>& tracks) {
    // First pass. It counts the tracks of each album and disc, and records the highest disc number
    // seen for each album. Keys compare by case, so albums that differ only in case are numbered
    // separately.
    std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> tracksOnDisc;
    std::map<std::string, std::uint32_t> discsOfAlbum;
    for (const DemoTrack& track : tracks) {
        if (*track.album != '\0') {
            ++tracksOnDisc[{track.album, track.disc}];
            discsOfAlbum[track.album] = std::max(discsOfAlbum[track.album], track.disc);
        }
    }
    // Second pass. numbered hands out 1, 2, 3 and so on for each album and disc, so track numbers
    // follow the order of DemoTracks.
    std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> numbered;
    std::vector<itunesdb::TrackNumbers> numbers;
    for (const DemoTrack& track : tracks) {
        itunesdb::TrackNumbers item;
        item.compilation = track.compilation;
        // The length is truncated to whole milliseconds: 2.5 s becomes 2500.
        item.lengthMs = static_cast<std::uint32_t>(track.seconds * 1000);
        item.year = YearOf(track.album);
        if (*track.album != '\0') {
            // Example: Morning Pieces has three tracks on disc 1 and two on disc 2, so Gymnopédie
            // No. 1 becomes track 1 of 2 on disc 2 of 2.
            item.trackNumber = ++numbered[{track.album, track.disc}];
            item.trackCount = tracksOnDisc[{track.album, track.disc}];
            item.discNumber = track.disc;
            // An album whose tracks carry disc 0 gets no disc count. Otherwise the count is the
            // highest disc number seen, not the number of distinct discs.
            item.discCount = track.disc == 0 ? 0 : discsOfAlbum[track.album];
        }
        numbers.push_back(item);
    }
    // One entry per track, in the same order, so numbers[i] belongs to tracks[i].
    return numbers;
}

// The song files carry their tracks' texts and numbers as tags, so that a listing made from the
// files alone (quillmere-cli list --scan) finds the same songs.
audiowriter::Tags TagsOf(const DemoTrack& track, const itunesdb::TrackNumbers& numbers) {
    // Filled from the same TrackNumbers the database gets, so the file tags and the database agree
    // on numbers, year and compilation flag.
    audiowriter::Tags tags;
    tags.title = track.title;
    tags.album = track.album;
    tags.artist = track.artist;
    tags.genre = track.genre;
    tags.composer = track.composer;
    tags.comment = track.comment;
    tags.grouping = track.grouping;
    tags.albumArtist = track.albumArtist;
    tags.year = numbers.year;
    tags.trackNumber = numbers.trackNumber;
    tags.trackCount = numbers.trackCount;
    tags.discNumber = numbers.discNumber;
    tags.discCount = numbers.discCount;
    tags.compilation = numbers.compilation;
    return tags;
}

// Builds the complete bytes of one song file, tags included. numbers must be the NumbersOf entry
// for this track.
std::vector<std::byte> AudioFor(const DemoTrack& track, std::size_t trackIndex,
                                const itunesdb::TrackNumbers& numbers) {
    const auto melody = MelodyFor(trackIndex, track.seconds);
    const audiowriter::Tags tags = TagsOf(track, numbers);
    // MP3 takes the notes directly. WAV, AIFF and Apple Lossless take them rendered to samples at
    // kToneSampleRate.
    switch (track.format) {
    case Format::Mp3:
        return audiowriter::WriteMp3(melody, tags);
    case Format::Aac:
        // AAC is written as silence lasting the track's length, at 44100 Hz rather than
        // kToneSampleRate.
        return audiowriter::WriteSilentAacM4a(track.seconds, 44100, tags);
    case Format::Wav:
        return audiowriter::WriteWav(audiowriter::RenderNotes(melody, kToneSampleRate),
                                     kToneSampleRate, tags);
    case Format::Aiff:
        return audiowriter::WriteAiff(audiowriter::RenderNotes(melody, kToneSampleRate),
                                      kToneSampleRate, tags);
    case Format::AppleLossless:
        return audiowriter::WriteAlacM4a(audiowriter::RenderNotes(melody, kToneSampleRate),
                                         kToneSampleRate, tags);
    }
    // Reached only if format holds a value outside the enum.
    throw std::logic_error("quillmere-demo-ipod: a track without a file format");
}

// Four capital letters, as iPods name their song files; fixed seed, no repeats.
std::vector<std::string> CrypticNames(std::size_t count) {
    // A fixed seed gives the same names, in the same order, on every run.
    std::uint32_t state = 20070905;
    std::set<std::string> used;
    std::vector<std::string> names;
    while (names.size() < count) {
        std::string name;
        for (int i = 0; i < 4; ++i) {
            state = state * 1664525u + 1013904223u;
            // The top eight bits of the state, modulo 26, pick a letter from A to Z.
            name += static_cast<char>('A' + (state >> 24) % 26);
        }
        // A name already handed out is dropped and another is drawn, so the list ends up with
        // count distinct names.
        if (used.insert(name).second) {
            names.push_back(name);
        }
    }
    return names;
}

// Changes case for ASCII letters only; every other byte, including the bytes of UTF-8 sequences,
// passes through unchanged.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// Counterpart of Lower: "ABCD.mp3" becomes "ABCD.MP3".
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

void WriteFile(const fs::path& path, const std::vector<std::byte>& bytes) {
    // trunc replaces any earlier file of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the check means a failed open, write or flush all show up as a failed stream,
    // which is then reported with the path.
    out.close();
    if (!out) {
        throw std::runtime_error("quillmere-demo-ipod: cannot write " + path.string());
    }
}

// Empties a folder this tool made before; refuses any other folder that holds something.
void PrepareOutputFolder(const fs::path& folder) {
    // A plain file at the output path stops the run before anything is touched.
    if (fs::exists(folder) && !fs::is_directory(folder)) {
        throw std::runtime_error("quillmere-demo-ipod: " + folder.string() +
                                 " exists and is not a folder");
    }
    if (fs::is_directory(folder) && !fs::is_empty(folder)) {
        // Only a folder that carries the marker may be emptied; any other folder with contents is
        // refused.
        if (!fs::exists(folder / kMarkerName)) {
            throw std::runtime_error("quillmere-demo-ipod: " + folder.string() +
                                     " is not empty and is not a demo iPod (it has no " +
                                     kMarkerName + "); choose an empty or new folder");
        }
        // Removes every entry, the old marker included, but keeps the folder itself.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            fs::remove_all(entry.path());
        }
    }
    // Creates the folder and any missing parents when it is new, and does nothing when it already
    // exists.
    fs::create_directories(folder);
    // The marker is written before any iPod content, so a run that fails later still leaves a
    // folder the next run is allowed to clear.
    WriteFile(folder / kMarkerName, [] {
        const std::string_view text =
            "Demo iPod made by quillmere-demo-ipod; running it again replaces "
            "this folder.\n";
        std::vector<std::byte> bytes;
        for (char c : text) {
            bytes.push_back(static_cast<std::byte>(c));
        }
        return bytes;
    }());
}

// Assigns tracks round-robin over the music folders: index 7 gives 7 % 5 = 2, so F02. Only one
// digit follows "F0", so this relies on kMusicFolderCount being at most 10.
std::string FolderName(std::size_t index) {
    std::string name = "F0";
    name += static_cast<char>('0' + index % kMusicFolderCount);
    return name;
}

// The demo's playlists, by the titles of their songs: one smart, one with a song whose file is
// missing, one naming two songs of one title, and the podcasts, grouped under a header in
// section 3 as iTunes keeps them.
std::vector<itunesdb::PlaylistSpec> DemoPlaylists(const std::vector<DemoTrack>& tracks) {
    // Turns titles into track ids. For each title, the first match after skip earlier matches gets
    // id 1001 + its index, the same id MakeDemoIpod assigns. A title with no match adds nothing.
    auto ids = [&tracks](std::initializer_list<std::string_view> titles, std::size_t skip = 0) {
        std::vector<std::int32_t> found;
        for (const std::string_view title : titles) {
            std::size_t seen = 0;
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                // seen++ >= skip passes over the first skip matches; with skip 0 the first match
                // wins.
                if (tracks[i].title == title && seen++ >= skip) {
                    found.push_back(static_cast<std::int32_t>(1001 + i));
                    break;
                }
            }
        }
        return found;
    };
    std::vector<std::int32_t> intros = ids({"Intro"});
    // skip 1 picks the second Intro, from Sound Check. front() needs that second match to exist.
    intros.push_back(ids({"Intro"}, 1).front());
    // The section 3 podcast list starts with a 0 entry ahead of the two episode ids.
    std::vector<std::int32_t> grouped = {0};
    for (const std::int32_t id :
         ids({"Episode 1: Welcome Aboard", "Episode 2: Copying Songs Home"}))
        grouped.push_back(id);
    // Road Trip includes Tail Lights, whose file is never written, and Quiet Evening is the one
    // marked smart. The two Podcasts entries differ by section: the section 3 entry carries the
    // leading 0, the section 2 entry only the episodes.
    return {
        {.name = u"Road Trip",
         .trackIds = ids({"Neon Boulevard", "Engine Hum", "Rearview", "Tail Lights",
                          "Last Gas Station", "Slow Tide"})},
        {.name = u"Quiet Evening",
         .trackIds = ids({"Air", "Canon in D", "Gymnopédie No. 1", "Träumerei", "Blue Hour"}),
         .smart = true},
        {.name = u"Утро ☕ Café",
         .trackIds = ids({"夜明けの歌", "Café à l'aube", "Θάλασσα", "Белые ночи"})},
        {.name = u"Intros", .trackIds = intros},
        {.name = u"Podcasts", .trackIds = grouped, .onlyInSection = 3},
        {.name = u"Podcasts",
         .trackIds = ids({"Episode 1: Welcome Aboard", "Episode 2: Copying Songs Home"}),
         .onlyInSection = 2},
    };
}

void AddText(std::vector<itunesdb::ObjectSpec>& objects, std::uint32_t type,
             std::string_view text) {
    // Empty texts are skipped, so an unset field leaves no object in the track, rather than an
    // empty one.
    if (!text.empty()) {
        objects.push_back(itunesdb::Text(type, text));
    }
}

// The thumbnails iTunes would have put on the iPod: every song of an album gets its album's
// cover, two diagonal colours of its own, at 100 x 100 and 200 x 200 as a colour nano keeps them.
// The songs of one album share the slots of its first song, as iTunes shares one picture.
std::vector<artworkdb::ImageSpec> DemoCovers(const std::vector<DemoTrack>& tracks,
                                             std::uint64_t firstPersistentId) {
    // Two sizes per song, matched by position s with the slot offsets stored for each album.
    constexpr int kSides[] = {100, 200};
    std::vector<artworkdb::ImageSpec> images;
    std::map<std::string, std::vector<std::int64_t>> slotsOfAlbum;
    // Running byte length of each thumbnail file; a new picture is placed at its current value.
    std::map<int, std::int64_t> fileSize; // by side, one file per size
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::string album = tracks[i].album;
        // Songs without an album get no image at all.
        if (album.empty())
            continue;
        std::uint32_t hash = 2166136261u; // FNV-1a: the same colours on every machine
        for (const char c : album)
            hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
        // The hash's low three bytes become the first colour and their complements the second, so
        // the two colours always contrast. Albums differing only in case hash differently and get
        // different covers.
        const artworkdb::Rgb first = {static_cast<std::uint8_t>(hash),
                                      static_cast<std::uint8_t>(hash >> 8),
                                      static_cast<std::uint8_t>(hash >> 16)};
        const artworkdb::Rgb second = {static_cast<std::uint8_t>(255 - first[0]),
                                       static_cast<std::uint8_t>(255 - first[1]),
                                       static_cast<std::uint8_t>(255 - first[2])};
        const auto known = slotsOfAlbum.find(album);
        // Image id 100 + i and persistent id firstPersistentId + i, matching track i's persistent
        // id in MakeDemoIpod.
        artworkdb::ImageSpec image{static_cast<std::uint32_t>(100 + i), firstPersistentId + i, {}};
        std::vector<std::int64_t> slots;
        for (std::size_t s = 0; s < std::size(kSides); ++s) {
            const int side = kSides[s];
            artworkdb::SizeSpec size;
            // The format id differs for each of the two sizes, and the thumbnail file name is
            // built from it.
            size.formatId = side == 100 ? 1028 : 1029;
            size.fileName = "F" + std::to_string(size.formatId) + "_1.ithmb";
            size.width = size.height = side;
            // A later song of a known album only points at the first song's slot and has no pixels
            // of its own.
            if (known != slotsOfAlbum.end()) {
                size.sharedSlotOffset = known->second[s];
            } else {
                // The first song of an album takes the next free offset, and the file then grows
                // by side x side x 2. That is 20000 at 100 x 100 and 80000 at 200 x 200, so the
                // second album starts at those offsets.
                slots.push_back(fileSize[side]);
                fileSize[side] += std::int64_t{side} * side * 2;
                // Diagonal stripes: (x + y) * 4 / side switches colour every quarter side along
                // the diagonal. At 100 x 100, x + y from 0 to 24 gives first and 25 to 49 gives
                // second. The lambda copies the colours and side, so it outlives this loop.
                size.pixels = [first, second, side](int x, int y) {
                    return (x + y) * 4 / side % 2 == 0 ? first : second;
                };
            }
            image.sizes.push_back(std::move(size));
        }
        // Only the first song of an album records slots; later songs find them through known.
        if (known == slotsOfAlbum.end())
            slotsOfAlbum.emplace(album, std::move(slots));
        images.push_back(std::move(image));
    }
    return images;
}

int MakeDemoIpod(const fs::path& folder, bool compressed) {
    // The folder is cleared or created first, so nothing below writes into a folder that has not
    // been checked.
    PrepareOutputFolder(folder);
    const fs::path control = folder / "iPod_Control";
    fs::create_directories(control / "iTunes");
    for (std::size_t i = 0; i < kMusicFolderCount; ++i) {
        fs::create_directories(control / "Music" / FolderName(i));
    }

    const auto& tracks = DemoTracks();
    // names[i], numbers[i] and tracks[i] line up by index throughout the loop.
    const auto names = CrypticNames(tracks.size());
    const auto numbers = NumbersOf(tracks);
    itunesdb::DatabaseSpec database;
    database.headerLength = 0xBC;
    database.sectionOrder = itunesdb::kOrderITunes;
    // Sum of the song files, the database and the artwork bytes for the closing size line; the
    // marker file is not counted.
    std::uintmax_t totalBytes = 0;
    // std::map prints the per-type counts sorted by type text.
    std::map<std::string, int> filesByType;
    std::vector<std::string> fileLines;
    std::vector<std::string> notes;

    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const DemoTrack& track = tracks[i];
        const std::string name = names[i] + Extension(track.format);
        // For marked tracks the database location is upper case and the file on disk lower case:
        // ABCD.mp3 is stored as ABCD.MP3 and written as abcd.mp3.
        const std::string inDatabase = track.nameCaseDiffers ? Upper(name) : name;
        const std::string onDisk = track.nameCaseDiffers ? Lower(name) : name;
        const std::string folderName = FolderName(i);
        // The location uses colons as separators and the database's spelling of the file name.
        const std::string location = ":iPod_Control:Music:" + folderName + ":" + inDatabase;

        itunesdb::TrackSpec item;
        // 1001 + i is the id DemoPlaylists looks songs up by; the two must stay in step.
        item.trackId = static_cast<std::int32_t>(1001 + i);
        item.headerLength = 0x184;
        item.numbers = numbers[i];
        // The persistent id is set here rather than in NumbersOf, and it must match
        // firstPersistentId + i in DemoCovers.
        item.numbers.persistentId = kFirstPersistentId + i;
        // The order iTunes writes them in.
        AddText(item.objects, itunesdb::kTitle, track.title);
        AddText(item.objects, itunesdb::kLocation, location);
        AddText(item.objects, itunesdb::kAlbum, track.album);
        AddText(item.objects, itunesdb::kArtist, track.artist);
        AddText(item.objects, itunesdb::kGenre, track.genre);
        AddText(item.objects, itunesdb::kFileType, FileTypeText(track.format));
        AddText(item.objects, itunesdb::kEQSetting, track.eqSetting);
        AddText(item.objects, itunesdb::kComment, track.comment);
        AddText(item.objects, itunesdb::kComposer, track.composer);
        AddText(item.objects, itunesdb::kGrouping, track.grouping);
        AddText(item.objects, itunesdb::kAlbumArtist, track.albumArtist);
        if (track.extra == Extra::VideoData) {
            item.objects.push_back(itunesdb::VideoData(480, 360));
        } else if (track.extra == Extra::Podcast) {
            // Each episode's enclosure address includes its track index, so the two addresses
            // differ; both episodes share one feed address.
            const std::string episode =
                "http://podcasts.example.com/quillmere-weekly/episode" + std::to_string(i) + ".mp3";
            item.objects.push_back(itunesdb::PodcastUrl(itunesdb::kPodcastEnclosureUrl, episode));
            item.objects.push_back(itunesdb::PodcastUrl(
                itunesdb::kPodcastRssUrl, "http://podcasts.example.com/quillmere-weekly.xml"));
        }
        database.tracks.push_back(std::move(item));

        std::string line =
            folderName + "/" + onDisk + "  " + FileTypeText(track.format) + "  " + track.title;
        // A missing file keeps its database entry and location. Only the listing notes it, and no
        // bytes are counted for it.
        if (track.fileMissing) {
            line += "  (file left out: listed without a size)";
            notes.push_back("missing file: \"" + std::string(track.title) + "\" (" + location +
                            ")");
        } else {
            // Audio is generated only for files that are actually written.
            const auto bytes = AudioFor(track, i, numbers[i]);
            WriteFile(control / "Music" / folderName / onDisk, bytes);
            totalBytes += bytes.size();
            ++filesByType[FileTypeText(track.format)];
            // The database spelling is printed only for files that were written.
            if (track.nameCaseDiffers) {
                line += "  (database says " + inDatabase + ")";
            }
        }
        fileLines.push_back(std::move(line));
    }

    // Built from the same track list, so the playlist ids match the trackId values set above.
    database.playlists = DemoPlaylists(tracks);

    // Newer iPod nanos keep the database compressed in iTunesCDB and leave iTunesDB empty.
    const auto plain = itunesdb::WriteITunesDB(database);
    // Compression works on the whole plain database. db is what lands on disk and what the size
    // report shows.
    const auto db = compressed ? itunesdb::CompressDatabase(plain) : plain;
    const char* databaseName = compressed ? "iTunesCDB" : "iTunesDB";
    WriteFile(control / "iTunes" / databaseName, db);
    if (compressed) {
        // With --compressed, an empty iTunesDB is written next to iTunesCDB.
        WriteFile(control / "iTunes" / "iTunesDB", {});
    }
    totalBytes += db.size();
    // Covers use the same first persistent id as the tracks, so image i belongs to track i.
    const std::vector<artworkdb::ImageSpec> covers = DemoCovers(tracks, kFirstPersistentId);
    const artworkdb::ArtworkFiles artwork = artworkdb::WriteArtwork(covers);
    artworkdb::SaveArtwork(artwork, (control / "Artwork").string());
    // The artwork sizes come from the in-memory result rather than from the files on disk.
    totalBytes += artwork.database.size();
    for (const auto& [name, bytes] : artwork.thumbnails)
        totalBytes += bytes.size();

    // Absolute, normalised path, printed so that the drives-file line can be copied as shown.
    const std::string where = fs::absolute(folder).lexically_normal().string();
    std::printf("Made a demo iPod in %s\n", where.c_str());
    std::printf("  iPod_Control/iTunes/%s: %zu tracks, %zu bytes%s\n", databaseName, tracks.size(),
                db.size(), compressed ? " (compressed; iTunesDB left empty)" : "");
    std::printf("  iPod_Control/Artwork: covers of %zu songs at 100 x 100 and 200 x 200\n",
                covers.size());
    for (const std::string& line : fileLines) {
        std::printf("  %s\n", line.c_str());
    }
    for (const auto& [type, count] : filesByType) {
        std::printf("  %d x %s\n", count, type.c_str());
    }
    for (const std::string& note : notes) {
        std::printf("  %s\n", note.c_str());
    }
    for (const itunesdb::PlaylistSpec& playlist : database.playlists) {
        // The section 2 copy of Podcasts is skipped, so each playlist is printed once.
        if (playlist.onlyInSection != 2) {
            std::printf("  playlist%s: %zu items\n", playlist.smart ? " (smart)" : "",
                        playlist.trackIds.size());
        }
    }
    // Divides by 1024 x 1024, so 1048576 bytes print as 1.00 MB.
    std::printf("  %.2f MB in all\n", static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    std::printf("Attach it as drive e: with the line e=%s in the drives file of Quillmere's "
                "data folder.\n",
                where.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The flag is recognised only as the first of exactly two arguments; the folder is always the
    // last argument.
    const bool compressed = argc == 3 && std::string_view(argv[1]) == "--compressed";
    // Any other number of arguments, or two arguments without the flag, prints the usage and exits
    // with 2.
    if (argc != 2 && !compressed) {
        std::fprintf(stderr, "usage: quillmere-demo-ipod [--compressed] OUTPUT_FOLDER\n"
                             "Writes a demo iPod (iPod_Control/iTunes/iTunesDB and song files) "
                             "into OUTPUT_FOLDER, replacing an earlier demo there. With "
                             "--compressed the database goes into iTunesCDB, compressed, as "
                             "newer iPod nanos keep it.\n");
        return 2;
    }
    try {
        // Errors thrown while building, such as a refused folder or a failed write, go to stderr
        // and give exit status 1.
        return MakeDemoIpod(fs::path(argv[argc - 1]), compressed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
