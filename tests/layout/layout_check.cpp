// Keeps the tree in its shape: every source file is named by the one rule, and no
// #include climbs from a layer to one above it.
//
// The naming rule: a file or folder name is lower case letters and digits, its words joined
// by "_" (ad_service.h, rewarded_video_test.cpp); a command under tools/ joins its words by
// "-" like any other command (tools/web-build). CMakeLists.txt and README.md are named as
// their tools want. Content files are not checked: they carry the names content uses.
//
// The layers, lowest first. A file may include its own layer and the layers before it,
// never one after it. core stands below content: the World reaches its scenes through the
// scene source core declares, which content's compiled scenes and templates implement.
//
//   layout_check SOURCE_DIR    exit 1 and one line per file or #include out of place
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
  int rank;
  const char* folder;
};

const Layer kLayers[] = {
    {0, "engine/math"},     {1, "engine/sequence"}, {2, "engine/json"},     {3, "engine/physics"},
    {4, "engine/prefs"},    {5, "engine/core"},     {6, "engine/content"},  {7, "engine/ads"},
    {8, "engine/art"},      {9, "engine/platform"}, {10, "engine/runtime"}, {11, "game"},
    {12, "app"},            {12, "tools"},          {12, "web"},            {12, "bench"},
    {12, "fuzz"},
};

// Folders whose files are named by the rule (content/ is the game's data, named as it is used).
const char* const kNamedFolders[] = {"app", "bench", "cmake", "engine", "fuzz", "game", "tests", "tools", "web"};

// Where the #include lines are read. Tests may include anything.
const char* const kLayeredFolders[] = {"engine", "game", "app", "tools", "web", "bench", "fuzz"};

std::string layer_list() {
  std::string out;
  int last = -1;
  for (const Layer& l : kLayers) {
    out += l.rank == last ? " = " : (out.empty() ? "" : " < ");
    out += l.folder;
    last = l.rank;
  }
  return out;
}

// The layer of a path inside the tree: the longest folder of the table it lies in.
const Layer* layer_of(const std::string& path) {
  const Layer* best = nullptr;
  for (const Layer& l : kLayers) {
    const std::string folder = l.folder;
    if (path.rfind(folder + "/", 0) == 0 && (!best || folder.size() > std::string(best->folder).size())) best = &l;
  }
  return best;
}

bool is_source(const fs::path& p) {
  static const std::vector<std::string> kinds = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"};
  return std::find(kinds.begin(), kinds.end(), p.extension().string()) != kinds.end();
}

// lower case letters and digits, words joined by `sep`, then any extensions
bool follows_rule(const std::string& name, char sep, bool file) {
  const std::string word = "[a-z0-9]+";
  const std::string joiner = sep == '-' ? "-" : "_";
  const std::regex rule("^" + word + "(" + joiner + word + ")*" + (file ? "(\\." + word + ")*" : "") + "$");
  return std::regex_match(name, rule);
}

// The name the rule asks for: RewardedVideo.h -> rewarded_video.h
std::string snake(const std::string& name, char sep) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c)) {
      if (i > 0 && (std::islower(static_cast<unsigned char>(name[i - 1])) || std::isdigit(static_cast<unsigned char>(name[i - 1]))))
        out += sep;
      out += static_cast<char>(std::tolower(c));
    } else {
      out += (c == '-' || c == '_' || c == ' ') ? sep : static_cast<char>(c);
    }
  }
  return out;
}

int check_names(const fs::path& root) {
  int found = 0;
  for (const char* top : kNamedFolders) {
    if (!fs::is_directory(root / top)) continue;
    for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.' || name.back() == '~') {  // editors' and tools' own files
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      const bool file = !it->is_directory();
      const std::string rel = fs::relative(it->path(), root).generic_string();
      if (file && (name == "CMakeLists.txt" || name == "README.md")) continue;
      const bool command = file && it->path().parent_path() == root / "tools" && !it->path().has_extension();
      if (follows_rule(name, command ? '-' : '_', file)) continue;
      std::cout << rel << ": the name breaks the naming rule (lower case letters and digits, words joined by "
                << (command ? "\"-\" in a command" : "\"_\"") << "): call it " << snake(name, command ? '-' : '_') << "\n";
      ++found;
    }
  }
  return found;
}

// The path an #include line names, if it is one ("engine/core/world.h", or a path next to
// the including file).
std::optional<std::string> included(const std::string& line) {
  static const std::regex include(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
  std::smatch m;
  if (!std::regex_search(line, m, include)) return std::nullopt;
  return m[1].str();
}

int check_includes(const fs::path& root) {
  int found = 0;
  for (const char* top : kLayeredFolders) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() || !is_source(entry.path())) continue;
      const std::string rel = fs::relative(entry.path(), root).generic_string();
      const Layer* own = layer_of(rel);
      if (!own) {
        std::cout << rel << ": its folder is in no layer\n";
        ++found;
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const auto target = included(line);
        if (!target) continue;
        std::string path = *target;
        // A path beside the including file belongs to the same folder.
        if (fs::exists(entry.path().parent_path() / path) && !fs::exists(root / path))
          path = fs::relative(entry.path().parent_path() / path, root).lexically_normal().generic_string();
        const Layer* to = layer_of(path);
        if (!to) {
          if (path.rfind("engine/", 0) == 0 || path.rfind("tests/", 0) == 0) {
            std::cout << rel << ":" << number << ": includes " << *target << ", which is in no layer\n";
            ++found;
          }
          continue;  // a library's header
        }
        if (to->rank <= own->rank) continue;
        std::cout << rel << ":" << number << ": includes " << *target << ": " << own->folder
                  << " may not include " << to->folder << ", a layer above it\n";
        ++found;
      }
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layout_check SOURCE_DIR\n";
    return 2;
  }
  const fs::path root = argv[1];
  if (!fs::is_directory(root / "engine")) {
    std::cerr << "layout_check: " << root.string() << " has no engine/ folder\n";
    return 2;
  }
  const int misnamed = check_names(root);
  const int misplaced = check_includes(root);
  if (misplaced > 0) std::cout << "the layers, lowest first: " << layer_list() << "\n";
  return misnamed + misplaced == 0 ? 0 : 1;
}
