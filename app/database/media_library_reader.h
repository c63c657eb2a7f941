#pragma once

#include "app/database/playlist.h"
#include "app/database/song.h"
#include "app/database/track_facts.h"

#include <string>
#include <vector>

// What the media library of an iPod touch or iPhone (iOS 5 and later) holds.
struct MediaLibraryContents {
    std::vector<TSong> Songs;
    std::vector<TrackFacts> Facts; // one per song, at the song's index
    std::vector<Playlist> Playlists;
};

// driveRoot\iTunes_Control\iTunes\MediaLibrary.sqlitedb.
std::string MediaLibraryPath(const std::string& driveRoot);

// Reads the SQLite database at `hostPath`, opened read-only as immutable, so that no journal,
// write-ahead log or lock file is ever made beside it. The songs are the items that have a file
// on the device, in the item table's order, each with its location in the colon form
// (":iTunes_Control:Music:F12:ABCD.mp3") and every field but SizeText; columns and tables the
// database lacks (the schema changed across iOS versions) leave their fields empty. The
// statistics come from item_stats, its dates (seconds since 2001-01-01) moved to the iPod's
// clock; the persistent id is the item's item_pid. The
// playlists are the containers that are not hidden, with the songs among their items.
// Raises platform::OsError "Cannot read media library <path>: <SQLite's reason>" when the file
// is no database or has no item table.
MediaLibraryContents ReadMediaLibrary(const std::string& hostPath);
