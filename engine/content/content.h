#pragma once
// Scene and template files, and the build order. Every file is read and checked when
// the content is loaded, so a bad file is refused at start-up with the file, the place in
// it and what was expected.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/codecs.h"

namespace sf {

class World;

class Content {
 public:
  struct File {
    nlohmann::json data;
    std::string file;  // where it was read from, for messages
  };
  Content() = default;
  // Reads <dir>/build.json, <dir>/scenes/*.json, <dir>/templates/*.json,
  // <dir>/fragments/**.json, and <dir>/settings.json when present. Throws LoadError.
  static std::unique_ptr<Content> load(const std::string& dir);

  // In-memory content, for tests and tools.
  void add_scene(const std::string& name, nlohmann::json scene, std::string file = {});
  void add_template(const std::string& name, nlohmann::json object, std::string file = {});
  // A fragment: a list of objects that scenes include by its path ("fragments/hud.json").
  void add_fragment(const std::string& path, nlohmann::json objects, std::string file = {});
  const File* fragment(std::string_view path) const;
  void set_build_order(std::vector<std::string> order) { build_order_ = std::move(order); }

  const std::string& dir() const { return dir_; }
  const std::vector<std::string>& build_order() const { return build_order_; }
  int scene_index(std::string_view name) const;  // -1 when not in the build order
  bool has_scene(std::string_view name) const { return scenes_.count(std::string(name)) > 0; }
  const nlohmann::json& settings() const { return settings_; }
  Template find_template(std::string_view name) const;
  // A resource file under resources/ by its path without ".json" ("Skybox2_1/Skybox2_1").
  const nlohmann::json* resource(std::string_view path) const;
  void add_resource(const std::string& path, nlohmann::json data) { resources_[path] = std::move(data); }

  // Builds the objects of a scene into the world (not yet started). Throws LoadError.
  std::vector<SceneObject*> build_scene(World& world, std::string_view name) const;
  // Builds one template instance (not yet in the frame loop). Throws LoadError.
  SceneObject& build_template(World& world, const Template& t) const;
  // Builds every scene and template once into `scratch`, so that every reference,
  // class and field is known good before play starts. Throws LoadError.
  void check_all(World& scratch) const;

 private:
  // Builds a scene's objects without letting them join the frame loop.
  std::vector<SceneObject*> build_scene_objects(World& world, std::string_view name) const;
  std::string dir_;
  std::vector<std::string> build_order_;
  std::map<std::string, File, std::less<>> scenes_, templates_, fragments_;
  std::map<std::string, nlohmann::json, std::less<>> resources_;
  nlohmann::json settings_ = nlohmann::json::object();
};

// Parses JSON text, turning a syntax error into a LoadError with the line and column.
nlohmann::json parse_json_file(const std::string& path);

}  // namespace sf
