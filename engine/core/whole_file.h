#pragma once
// Writing a file so that a reader never finds half of it: the dump, the recording and the
// screenshots all go through here.
#include <string>
#include <string_view>

namespace sf {

// Writes `bytes` to `path` through a temporary file beside it, renamed over it. A device or
// pipe (/dev/stdout) is written as it is; a link to a file stays a link and the file it
// names is replaced; a file in a folder that takes no new file is written in place. False
// when any of it fails (a full disk, a folder that is not there); `why` then holds the
// system's reason where it gave one.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string* why = nullptr);

}  // namespace sf
