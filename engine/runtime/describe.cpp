/*
 * Prints behaviour classes from the registry as aligned plain text. describe_classes looks up one
 * class or walks the whole list, and describe writes each as a heading, a row per field and a line
 * per operation. Defaults are not looked up in a table: they are read from an instance created for
 * the purpose, so they show what a new behaviour really holds.
 */
#include "engine/runtime/describe.h"

#include <algorithm>
#include <ostream>

#include "engine/content/registry.h"

namespace sf {

namespace {

// The English meaning a registration gives, where it gives one.
template <class Info>
std::string meaning_of(const Info& info) {
  // Checked at compile time, so a registration type with no `meaning` member still compiles and
  // gives an empty string, which the callers leave out.
  if constexpr (requires { info.meaning; }) return info.meaning;
  else return {};
}

std::string default_of(const BehaviourClass& cls, const FieldInfo& f) {
  // A class that cannot be created, or a field that cannot be read, on its own like this costs one
  // "(none)" and not the whole listing.
  try {
    const auto instance = cls.create();
    return f.read(*instance).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "(none)";
  }
}

std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

void describe(const BehaviourClass& cls, std::ostream& out) {
  out << cls.name;
  if (const std::string m = meaning_of(cls); !m.empty()) out << " — " << m;
  out << "\n";
  // Both columns are at least 4 wide and grow to the longest entry: with fields "hp" and "speed",
  // name_w becomes 5 and "hp" gets three spaces.
  std::size_t name_w = 4, type_w = 4;
  for (const auto& f : cls.fields) {
    name_w = std::max(name_w, f.name.size());
    type_w = std::max(type_w, f.type.size());
  }
  if (cls.fields.empty()) out << "  no fields\n";
  for (const auto& f : cls.fields) {
    out << "  " << padded(f.name, name_w) << "  " << padded(f.type, type_w) << "  "
        << (f.access == Access::Scene ? "scene" : "own  ") << "  = " << default_of(cls, f);
    if (const std::string m = meaning_of(f); !m.empty()) out << "  — " << m;
    out << "\n";
  }
  for (const auto& op : cls.ops) {
    out << "  op " << op.name << "(";
    for (std::size_t i = 0; i < op.arg_types.size(); ++i) out << (i ? ", " : "") << op.arg_types[i];
    out << ")";
    if (const std::string m = meaning_of(op); !m.empty()) out << "  — " << m;
    out << "\n";
  }
}

}  // namespace

int describe_classes(const std::string& class_name, std::ostream& out, std::ostream& err) {
  const Registry& registry = Registry::instance();
  const std::vector<const BehaviourClass*> classes = registry.behaviours();
  if (!class_name.empty()) {
    const BehaviourClass* cls = registry.behaviour(class_name);
    // An unknown name writes nothing to `out`; the valid names go to `err`, so piped output stays
    // empty.
    if (!cls) {
      err << "skyfront: describe: no behaviour class \"" << class_name << "\"; the classes are:";
      for (const BehaviourClass* c : classes) err << " " << c->name;
      err << "\n";
      return 2;
    }
    describe(*cls, out);
    return 0;
  }
  out << classes.size() << " behaviour classes. Fields marked \"scene\" are set by scene files; \"own\" "
         "fields are the behaviour's own state, shown in dumps.\n";
  for (const BehaviourClass* c : classes) {
    out << "\n";
    describe(*c, out);
  }
  return 0;
}

}  // namespace sf
