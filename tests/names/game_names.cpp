// Keeps the engine free of the game's names: collects every name the game gives things
// (behaviour classes with their fields and operations, registered art, and from content
// the tags, templates, scenes, resources, the camera tag and the input map's axes and
// buttons) and reports each place under engine/ that writes one as a word, in code,
// comments or notes alike. The engine's examples use neutral names.
//
//   game_names SOURCE_DIR          exit 1 and one line per place found
//   game_names SOURCE_DIR --list   the names and where each comes from
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset_names.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/content/window_settings.h"

namespace fs = std::filesystem;

namespace {

using Names = std::map<std::string, std::string>;  // name -> what it names

// Fields and operations are often plain words (speed, pause, x): they count where the
// engine writes one as a name of its own, quoted or in a path ("/fields/speed"). Every
// other kind of name counts anywhere it stands as a word.
bool quoted_only(const std::string& what) {
  return what.rfind("field of ", 0) == 0 || what.rfind("operation of ", 0) == 0;
}

// Words the game uses as names that the engine also needs in their everyday sense.
const std::set<std::string> kPlainSense = {
    "cube",   // cube maps
    "space",  // local and world space
    "click",  // a mouse click
};

// The identifiers of C++ code with its comments and string literals taken out.
void code_words(const std::string& text, std::set<std::string>& out) {
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out.insert(word);
    word.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      flush();
      i = text.find('\n', i);
      if (i == std::string::npos) return;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      flush();
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return;
      ++i;
    } else if (c == '"' || c == '\'') {
      flush();
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else {
      flush();
    }
  }
  flush();
}

void add(Names& names, const std::string& name, const std::string& what) {
  if (name.empty() || std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); })) return;
  names.emplace(name, what);
}

// Every "tag" value anywhere in a content file.
void tags_in(const nlohmann::json& j, Names& names) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "tag" && it->is_string()) add(names, it->get<std::string>(), "tag");
      tags_in(*it, names);
    }
  } else if (j.is_array()) {
    for (const auto& e : j) tags_in(e, names);
  }
}

Names game_names(const fs::path& source) {
  Names names;
  for (const sf::BehaviourClass* c : sf::BehaviourClasses::instance().all()) {
    add(names, c->name, "behaviour class");
    for (const auto& f : c->fields) add(names, f.name, "field of " + c->name);
    for (const auto& o : c->ops) add(names, o.name, "operation of " + c->name);
  }
  for (int k = 0; k < sf::kAssetKinds; ++k) {
    const auto kind = static_cast<sf::AssetKind>(k);
    for (const auto& n : sf::AssetNames::instance().names(kind)) add(names, n, std::string(sf::asset_kind_name(kind)));
  }
  const fs::path content = source / "content";
  for (const char* folder : {"scenes", "templates", "fragments", "resources"})
    for (const auto& e : fs::recursive_directory_iterator(content / folder)) {
      if (e.path().extension() != ".json") continue;
      const std::string stem = e.path().stem().string();
      if (std::string(folder) == "scenes") add(names, stem, "scene");
      if (std::string(folder) == "templates") add(names, stem, "template");
      if (std::string(folder) == "resources") add(names, stem, "resource");
      tags_in(sf::parse_json_file(e.path().string()), names);
    }
  const sf::WindowSettings s =
      sf::read_window_settings(sf::parse_json_file((content / "settings.json").string()), "settings.json");
  add(names, s.camera_tag, "camera tag");
  for (const auto& a : s.axes) add(names, a.name, "input axis");
  for (const auto& b : s.buttons) add(names, b.name, "input button");
  return names;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether the text at [at, end) of a line stands quoted or in a path: "name", `name`,
// /name, <name>.
bool written_as_name(const std::string& line, std::size_t at, std::size_t end) {
  const char before = at > 0 ? line[at - 1] : ' ';
  const char after = end < line.size() ? line[end] : ' ';
  return std::string_view("\"`/<").find(before) != std::string_view::npos &&
         std::string_view("\"`>/").find(after) != std::string_view::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: game_names SOURCE_DIR [--list]\n";
    return 2;
  }
  const fs::path source = argv[1];
  const Names names = game_names(source);
  if (argc > 2 && std::string(argv[2]) == "--list") {
    for (const auto& [n, what] : names) std::cout << n << "\t" << what << "\n";
    return 0;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(source / "engine"))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::set<std::string> engine_code;
  for (const auto& file : files)
    if (file.extension() == ".cpp" || file.extension() == ".h") {
      std::stringstream text;
      text << std::ifstream(file).rdbuf();
      code_words(text.str(), engine_code);
    }
  std::vector<std::string> wanted;
  for (const auto& [n, what] : names)
    if (!kPlainSense.count(n)) wanted.push_back(n);
  // Each name as written, capitalised at the start of a sentence or of an object name
  // ("Craft/Rig"), and as a plural.
  struct Form {
    std::string text;
    const std::string* name;
  };
  std::vector<Form> forms;
  for (const auto& name : wanted) {
    std::set<std::string> texts = {name};
    if (std::islower(static_cast<unsigned char>(name[0]))) {
      std::string cap = name;
      cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
      texts.insert(cap);
    }
    if (!quoted_only(names.at(name)))
      for (std::string t : std::set<std::string>(texts)) texts.insert(t + "s");
    // A name the engine's own code uses as an identifier, in any of these forms, is the
    // engine's word too (the renderer draws planets whatever the game calls a sky).
    if (std::none_of(texts.begin(), texts.end(), [&](const std::string& t) { return engine_code.count(t) > 0; }))
      for (const auto& t : texts) forms.push_back({t, &name});
  }
  int found = 0;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::set<std::string> seen;
      for (const auto& [text, name] : forms)
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
          const std::size_t end = at + text.size();
          if ((at > 0 && word_char(line[at - 1])) || (end < line.size() && word_char(line[end]))) continue;
          if (quoted_only(names.at(*name)) && !written_as_name(line, at, end)) continue;
          if (!seen.insert(*name).second) break;
          std::cout << fs::relative(file, source).generic_string() << ":" << number << ": \"" << *name << "\" ("
                    << names.at(*name) << ")\n";
          ++found;
          break;
        }
    }
  }
  if (found) std::cout << found << " places under engine/ name the game's things\n";
  return found ? 1 : 0;
}
