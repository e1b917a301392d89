#pragma once
// The state dump: the scene, game time, time scale, preferences, and every object with its
// transform, components and every registered field of every behaviour.
#include <nlohmann/json.hpp>

namespace sf {

class World;

nlohmann::json dump_world(const World& world);

}  // namespace sf
