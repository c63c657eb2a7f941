#pragma once

#include <optional>
#include <string>

struct TSong;
struct TrackFacts;

// Writes what the iPod's database knows of a song into a copy of its file, with TagLib: the
// texts, year, track and disc numbers, compilation and BPM, and the rating and play count as
// Linux players read them. MP3, WAV and AIFF get ID3v2.4 frames (the rating as POPM of
// "no@email" and TXXX:FMPS_Rating, the play count as the POPM counter and TXXX:FMPS_Playcount);
// MP4 files their atoms and the freeform FMPS_Rating and FMPS_Playcount. A field the database
// leaves empty (or 0) leaves the file's own tag alone, so a rating of 0 writes no rating.
//
// `path` is a Windows path; its format is told by its content. Returns why a file of a format
// it writes could not be tagged; nullopt when it was, or when it is of a format left as it is
// (Audible's, or none TagLib writes).
std::optional<std::string> WriteSongTags(const std::string& path, const TSong& song,
                                         const TrackFacts& facts);
