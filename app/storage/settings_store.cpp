/*
 * Loads and saves the general options as DWORD flags, and loads AppDir as a string, under the
 * current user's registry key through the platform registry layer. ReadRegistry sets the defaults
 * first, then overwrites them value by value. WriteRegistry saves the seven flags but not AppDir.
 * Both catch std::exception, log it through TLogClass with their own prefix and return, so neither
 * throws to its caller.
 */
#include "app/storage/settings_store.h"

#include "app/storage/error_log.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <optional>

namespace {

// A REG_DWORD's truth; nullopt for a missing value or one of another type.
std::optional<bool> ReadFlag(const platform::Registry& registry, const char* name) {
    auto value = registry.QueryValue(TSettingsStore::Key, name);
    if (!value || value->type != platform::RegType::Dword)
        return std::nullopt;
    return value->AsDword() != 0;
}

// A missing value, or one with empty data, gives an empty folder whatever its type. Non-empty data
// of a non-string type throws, and ReadRegistry logs that.
std::string ReadFolder(const platform::Registry& registry, const char* name) {
    auto value = registry.QueryValue(TSettingsStore::Key, name);
    if (!value || value->data.empty())
        return {};
    if (value->type != platform::RegType::Sz && value->type != platform::RegType::ExpandSz)
        throw platform::OsError(platform::FormatMessage("Invalid data type for '%s'", name));
    return platform::text::WideToAnsi(value->AsString());
}

// Stores 1 or 0. A refused write throws, which ends WriteRegistry with the flags before it already
// saved.
void WriteFlag(platform::Registry& registry, const char* name, bool flag) {
    if (!registry.SetValue(TSettingsStore::Key, name, platform::RegValue::Dword(flag ? 1 : 0)))
        throw platform::OsError(platform::FormatMessage("Failed to set data for '%s'", name));
}

} // namespace

void TSettingsStore::ReadRegistry() {
    // What a missing key gives holds as well when the registry cannot be used at all.
    PlayOnDoubleClick = false;
    OverwriteExisting = true;
    SortIntoFolders = false;
    UpdateOnly = false;
    WritePlaylists = false;
    WriteTags = false;
    SaveCovers = false;
    AppDir.clear();
    try {
        const platform::Registry& registry = platform::CurrentUser();
        PlayOnDoubleClick = ReadFlag(registry, "DBClickPlaySong").value_or(false);
        // Unlike the other flags, a missing or non-DWORD value here gives true.
        OverwriteExisting = ReadFlag(registry, "OverWriteExistFile").value_or(true);
        SortIntoFolders = ReadFlag(registry, "SortIntoFolders").value_or(false);
        UpdateOnly = ReadFlag(registry, "UpdateOnly").value_or(false);
        WritePlaylists = ReadFlag(registry, "WritePlaylists").value_or(false);
        WriteTags = ReadFlag(registry, "WriteTags").value_or(false);
        SaveCovers = ReadFlag(registry, "SaveCovers").value_or(false);
        // AppDir is read last, so a wrongly typed ExeFile still leaves every flag read and only
        // AppDir empty.
        AppDir = ReadFolder(registry, "ExeFile");
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("ReadRegistry:") + error.what());
    }
}

void TSettingsStore::WriteRegistry() const {
    try {
        platform::Registry& registry = platform::CurrentUser();
        WriteFlag(registry, "DBClickPlaySong", PlayOnDoubleClick);
        WriteFlag(registry, "OverWriteExistFile", OverwriteExisting);
        WriteFlag(registry, "SortIntoFolders", SortIntoFolders);
        WriteFlag(registry, "UpdateOnly", UpdateOnly);
        WriteFlag(registry, "WritePlaylists", WritePlaylists);
        WriteFlag(registry, "WriteTags", WriteTags);
        WriteFlag(registry, "SaveCovers", SaveCovers);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("WriteRegistry:") + error.what());
    }
}
