#pragma once
// What the object model knows of each behaviour class: its name, what it is for, how to
// make one, its fields (how each shows in a state dump, and how a scene value sets it) and
// its bound operations, each with a line of plain English saying what it means. Scene
// values, state dumps, on-screen control bindings, scripts and `skyfront describe` all go
// through this table. A class fills its entry once, next to its definition, through the
// builder in engine/content/registry.h.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/json/json_value.h"

namespace sf {

class LoadContext;  // how the scene compiler resolves names in the file it reads
class SceneObject;

enum class Access { Scene, Own };

// The objects of one instance of a prototype, in the prototype's order.
using BuiltObjects = std::vector<SceneObject*>;

// Sets one field of a new behaviour from its compiled scene value.
using FieldSetter = std::function<void(Behaviour&, const BuiltObjects&)>;

struct FieldInfo {
  std::string name;
  std::string type;  // "float", "ref<health_bar>", "template", ...
  Access access = Access::Scene;
  std::string meaning;  // what the field does, in plain English, with its unit if it has one
  std::function<nlohmann::json(const Behaviour&)> read;
  // Decodes a scene value once; throws LoadError naming ctx.where.
  std::function<FieldSetter(JsonRef, LoadContext&)> compile;
};

struct OpInfo {
  std::string name;
  std::vector<std::string> arg_types;
  std::string meaning;  // what calling it does, in plain English
  std::function<void(Behaviour&, const nlohmann::json& args)> call;  // args: a JSON array
};

struct BehaviourClass {
  std::string name;
  std::string meaning;  // what the behaviour is for, in plain English
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
};

// Every behaviour class of the game, by name.
class BehaviourClasses {
 public:
  static BehaviourClasses& instance();
  BehaviourClass& add(std::string name);  // throws std::logic_error for a name taken twice
  const BehaviourClass* find(std::string_view name) const;
  std::vector<const BehaviourClass*> all() const;  // in name order (`skyfront describe` prints them)

 private:
  std::map<std::string, std::unique_ptr<BehaviourClass>, std::less<>> classes_;
};

}  // namespace sf
