// The game's skies, resolved by name as the renderer does.
#include "engine/art/sky_style.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/content/asset_names.h"

namespace sf::art {
namespace {

TEST(SkyStyle, TheGameRegistersItsSkiesForTheContentCheck) {
  for (int n = 1; n <= 11; ++n) {
    const std::string name = "Skybox2_" + std::to_string(n);
    EXPECT_TRUE(has_sky(name)) << name;
    // The same name has to be known to the asset name list too, since has_sky alone does not show
    // that the content check can find it.
    EXPECT_TRUE(AssetNames::instance().has(AssetKind::Sky, name)) << name;
  }
  for (const char* name : {"planet", "space"}) EXPECT_TRUE(has_sky(name)) << name;
  // 0 and 12 lie just outside the valid range; the others cover a missing number, wrong case and
  // an empty name.
  for (const char* name : {"Skybox2_0", "Skybox2_12", "Skybox2_", "skybox2_3", ""}) EXPECT_FALSE(has_sky(name)) << name;
}

TEST(SkyStyle, PlanetSkyMeetsTheFogAtTheHorizon) {
  // Blue is the weakest channel of this fog, so a zenith that leans blue cannot simply be the fog
  // colour again.
  const glm::vec3 fog{0.8f, 0.6f, 0.5f};
  const SkyStyle s = resolve_sky("planet", fog);
  EXPECT_FALSE(s.starry);
  EXPECT_EQ(s.horizon, fog);
  EXPECT_GT(s.zenith.z, s.zenith.x) << "the zenith leans blue";
}

TEST(SkyStyle, UnknownOrEmptyNamesFallBackToTheHaze) {
  const glm::vec3 fog{0.3f, 0.5f, 0.7f};
  for (const char* name : {"Skybox9_1", ""}) {
    EXPECT_FALSE(resolve_sky(name, fog).starry) << name;
    EXPECT_EQ(resolve_sky(name, fog).horizon, fog) << name;
  }
}

TEST(SkyStyle, SpaceHasStarsAndPlanets) {
  const SkyStyle s = resolve_sky("space", glm::vec3(0.1f));
  EXPECT_TRUE(s.starry);
  EXPECT_GT(s.star_density, 0.0f);
  EXPECT_GT(s.planets[0].angular_radius, 0.0f);
  EXPECT_GT(s.planets[1].angular_radius, 0.0f);
}

// Adds up colour distances and the gap in star density. Nebula colours are scaled by their
// strength first, so a difference in a nebula too faint to see hardly counts.
float look_distance(const SkyStyle& a, const SkyStyle& b) {
  return glm::distance(a.zenith, b.zenith) + glm::distance(a.horizon, b.horizon) +
         glm::distance(a.nebula_a * a.nebula_strength, b.nebula_a * b.nebula_strength) +
         std::abs(a.star_density - b.star_density);
}

TEST(SkyStyle, TheElevenSkyboxesAreClearlyDifferent) {
  SkyStyle styles[11];
  for (int n = 1; n <= 11; ++n) {
    styles[n - 1] = resolve_sky("Skybox2_" + std::to_string(n), glm::vec3(0.1f));
    EXPECT_TRUE(styles[n - 1].starry);
  }
  // Covers all 55 pairs, so a new look must stand apart from the ten others, not just from its
  // neighbours.
  for (int i = 0; i < 11; ++i)
    for (int j = i + 1; j < 11; ++j)
      EXPECT_GT(look_distance(styles[i], styles[j]), 0.15f) << "Skybox2_" << i + 1 << " vs Skybox2_" << j + 1;
}

}  // namespace
}  // namespace sf::art
