/*
 * Reads a device's SQLite media library into songs, their facts and playlists. ReadMediaLibrary
 * opens the file through an immutable read-only URI. A Schema caches which tables and columns
 * exist, and SongQuery uses it to build one SELECT that takes each field from the first table and
 * column present. ReadSongs then fills the songs and records the index of each song by its id.
 * ReadPlaylists runs after it and maps container items to songs through that index. Every open,
 * prepare or song-step failure throws platform::OsError through Fail.
 */
#include "app/database/media_library_reader.h"

#include "platform/error.h"
#include "platform/text.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

namespace {

// This deleter and the one below free the handles on every exit, including when Fail throws
// partway through a read.
struct CloseDatabase {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

[[noreturn]] void Fail(const std::string& hostPath, std::string_view reason) {
    throw platform::OsError("Cannot read media library " + hostPath + ": " + std::string(reason));
}

// A URI of the file that SQLite opens without ever writing beside it: read-only, and immutable,
// which also leaves out the locks and the write-ahead log of a database in WAL mode.
std::string ImmutableUri(const std::string& hostPath) {
    // Letters, digits and "/._-~" are kept as they are, and every other byte becomes %XX in
    // upper-case hex. For example, a space (0x20) gives "%20" and a backslash (0x5C) gives "%5C".
    // The cast to unsigned char keeps bytes at or above 0x80 from indexing kHex with a negative
    // value.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : hostPath) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("/._-~").find(c) != std::string_view::npos) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

StatementHandle Prepare(sqlite3* database, const std::string& sql, const std::string& hostPath) {
    sqlite3_stmt* statement = nullptr;
    // The length passed includes the terminating zero, which c_str guarantees is there.
    if (sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement,
                           nullptr) != SQLITE_OK) {
        // The statement is released here because no handle owns it yet when Fail throws.
        sqlite3_finalize(statement);
        Fail(hostPath, sqlite3_errmsg(database));
    }
    return StatementHandle(statement);
}

// The tables and columns the database has, of the ones read; Apple's virtual tables are never
// among those asked about, since stock SQLite cannot read them.
class Schema {
public:
    Schema(sqlite3* database, const std::string& hostPath) : database_(database), path_(hostPath) {}

    bool Has(const std::string& table, const std::string& column) {
        return ColumnsOf(table).contains(column);
    }
    // A table that does not exist gives no table_info rows, so it caches as an empty set and reads
    // as absent.
    bool HasTable(const std::string& table) { return !ColumnsOf(table).empty(); }

private:
    const std::set<std::string>& ColumnsOf(const std::string& table) {
        auto [found, added] = tables_.try_emplace(table);
        if (added) {
            const StatementHandle info =
                Prepare(database_, "PRAGMA table_info(\"" + table + "\")", path_);
            while (sqlite3_step(info.get()) == SQLITE_ROW) {
                // Column 1 of a table_info row is the column's name; rows with a NULL name are
                // skipped.
                if (const unsigned char* name = sqlite3_column_text(info.get(), 1))
                    found->second.insert(reinterpret_cast<const char*>(name));
            }
        }
        return found->second;
    }

