#pragma once
// Where the World's scenes and templates come from. The World asks a scene source for the
// build order, the objects of a scene, one instance of a template and the resource files;
// the scene source (Content, which compiles the game's files) builds objects owned by the
// World and lets them join its frame loop through the building access below.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/json/json_input.h"

namespace sf {

class Behaviour;
struct BehaviourClass;
class SceneObject;
class World;

// A scene or template file that cannot be used: names the file, the place in it and
// what was expected.
struct LoadError : InputError {
  using InputError::InputError;
};

// Creating a template that was never set fails like any empty reference.
struct MissingTemplate : NullReference {
  using NullReference::NullReference;
};

// A template reference: the name of a template file under content/templates, and the scene
// source's entry for it.
struct TemplateEntry;
struct Template {
  std::string name;
  const TemplateEntry* entry = nullptr;  // null when no such template exists
  explicit operator bool() const { return entry != nullptr; }
};

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // The scenes a build index names, in order.
  virtual const std::vector<std::string>& build_order() const = 0;
  virtual int scene_index(std::string_view name) const = 0;  // -1 when not in the build order
  // Builds the objects of a scene into the world and lets its roots join the frame loop;
  // returns the roots. Throws LoadError.
  virtual std::vector<SceneObject*> build_scene(World& world, std::string_view name) const = 0;
  // Builds one template instance (not yet in the frame loop). Throws MissingTemplate for an
  // empty reference, LoadError for a bad file.
  virtual SceneObject& build_template(World& world, const Template& t) const = 0;
  // A resource file by its path ("skies/dusk"), or null when there is none.
  virtual const nlohmann::json* resource(std::string_view path) const = 0;

 protected:
  // The building access: objects owned by the world but not yet in its frame loop, then a
  // built tree joining it.
  static SceneObject& adopt(World& world, std::unique_ptr<SceneObject> o);
  static void enter_world(World& world, SceneObject& root);
  static void bind_class(Behaviour& b, const BehaviourClass& cls);
  static void set_template_name(SceneObject& root, std::string name);
};

}  // namespace sf
