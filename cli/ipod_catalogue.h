#pragma once

#include "app/database/iPodcomponent.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace cli {

// How a command builds the catalogue of an iPod folder.
enum class CatalogueSource {
    Database,  // what TiPod::LoadDatabase reads
    SongFiles, // --scan: the song files under iPod_Control/Music (or iTunes_Control/Music)
};

// The catalogue of the iPod in `folder` (an existing folder), attached as a drive. nullopt when
// there is none to read, with a line on `err` that starts with `prefix` ("quillmere-cli: ") and
// the exit status in `status`: kExitUsage when the folder holds no database (or, for the song
// files, no folder of them), kExitFailure when the database cannot be opened or read
// (the line as DatabaseFault writes it). A database read in part gives the songs read whole;
// DatabaseFault then says what is wrong.
std::optional<TiPod> LoadCatalogue(const std::string& folder, CatalogueSource source,
                                   const std::string& prefix, std::ostream& err, int& status);
// The same, with `readDatabase` reading the database of the attached iPod in place of
// TiPod::LoadDatabase, raising its errors as that does.
std::optional<TiPod> LoadCatalogue(const std::string& folder, CatalogueSource source,
                                   const std::string& prefix, std::ostream& err, int& status,
                                   const std::function<void(TiPod&)>& readDatabase);

// When `pod` was read from a database that is not whole, writes one line on `err` that names the
// folder, says what is wrong ("the music database is damaged: 12 of 44 songs could be read") and
// that --scan lists the songs from the song files, and returns true.
bool DatabaseFault(const TiPod& pod, const std::string& folder, const std::string& prefix,
                   std::ostream& err);

} // namespace cli
