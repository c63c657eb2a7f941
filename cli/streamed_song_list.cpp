#include "cli/streamed_song_list.h"

#include "cli/list_lines.h"

namespace cli {

void StreamedSongList::Expect(std::size_t count) {
    lines_.reserve(lines_.size() + count);
    // More than most songs take (":iPod_Control:Music:F00:ABCD.mp3" is 32 units), so that
    // neither text has to move as it grows; room left unused is never touched.
    constexpr std::size_t LineBytes = 192;
    constexpr std::size_t LocationUnits = 40;
    text_.reserve(text_.size() + count * LineBytes);
    locations_.reserve(locations_.size() + count * LocationUnits);
}

TrackSink::Slot StreamedSongList::Next() {
    song_ = {};
    return {song_, facts_};
}

void StreamedSongList::Keep() {
    const std::size_t textBefore = text_.size();
    const std::size_t locationsBefore = locations_.size();
    // A line that cannot be held whole is not kept at all, and the walk ends before it.
    try {
        AppendLineBeforeSize(text_, song_);
        const std::size_t sizeAt = text_.size();
        AppendLineAfterSize(text_, song_, facts_, ListColumns::Song);
        text_ += '\n';
        locations_ += song_.Location;
        lines_.push_back({sizeAt, text_.size(), locationsBefore, song_.Location.size()});
    } catch (...) {
        text_.resize(textBefore);
        locations_.resize(locationsBefore);
        throw;
    }
}

std::u16string_view StreamedSongList::LocationAt(std::size_t line) const {
    return std::u16string_view(locations_)
        .substr(lines_[line].locationAt, lines_[line].locationLength);
}

void StreamedSongList::Write(
    std::ostream& out, const std::function<std::u16string(std::size_t line)>& sizeTextAt) const {
    WriteListLines(out, lines_.size(), [&](std::string& text, std::size_t begin, std::size_t end) {
        std::size_t from = begin == 0 ? 0 : lines_[begin - 1].end;
        for (std::size_t i = begin; i < end; ++i) {
            const Line& line = lines_[i];
            text.append(text_, from, line.sizeAt - from);
            AppendEscaped(text, sizeTextAt(i));
            text.append(text_, line.sizeAt, line.end - line.sizeAt);
            from = line.end;
        }
    });
}

} // namespace cli
