#include "cli/list_command.h"

#include "app/database/track_fact_text.h"
#include "app/artwork/artwork_files.h"
#include "app/artwork/ithmb_pixels.h"
#include "cli/exit_codes.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <future>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace cli {
namespace {

bool NeedsEscape(char c) {
    return c == '\\' || c == '\t' || c == '\n' || c == '\r';
}

// Converted and escaped in place: a list of 50,000 songs makes no string per field.
void AppendEscaped(std::string& line, std::u16string_view wide) {
    // Most fields are plain ASCII with nothing to escape, and are narrowed straight in.
    if (std::all_of(wide.begin(), wide.end(),
                    [](char16_t unit) { return unit < 0x80 && !NeedsEscape(char(unit)); })) {
        const std::size_t at = line.size();
        line.resize(at + wide.size());
        std::transform(wide.begin(), wide.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t unit) { return char(unit); });
        return;
    }
    const std::size_t start = line.size();
    platform::text::AppendAnsi(line, wide);
    // A lambda, not the function itself, so that the test is inlined into the scan.
    const auto first = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(),
                                    [](char c) { return NeedsEscape(c); });
    if (first == line.end())
        return;
    const std::size_t at = static_cast<std::size_t>(first - line.begin());
    const std::string rest = EscapeField(std::string_view(line).substr(at));
    line.resize(at);
    line += rest;
}

void AppendField(std::string& line, std::u16string_view wide) {
    AppendEscaped(line, wide);
    line += '\t';
}

// Left to the system, which takes the memory back whole as the process ends right after the
// listing: giving back a large catalogue's strings one by one takes a tenth of the listing.
void KeepUntilExit(TiPod&& pod) {
    static auto* const kept = new std::vector<TiPod>();
    kept->push_back(std::move(pod));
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
    for (const std::u16string* field :
         {&song.Title, &song.SizeText, &song.Album, &song.Artist, &song.Genre, &song.FileType,
          &song.Comment, &song.EQSetting, &song.Composer, &song.Grouping}) {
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

std::string ListLine(const TSong& song, const TrackFacts& facts, ListColumns columns) {
    std::string line;
    AppendListLine(line, song, facts, columns);
    return line;
}

int RunList(const std::string& folder, CatalogueSource source, ListColumns columns,
            std::ostream& out, std::ostream& err) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        err << "quillmere-cli: " << folder << " is not a folder\n";
        return kExitUsage;
    }
    int status = kExitSuccess;
    std::optional<TiPod> pod = LoadCatalogue(folder, source, "quillmere-cli: ", err, status);
    if (!pod) {
        return status;
    }
    const auto appendLines = [&pod, columns](std::string& text, std::size_t begin,
                                             std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            AppendListLine(text, pod->Songs[i], pod->FactsAt(i), columns);
            text += '\n';
        }
    };
    // A large catalogue's second half is written out on a thread of its own meanwhile, and
    // printed after the first.
    constexpr std::size_t SongsForTwoThreads = 4000;
    const std::size_t songs = pod->Songs.size();
    const std::size_t half = songs >= SongsForTwoThreads ? songs / 2 : songs;
    std::future<std::string> secondHalf;
    try {
        if (half < songs)
            secondHalf = std::async(std::launch::async, [&appendLines, half, songs] {
                std::string text;
                appendLines(text, half, songs);
                return text;
            });
    } catch (const std::exception&) {
        // No thread to be had, whatever the reason: this one writes every line.
    }
    // One buffer, written in pieces of a few hundred kilobytes.
    constexpr std::size_t WriteBytes = std::size_t{256} << 10;
    constexpr std::size_t SongsPerPiece = 1000;
    std::string text = ListHeaderLine(columns) + '\n';
    text.reserve(WriteBytes + 4096);
    const std::size_t firstEnd = secondHalf.valid() ? half : songs;
    for (std::size_t begin = 0; begin < firstEnd; begin += SongsPerPiece) {
        appendLines(text, begin, std::min(begin + SongsPerPiece, firstEnd));
        if (text.size() >= WriteBytes) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (secondHalf.valid()) {
        text = secondHalf.get();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    out.flush();
    const bool fault = DatabaseFault(*pod, folder, "quillmere-cli: ", err);
    KeepUntilExit(std::move(*pod));
    if (fault) {
        return kExitFailure;
    }
    return out ? kExitSuccess : kExitFailure;
}

} // namespace cli
