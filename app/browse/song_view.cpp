/*
 * Decides which songs a table view shows. SongPassesView tests one TSong directly. TSongTexts
 * converts each song's ten fields to 8-bit text once, into one string with an offset table.
 * SongsInView then answers the same question over catalogue indexes using those texts. SpellingsOf
 * builds, on first use per column, the distinct spellings and each song's spelling index, and
 * keeps them for Names and for pane views. These views point into texts_, which stays unchanged
 * after construction.
 */
#include "app/browse/song_view.h"

#include "app/browse/song_search.h"
#include "app/storage/error_log.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// Each comparison converts the field once and ignores letter case.
bool EqualsOneOf(const std::u16string& field, const std::vector<std::string>& values) {
    const std::string text = platform::text::WideToAnsi(field);
    for (const std::string& value : values) {
        if (platform::text::SameNoCase(text, value))
            return true;
    }
    return false;
}

// Values are joined with a bare comma, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& values) {
    std::string joined;
    for (const std::string& value : values) {
        if (!joined.empty())
            joined += ",";
        joined += value;
    }
    return joined;
}

// Only the pane kinds reach this; every other kind falls to FileType.
TSongTexts::Column PaneColumn(ViewKind kind) {
    switch (kind) {
    case ViewKind::Album:
        return TSongTexts::Album;
    case ViewKind::Artist:
        return TSongTexts::Artist;
    default:
        return TSongTexts::FileType;
    }
}

} // namespace

bool SongPassesView(ViewKind kind, const std::vector<std::string>& values, const TSong& song) {
    switch (kind) {
    case ViewKind::All:
        return true;
    case ViewKind::Album:
        return EqualsOneOf(song.Album, values);
    case ViewKind::Artist:
        return EqualsOneOf(song.Artist, values);
    case ViewKind::FileType:
        return EqualsOneOf(song.FileType, values);
    case ViewKind::Search:
        // Only the first value is the search text; with no values nothing passes.
        return !values.empty() && SongMatchesSearch(song, values.front());
    case ViewKind::Empty:
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

std::string ViewStatusText(ViewKind kind, const std::vector<std::string>& values) {
    switch (kind) {
    case ViewKind::Album:
        return "Files in album " + Joined(values);
    case ViewKind::Artist:
        return "Files by artist " + Joined(values);
    case ViewKind::FileType:
        return values.empty() ? std::string() : values.front() + " Files";
    default:
        return {};
    }
}

// Two songs give 20 field starts plus one end, so Text can read starts_[at + 1] even for the last
// field of the last song.
TSongTexts::TSongTexts(const std::vector<TSong>& songs) : songCount_(songs.size()) {
    const auto fieldsOf = [](const TSong& song) {
        return std::array{&song.Title,    &song.SizeText, &song.Album,   &song.Artist,
                          &song.Genre,    &song.FileType, &song.Comment, &song.EQSetting,
                          &song.Composer, &song.Grouping};
    };
    std::size_t units = 0;
    for (const TSong& song : songs)
        for (const std::u16string* field : fieldsOf(song))
            units += field->size();
    // The reserve only estimates the size; AppendAnsi may still grow the string during
    // construction.
    texts_.reserve(units + units / 8 + 3); // room for some text beyond ASCII
    starts_.reserve(songs.size() * ColumnCount + 1);
    for (const TSong& song : songs) {
        for (const std::u16string* field : fieldsOf(song)) {
            starts_.push_back(texts_.size());
            platform::text::AppendAnsi(texts_, *field);
        }
    }
    starts_.push_back(texts_.size());
}

const TSongTexts::Spellings& TSongTexts::SpellingsOf(Column column) const {
    Spellings& spellings = spellings_[column];
    // A list sized to songCount_ marks the column as already built, so repeated calls reuse it.
    if (spellings.ofSong.size() == songCount_)
        return spellings;
    std::unordered_map<std::string_view, std::uint32_t> idOf;
    spellings.texts.clear();
    spellings.ofSong.resize(songCount_);
    for (std::size_t song = 0; song < songCount_; ++song) {
        const std::string_view text = Text(song, column);
        // Albums "A", "B", "A" give texts [A, B] and ofSong [0, 1, 0]; a new id is taken only when
        // the text is new.
        const auto [it, added] =
            idOf.try_emplace(text, static_cast<std::uint32_t>(spellings.texts.size()));
        if (added)
            spellings.texts.push_back(text);
        spellings.ofSong[song] = it->second;
    }
    return spellings;
}

std::vector<std::string> TSongTexts::Names(Column column) const {
    // Spellings come in catalogue order, so the first of each sort key is the one met first.
    const Spellings& spellings = SpellingsOf(column);
    std::map<std::string, std::string_view> byKey;
    for (const std::string_view text : spellings.texts)
        byKey.try_emplace(platform::text::NoCaseSortKey(text), text);
    std::vector<std::string> names;
    names.reserve(byKey.size());
    for (const auto& [key, text] : byKey)
        names.emplace_back(text);
    return names;
}

std::vector<std::int32_t> TSongTexts::SongsInView(ViewKind kind,
                                                  const std::vector<std::string>& values,
                                                  std::size_t limit) const {
    // limit caps the range of indexes tested, not the number of songs returned.
    const std::size_t count = std::min(limit, songCount_);
    std::vector<std::int32_t> shown;
    const auto showIf = [&](auto passes) {
        for (std::size_t song = 0; song < count; ++song)
            if (passes(song))
                shown.push_back(static_cast<std::int32_t>(song));
    };
    switch (kind) {
    case ViewKind::All:
        showIf([](std::size_t) { return true; });
        break;
    case ViewKind::Album:
    case ViewKind::Artist:
    case ViewKind::FileType: {
        // Equal without regard to case means equal sort keys; the songs share a few spellings,
        // so each spelling is compared once, not each song.
        const Spellings& spellings = SpellingsOf(PaneColumn(kind));
        std::unordered_set<std::string> wanted;
        for (const std::string& value : values)
            wanted.insert(platform::text::NoCaseSortKey(value));
        // For values {"Red"} and spellings ["red", "Blue", "RED"], the flags are [1, 0, 1], and
        // each song reads its flag through ofSong.
        std::vector<char> passes(spellings.texts.size());
        for (std::size_t i = 0; i < spellings.texts.size(); ++i)
            passes[i] = wanted.count(platform::text::NoCaseSortKey(spellings.texts[i])) != 0;
        showIf([&](std::size_t song) { return passes[spellings.ofSong[song]] != 0; });
        break;
    }
    case ViewKind::Search: {
        if (values.empty())
            break;
        // The words are built once for all songs; a failure is logged with SearchFunc's prefix and
        // shows no songs.
        std::optional<TSearchWords> words;
        try {
            words.emplace(values.front());
        } catch (const std::exception& error) {
            TLogClass::WriteErrorLog(std::string("SearchFunc:") + error.what());
            break;
        }
        showIf([&](std::size_t song) {
            // These are the same five fields that SongMatchesSearch tests, read from the converted
            // texts.
            for (const Column field : {Title, Album, Artist, Composer, Comment})
                if (words->FoundIn(Text(song, field)))
                    return true;
            return false;
        });
        break;
    }
    case ViewKind::Empty:
        break;
    }
    return shown;
}
