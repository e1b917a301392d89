#pragma once
// What a behaviour class shows to scenes: its registered fields in declaration order, each
// as "name:scene" or "name:own", and its bound operations.
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/registry.h"

namespace sf::test {

// A class as a table row: its fields ("name:scene" / "name:own") and operations, in order.
struct ClassShape {
  const char* cls;
  std::vector<std::string> fields;
  std::vector<std::string> ops;
};
inline std::ostream& operator<<(std::ostream& os, const ClassShape& s) { return os << s.cls; }

inline std::vector<std::string> registered_fields(const BehaviourClass& c) {
  std::vector<std::string> out;
  for (const auto& f : c.fields) out.push_back(f.name + (f.access == Access::Scene ? ":scene" : ":own"));
  return out;
}

inline std::vector<std::string> registered_ops(const BehaviourClass& c) {
  std::vector<std::string> out;
  for (const auto& o : c.ops) out.push_back(o.name);
  return out;
}

}  // namespace sf::test
