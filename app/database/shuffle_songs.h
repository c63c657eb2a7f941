#pragma once

#include "app/database/section_entry.h"
#include "app/database/song.h"
#include "app/database/song_file_scan.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An iPod shuffle plays what its iTunesSD lists. Tools other than iTunes fill it without
// keeping the iTunesDB beside it, so the songs of the database are completed from that list.

// driveRoot\iPod_Control\iTunes\iTunesSD.
std::string ShuffleListPath(const std::string& driveRoot);

// The persistent ids of the track items of `database` (an iTunesDB in memory) in the track list
// that `trackSection` locates, as far as the buffer holds them; items too short to hold one are
// passed over.
std::vector<std::uint64_t> TrackPersistentIds(std::span<const std::byte> database,
                                              const SectionEntry& trackSection);

// The songs the drive's iTunesSD lists beyond `songs` (those of its database, whose track items
// carry `databaseIds`), in the list's order: an entry counts as one of them when its persistent
// id is one of `databaseIds` or its path is a song's location without regard to case. Each song
// is read from its file as ScanSongFiles reads one, with its location in the colon form and its
// size text; an entry whose file is missing or not audio, and an entry met before, is passed
// over. None when the drive has no iTunesSD, or one larger than any shuffle writes.
std::vector<ScannedSong> ShuffleSongsBeyond(const std::string& driveRoot,
                                            const std::vector<TSong>& songs,
                                            const std::vector<std::uint64_t>& databaseIds);
