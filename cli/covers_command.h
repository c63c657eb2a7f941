#pragma once

#include <cstddef>
#include <ostream>
#include <string>

class TiPod;
struct CopyJob;

namespace cli {

// `covers FOLDER DEST`: every album's cover of the iPod in FOLDER as DEST/ALBUMARTIST - ALBUM.jpg.
int RunCovers(const std::string& folder, const std::string& destination, std::ostream& out,
              std::ostream& err);

// copy --covers: gives each folder that received copied songs its album's cover file and prints
// a line for each ("cover" TAB the path, or why it was not written); returns how many were not
// written.
std::size_t SaveCopiedFolderCovers(const TiPod& pod, const CopyJob& job, bool overwrite,
                                   std::ostream& out);

} // namespace cli
