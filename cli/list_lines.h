#pragma once

#include "app/database/song.h"
#include "app/database/track_facts.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

// Which columns `list` prints.
enum class ListColumns {
    Song,      // the song record's fields
    AllFields, // --all-fields: those, then the track facts
};

// One field of a line: backslash, tab, line feed and carriage return as \\, \t, \n and \r.
std::string EscapeField(std::string_view text);
// The same for a field as the catalogue holds it, appended in UTF-8.
void AppendEscaped(std::string& out, std::u16string_view field);

std::string ListHeaderLine(ListColumns columns);
// `facts` is used for ListColumns::AllFields only.
void AppendListLine(std::string& out, const TSong& song, const TrackFacts& facts,
                    ListColumns columns);
std::string ListLine(const TSong& song, const TrackFacts& facts, ListColumns columns);
// A song's line in the two parts around its size, for a line put together before the size is
// known: the line is the first part, the escaped SizeText, then the second (no line end).
void AppendLineBeforeSize(std::string& out, const TSong& song);
void AppendLineAfterSize(std::string& out, const TSong& song, const TrackFacts& facts,
                         ListColumns columns);

// Writes the lines of `count` songs to `out`, in order, each run of them [begin, end) appended
// to a text by `appendLines`. A large listing's second half is put together on a thread of its
// own meanwhile; `appendLines` is then called from two threads at once.
void WriteListLines(
    std::ostream& out, std::size_t count,
    const std::function<void(std::string& text, std::size_t begin, std::size_t end)>& appendLines);

} // namespace cli
