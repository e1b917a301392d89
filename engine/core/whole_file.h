#pragma once
// Writing a file so that a reader never finds half of it: the dump, the recording and the
// screenshots all go through here.
#include <string>
#include <string_view>

#include "engine/prefs/file_links.h"

namespace sf {

// Writes `bytes` to `path` through a temporary file beside it, renamed over it. A device or
// pipe (/dev/stdout) is written as it is; a link stays a link and the file it names is
// written (made when it is not there yet); a file in a folder that takes no new file is
// written in place. False when any of it fails (a full disk, a folder that is not there, a
// loop of links); `why` then holds the reason where there is one.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string* why = nullptr);

}  // namespace sf
