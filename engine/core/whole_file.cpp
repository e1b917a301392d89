/*
 * Writes the bytes to a temporary file in the target's folder and renames it over the target once
 * closed, or writes directly where that cannot work.
 */
#include "engine/core/whole_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sf {

namespace {

// A failed close also sets the stream's fail state, so the result covers errors that surface late.
bool put(std::ofstream& out, std::string_view bytes) {
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (out) out.close();
  return static_cast<bool>(out);
}

bool write_in_place(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::trunc | std::ios::binary);
  return put(out, bytes);
}

}  // namespace

bool write_whole_file(const std::string& given, std::string_view bytes, std::string* why) {
  namespace fs = std::filesystem;
  const std::string path = written_path(given);
  std::error_code status_error;
  const auto status = fs::status(path, status_error);
  // status() follows links and symlink_status() does not, so this catches a link leading to
  // nothing that exists.
  if (fs::is_symlink(fs::symlink_status(path, status_error)) && !fs::exists(status)) {
    if (why) *why = "a loop of links";
    return false;
  }
  // Renaming over a device or pipe would replace it with a regular file.
  if (fs::exists(status) && !fs::is_regular_file(status)) return write_in_place(given, bytes);
  // Beside it, under a short name of its own: the target's may already be as long as a name can be.
  const std::string temp = (fs::path(path).parent_path() / (".skyfront-" + std::to_string(::getpid()) + ".writing")).string();
  {
    std::ofstream out(temp, std::ios::trunc | std::ios::binary);
    // Without an existing regular file, put() fails on the unopened stream instead.
    if (!out.is_open() && fs::is_regular_file(status)) return write_in_place(path, bytes);
    if (!put(out, bytes)) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (!ec) return true;
  if (why) *why = ec.message();
  fs::remove(temp, ec);
  return false;
}

}  // namespace sf
