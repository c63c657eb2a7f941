/*
 * Builds a fresh SQLite media-library database from a LibrarySpec inside one transaction. It
 * removes any file at the path, sets the journal mode, and creates every table from one schema
 * script. It then inserts the rows for each item and each playlist. Per-kind maps number the names
 * of artists, albums, album artists, genres, composers and folders as the items are walked, and
 * the name tables are written from those maps afterwards. Listed tables or columns are then
 * dropped and the transaction commits, after which a virtual-table entry may be written straight
 * into sqlite_master. Execute runs literal SQL, and Insert binds a row's values by position.
 */
#include "tools/media_library_writer.h"

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

namespace medialibrary {
namespace {

using Value = std::variant<std::int64_t, std::string>;

// Deleter for the handle, so the connection is closed whenever WriteMediaLibrary returns or
// throws.
struct CloseDatabase {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

// Runs one or more statements with no result callback, which is how the multi-statement schema
// runs in one call. SQLite's message is copied before sqlite3_free, and the failing SQL is
// appended to the exception text.
void Execute(sqlite3* database, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // sqlite3_exec may leave `error` null, so a fixed text stands in for the reason.
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("media library writer: " + reason + " in: " + sql);
    }
}

// Builds "INSERT INTO table VALUES (?, ?, ...)" with one placeholder per value, so `values` must
// match the table's columns in count and order; three values give "VALUES (?, ?, ?)".
void Insert(sqlite3* database, const std::string& table, const std::vector<Value>& values) {
    std::string sql = "INSERT INTO " + table + " VALUES (";
    for (std::size_t i = 0; i < values.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error("media library writer: " + std::string(sqlite3_errmsg(database)));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite parameter slots count from 1.
        const int slot = static_cast<int>(i) + 1;
        // An int64 alternative binds as an integer and a string binds as text; SQLITE_TRANSIENT
        // makes SQLite copy the text during the bind.
        if (const auto* number = std::get_if<std::int64_t>(&values[i]))
            sqlite3_bind_int64(statement, slot, *number);
        else
            sqlite3_bind_text(statement, slot, std::get<std::string>(values[i]).c_str(), -1,
                              SQLITE_TRANSIENT);
    }
    // The step result is kept so that the statement is finalized on both the success and the
    // failure path before throwing.
    const int step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE)
        throw std::runtime_error("media library writer: " + std::string(sqlite3_errmsg(database)));
}

// The id under which `name` is kept in a table of names; 0 for no name.
std::int64_t IdOf(std::map<std::string, std::int64_t>& ids, const std::string& name) {
    // An empty name gets no entry, and its rows store 0.
    if (name.empty())
        return 0;
    // try_emplace inserts only the first time a name is seen, so ids follow first appearance from
    // 1: "A", "B", "A" gives 1, 2, 1.
    return ids.try_emplace(name, static_cast<std::int64_t>(ids.size()) + 1).first->second;
}

// The column order here is the positional order that every Insert call below must follow.
constexpr const char* kSchema = R"(
CREATE TABLE item (item_pid INTEGER PRIMARY KEY, media_type INTEGER, title_order INTEGER,
    item_artist_pid INTEGER, album_pid INTEGER, album_artist_pid INTEGER, composer_pid INTEGER,
    genre_id INTEGER, base_location_id INTEGER, track_number INTEGER, disc_number INTEGER,
    in_my_library INTEGER);
CREATE TABLE item_extra (item_pid INTEGER PRIMARY KEY, title TEXT, sort_title TEXT,
    disc_count INTEGER, track_count INTEGER, total_time_ms INTEGER, year INTEGER,
    location TEXT, file_size INTEGER, comment TEXT, grouping TEXT);
CREATE TABLE item_stats (item_pid INTEGER PRIMARY KEY, play_count_user INTEGER,
    skip_count_user INTEGER, date_played INTEGER, date_skipped INTEGER, user_rating INTEGER,
    date_added INTEGER);
CREATE TABLE item_artist (item_artist_pid INTEGER PRIMARY KEY, item_artist TEXT,
    sort_item_artist TEXT);
CREATE TABLE album (album_pid INTEGER PRIMARY KEY, album TEXT, sort_album TEXT,
    album_artist_pid INTEGER, is_compilation INTEGER);
CREATE TABLE album_artist (album_artist_pid INTEGER PRIMARY KEY, album_artist TEXT,
    sort_album_artist TEXT);
CREATE TABLE genre (genre_id INTEGER PRIMARY KEY, genre TEXT);
CREATE TABLE composer (composer_pid INTEGER PRIMARY KEY, composer TEXT, sort_composer TEXT);
CREATE TABLE base_location (base_location_id INTEGER PRIMARY KEY, path TEXT);
CREATE TABLE container (container_pid INTEGER PRIMARY KEY, distinguished_kind INTEGER,
    name TEXT, is_hidden INTEGER);
CREATE TABLE container_items (container_item_pid INTEGER PRIMARY KEY, container_pid INTEGER,
    item_pid INTEGER, position INTEGER);
)";

} // namespace

