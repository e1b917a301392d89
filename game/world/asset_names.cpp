// The names of the game's models and skies, registered for the content check (the sound
// clips register with their recipes, in game/art/sounds.cpp).
// The drawing and the sound layers make the art itself; these lists stay in step with them.
#include "engine/content/asset_names.h"

namespace game {
namespace {

const sf::AssetRegistration meshes(sf::AssetKind::Mesh,
                                   {"craft", "jet", "fighter", "spaceship", "starship", "asteroid", "asteroid2",
                                    "asteroid3", "rocket", "bullet", "enemy_bullet", "explosion", "cube", "sphere",
                                    "plane", "terrain"});
const sf::AssetRegistration skies(sf::AssetKind::Sky,
                                  {"planet", "space", "Skybox2_1", "Skybox2_2", "Skybox2_3", "Skybox2_4", "Skybox2_5",
                                   "Skybox2_6", "Skybox2_7", "Skybox2_8", "Skybox2_9", "Skybox2_10", "Skybox2_11"});

}  // namespace
}  // namespace game
