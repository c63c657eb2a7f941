#pragma once

#include "app/database/itunesdb_reader.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The lines of `list` (the song columns), put together as the database is walked, so that no
// catalogue is kept:
// of a song only its line stays, with a gap where its size goes, and the gaps are filled as
// the lines are written, once the song files' sizes are known. A listing of 50,000 songs then
// keeps no string per field, and never reads such strings back from memory.
class StreamedSongList : public TrackSink {
public:
    void Expect(std::size_t count) override;
    Slot Next() override;
    void Keep() override;
    void Drop() override {}
    bool TakesFacts() const override { return false; } // the song columns only

    std::size_t Count() const { return lines_.size(); }
    std::u16string_view LocationAt(std::size_t line) const;
    // Every line in walk order, each gap filled with the SizeText that `sizeTextAt` gives for the
    // line; it may be called from two threads at once.
    void Write(std::ostream& out,
               const std::function<std::u16string(std::size_t line)>& sizeTextAt) const;

private:
    struct Line {
        std::size_t sizeAt;     // in text_, where the gap is
        std::size_t end;        // in text_, just past the line's end
        std::size_t locationAt; // in locations_
        std::size_t locationLength;
    };

    // The song being walked, made fresh for each track.
    TSong song_;
    TrackFacts facts_;
    std::string text_; // the lines, one after the other, with their gaps closed
    std::u16string locations_;
    std::vector<Line> lines_;
};

} // namespace cli
