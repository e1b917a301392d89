/*
 * Turns a World into one JSON value: run-wide state first, then an entry per object in the world's
 * own order. Each component fills in its own fields through dump, and this code decides only where
 * the result goes.
 */
#include "engine/runtime/dump.h"

#include "engine/core/components.h"
#include "engine/core/world.h"

namespace sf {

nlohmann::json dump_world(const World& world) {
  nlohmann::json out;
  out["scene"] = {{"name", world.scene_name()}, {"index", world.scene_index()}};
  out["frame"] = world.frame();
  out["time"] = world.time_precise();
  out["time_scale"] = world.time_scale();
  // Starts as an object so that a world with no preferences dumps {} and not null.
  nlohmann::json prefs = nlohmann::json::object();
  // The cast is there to call prefs() on a const world; the loop only reads.
  for (const auto& [k, v] : const_cast<World&>(world).prefs().all()) prefs[k] = v;
  out["prefs"] = prefs;
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& o : world.objects()) {
    const Transform& t = o->transform();
    nlohmann::json j;
    j["name"] = o->name();
    j["path"] = o->path();
    j["tag"] = o->tag();
    j["active"] = o->active_self();
    j["position"] = vec3_json(t.position());
    const quat q = t.rotation();
    j["rotation"] = {{"quaternion", quat_json(q)}, {"euler", vec3_json(sf::euler_angles(q))}};
    j["scale"] = vec3_json(t.local_scale());
    // An object without a parent gets an explicit null, so the key is present for every object.
    j["parent"] = t.parent() ? nlohmann::json(t.parent()->object().path()) : nlohmann::json();
    if (!o->template_name().empty()) j["template"] = o->template_name();
    nlohmann::json comps = nlohmann::json::object();
    nlohmann::json behaviours = nlohmann::json::array();
    for (const auto& c : o->components()) {
      nlohmann::json d;
      c->dump(d);
      // Behaviours go in an array, so two of the same class on one object both appear; other
      // components are keyed by their kind.
      if (dynamic_cast<const Behaviour*>(c.get()))
        behaviours.push_back({{"class", std::string(c->kind())}, {"fields", d}});
      else
        comps[std::string(c->kind())] = d;
    }
    j["components"] = comps;
    j["behaviours"] = behaviours;
    objects.push_back(std::move(j));
  }
  out["objects"] = objects;
  return out;
}

}  // namespace sf
