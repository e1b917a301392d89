// Sky looks resolved from the scene's sky description.
#include "engine/platform/sky_style.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/platform/renderer.h"

namespace sf::platform {
namespace {

TEST(SkyStyle, SkyboxNamesParseOnlyForTheElevenSkyboxes) {
  struct Case {
    const char* kind;
    std::optional<int> number;
  };
  // The accepted ends 1 and 11 sit beside the rejected neighbours 0 and 12. The other names fail
  // for a missing number, trailing text, a lower-case first letter, a minus sign or another word
  // altogether.
  const Case cases[] = {{"Skybox2_1", 1},        {"Skybox2_11", 11},       {"Skybox2_7", 7},
                        {"Skybox2_0", std::nullopt}, {"Skybox2_12", std::nullopt}, {"Skybox2_", std::nullopt},
                        {"Skybox2_3x", std::nullopt}, {"skybox2_3", std::nullopt}, {"Skybox2_-1", std::nullopt},
                        {"planet", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(skybox_number(c.kind), c.number) << c.kind;
}

// The kind is left at its default, which must resolve to the planet sky. The horizon has to equal
// the fog colour exactly, not just come close.
TEST(SkyStyle, PlanetSkyMeetsTheFogAtTheHorizon) {
  SkyDesc d;
  d.fog_color = {0.8f, 0.6f, 0.5f};
  const SkyStyle s = resolve_sky(d);
  EXPECT_FALSE(s.starry);
  EXPECT_EQ(s.horizon, d.fog_color);
  EXPECT_GT(s.zenith.z, s.zenith.x) << "the zenith leans blue";
}

// The name has the form of a skybox but the wrong series number, so it must be treated like the
// default kind, fog-coloured horizon included.
TEST(SkyStyle, UnknownKindsFallBackToThePlanetSky) {
  SkyDesc d;
  d.kind = "Skybox9_1";
  EXPECT_FALSE(resolve_sky(d).starry);
  EXPECT_EQ(resolve_sky(d).horizon, d.fog_color);
}

TEST(SkyStyle, SpaceHasStarsAndPlanets) {
  SkyDesc d;
  d.kind = "space";
  const SkyStyle s = resolve_sky(d);
  EXPECT_TRUE(s.starry);
  EXPECT_GT(s.star_density, 0.0f);
  EXPECT_GT(s.planets[0].angular_radius, 0.0f);
  EXPECT_GT(s.planets[1].angular_radius, 0.0f);
}

// Adds up the differences in colour and star density. Each nebula colour is scaled by its strength
// first, so a nebula of strength 0 adds nothing whatever its colour.
float look_distance(const SkyStyle& a, const SkyStyle& b) {
  return glm::distance(a.zenith, b.zenith) + glm::distance(a.horizon, b.horizon) +
         glm::distance(a.nebula_a * a.nebula_strength, b.nebula_a * b.nebula_strength) +
         std::abs(a.star_density - b.star_density);
}

// Names run from 1 to 11 while the array starts at 0, hence the n - 1.
TEST(SkyStyle, TheElevenSkyboxesAreClearlyDifferent) {
  SkyStyle styles[11];
  for (int n = 1; n <= 11; ++n) {
    SkyDesc d;
    d.kind = "Skybox2_" + std::to_string(n);
    styles[n - 1] = resolve_sky(d);
    EXPECT_TRUE(styles[n - 1].starry);
  }
  // Starting j at i + 1 compares each of the 55 pairs once and never a sky with itself.
  for (int i = 0; i < 11; ++i)
    for (int j = i + 1; j < 11; ++j)
      EXPECT_GT(look_distance(styles[i], styles[j]), 0.15f) << "Skybox2_" << i + 1 << " vs Skybox2_" << j + 1;
}

}  // namespace
}  // namespace sf::platform
