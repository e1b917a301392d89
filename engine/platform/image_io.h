#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sf::platform {

// Loads a PNG as RGBA8, top row first. (write_png lives in window.h.)
bool read_png(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h);

}  // namespace sf::platform
