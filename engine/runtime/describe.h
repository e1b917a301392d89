#pragma once
// `skyfront describe [CLASS]`: every behaviour class from the registry, with its fields
// (name, kind, default, who sets it, meaning) and its bound operations; then every
// component kind with its keys.
#include <iosfwd>
#include <string>

namespace sf {

struct BehaviourClass;
struct ComponentKind;

// One class: its name and meaning, then a line per field (name, kind, "scene" or "own",
// default) with its meaning on the lines below, then each operation the same way. Meanings
// are wrapped to stay within 100 columns.
void describe_class(const BehaviourClass& cls, std::ostream& out);

// One component kind: "component NAME", its meaning, then a line per key (name, kind,
// default) with its meaning below.
void describe_component(const ComponentKind& kind, std::ostream& out);

// Prints one class or component kind (or every class, then every component kind, when
// `class_name` is empty); returns the exit status (2 with the names that exist when there
// is no such class or kind).
int describe_classes(const std::string& class_name, std::ostream& out, std::ostream& err);

}  // namespace sf
