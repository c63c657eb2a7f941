#pragma once

#include <atomic>
#include <string>

// The general options and AppDir, kept under HKEY_CURRENT_USER\Software\Quillmere.
class TSettingsStore {
public:
    static constexpr const char* Key = "Software\\Quillmere";

    std::string AppDir; // the folder of the layout file and the error log
    bool PlayOnDoubleClick = false;
    // Read by the copy worker before each file while the options window may change it.
    std::atomic<bool> OverwriteExisting{false};
    // A copy job puts each song into folders of its album artist and album.
    bool SortIntoFolders = false;
    // A copy job skips the songs its destination holds already.
    bool UpdateOnly = false;
    // A copy job writes the iPod's playlists beside the songs.
    bool WritePlaylists = false;
    // A copy job writes the database's song details into the copies.
    bool WriteTags = false;
    // A copy job gives each folder it puts songs into the album's cover.jpg.
    bool SaveCovers = false;

    void SetPlayOnDoubleClick(bool value) { PlayOnDoubleClick = value; }
    void SetOverwriteExisting(bool value) { OverwriteExisting = value; }
    void SetSortIntoFolders(bool value) { SortIntoFolders = value; }
    void SetUpdateOnly(bool value) { UpdateOnly = value; }
    void SetWritePlaylists(bool value) { WritePlaylists = value; }
    void SetWriteTags(bool value) { WriteTags = value; }
    void SetSaveCovers(bool value) { SaveCovers = value; }

    // Each logs its own failure ("ReadRegistry:", "WriteRegistry:") and keeps what it reached.
    // Reading starts from the defaults (no double-click play, overwrite, no folders, every song,
    // no playlists, no tags, no covers, no AppDir),
    // so a registry that cannot be used leaves them.
    void ReadRegistry();
    void WriteRegistry() const;
};
