/*
 * Appends entries to app.cnt, an INI-style file in a folder whose string pointer SetAppDirSource
 * publishes atomically and every entry reads anew. WriteErrorLog builds each key with KeyFor from
 * the current local time and swallows every exception.
 */
#include "app/storage/error_log.h"

#include "platform/profile.h"
#include "platform/text.h"

#include <atomic>

namespace {

std::atomic<const std::string*> appDirSource{nullptr};

} // namespace

void TLogClass::SetAppDirSource(const std::string* appDir) {
    appDirSource = appDir;
}

std::string TLogClass::KeyFor(const std::tm& local) {
    std::string key = platform::text::ShortDate(local);
    // Two entries written within the same second get the same key.
    if (local.tm_hour != 0 || local.tm_min != 0 || local.tm_sec != 0)
        key += " " + platform::text::LongTime(local);
    return key;
}

void TLogClass::WriteErrorLog(const std::string& message) noexcept {
    try {
        const std::string* appDir = appDirSource;
        const std::string file = (appDir ? *appDir : std::string()) + "\\app.cnt";
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        platform::profile::WritePrivateProfileString("Error Log", KeyFor(local), message, file);
    } catch (...) {
        // A log entry that cannot be written is lost without notice.
    }
}
