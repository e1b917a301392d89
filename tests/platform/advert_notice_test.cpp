// WATCH VIDEO FOR A JOKER pressed while no video can be shown (one still on its way, or a
// network that has none): the menu says so under its buttons for a few seconds instead of
// answering nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "screenshot_image.h"

namespace sf::platform::test {
namespace {

namespace fs = std::filesystem;

// The notice's warm yellow, in the band under the menu's lowest button.
float notice_share(const Image& img) {
  return img.share(0.2f, 0.88f, 0.8f, 0.96f, [](glm::vec3 c) { return c.x > 0.8f && c.y > 0.62f && c.z < 0.45f; });
}

TEST(AdvertNotice, AJokerAskedForWithNoVideoToShowIsAnswered) {
  // The shipped content, and a copy whose advert network never fills a request.
  const fs::path failing = fs::temp_directory_path() / ("skyfront-no-fill-" + std::to_string(::getpid()));
  fs::remove_all(failing);
  fs::copy(SKYFRONT_SOURCE_DIR "/content", failing, fs::copy_options::recursive);
  nlohmann::json ads = nlohmann::json::parse(std::ifstream(failing / "ads.json"));
  ads["fail_loads"] = true;
  std::ofstream(failing / "ads.json") << ads.dump(2);

  const fs::path script = failing / "joker.json";
  // The menu's joker button, pressed at frame 20 (its video takes 1.5 s to load) or at 120
  // (by then loaded, or failed).
  auto press_at = [&](int frame) {
    std::ofstream(script) << nlohmann::json::array({
        {{"frame", frame}, {"control", "Panel1/Joker"}, {"held", true}},
        {{"frame", frame + 3}, {"control", "Panel1/Joker"}, {"held", false}},
    }).dump();
    return script.string();
  };
  struct Case {
    const char* name;
    std::string content;
    int press;  // 0: not pressed
    int shot;
    bool told;
  };
  const std::string shipped = SKYFRONT_SOURCE_DIR "/content";
  const Case cases[] = {
      {"notice-untouched", shipped, 0, 60, false},
      {"notice-loading", shipped, 20, 60, true},
      {"notice-no-fill", failing.string(), 120, 160, true},
      {"notice-gone", failing.string(), 120, 120 + 60 * 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--scene", "0", "--seed", "5", "--width", "640", "--height", "360",
                                     "--screenshot-frame", std::to_string(c.shot), "--content", c.content};
    if (c.press) {
      args.push_back("--script");
      args.push_back(press_at(c.press));
    }
    Image img;
    if (!shoot(c.name, args, img)) GTEST_SKIP() << "no GL context for screenshots here";
    const float share = notice_share(img);
    if (c.told)
      EXPECT_GT(share, 0.03f) << "the notice is drawn under the buttons";
    else
      EXPECT_LT(share, 0.005f) << "nothing is drawn there";
  }
  fs::remove_all(failing);
}

}  // namespace
}  // namespace sf::platform::test
