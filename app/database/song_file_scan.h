#pragma once

#include "app/database/song.h"
#include "app/database/track_facts.h"

#include <optional>
#include <string>
#include <vector>

// One song file: its song record and the track facts its tags and its audio give.
struct ScannedSong {
    TSong Song;
    TrackFacts Facts;
};

// The songs of an iPod read from its song files rather than its database, for an iPod whose
// database is lost or corrupt: every audio file in the folders of iPod_Control\Music (F00 to
// F49, and any others; iTunes_Control\Music on an iPod touch or iPhone), by folder and then by
// file name. Each song takes the tags its file holds (a file without a title is named after the
// file), its file type from its content, its location in the iPod's colon form and its size
// text; its track id is 0. Its facts come from the tags (track and disc numbers and counts, year,
// album artist, compilation, BPM, and the rating and play count as FMPS_Rating and
// FMPS_Playcount or an ID3 popularimeter hold them) and the audio (length, bit rate, sample
// rate); the database's other statistics stay 0. Files that are not audio are passed over; an
// audio file whose tags cannot be read is still listed, named after itself.
std::vector<ScannedSong> ScanSongFiles(const std::string& driveRoot);

// One file, as ScanSongFiles takes it, with every field but Location and SizeText; nullopt when
// it is not audio (or cannot be opened).
std::optional<ScannedSong> ReadSongFile(const std::string& hostPath);
