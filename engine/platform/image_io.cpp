// PNG output for screenshots and texture input for the HUD, both through stb.
#include "engine/platform/image_io.h"

#include "engine/core/whole_file.h"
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

// The picture is made in memory and written whole, so a disk that fills up (or /dev/full)
// is a failure, not half a PNG reported as written.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
  if (w <= 0 || h <= 0 || rgba.size() < static_cast<std::size_t>(w) * h * 4) return false;
  std::string png;
  auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  return stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4) != 0 && write_whole_file(path, png);
}

bool read_png(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h) {
  int channels = 0;
  // The last argument makes stb deliver four channels whatever the file holds; channels only
  // receives the file's own count.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  // On failure rgba keeps its old contents.
  if (!data) return false;
  rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace sf::platform