    sqlite3* database_;
    // Held by reference, so the string must outlive the Schema. In ReadMediaLibrary that string is
    // the caller's argument.
    const std::string& path_;
    std::map<std::string, std::set<std::string>> tables_;
};

// Where a field is read: a column of the item table, or of a table that one of the item's
// columns names by its key.
struct Source {
    const char* table;
    const char* column;
    // A null key means the column is read straight from the item row.
    const char* key = nullptr;     // the table's key column
    const char* itemKey = nullptr; // the item's column holding it
};

// The SQL that reads the first of `sources` the database has; NULL when it has none. A
// lookup in another table takes its first row, so that a key stored twice never repeats an item.
std::string FieldSql(Schema& schema, std::initializer_list<Source> sources) {
    // Example: extra("title") when item_extra has title and item_pid and item has item_pid gives
    // (SELECT x."title" FROM "item_extra" AS x WHERE x."item_pid" = i."item_pid" LIMIT 1). Without
    // that column it falls back to i."title". With no source present the result is NULL, which
    // Text reads as empty and Number as 0.
    for (const Source& source : sources) {
        if (!schema.Has(source.table, source.column))
            continue;
        if (!source.key)
            return std::string("i.\"") + source.column + "\"";
        // A lookup also needs the key column in its own table and the item column in item; without
        // them the next source is tried.
        if (!schema.Has(source.table, source.key) || !schema.Has("item", source.itemKey))
            continue;
        return std::string("(SELECT x.\"") + source.column + "\" FROM \"" + source.table +
               "\" AS x WHERE x.\"" + source.key + "\" = i.\"" + source.itemKey + "\" LIMIT 1)";
    }
    return "NULL";
}

// The fields of a song, in the order the query reads them.
enum Field {
    // The enumerator values double as result column numbers in ReadSongs, so their order must
    // match the fields array in SongQuery; kFieldCount sizes that array.
    kPid,
    kTitle,
    kFileName,
    kFolder,
    kArtist,
    kAlbum,
    kAlbumArtist,
    kGenre,
    kComposer,
    kComment,
    kGrouping,
    kTrackNumber,
    kTrackCount,
    kDiscNumber,
    kDiscCount,
    kYear,
    kLengthMs,
    kCompilation,
    kRating,
    kPlayCount,
    kSkipCount,
    kLastPlayed,
    kLastSkipped,
    kDateAdded,
    kFieldCount
};

std::string SongQuery(Schema& schema) {
    const auto extra = [](const char* column) {
        return Source{"item_extra", column, "item_pid", "item_pid"};
    };
    const auto item = [](const char* column) { return Source{"item", column}; };
    const auto stats = [](const char* column) {
        return Source{"item_stats", column, "item_pid", "item_pid"};
    };
    // Each entry takes the first source listed that the database has, and the lists differ in
    // which table they try first. kPid falls back to ROWID, and indexOfPid is keyed by whichever
    // of the two was selected.
    const std::string fields[kFieldCount] = {
        schema.Has("item", "item_pid") ? "i.item_pid" : "i.ROWID",
        FieldSql(schema, {extra("title"), item("title")}),
        FieldSql(schema, {extra("location"), item("location")}),
        FieldSql(schema, {{"base_location", "path", "base_location_id", "base_location_id"}}),
        FieldSql(schema, {{"item_artist", "item_artist", "item_artist_pid", "item_artist_pid"},
                          item("artist")}),
        FieldSql(schema, {{"album", "album", "album_pid", "album_pid"}, item("album")}),
        FieldSql(schema,
                 {{"album_artist", "album_artist", "album_artist_pid", "album_artist_pid"}}),
        FieldSql(schema, {{"genre", "genre", "genre_id", "genre_id"}}),
        FieldSql(schema, {{"composer", "composer", "composer_pid", "composer_pid"}}),
        FieldSql(schema, {extra("comment"), item("comment")}),
        FieldSql(schema, {extra("grouping"), item("grouping")}),
        FieldSql(schema, {item("track_number"), extra("track_number")}),
        FieldSql(schema, {extra("track_count"), item("track_count")}),
        FieldSql(schema, {item("disc_number"), extra("disc_number")}),
        FieldSql(schema, {extra("disc_count"), item("disc_count")}),
        FieldSql(schema, {extra("year"), item("year")}),
        FieldSql(schema, {extra("total_time_ms"), item("total_time_ms")}),
        FieldSql(schema, {{"album", "is_compilation", "album_pid", "album_pid"}}),
        FieldSql(schema, {stats("user_rating")}),
        FieldSql(schema, {stats("play_count_user")}),
        FieldSql(schema, {stats("skip_count_user")}),
        FieldSql(schema, {stats("date_played")}),
        FieldSql(schema, {stats("date_skipped")}),
        FieldSql(schema, {stats("date_added"), extra("date_added")}),
    };
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < kFieldCount; ++i)
        sql += (i ? ", " : "") + fields[i];
    // Ordering by ROWID makes the order of the songs, and so their indices, follow the table's row
    // order.
    return sql + " FROM item AS i ORDER BY i.ROWID";
}

std::u16string Text(sqlite3_stmt* row, int field) {
    const unsigned char* text = sqlite3_column_text(row, field);
    if (!text)
        return {};
    // The length comes from sqlite3_column_bytes, taken after sqlite3_column_text, so zero bytes
    // inside the text are kept. A NULL column returns empty before this point.
    return platform::text::AnsiToWide(
        std::string_view(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(row, field))));
}

std::int32_t Number(sqlite3_stmt* row, int field) {
    const sqlite3_int64 number = sqlite3_column_int64(row, field);
    // A NULL column reads as 0. Values outside 0 to INT32_MAX also become 0, so -1 and 3000000000
    // both give 0.
    return number < 0 || number > INT32_MAX ? 0 : static_cast<std::int32_t>(number);
}

// The library counts seconds from 2001-01-01, the iPod's clock from 1904-01-01.
constexpr sqlite3_int64 kSeconds1904To2001 = 35430LL * 24 * 60 * 60;