void WriteMediaLibrary(const std::string& path, const LibrarySpec& library) {
    // The result is ignored, so a missing file is not an error.
    std::remove(path.c_str());
    sqlite3* opened = nullptr;
    const int status =
        sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle takes ownership before status is checked, because sqlite3_open_v2 can return a
    // connection even on failure, and that connection still needs closing.
    const DatabaseHandle database(opened);
    if (status != SQLITE_OK)
        throw std::runtime_error("media library writer: cannot create " + path);
    sqlite3* db = database.get();
    // The journal mode is set before BEGIN, because SQLite will not switch into or out of WAL
    // inside a transaction.
    Execute(db, library.writeAheadLog ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    // Schema and rows share one transaction; if anything throws, it is never committed and closing
    // the handle discards it.
    Execute(db, "BEGIN");
    Execute(db, kSchema);

    // Name-to-id maps, one per name table; std::map iterates by name, so the name tables are
    // filled in name order, not id order.
    std::map<std::string, std::int64_t> artists, albums, albumArtists, genres, composers, folders;
    for (const ItemSpec& item : library.items) {
        const std::int64_t album = IdOf(albums, item.album);
        const std::int64_t albumArtist = IdOf(albumArtists, item.albumArtist);
        Insert(db, "item",
               {item.pid, std::int64_t{item.mediaType}, std::int64_t{0}, IdOf(artists, item.artist),
                album, albumArtist, IdOf(composers, item.composer), IdOf(genres, item.genre),
                IdOf(folders, item.folder), std::int64_t{item.trackNumber},
                std::int64_t{item.discNumber}, std::int64_t{1}});
        // The title also serves as the sort title, and comment and grouping are stored as empty
        // text.
        Insert(db, "item_extra",
               {item.pid, item.title, item.title, std::int64_t{item.discCount},
                std::int64_t{item.trackCount}, std::int64_t{item.lengthMs}, std::int64_t{item.year},
                item.fileName, item.fileSize, std::string(), std::string()});
        Insert(db, "item_stats",
               {item.pid, std::int64_t{item.playCount}, std::int64_t{item.skipCount},
                item.datePlayed, item.dateSkipped, std::int64_t{item.rating}, item.dateAdded});
        if (album != 0 && albums.size() == static_cast<std::size_t>(album))
            Insert(db, "album",
                   {album, item.album, item.album, albumArtist, std::int64_t{item.compilation}});
    }
    // Name tables are filled only after every item is seen, with each name doubling as its sort
    // name.
    for (const auto& [name, id] : artists)
        Insert(db, "item_artist", {id, name, name});
    for (const auto& [name, id] : albumArtists)
        Insert(db, "album_artist", {id, name, name});
    for (const auto& [name, id] : genres)
        Insert(db, "genre", {id, name});
    for (const auto& [name, id] : composers)
        Insert(db, "composer", {id, name, name});
    for (const auto& [name, id] : folders)
        Insert(db, "base_location", {id, name});
    // container_items keys count from 1 across all playlists together.
    std::int64_t containerItem = 0;
    for (const PlaylistSpec& playlist : library.playlists) {
        Insert(db, "container",
               {playlist.pid, std::int64_t{0}, playlist.name, std::int64_t{playlist.hidden}});
        // Stored from the last position to the first, so that only the position gives the order.
        for (std::size_t i = playlist.itemPids.size(); i-- > 0;)
            Insert(db, "container_items",
                   {++containerItem, playlist.pid, playlist.itemPids[i],
                    static_cast<std::int64_t>(i)});
    }
    // Drops run after all rows are in and before COMMIT. An entry without a dot drops a table;
    // otherwise it splits at the first dot, so "item_extra.grouping" becomes ALTER TABLE
    // item_extra DROP COLUMN grouping.
    for (const std::string& gone : library.leftOut) {
        const std::size_t dot = gone.find('.');
        Execute(db, dot == std::string::npos ? "DROP TABLE " + gone
                                             : "ALTER TABLE " + gone.substr(0, dot) +
                                                   " DROP COLUMN " + gone.substr(dot + 1));
    }
    // The commit comes before the sqlite_master edit, so the hand-written schema row is added
    // outside the transaction.
    Execute(db, "COMMIT");
    if (library.appleVirtualTable) {
        Execute(db, "PRAGMA writable_schema=ON");
        // rootpage 0 is how sqlite_master records a virtual table, so the table is declared
        // without its module being registered here.
        Execute(db, "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES "
                    "('table', 'item_to_container', 'item_to_container', 0, "
                    "'CREATE VIRTUAL TABLE item_to_container USING device_private_module()')");
        Execute(db, "PRAGMA writable_schema=OFF");
    }
}

} // namespace medialibrary
