#include "app/database/track_fact_text.h"

#include <chrono>
#include <cstdio>

namespace {

struct KindName {
    std::uint32_t bits;
    std::string_view name;
};

// The most particular kinds first: a video podcast has the bits of a movie and of a podcast,
// a TV show also in music those of a TV show and of a music video.
constexpr KindName kKinds[] = {
    {0x200000, "iTunes U"}, {0x100000, "Voice Memo"}, {0x4000, "Ringtone"},
    {0x6, "Video Podcast"}, {0x4, "Podcast"},         {0x8, "Audiobook"},
    {0x40, "TV Show"},      {0x20, "Music Video"},    {0x2, "Movie"},
};

// From 1904-01-01 to 1970-01-01.
constexpr std::int64_t kSecondsBefore1970 = 2'082'844'800;

} // namespace

std::string_view MediaKindName(std::uint32_t mediaKind) {
    for (const KindName& kind : kKinds) {
        if ((mediaKind & kind.bits) == kind.bits) {
            return kind.name;
        }
    }
    return "Music";
}

std::string IPodClockText(std::uint32_t seconds) {
    if (seconds == 0) {
        return {};
    }
    using namespace std::chrono;
    const sys_seconds time{std::chrono::seconds(std::int64_t{seconds} - kSecondsBefore1970)};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::string PersistentIdText(std::uint64_t persistentId) {
    if (persistentId == 0) {
        return {};
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(persistentId));
    return text;
}
