#pragma once

#include "cli/ipod_catalogue.h"
#include "cli/list_lines.h"

#include <ostream>
#include <string>

namespace cli {

// `list FOLDER [--scan] [--all-fields]`: the catalogue of the iPod in FOLDER as tab-separated
// UTF-8 lines.
int RunList(const std::string& folder, CatalogueSource source, ListColumns columns,
            std::ostream& out, std::ostream& err);

} // namespace cli
