// The shipped settings panel played through the headless runner: a script of presses on
// its ◀ / ▶, then the dump. At a value's limit the control that can go no further is
// disabled (the dump says so), a press on it stores nothing, and it comes back as soon as
// the value moves off the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/runner.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

const char* const kValueControls[] = {"Panel4/MusicDown",   "Panel4/MusicUp",    "Panel4/EffectsDown",
                                      "Panel4/EffectsUp",   "Panel4/PadSizeDown", "Panel4/PadSizeUp"};

struct Played {
  nlohmann::json dump;
  std::vector<nlohmann::json> trace;
};

// Opens the settings and presses each control of `presses` the number of times given, a
// press and a release every other frame.
Played play(const std::vector<std::pair<std::string, int>>& presses, const fs::path& dir) {
  nlohmann::json script = nlohmann::json::array();
  int frame = 5;
  auto press = [&](const std::string& path) {
    script.push_back({{"frame", frame}, {"control", path}, {"held", true}});
    script.push_back({{"frame", frame + 1}, {"control", path}, {"held", false}});
    frame += 2;
  };
  press("Panel1/SettingsButton");
  for (const auto& [path, times] : presses)
    for (int i = 0; i < times; ++i) press(path);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script.json") << script.dump();
  sf::RunOptions o;
  o.content_dir = std::string(SKYFRONT_SOURCE_DIR) + "/content";
  o.scene = "mainmenu";
  o.frames = frame + 2;
  o.script_file = (dir / "script.json").string();
  o.prefs_dir = (dir / "prefs").string();
  o.trace_file = (dir / "trace.jsonl").string();
  o.dump_file = (dir / "dump.json").string();
  std::ostringstream out, err;
  Played p;
  if (sf::run_headless(o, out, err) != 0) {
    ADD_FAILURE() << err.str();
    return p;
  }
  p.dump = nlohmann::json::parse(std::ifstream(dir / "dump.json"));
  std::ifstream in(dir / "trace.jsonl");
  for (std::string line; std::getline(in, line);) p.trace.push_back(nlohmann::json::parse(line));
  return p;
}

const nlohmann::json* object_at(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

TEST(SettingsLimits, TheControlThatCanGoNoFurtherIsDisabled) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> presses;
    std::set<std::string> disabled;
    const char* key;  // the preference the presses set, with its end value and how many times it was stored
    int value;
    int stores;
  };
  const Case cases[] = {
      {"as it opens (effects at 100)", {}, {"Panel4/EffectsUp"}, "muziksesi", -1, 0},
      {"music down to 0 and once more", {{"Panel4/MusicDown", 7}}, {"Panel4/MusicDown", "Panel4/EffectsUp"}, "muziksesi", 0, 6},
      {"music back off 0", {{"Panel4/MusicDown", 6}, {"Panel4/MusicUp", 1}}, {"Panel4/EffectsUp"}, "muziksesi", 10, 7},
      {"music up to 100 and once more", {{"Panel4/MusicUp", 5}}, {"Panel4/MusicUp", "Panel4/EffectsUp"}, "muziksesi", 100, 4},
      {"effects off 100", {{"Panel4/EffectsUp", 2}, {"Panel4/EffectsDown", 1}}, {}, "efektsesi", 90, 1},
      {"pads to the least", {{"Panel4/PadSizeDown", 4}}, {"Panel4/PadSizeDown", "Panel4/EffectsUp"}, "pedboyu", 70, 3},
      {"pads to the most", {{"Panel4/PadSizeUp", 6}}, {"Panel4/PadSizeUp", "Panel4/EffectsUp"}, "pedboyu", 150, 5},
  };
  const fs::path dir = fs::temp_directory_path() / ("skyfront-settings-limits-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Played p = play(c.presses, dir);
    ASSERT_TRUE(p.dump.is_object());
    for (const char* path : kValueControls) {
      const nlohmann::json* o = object_at(p.dump, path);
      ASSERT_TRUE(o) << path;
      const nlohmann::json& control = (*o)["components"]["control"];
      EXPECT_EQ(control.value("disabled", false), c.disabled.count(path) > 0) << path;
      EXPECT_FALSE(control["held"].get<bool>()) << path;
    }
    const nlohmann::json& prefs = p.dump["prefs"];
    if (c.value < 0) EXPECT_FALSE(prefs.contains(c.key));
    else EXPECT_EQ(prefs.value(c.key, -1), c.value);
    int stores = 0, failures = 0;
    for (const auto& e : p.trace) {
      if (e["event"] == "pref" && e.value("key", "") == c.key) ++stores;
      if (e["event"] == "failure") ++failures;
    }
    EXPECT_EQ(stores, c.stores) << "a press on a disabled control stores nothing";
    EXPECT_EQ(failures, 0);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace game::test
