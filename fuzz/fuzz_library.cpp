// Fuzzes the rest of a content folder a modder can change: the first byte picks one of the
// shipped fragments, resources or settings.json, the rest is its text. The whole folder is
// loaded as the game loads it (every scene compiled with the file), and when it is accepted
// the scene that uses the file is played for 30 frames: the level or arcade that includes a
// fragment, a level for the settings, the skybox browser showing a resource. A refusal must
// name the .json file the mistake is in; nothing may escape a frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct LibraryFile {
  std::string path;   // relative to the content folder
  std::string good;   // the shipped text, put back after each input
  std::string scene;  // the scene played once the folder is accepted
  std::string press;  // a button of that scene pressed every frame ("" for none)
};

std::vector<LibraryFile> library_files(const std::string& dir) {
  std::vector<LibraryFile> files;
  std::vector<std::string> scenes;
  for (const auto& e : fs::directory_iterator(fs::path(dir) / "scenes")) scenes.push_back(e.path().string());
  std::sort(scenes.begin(), scenes.end());
  for (const char* sub : {"fragments", "resources"})
    for (const auto& e : fs::recursive_directory_iterator(fs::path(dir) / sub)) {
      if (e.path().extension() != ".json") continue;
      LibraryFile f;
      f.path = fs::relative(e.path(), dir).generic_string();
      f.good = sf::fuzz::text_of(e.path().string());
      if (std::string(sub) == "resources") {
        // Skybox2_N/Skybox2_N.json is shown by the browser's button "Skybox N".
        const std::string stem = e.path().stem().string();
        f.scene = "skybox";
        f.press = "Skybox " + stem.substr(stem.find('_') + 1);
      } else {
        for (const auto& s : scenes)
          if (sf::fuzz::text_of(s).find("\"" + f.path + "\"") != std::string::npos) {
            f.scene = fs::path(s).stem().string();
            break;
          }
      }
      files.push_back(std::move(f));
    }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  files.push_back({"settings.json", sf::fuzz::text_of(dir + "/settings.json"), "1", ""});
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = sf::fuzz::copy_content("library");
  static const std::vector<LibraryFile> files = library_files(dir);
  if (size < 1) return 0;
  const LibraryFile& f = files[data[0] % files.size()];
  const std::string file = dir + "/" + f.path;
  sf::fuzz::put(file, data + 1, size - 1);
  try {
    const std::unique_ptr<sf::Content> content = sf::Content::load(dir);
    const int scene = content->scene_index(f.scene);
    if (scene >= 0) sf::fuzz::play(*content, scene, 30, f.press);
  } catch (const std::runtime_error& e) {
    sf::fuzz::check_names_a_file(e);
  }
  sf::fuzz::put(file, f.good);  // the next input starts from the shipped files again
  return 0;
}
