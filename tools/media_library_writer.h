#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the MediaLibrary.sqlitedb of an iPod touch or iPhone (iOS 5 and later) with SQLite,
// in the shape of the public schema: items keep their numbers and the ids of their artist,
// album, genre, composer and folder; the names live in tables of their own.
namespace medialibrary {

struct ItemSpec {
    std::int64_t pid = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::string albumArtist;
    std::string genre;
    std::string composer;
    std::string folder;   // "iTunes_Control/Music/F12"; empty: the item is not on the device
    std::string fileName; // "ABCD.mp3"
    std::int64_t fileSize = 0;
    std::int32_t trackNumber = 0;
    std::int32_t trackCount = 0;
    std::int32_t discNumber = 0;
    std::int32_t discCount = 0;
    std::int32_t year = 0;
    std::int32_t lengthMs = 0;
    std::int32_t mediaType = 8; // music
    bool compilation = false;
    std::int32_t rating = 0; // stars x 20
    std::int32_t playCount = 0;
    std::int32_t skipCount = 0;
    // Seconds since 2001-01-01; 0 for never.
    std::int64_t datePlayed = 0;
    std::int64_t dateSkipped = 0;
    std::int64_t dateAdded = 0;
};

struct PlaylistSpec {
    std::int64_t pid = 0;
    std::string name;
    std::vector<std::int64_t> itemPids; // in order; a pid may name no item
    bool hidden = false;
};

struct LibrarySpec {
    std::vector<ItemSpec> items;
    std::vector<PlaylistSpec> playlists;
    // "table.column" or "table": left out after the tables are written, as older or newer
    // schemas lack them.
    std::vector<std::string> leftOut;
    // A virtual table of Apple's own module, as the devices define item_to_container, which
    // stock SQLite cannot read.
    bool appleVirtualTable = true;
    bool writeAheadLog = true; // the journal mode the devices use
};

// Writes the database to `path`, replacing any file there. Throws std::runtime_error with
// SQLite's reason when a statement fails.
void WriteMediaLibrary(const std::string& path, const LibrarySpec& library);

} // namespace medialibrary
