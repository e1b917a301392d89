#include "engine/prefs/file_links.h"

#include <filesystem>

namespace sf {

std::string written_path(const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::status(given, ec);
  if (fs::exists(status)) {
    // The system follows the links (a device's too, such as /dev/stdout's to a pipe).
    if (!fs::is_regular_file(status) || !fs::is_symlink(fs::symlink_status(given, ec))) return given;
    const auto target = fs::canonical(given, ec);
    return ec ? given : target.string();
  }
  // Not there, or a link to a file not there yet: each link's text, from the link's folder.
  fs::path path = given;
  for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++links) {
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

}  // namespace sf
