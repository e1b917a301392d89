#pragma once
// Scene pieces shared by the pilot, projectile and gunner tests: a player craft, a pilot
// with its route as children, and a plain shot template.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "support/game_fixture.h"

namespace game::test {

using json = nlohmann::json;
using sf::vec3;

inline json xyz(vec3 v) { return json::array({v.x, v.y, v.z}); }

inline json player_at(vec3 position) { return {{"name", "Craft"}, {"tag", "Player"}, {"position", xyz(position)}}; }

// A pilot at `position` whose children sit at the given world positions (W0, W1, ...).
inline json pilot_at(const std::string& kind, vec3 position, const std::vector<vec3>& route,
                     json fields = json::object(), const std::string& tag = "") {
  json children = json::array();
  for (std::size_t i = 0; i < route.size(); ++i)
    children.push_back({{"name", "W" + std::to_string(i)}, {"position", xyz(route[i] - position)}});
  if (!fields.contains("kursun")) fields["kursun"] = "shot";
  json pilot = {{"name", "Pilot"},
                {"position", xyz(position)},
                {"behaviours", {{{"class", kind}, {"fields", fields}}}},
                {"children", children}};
  if (!tag.empty()) pilot["tag"] = tag;
  return pilot;
}

inline void add_shot_template(sf::test::GameFixture& game) { game.templ("shot", {{"name", "Shot"}}); }

// The behaviour of the named class on an object, found through its registered class.
inline sf::Behaviour& behaviour_of(sf::test::GameFixture& game, const std::string& path, const std::string& cls) {
  for (const auto& c : game.object(path).components())
    if (sf::Behaviour* b = c->as_behaviour(); b && b->behaviour_class() && b->behaviour_class()->name == cls) return *b;
  throw std::runtime_error("no " + cls + " on " + path);
}

// A field as the state dump shows it, read by its registered name.
inline json field_of(sf::test::GameFixture& game, const std::string& path, const std::string& cls,
                     const std::string& field) {
  sf::Behaviour& b = behaviour_of(game, path, cls);
  const sf::FieldInfo* f = b.behaviour_class()->field(field);
  if (!f) throw std::runtime_error(cls + " has no field " + field);
  return f->read(b);
}

inline vec3 position_of(sf::test::GameFixture& game, const std::string& path) {
  return game.object(path).transform().position();
}

}  // namespace game::test
