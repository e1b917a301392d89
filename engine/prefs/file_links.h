#pragma once
// Where a write through a link lands: the preferences store and every file a run writes
// (engine/core/whole_file.h) keep a link a link and write the file it names.
#include <string>

namespace sf {

// The file a write to `path` lands in: `path` itself, or for a link the file it names, also
// when that file is not there yet (a link made for the file a first run will write), as a
// shell's `>` or any editor writes through a link. A loop of links stays a link.
std::string written_path(const std::string& path);

}  // namespace sf
