#pragma once
// Scene and template files, and the build order. Every scene and template is compiled once
// into a prototype: values decoded, references resolved to object indices, classes, fields,
// components and art names checked. Loading a scene or creating a template instance copies
// its prototype. Compiling is the check: a bad file is refused at start-up with the file,
// the place in it and what was expected.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/codecs.h"
#include "engine/content/registry.h"

namespace sf {

// One object of a compiled scene or template.
struct ObjectPrototype {
  std::string name, tag;
  bool active = true;
  vec3 position{0}, scale{1};
  quat rotation = kIdentity;
  int parent = -1;  // index in the prototype's objects; -1 for a root
  std::vector<int> children;
  std::vector<ComponentPrototype> components;
  struct BehaviourPrototype {
    const BehaviourClass* cls;
    std::vector<FieldSetter> fields;  // set once every object of the instance exists
  };
  std::vector<BehaviourPrototype> behaviours;
};

struct Prototype {
  std::vector<ObjectPrototype> objects;  // in file order, each parent before its children
  std::vector<int> roots;
};

// A template file and, once compiled, its prototype.
struct TemplateEntry {
  nlohmann::json data;
  std::string file;
  mutable std::unique_ptr<Prototype> compiled;
  std::unique_ptr<JsonDocument> document;  // the file as read, when it was read from one
  JsonRef value() const { return document ? document->root() : JsonRef(data); }
};

class Content : public SceneSource {
 public:
  struct File {
    nlohmann::json data;
    std::string file;  // where it was read from, for messages
    std::unique_ptr<JsonDocument> document;  // the file as read (then `data` is null), when it was read from one
    JsonRef value() const { return document ? document->root() : JsonRef(data); }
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
  const std::vector<std::string>& build_order() const override { return build_order_; }
  int scene_index(std::string_view name) const override;  // -1 when not in the build order
  bool has_scene(std::string_view name) const { return scenes_.count(std::string(name)) > 0; }
  const nlohmann::json& settings() const { return settings_; }
  Template find_template(std::string_view name) const;
  // A resource file under resources/ by its path without ".json" ("skies/dusk").
  const nlohmann::json* resource(std::string_view path) const override;
  void add_resource(const std::string& path, nlohmann::json data) { resources_[path] = std::move(data); }

  // Builds the objects of a scene into the world (not yet started). Throws LoadError.
  std::vector<SceneObject*> build_scene(World& world, std::string_view name) const override;
  // Builds one template instance (not yet in the frame loop). Throws LoadError.
  SceneObject& build_template(World& world, const Template& t) const override;
  // Compiles every scene and template that is not compiled yet (load() does this), so that
  // every reference, class, field and name is known good before play starts. Throws LoadError.
  void check_all() const;

  // The compiled forms; compiled on first use. Throw LoadError.
  const Prototype& scene_prototype(std::string_view name) const;
  const Prototype& template_prototype(const TemplateEntry& entry, std::string_view name) const;
  // A behaviour of each class, never attached: what references to behaviours are checked against.
  const Behaviour& sample(const BehaviourClass& cls) const;
  // A "components" entry of `kind` compiled. For a kind that reads its value alone, an
  // entry in one of the content's own files (`in_file`: not in a copy with overrides merged
  // in) is compiled once, however many scenes include the fragment it is in. Throws LoadError.
  ComponentPrototype component(const ComponentKind& kind, JsonRef value, LoadContext& ctx, bool in_file) const;

 private:
  std::vector<SceneObject*> instantiate(World& world, const Prototype& p) const;
  void forget_compiled();
  static std::unique_ptr<Content> load_files(const std::string& dir);
  std::string dir_;
  std::vector<std::string> build_order_;
  std::map<std::string, File, std::less<>> scenes_, fragments_;
  std::map<std::string, TemplateEntry, std::less<>> templates_;
  mutable std::map<std::string, std::unique_ptr<Prototype>, std::less<>> compiled_scenes_;
  mutable std::map<const BehaviourClass*, std::unique_ptr<Behaviour>> samples_;
  // Components of the files compiled so far, by their entry in the file (see component()).
  mutable std::unordered_map<const void*, ComponentPrototype> components_;
  std::map<std::string, nlohmann::json, std::less<>> resources_;
  nlohmann::json settings_ = nlohmann::json::object();
};

// Parses JSON text, turning a syntax error into a LoadError with the line and column.
nlohmann::json parse_json_file(const std::string& path);

}  // namespace sf
