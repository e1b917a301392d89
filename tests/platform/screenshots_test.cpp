// Screenshots through the game's own window path, offscreen, checked by region: level 1
// (sky, world, HUD), the main menu, the pause panel and an explosion with the HUD over it.
// Each is kept in the build's screens/ folder (CI keeps that folder).
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/screenshot_image.h"

namespace sf::platform::test {
namespace {

namespace fs = std::filesystem;

bool bluish(glm::vec3 c) { return c.z > c.x && c.z > 0.35f; }
bool button_face(glm::vec3 c) { return c.z > 0.2f && c.z < 0.45f && c.x < 0.2f && c.z > c.x + 0.1f; }
bool fiery(glm::vec3 c) { return c.x > 0.8f && c.y < 0.65f && c.z < 0.3f; }
bool gauge_green(glm::vec3 c) { return c.y > 0.6f && c.x < 0.5f && c.z < 0.5f; }

// The HUD of a level: the score at the top centre (white glyphs, dark outlines) and the
// fuel gauge's green at the top left.
void expect_level_hud(const Image& img) {
  EXPECT_GT(img.share(0.35f, 0.0f, 0.65f, 0.1f, near_white), 0.005f) << "the score's glyphs";
  EXPECT_GT(img.share(0.35f, 0.0f, 0.65f, 0.1f, near_black), 0.005f) << "and their outlines";
  EXPECT_GT(img.share(0.12f, 0.03f, 0.34f, 0.065f, gauge_green), 0.3f) << "the fuel gauge";
}

TEST(Screenshots, LevelOneShowsSkyWorldAndHud) {
  Image img;
  if (!shoot("level1", {"--scene", "1", "--seed", "3", "--screenshot-frame", "45"}, img)) GTEST_SKIP() << "no GL context";
  EXPECT_EQ(img.w, 1280);
  EXPECT_EQ(img.h, 720);
  EXPECT_GT(img.share(0.0f, 0.0f, 1.0f, 0.08f, bluish), 0.5f) << "sky along the top";
  EXPECT_GT(img.variety(0.0f, 0.55f, 1.0f, 1.0f), 0.25f) << "the world below is not a flat fill";
  expect_level_hud(img);
}

TEST(Screenshots, MenuShowsTitleAndIconButtons) {
  Image img;
  if (!shoot("menu", {"--scene", "0", "--seed", "3", "--screenshot-frame", "20"}, img)) GTEST_SKIP() << "no GL context";
  EXPECT_GT(img.share(0.35f, 0.08f, 0.65f, 0.2f, near_white), 0.05f) << "the title";
  // PLAY: a dark blue face with white words, and its icon badge in amber at the left end.
  EXPECT_GT(img.share(0.42f, 0.27f, 0.63f, 0.33f, button_face), 0.4f);
  EXPECT_GT(img.share(0.45f, 0.27f, 0.58f, 0.33f, near_white), 0.02f);
  EXPECT_GT(img.share(0.355f, 0.27f, 0.385f, 0.33f, [](glm::vec3 c) { return c.x > 0.8f && c.y > 0.55f && c.z < 0.4f; }),
            0.2f);
}

TEST(Screenshots, PausePanelDimsTheLevelAndOffersItsButtons) {
  const fs::path script = fs::temp_directory_path() / ("skyfront-pause-" + std::to_string(::getpid()) + ".json");
  std::ofstream(script) << R"([{"frame": 30, "control": "Pause", "held": true}, {"frame": 31, "control": "Pause", "held": false}])";
  Image img;
  const bool shot = shoot("pause", {"--scene", "1", "--seed", "3", "--script", script.string(), "--screenshot-frame", "40"}, img);
  fs::remove(script);
  if (!shot) GTEST_SKIP() << "no GL context";
  EXPECT_LT(img.share(0.0f, 0.0f, 1.0f, 0.08f, [](glm::vec3 c) { return c.z > 0.6f; }), 0.2f) << "the sky behind is dimmed";
  EXPECT_GT(img.share(0.37f, 0.46f, 0.63f, 0.52f, button_face), 0.3f) << "RESUME";
  EXPECT_GT(img.share(0.36f, 0.3f, 0.64f, 0.42f, near_white), 0.01f) << "PAUSED";
  EXPECT_GT(img.variety(0.1f, 0.0f, 0.35f, 0.1f), 0.2f) << "the gauges still show under the dim";
}

// The arcade's round over (its clock started at one second in a copy of the content),
// then paused: TIME UP and its hint still read above the pause card, and nothing shows
// through the card (they once sat behind it, showing between PAUSED and RESUME and
// peeking out at its sides).
TEST(Screenshots, ThePauseCardHidesTheRoundOverBehindIt) {
  const fs::path content = fs::temp_directory_path() / ("skyfront-timeup-" + std::to_string(::getpid()));
  fs::remove_all(content);
  fs::copy(SKYFRONT_SOURCE_DIR "/content", content, fs::copy_options::recursive);
  nlohmann::json arcade = nlohmann::json::parse(std::ifstream(content / "scenes/arcade.json"));
  for (auto& o : arcade["objects"])
    if (o.value("name", "") == "ArcadeCraft") o["behaviours"][0]["fields"]["timeLeft"] = 1;
  std::ofstream(content / "scenes/arcade.json") << arcade.dump();
  std::ofstream(content / "pause.json")
      << R"([{"frame": 90, "control": "Pause", "held": true}, {"frame": 91, "control": "Pause", "held": false}])";
  Image over, paused;
  const std::vector<std::string> common = {"--scene", "arcade", "--seed", "3", "--content", content.string(), "--script",
                                           (content / "pause.json").string()};
  auto with = [&](const char* frame) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--screenshot-frame", frame});
    return args;
  };
  const bool shot = shoot("arcade-time-up", with("85"), over) && shoot("arcade-time-up-paused", with("100"), paused);
  fs::remove_all(content);
  if (!shot) GTEST_SKIP() << "no GL context";
  auto amber = [](glm::vec3 c) { return c.x > 0.8f && c.y > 0.6f && c.z < 0.5f; };
  ASSERT_GT(over.share(0.38f, 0.13f, 0.62f, 0.21f, amber), 0.02f) << "TIME UP is up before the pause";
  EXPECT_GT(paused.variety(0.38f, 0.13f, 0.62f, 0.21f), 0.4f) << "and still there, dimmed, above the card";
  // Between PAUSED and RESUME, over the words TIME UP: the card's own colour and nothing else.
  EXPECT_LT(paused.variety(0.36f, 0.365f, 0.64f, 0.405f), 0.08f) << "something shows through the card";
  EXPECT_GT(paused.share(0.37f, 0.46f, 0.63f, 0.52f, button_face), 0.3f) << "RESUME";
}

// A real shot: a copy of the shipped content with one asteroid placed in the craft's line
// of fire; FIRE is held from the start and the asteroid bursts close in front.
TEST(Screenshots, AnExplosionLeavesTheHudReadable) {
  const fs::path content = fs::temp_directory_path() / ("skyfront-boom-" + std::to_string(::getpid()));
  fs::remove_all(content);
  fs::copy(SKYFRONT_SOURCE_DIR "/content", content, fs::copy_options::recursive);
  nlohmann::json level = nlohmann::json::parse(std::ifstream(content / "scenes/1.json"));
  nlohmann::json asteroid = nlohmann::json::parse(std::ifstream(content / "templates/asteroid.json"));
  asteroid["position"] = {2000, 0, 4000};  // the craft starts at x 2000, nose along +z
  level["objects"].push_back(asteroid);
  std::ofstream(content / "scenes/1.json") << level.dump();
  std::ofstream(content / "fire.json") << R"([{"frame": 2, "control": "Controls/Fire", "held": true}])";
  const fs::path trace = content / "trace.jsonl";
  Image img;
  const bool shot = shoot("explosion", {"--scene", "1", "--seed", "5", "--content", content.string(), "--script",
                                        (content / "fire.json").string(), "--trace", trace.string(), "--screenshot-frame",
                                        "40"},
                          img);
  std::ifstream lines(trace);
  int explosions = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"template\":\"explosion\"") != std::string::npos) ++explosions;
  fs::remove_all(content);
  if (!shot) GTEST_SKIP() << "no GL context";
  ASSERT_EQ(explosions, 1) << "the asteroid was shot before the screenshot";
  EXPECT_GT(img.share(0.38f, 0.22f, 0.62f, 0.5f, fiery), 0.05f) << "the burst ahead of the craft";
  expect_level_hud(img);
  EXPECT_GT(img.share(0.85f, 0.66f, 0.97f, 0.86f, [](glm::vec3 c) { return c.x > 0.85f && c.y > 0.75f && c.z < 0.5f; }),
            0.02f)
      << "FIRE's caption";
}

}  // namespace
}  // namespace sf::platform::test
