#include "cli/list_lines.h"

#include "app/artwork/artwork_files.h"
#include "app/artwork/ithmb_pixels.h"
#include "app/database/track_fact_text.h"
#include "platform/text.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <iterator>
#include <utility>
#include <vector>

namespace cli {
namespace {

bool NeedsEscape(char c) {
    return c == '\\' || c == '\t' || c == '\n' || c == '\r';
}

// A unit that is narrowed to its byte with nothing to escape: printable ASCII but a backslash.
// Control characters take the long way, where the few that need it are escaped.
bool PlainUnit(char16_t unit) {
    return unit >= 0x20 && unit < 0x80 && unit != u'\\';
}

// PlainUnit for four units at once, read as one word: a field has tens of units, and most fields
// are plain. Each unit is a 16-bit lane whatever the byte order, and no sum below carries out of
// its lane.
bool PlainUnits(std::uint64_t units) {
    constexpr std::uint64_t Lanes = 0x0001000100010001;
    constexpr std::uint64_t Bit7 = 0x80 * Lanes;
    if ((units & (0xFF80 * Lanes)) != 0)
        return false; // from 0x80 up
    // Below 0x80, a unit plus 0x60 reaches bit 7 from 0x20 up, and a unit xored with a backslash
    // plus 0x7F reaches it unless the unit is a backslash.
    return ((units + 0x60 * Lanes) & ((units ^ (0x5C * Lanes)) + 0x7F * Lanes) & Bit7) == Bit7;
}

// Four units that PlainUnits passed, read as one word as it reads them, narrowed to their bytes
// at `narrowed`.
void NarrowPlainUnits(std::uint64_t units, char* narrowed) {
    if constexpr (std::endian::native == std::endian::little) {
        // Each unit's byte moved next to the one before it: two pairs, then all four.
        const std::uint64_t pairs = (units | units >> 8) & 0x0000FFFF0000FFFF;
        const auto bytes = static_cast<std::uint32_t>(pairs | pairs >> 16);
        std::memcpy(narrowed, &bytes, sizeof bytes);
    } else {
        for (int k = 0; k < 4; ++k)
            narrowed[k] = static_cast<char>(units >> (48 - 16 * k));
    }
}

void AppendField(std::string& line, std::u16string_view wide) {
    AppendEscaped(line, wide);
    line += '\t';
}

void AppendNumber(std::string& line, std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    line.append(digits, end);
}

} // namespace

std::string EscapeField(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Converted and escaped in place: a list of 50,000 songs makes no string per field.
void AppendEscaped(std::string& line, std::u16string_view wide) {
    const std::size_t at = line.size();
    line.resize(at + wide.size());
    char* narrowed = line.data() + at;
    std::size_t i = 0;
    for (; i + 4 <= wide.size(); i += 4) {
        std::uint64_t units = 0;
        std::memcpy(&units, wide.data() + i, sizeof units);
        if (!PlainUnits(units))
            break;
        NarrowPlainUnits(units, narrowed + i);
    }
    for (; i < wide.size() && PlainUnit(wide[i]); ++i)
        narrowed[i] = static_cast<char>(wide[i]);
    if (i == wide.size())
        return;
    line.resize(at + i);
    const std::size_t start = line.size();
    platform::text::AppendAnsi(line, wide.substr(i));
    // A lambda, not the function itself, so that the test is inlined into the scan.
    const auto first = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(),
                                    [](char c) { return NeedsEscape(c); });
    if (first == line.end())
        return;
    const std::size_t escapeAt = static_cast<std::size_t>(first - line.begin());
    const std::string rest = EscapeField(std::string_view(line).substr(escapeAt));
    line.resize(escapeAt);
    line += rest;
}

std::string ListHeaderLine(ListColumns columns) {
    std::string line = "Title\tFile Size\tAlbum\tArtist\tGenre\tFiletype\tComment\tEQSetting\t"
                       "Composer\tGrouping\tTrackId\tLocation";
    if (columns == ListColumns::AllFields) {
        line += "\tAlbum Artist\tTrack\tTrack Count\tDisc\tDisc Count\tYear\tCompilation\t"
                "Length (ms)\tRating\tPlay Count\tSkip Count\tLast Played\tLast Skipped\t"
                "Date Added\tBit Rate\tSample Rate\tBPM\tKind\tChecked\tPersistent ID\tArtwork";
    }
    return line;
}

void AppendListLine(std::string& out, const TSong& song, const TrackFacts& facts,
                    ListColumns columns) {
    AppendLineBeforeSize(out, song);
    AppendEscaped(out, song.SizeText);
    AppendLineAfterSize(out, song, facts, columns);
}

std::string ListLine(const TSong& song, const TrackFacts& facts, ListColumns columns) {
    std::string line;
    AppendListLine(line, song, facts, columns);
    return line;
}

void AppendLineBeforeSize(std::string& out, const TSong& song) {
    AppendField(out, song.Title);
}

void AppendLineAfterSize(std::string& out, const TSong& song, const TrackFacts& facts,
                         ListColumns columns) {
    out += '\t';
    for (const std::u16string* field :
         {&song.Album, &song.Artist, &song.Genre, &song.FileType, &song.Comment, &song.EQSetting,
          &song.Composer, &song.Grouping}) {
        AppendField(out, *field);
    }
    AppendNumber(out, song.TrackId);
    out += '\t';
    AppendEscaped(out, song.Location);
    if (columns == ListColumns::AllFields) {
        out += '\t';
        AppendField(out, facts.AlbumArtist);
        for (const std::int32_t number :
             {facts.TrackNumber, facts.TrackCount, facts.DiscNumber, facts.DiscCount, facts.Year}) {
            AppendNumber(out, number);
            out += '\t';
        }
        out += facts.Compilation ? "1\t" : "0\t";
        AppendNumber(out, facts.LengthMs);
        for (const std::string& field :
             {std::to_string(facts.Rating), std::to_string(facts.PlayCount),
              std::to_string(facts.SkipCount), IPodClockText(facts.LastPlayed),
              IPodClockText(facts.LastSkipped), IPodClockText(facts.DateAdded),
              std::to_string(facts.BitRate), std::to_string(facts.SampleRate),
              std::to_string(facts.Bpm), std::string(MediaKindName(facts.MediaKind)),
              std::string(facts.Checked ? "1" : "0"), PersistentIdText(facts.PersistentId)}) {
            out += '\t';
            out += field;
        }
        out += '\t';
        if (const StoredPicture* cover = LargestStoredSize(facts.Artwork)) {
            if (const auto geometry = GeometryOf(*cover))
                out += std::to_string(geometry->Width) + "x" + std::to_string(geometry->Height);
        }
    }
}

void WriteListLines(
    std::ostream& out, std::size_t count,
    const std::function<void(std::string& text, std::size_t begin, std::size_t end)>& appendLines) {
    // The lines go out in pieces of a thousand songs. A piece is put together by whichever of
    // this thread and a helper takes it first, and this thread writes them in order as they are
    // done: the writing then overlaps the putting together, at either end of a large listing.
    constexpr std::size_t SongsPerPiece = 1000;
    const std::size_t pieceCount = (count + SongsPerPiece - 1) / SongsPerPiece;
    struct Piece {
        std::string text;
        std::exception_ptr failure;
        std::atomic<bool> done{false};
    };
    std::vector<Piece> pieces(pieceCount);
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<bool> stopped{false};
    // Room for a piece is made beforehand, as large as the last piece and a quarter, so that no
    // text has to move as it grows.
    std::atomic<std::size_t> lastPieceBytes{std::size_t{256} << 10};
    // Puts together the next piece nobody has taken; false when there is none.
    const auto makeNextPiece = [&]() {
        const std::size_t index = nextPiece.fetch_add(1);
        if (index >= pieceCount || stopped)
            return false;
        Piece& piece = pieces[index];
        try {
            const std::size_t expected = lastPieceBytes.load(std::memory_order_relaxed);
            piece.text.reserve(expected + expected / 4);
            const std::size_t begin = index * SongsPerPiece;
            appendLines(piece.text, begin, std::min(begin + SongsPerPiece, count));
            lastPieceBytes.store(piece.text.size(), std::memory_order_relaxed);
        } catch (...) {
            piece.failure = std::current_exception();
        }
        piece.done.store(true, std::memory_order_release);
        piece.done.notify_one();
        return true;
    };
    constexpr std::size_t SongsForTwoThreads = 4000;
    std::future<void> helper;
    try {
        if (count >= SongsForTwoThreads)
            helper = std::async(std::launch::async, [&makeNextPiece] {
                while (makeNextPiece()) {
                }
            });
    } catch (const std::exception&) {
        // No thread to be had, whatever the reason: this one puts every line together.
    }
    for (Piece& piece : pieces) {
        // Waiting for a piece the helper puts together, this thread puts the next ones together.
        while (!piece.done.load(std::memory_order_acquire)) {
            if (!makeNextPiece())
                piece.done.wait(false, std::memory_order_acquire);
        }
        if (piece.failure) {
            stopped = true;
            if (helper.valid())
                helper.wait();
            std::rethrow_exception(piece.failure);
        }
        out.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
        std::string().swap(piece.text); // its memory back once written
    }
    if (helper.valid())
        helper.get();
}

} // namespace cli
