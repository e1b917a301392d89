#pragma once
// A small game in memory for tests: content built from JSON in the test, an in-memory
// preference store, a world, and the trace collected as a list of events.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/script_actions.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/script.h"
#include "engine/core/world.h"

namespace sf::test {

class GameFixture {
 public:
  explicit GameFixture(WorldConfig config = {}) : config_(config) {}

  // Adds a scene (and puts it in the build order in the order added).
  GameFixture& scene(const std::string& name, nlohmann::json objects) {
    content.add_scene(name, {{"objects", std::move(objects)}});
    order_.push_back(name);
    content.set_build_order(order_);
    return *this;
  }
  GameFixture& templ(const std::string& name, nlohmann::json object) {
    content.add_template(name, std::move(object));
    return *this;
  }
  // A fragment scenes include by its path ("fragments/hud.json").
  GameFixture& fragment(const std::string& path, nlohmann::json objects) {
    content.add_fragment(path, std::move(objects));
    return *this;
  }

  // Creates the world (once) and loads the scene.
  World& start(const std::string& scene_name) {
    make_world();
    world->load_scene_now(scene_name);
    return *world;
  }
  World& make_world() {
    if (!world) {
      world = std::make_unique<World>(content, prefs, config_);
      world->set_gui(&gui);
      world->trace().add_sink([this](const nlohmann::json& e) { events.push_back(e); });
    }
    return *world;
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) {
      world->step(dt);
      gui.end_frame();
    }
  }
  // Events of one kind ("failure", "log", "create", ...).
  std::vector<nlohmann::json> of(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
      if (e.value("event", "") == kind) out.push_back(e);
    return out;
  }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> out;
    for (const auto& e : of("log")) out.push_back(e["text"]);
    return out;
  }
  template <class T>
  T& behaviour(const std::string& path) {
    Ref<SceneObject> o = world->find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    Ref<T> b = o->get<T>();
    if (!b) throw std::runtime_error("no behaviour on " + path);
    return *b;
  }
  SceneObject& object(const std::string& path) {
    Ref<SceneObject> o = world->find_path(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }

  Content content;
  Prefs prefs;
  ScriptedGui gui;
  std::unique_ptr<World> world;
  std::vector<nlohmann::json> events;

 private:
  WorldConfig config_;
  std::vector<std::string> order_;
};

}  // namespace sf::test
