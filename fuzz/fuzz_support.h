#pragma once
// Shared by the fuzz targets: private scratch folders made once per process, into which
// each input is written as one file, so every input goes through the same file reading
// the game does.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sf::fuzz {

// A content folder of its own named `name`: the repository's settings.json and ads.json,
// a build order of one scene "fuzz" ({"objects": []} until an input replaces it) and,
// with `library`, the repository's templates, fragments and resources.
std::string make_content(const std::string& name, bool library);
// Writes the bytes to `path`, replacing what was there.
void put(const std::string& path, const std::uint8_t* data, std::size_t size);
void put(const std::string& path, const std::string& text);
// Aborts (a find) when a refusal of a content file does not say which file: every message
// a bad scene or template gives names the .json file the mistake is in.
void check_names_a_file(const std::runtime_error& e);
// A private empty folder (made again, empty, on every call).
std::string fresh_dir(const std::string& name);

}  // namespace sf::fuzz