// A date of the library in the iPod's clock; 0 (never) for 0 and for what that clock cannot hold.
std::uint32_t Date(sqlite3_stmt* row, int field) {
    const sqlite3_int64 seconds = sqlite3_column_int64(row, field);
    // The offset is 3061152000 seconds, so 100 gives 3061152100. Values above 1233815295 would
    // pass UINT32_MAX and give 0, and so does 0 itself.
    if (seconds == 0 || seconds < -kSeconds1904To2001 ||
        seconds > sqlite3_int64{UINT32_MAX} - kSeconds1904To2001)
        return 0;
    return static_cast<std::uint32_t>(seconds + kSeconds1904To2001);
}

// ":iTunes_Control:Music:F12:ABCD.mp3" of the folder "iTunes_Control/Music/F12" and the file
// "ABCD.mp3"; a file name that holds its own folders stands alone. Empty when there is no file.
std::u16string Location(std::u16string folder, std::u16string fileName) {
    // Example: folder "F12/" with file "A.mp3" joins to "F12//A.mp3". The repeated separator
    // collapses below, giving ":F12:A.mp3".
    if (fileName.empty())
        return {};
    // A file name like "Music/A.mp3" drops the folder and becomes ":Music:A.mp3". A plain file
    // name with no folder gives empty, and ReadSongs skips that row.
    if (fileName.find(u'/') != std::u16string::npos)
        folder.clear();
    if (folder.empty() && fileName.find(u'/') == std::u16string::npos)
        return {};
    std::u16string path = folder + u"/" + fileName;
    std::u16string location;
    for (const char16_t c : path) {
        const char16_t part = c == u'/' ? u':' : c;
        if (part == u':' && !location.empty() && location.back() == u':')
            continue; // separators repeated, or around the folder
        location += part;
    }
    // The location cannot be empty here, because path holds at least "/" and one character, so
    // front() is in range.
    if (location.front() != u':')
        location.insert(location.begin(), u':');
    return location;
}

// The file type the catalogue names, from the file's extension.
std::u16string FileTypeOf(const std::u16string& location) {
    // The search runs over the whole location, so ":F.1:abc" yields the extension "1:abc", which
    // matches no type and gives empty. ":A:B.MP3" lowercases to "mp3".
    const std::size_t dot = location.rfind(u'.');
    if (dot == std::u16string::npos)
        return {};
    const std::string extension =
        platform::text::ToLower(platform::text::WideToAnsi(location.substr(dot + 1)));
    static const std::pair<const char*, const char*> kTypes[] = {
        {"mp3", "MPEG audio file"}, {"m4a", "AAC audio file"},    {"m4b", "AAC audio file"},
        {"m4p", "AAC audio file"},  {"mp4", "AAC audio file"},    {"wav", "WAV audio file"},
        {"aif", "AIFF audio file"}, {"aiff", "AIFF audio file"},  {"aa", "Audible file"},
        {"aax", "Audible file"},    {"m4v", "MPEG-4 video file"}, {"mov", "QuickTime movie file"},
    };
    for (const auto& [ending, type] : kTypes)
        if (extension == ending)
            return platform::text::AnsiToWide(type);
    return {};
}

void ReadSongs(sqlite3* database, Schema& schema, const std::string& hostPath,
               MediaLibraryContents& contents,
               std::unordered_map<sqlite3_int64, std::size_t>& indexOfPid) {
    const StatementHandle query = Prepare(database, SongQuery(schema), hostPath);
    const bool persistentIds = schema.Has("item", "item_pid"); // else the row's own number
    sqlite3_stmt* row = query.get();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        TSong song;
        song.Location = Location(Text(row, kFolder), Text(row, kFileName));
        // Skipped rows get no entry in indexOfPid, so playlist items naming them are dropped in
        // ReadPlaylists.
        if (song.Location.empty())
            continue; // kept in the cloud, not on the device
        song.Title = Text(row, kTitle);
        song.Artist = Text(row, kArtist);
        song.Album = Text(row, kAlbum);
        song.Genre = Text(row, kGenre);
        song.Composer = Text(row, kComposer);
        song.Comment = Text(row, kComment);
        song.Grouping = Text(row, kGrouping);
        song.FileType = FileTypeOf(song.Location);
        TrackFacts facts;
        facts.AlbumArtist = Text(row, kAlbumArtist);
        facts.TrackNumber = Number(row, kTrackNumber);
        facts.TrackCount = Number(row, kTrackCount);
        facts.DiscNumber = Number(row, kDiscNumber);
        facts.DiscCount = Number(row, kDiscCount);
        facts.Year = Number(row, kYear);
        facts.LengthMs = Number(row, kLengthMs);
        facts.Compilation = Number(row, kCompilation) != 0;
        // Number never returns a negative value, so the rating ends up between 0 and 100.
        facts.Rating = std::min(Number(row, kRating), 100);
        facts.PlayCount = static_cast<std::uint32_t>(Number(row, kPlayCount));
        facts.SkipCount = static_cast<std::uint32_t>(Number(row, kSkipCount));
        facts.LastPlayed = Date(row, kLastPlayed);
        facts.LastSkipped = Date(row, kLastSkipped);
        facts.DateAdded = Date(row, kDateAdded);
        if (persistentIds)
            facts.PersistentId = static_cast<std::uint64_t>(sqlite3_column_int64(row, kPid));
        // try_emplace keeps the first song's index when two rows share an id.
        indexOfPid.try_emplace(sqlite3_column_int64(row, kPid), contents.Songs.size());
        // Songs and Facts are pushed together so that the same index names a song and its facts.
        contents.Songs.push_back(std::move(song));
        contents.Facts.push_back(std::move(facts));
    }
    // A step that ends in an error throws, so ReadMediaLibrary returns none of the songs read
    // before it.
    if (step != SQLITE_DONE)
        Fail(hostPath, sqlite3_errmsg(database));
}

