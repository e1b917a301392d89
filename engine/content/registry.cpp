/*
 * Keeps the component kinds in one map in name order. The first call to instance() fills it with
 * the engine's own kinds, so no lookup or add() can come before them.
 */
#include "engine/content/registry.h"

namespace sf {

void register_builtin_components(ComponentKinds& kinds);

ComponentKinds& ComponentKinds::instance() {
  // The built-ins get the map as an argument, as calling instance() from inside this initialiser
  // would re-enter it.
  static ComponentKinds& k = []() -> ComponentKinds& {
    static ComponentKinds kinds;
    register_builtin_components(kinds);
    return kinds;
  }();
  return k;
}

void ComponentKinds::add(ComponentKind kind) {
  std::string name = kind.name;
  // Adding a name again replaces its kind in place, so pointers handed out by find() then show the
  // new one.
  kinds_[name] = std::move(kind);
}

const ComponentKind* ComponentKinds::find(std::string_view name) const {
  auto it = kinds_.find(name);
  return it == kinds_.end() ? nullptr : &it->second;
}

std::vector<const ComponentKind*> ComponentKinds::all() const {
  std::vector<const ComponentKind*> out;
  for (const auto& [name, kind] : kinds_) out.push_back(&kind);
  return out;
}

}  // namespace sf
