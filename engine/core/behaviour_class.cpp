/*
 * Finds behaviour classes, their fields and their operations by name, giving null for an unknown
 * one; the classes sit in one table shared by the whole process.
 */
#include "engine/core/behaviour_class.h"

#include <stdexcept>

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

BehaviourClasses& BehaviourClasses::instance() {
  static BehaviourClasses classes;
  return classes;
}

BehaviourClass& BehaviourClasses::add(std::string name) {
  // Indexing makes an empty slot for a new name, so a non-null slot means the name is taken. The
  // key is a copy, which leaves name free to move.
  auto& slot = classes_[name];
  if (slot) throw std::logic_error("behaviour class registered twice: " + name);
  slot = std::make_unique<BehaviourClass>();
  slot->name = std::move(name);
  return *slot;
}

const BehaviourClass* BehaviourClasses::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

std::vector<const BehaviourClass*> BehaviourClasses::all() const {
  std::vector<const BehaviourClass*> out;
  for (const auto& [name, cls] : classes_) out.push_back(cls.get());
  return out;
}

}  // namespace sf
