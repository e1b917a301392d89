#include "engine/content/registry.h"

namespace sf {

const FieldInfo* BehaviourClass::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* BehaviourClass::op(std::string_view n) const {
  for (const auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

void register_builtin_components(Registry& r);

Registry& Registry::instance() {
  static Registry& r = [] () -> Registry& {
    static Registry reg;
    register_builtin_components(reg);
    return reg;
  }();
  return r;
}

BehaviourClass& Registry::add_behaviour(std::string name) {
  auto& slot = behaviours_[name];
  if (slot) throw std::logic_error("behaviour class registered twice: " + name);
  slot = std::make_unique<BehaviourClass>();
  slot->name = std::move(name);
  return *slot;
}

const BehaviourClass* Registry::behaviour(std::string_view name) const {
  auto it = behaviours_.find(name);
  return it == behaviours_.end() ? nullptr : it->second.get();
}

void Registry::add_component_kind(ComponentKind kind) {
  std::string name = kind.name;
  components_[name] = std::move(kind);
}

const ComponentKind* Registry::component_kind(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : &it->second;
}

std::vector<const ComponentKind*> Registry::component_kinds() const {
  std::vector<const ComponentKind*> out;
  for (const auto& [name, kind] : components_) out.push_back(&kind);
  return out;
}

std::vector<const BehaviourClass*> Registry::behaviours() const {
  std::vector<const BehaviourClass*> out;
  for (const auto& [name, cls] : behaviours_) out.push_back(cls.get());
  return out;
}

}  // namespace sf