void ReadPlaylists(sqlite3* database, Schema& schema, const std::string& hostPath,
                   MediaLibraryContents& contents,
                   const std::unordered_map<sqlite3_int64, std::size_t>& indexOfPid) {
    // A database lacking any of these columns yields no playlists and raises no error.
    if (!schema.Has("container", "container_pid") ||
        !schema.Has("container_items", "container_pid") ||
        !schema.Has("container_items", "item_pid"))
        return;
    std::string lists = "SELECT container_pid, " +
                        std::string(schema.Has("container", "name") ? "name" : "NULL") +
                        " FROM container";
    if (schema.Has("container", "is_hidden"))
        lists += " WHERE NOT is_hidden";
    lists += " ORDER BY ROWID";
    std::string items = "SELECT item_pid FROM container_items WHERE container_pid = ?";
    items +=
        schema.Has("container_items", "position") ? " ORDER BY position, ROWID" : " ORDER BY ROWID";

    const StatementHandle listQuery = Prepare(database, lists, hostPath);
    const StatementHandle itemQuery = Prepare(database, items, hostPath);
    while (sqlite3_step(listQuery.get()) == SQLITE_ROW) {
        Playlist playlist;
        playlist.Name = Text(listQuery.get(), 1);
        // The reset is needed before the statement can be bound to the next playlist's id and run
        // again. Parameter numbers start at 1.
        sqlite3_reset(itemQuery.get());
        sqlite3_bind_int64(itemQuery.get(), 1, sqlite3_column_int64(listQuery.get(), 0));
        // Any step result other than a row ends the item list for this playlist.
        while (sqlite3_step(itemQuery.get()) == SQLITE_ROW) {
            const auto found = indexOfPid.find(sqlite3_column_int64(itemQuery.get(), 0));
            if (found != indexOfPid.end())
                playlist.Songs.push_back(found->second);
        }
        contents.Playlists.push_back(std::move(playlist));
    }
}

} // namespace

std::string MediaLibraryPath(const std::string& driveRoot) {
    // For example, "E:" gives "E:\iTunes_Control\iTunes\MediaLibrary.sqlitedb".
    return driveRoot + "\\iTunes_Control\\iTunes\\MediaLibrary.sqlitedb";
}

MediaLibraryContents ReadMediaLibrary(const std::string& hostPath) {
    sqlite3* opened = nullptr;
    const int status = sqlite3_open_v2(ImmutableUri(hostPath).c_str(), &opened,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // The handle takes ownership before the status check, so a connection opened on failure is
    // still closed when Fail throws. When no handle was opened, the message comes from the status
    // code instead.
    const DatabaseHandle database(opened);
    if (status != SQLITE_OK)
        Fail(hostPath, opened ? sqlite3_errmsg(opened) : sqlite3_errstr(status));
    Schema schema(database.get(), hostPath);
    if (!schema.HasTable("item"))
        Fail(hostPath, "no item table");
    MediaLibraryContents contents;
    std::unordered_map<sqlite3_int64, std::size_t> indexOfPid;
    // ReadSongs must run before ReadPlaylists, because it fills the indexOfPid that ReadPlaylists
    // uses to look up songs.
    ReadSongs(database.get(), schema, hostPath, contents, indexOfPid);
    ReadPlaylists(database.get(), schema, hostPath, contents, indexOfPid);
    return contents;
}
