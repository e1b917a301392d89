#pragma once
// Shared by the fuzz targets: private scratch folders made once per process, into which
// each input is written as one file, so every input goes through the same file reading
// the game does.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sf {
class SceneSource;
}  // namespace sf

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
// The shipped content folder whole, copied to a folder of its own named `name`.
std::string copy_content(const std::string& name);
// The bytes of a file (empty when it cannot be read).
std::string text_of(const std::string& path);
// Loads scene number `scene` of `scenes` into a world of its own (seed 7, fresh
// preferences, a scripted GUI) and plays `frames` frames of 1/60 s as a player might: the
// fire button and the on-screen pads' forward and fire held, the pads' turns and the stick
// swept side to side (and the stick up and down), the look button down with the mouse
// moving, the game's keys (F, R) tapped now and then, and the GUI button `press` (when
// given) pressed every frame.
void play(const SceneSource& scenes, int scene, int frames, const std::string& press = "");
// A private empty folder (made again, empty, on every call).
std::string fresh_dir(const std::string& name);

}  // namespace sf::fuzz
