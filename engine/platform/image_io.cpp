// PNG output for screenshots and texture input for the HUD, both through stb.
#include "engine/platform/image_io.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/window.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace sf::platform {

// The picture is made in memory and written through a file of its own renamed over the
// target, so a disk that fills up (or /dev/full) is a failure, not half a PNG reported as
// written. A device, or a file in a folder that takes no new one, is written in place; a
// link to a file stays a link, and the file it names is replaced.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return false;
  std::string png;
  auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4) == 0) return false;
  auto put = [&png](std::ofstream&& out) {
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.flush();
    if (out) out.close();
    return static_cast<bool>(out);
  };
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status)) return put(std::ofstream(path, std::ios::binary));
  fs::path target = path;
  if (exists && fs::is_symlink(fs::symlink_status(path, ec)))
    if (auto real = fs::canonical(path, ec); !ec) target = real;
  // Beside the target, under a short name of its own (the target's may be as long as a name can be).
  const std::string temp = (target.parent_path() / (".skyfront-" + std::to_string(::getpid()) + ".png")).string();
  std::ofstream out(temp, std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return exists && put(std::ofstream(path, std::ios::trunc | std::ios::binary));
  bool written = put(std::move(out));
  if (written) {
    fs::rename(temp, target, ec);
    written = !ec;
  }
  if (!written) fs::remove(temp, ec);
  return written;
}

bool read_png(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) return false;
  rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace sf::platform
