#pragma once
// Helpers for the wave tests: a clock that runs the world in exact steps, and the
// creation events read back as times and positions.
#include <string>
#include <vector>

#include "engine/math/world_math.h"
#include "support/game_fixture.h"

namespace game::test {

// Quarter-second frames are exact in binary, so event times compare exactly.
inline constexpr double kStep = 0.25;

struct Creation {
  double at;  // seconds after the start hooks ran
  sf::vec3 position;
};

// Creations of `templ`, timed from the first frame (when the start hooks run).
inline std::vector<Creation> creations(const sf::test::GameFixture& game, const std::string& templ) {
  std::vector<Creation> out;
  for (const auto& e : game.of("create")) {
    if (e["template"] != templ) continue;
    const auto& p = e["position"];
    out.push_back({e["time"].get<double>() - kStep, {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()}});
  }
  return out;
}

inline std::vector<double> creation_times(const sf::test::GameFixture& game, const std::string& templ) {
  std::vector<double> out;
  for (const auto& c : creations(game, templ)) out.push_back(c.at);
  return out;
}

// Runs until `seconds` after the start hooks (the first frame included).
inline void run_until(sf::test::GameFixture& game, double seconds) {
  const double now = game.world->time_precise() - kStep;
  const int n = static_cast<int>((seconds - now) / kStep + 0.5);
  game.frames(n, kStep);
}

// Failures reported by one behaviour class only, so that other classes on the same
// objects do not blur the count.
inline std::vector<nlohmann::json> failures_of(const sf::test::GameFixture& game, const std::string& cls) {
  std::vector<nlohmann::json> out;
  for (const auto& e : game.of("failure"))
    if (e.value("behaviour", "") == cls) out.push_back(e);
  return out;
}

}  // namespace game::test
