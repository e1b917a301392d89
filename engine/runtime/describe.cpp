/*
 * Turns the registries of behaviour classes and component kinds into a plain-text reference on a
 * stream. `describe_classes` is the entry: a name is looked up in both registries and prints one
 * entry, while an empty name prints every entry of both. Each entry is built from the registry's
 * own data, with defaults read from a freshly created instance for classes and taken as stored
 * text for component keys. Names and kinds are measured first so that columns line up, and every
 * meaning goes through one word wrapper. Nothing is kept between calls.
 */
#include "engine/runtime/describe.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/registry.h"

namespace sf {

namespace {

constexpr std::size_t kColumns = 100;   // what a terminal shows without wrapping
constexpr std::size_t kMeaningIndent = 6;

// Width on screen of UTF-8 text (names in other languages than English need not be ASCII).
std::size_t columns(std::string_view s) {
  // Counts every byte except UTF-8 continuation bytes (binary 10xxxxxx), so "é", stored as C3 A9,
  // counts as 1.
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  }));
}

// Prints `words` on lines of their own, indented, broken between words before kColumns.
void print_wrapped(std::ostream& out, std::string_view words, std::size_t indent) {
  std::size_t at = 0;  // columns used on the current line, 0 before its first word
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    words = space == std::string_view::npos ? std::string_view{} : words.substr(space + 1);
    // Leading, trailing and doubled spaces give empty words; skipping them leaves exactly one
    // space between printed words.
    if (word.empty()) continue;
    // The 1 is the space before the word: at 95 columns a 4-column word ends at 100 and stays, a
    // 5-column one moves down. A word too long for any line is printed whole on its own line.
    if (at > 0 && at + 1 + columns(word) > kColumns) {
      out << "\n";
      at = 0;
    }
    if (at == 0) {
      out << std::string(indent, ' ');
      at = indent;
    } else {
      out << ' ';
      ++at;
    }
    out << word;
    at += columns(word);
  }
  // Empty text prints nothing, not even a blank line.
  if (at > 0) out << "\n";
}

// The default is whatever a new instance holds, as one line of JSON. Invalid UTF-8 is replaced
// because `dump` would otherwise throw, and a class that cannot be created or read shows "(none)"
// instead of ending the listing.
std::string default_of(const BehaviourClass& cls, const FieldInfo& f) {
  try {
    const auto instance = cls.create();
    return f.read(*instance).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "(none)";
  }
}

// The widths of a table's name and kind columns: the widest of each, and at least 4.
struct Widths {
  std::size_t name = 4, kind = 4;
};
// Member pointers let one function measure both FieldInfo, whose kind is in `type`, and FieldDoc,
// whose kind is in `kind`.
template <class Row>
Widths column_widths(const std::vector<Row>& rows, std::string Row::*name, std::string Row::*kind) {
  Widths w;
  for (const Row& r : rows) {
    w.name = std::max(w.name, columns(r.*name));
    w.kind = std::max(w.kind, columns(r.*kind));
  }
  return w;
}

// Pads by screen columns, since a stream's own width setting counts bytes; text already wide
// enough is returned whole.
std::string padded(std::string s, std::size_t width) {
  if (const std::size_t w = columns(s); w < width) s.append(width - w, ' ');
  return s;
}

}  // namespace

void describe_class(const BehaviourClass& cls, std::ostream& out) {
  out << cls.name << "\n";
  print_wrapped(out, cls.meaning, 2);
  const Widths w = column_widths(cls.fields, &FieldInfo::name, &FieldInfo::type);
  if (cls.fields.empty()) out << "  no fields\n";
  for (const auto& f : cls.fields) {
    // "own" carries two spaces to match the width of "scene", so the defaults start in one column.
    // With a name width of 10 and a kind width of 8 the head is 29 columns, leaving 69 for the
    // value after the gap.
    const std::string head = "  " + padded(f.name, w.name) + "  " + padded(f.type, w.kind) + "  " +
                             (f.access == Access::Scene ? "scene" : "own  ");
    const std::string value = "= " + default_of(cls, f);
    // A default too long for the line goes on a line of its own.
    if (columns(head) + 2 + columns(value) <= kColumns)
      out << head << "  " << value << "\n";
    else
      out << head << "\n" << std::string(kMeaningIndent, ' ') << value << "\n";
    print_wrapped(out, f.meaning, kMeaningIndent);
  }
  for (const auto& op : cls.ops) {
    out << "  op " << op.name << "(";
    for (std::size_t i = 0; i < op.arg_types.size(); ++i) out << (i ? ", " : "") << op.arg_types[i];
    out << ")\n";
    print_wrapped(out, op.meaning, kMeaningIndent);
  }
}

void describe_component(const ComponentKind& kind, std::ostream& out) {
  out << "component " << kind.name << "\n";
  print_wrapped(out, kind.meaning, 2);
  // `fields` may be unset; such a kind prints only its name and meaning.
  const std::vector<FieldDoc> keys = kind.fields ? kind.fields() : std::vector<FieldDoc>{};
  const Widths w = column_widths(keys, &FieldDoc::name, &FieldDoc::kind);
  for (const auto& k : keys) {
    out << "  " << padded(k.name, w.name) << "  ";
    // Without a default the kind ends the line, so it is left unpadded to avoid trailing spaces.
    if (k.default_value.empty()) out << k.kind << "\n";
    else out << padded(k.kind, w.kind) << "  = " << k.default_value << "\n";
    print_wrapped(out, k.meaning, kMeaningIndent);
  }
}

int describe_classes(const std::string& class_name, std::ostream& out, std::ostream& err) {
  const std::vector<const BehaviourClass*> classes = BehaviourClasses::instance().all();
  const std::vector<const ComponentKind*> kinds = ComponentKinds::instance().all();
  if (!class_name.empty()) {
    // Classes are searched first, so a name found in both registries shows the class.
    if (const BehaviourClass* cls = BehaviourClasses::instance().find(class_name)) {
      describe_class(*cls, out);
      return 0;
    }
    if (const ComponentKind* kind = ComponentKinds::instance().find(class_name)) {
      describe_component(*kind, out);
      return 0;
    }
    // Names are joined with spaces because that is where `print_wrapped` can break lines.
    std::string names, kind_names;
    for (const BehaviourClass* c : classes) names += (names.empty() ? "" : " ") + c->name;
    for (const ComponentKind* k : kinds) kind_names += (kind_names.empty() ? "" : " ") + k->name;
    err << "skyfront: describe: no behaviour class or component kind \"" << class_name << "\"; the classes are:\n";
    print_wrapped(err, names, 2);
    err << "and the component kinds:\n";
    print_wrapped(err, kind_names, 2);
    // The same value as kExitBadInput in command_line.h.
    return 2;
  }
  print_wrapped(out,
                std::to_string(classes.size()) + " behaviour classes. Fields marked \"scene\" are set by scene "
                "files; \"own\" fields are the behaviour's own state, shown in dumps.",
                0);
  for (const BehaviourClass* c : classes) {
    out << "\n";
    describe_class(*c, out);
  }
  out << "\n" << kinds.size() << " component kinds, each set under an object's \"components\" by its name, with its keys:\n";
  for (const ComponentKind* k : kinds) {
    out << "\n";
    describe_component(*k, out);
  }
  return 0;
}

}  // namespace sf
