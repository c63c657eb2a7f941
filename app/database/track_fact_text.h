#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the statistics of a track read as text, in lists and file names.

// "Music", "Podcast", "Audiobook", "Music Video", "Movie", "TV Show", "Video Podcast",
// "iTunes U", "Voice Memo" or "Ringtone" for a media kind mask; "Music" for 0 (shown in every
// menu) and for masks of no known kind.
std::string_view MediaKindName(std::uint32_t mediaKind);

// "YYYY-MM-DD HH:MM:SS" for seconds since 1904-01-01, as the iPod's own clock read then (no
// time zone applied); empty for 0, which is never.
std::string IPodClockText(std::uint32_t seconds);

// 16 upper-case hexadecimal digits; empty for 0, which is none.
std::string PersistentIdText(std::uint64_t persistentId);
