#include "engine/content/content.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <system_error>

#include "engine/content/asset_names.h"
#include "engine/content/json_fields.h"
#include "engine/content/registry.h"
#include "engine/content/window_settings.h"
#include "engine/core/world.h"

namespace sf {

namespace fs = std::filesystem;

// Gives callers one error type for a bad content file, with the message unchanged.
nlohmann::json parse_json_file(const std::string& path) {
  try {
    return read_json_file(path);
  } catch (const InputError& e) {
    throw LoadError(e.what());
  }
}

namespace {

// A scene's, a template's or a fragment's file, read for the compiler alone.
std::unique_ptr<JsonDocument> read_document(const std::string& path) {
  try {
    return read_json_document(path);
  } catch (const InputError& e) {
    throw LoadError(e.what());
  }
}

}  // namespace

namespace {

// settings.json: every key known, every value in range (read here once, so later readers
// can take the values as they are). The window's settings reader knows every key.
void check_settings(const nlohmann::json& s, const std::string& file) { read_window_settings(s, file); }

// A resource is a material: {"kind": "material", "sky": NAME, "floats": {"_Rotation": 0}}, its
// keys known, its sky registered and its floats finite numbers (a material reads them as floats).
void check_resource(const nlohmann::json& data, const std::string& file) {
  if (!data.is_object() || !data.contains("kind") || data["kind"] != "material")
    throw LoadError(file + ": expected an object with \"kind\": \"material\"");
  try {
    check_keys(data, file, {"kind", "sky", "floats"});
    if (const auto sky = data.find("sky"); sky != data.end()) {
      if (!sky->is_string()) throw LoadError(file + ": /sky: expected a sky name");
      AssetNames::instance().check(AssetKind::Sky, sky->get<std::string>(), file + ": /sky");
    }
    if (const auto floats = data.find("floats"); floats != data.end()) {
      if (!floats->is_object()) input_fail(file + ": /floats", "an object of numbers", *floats);
      for (const auto& [name, value] : floats->items()) get_as<float>(value, file + ": " + pointer_to("/floats", name));
    }
  } catch (const LoadError&) {
    throw;
  } catch (const InputError& e) {
    throw LoadError(e.what());
  }
}

}  // namespace

// Wraps load_files() so that a single handler covers every folder walk in it. A LoadError raised
// inside passes through untouched.
std::unique_ptr<Content> Content::load(const std::string& dir) {
  try {
    return load_files(dir);
  } catch (const fs::filesystem_error& e) {
    // A folder that cannot be listed (permissions, a broken link) is a bad content folder.
    throw LoadError(dir + ": cannot read the content folder (" + e.code().message() + ": " + e.path1().string() + ")");
  }
}

namespace {

// A folder's entries, read with the few system calls a listing takes (the kind of each entry
// comes with its name): the content's sixteen folders cost about four calls each, not eight.
struct FolderEntry {
  std::string name;
  bool folder;  // a folder itself (a link to one counts only when `follow_links`)
};

std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out = folder;
  if (out.back() != '/') out += '/';
  return out.append(name);
}

// One folder's entries as the system lists them. On Linux they come straight from the
// kernel into a buffer of the reader's own: opendir would allocate 32 KB and look at the
// folder once more, for every folder.
class FolderReader {
 public:
  explicit FolderReader(const std::string& path) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    opened_ = fd_ >= 0;
#else
    dir_ = ::opendir(path.c_str());
    opened_ = dir_ != nullptr;
#endif
    error_ = opened_ ? 0 : errno;
  }
  ~FolderReader() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (fd_ >= 0) ::close(fd_);
#else
    if (dir_) ::closedir(dir_);
#endif
  }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  bool opened() const { return opened_; }
  int error() const { return error_; }  // why it did not open, or why the listing stopped
  int fd() const {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    return fd_;
#else
    return ::dirfd(dir_);
#endif
  }
  // The next entry's name and type (a DT_ value), false at the end or on an error.
  bool next(std::string_view& name, unsigned char& type) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (at_ >= got_) {
      const ssize_t n = ::getdents64(fd_, buffer_, sizeof buffer_);
      if (n <= 0) {
        error_ = n < 0 ? errno : 0;
        return false;
      }
      got_ = static_cast<std::size_t>(n);
      at_ = 0;
    }
    const auto* e = reinterpret_cast<const struct dirent64*>(buffer_ + at_);
    at_ += e->d_reclen;
#else
    errno = 0;
    const dirent* e = ::readdir(dir_);
    if (!e) {
      error_ = errno;
      return false;
    }
#endif
    name = e->d_name;
    type = e->d_type;
    return true;
  }

 private:
  bool opened_ = false;
  int error_ = 0;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  int fd_ = -1;
  std::size_t got_ = 0, at_ = 0;
  alignas(struct dirent64) char buffer_[8192];
#else
  DIR* dir_ = nullptr;
#endif
};

// The entries of `path` in name order; false when there is no such folder (nothing at the
// path, or not a folder). A folder that cannot be listed is refused.
bool list_folder(const std::string& content_dir, const std::string& path, bool follow_links, std::vector<FolderEntry>& out) {
  out.clear();
  FolderReader folder(path);
  auto refuse = [&](int err) {
    throw LoadError(content_dir + ": cannot read the content folder (" + std::generic_category().message(err) + ": " + path + ")");
  };
  if (!folder.opened()) {
    if (folder.error() == ENOENT || folder.error() == ENOTDIR) return false;
    refuse(folder.error());
  }
  std::string_view name;
  unsigned char type = DT_UNKNOWN;
  while (folder.next(name, type)) {
    if (name == "." || name == "..") continue;
    bool is_folder = type == DT_DIR;
    if (type == DT_UNKNOWN || (follow_links && type == DT_LNK)) {
      const std::string entry(name);
      struct stat st {};
      is_folder = ::fstatat(folder.fd(), entry.c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back({std::string(name), is_folder});
  }
  if (folder.error() != 0) refuse(folder.error());
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

// "name.json" -> "name"; empty for a name that is not a .json file's (".json" alone is a
// hidden file without an extension).
std::string_view json_stem(std::string_view name) {
  constexpr std::string_view ext = ".json";
  return name.size() > ext.size() && name.ends_with(ext) ? name.substr(0, name.size() - ext.size()) : std::string_view{};
}

// Every .json file under `folder` and the folders in it (links to folders are not followed),
// with its path from `folder`: add(relative path without ".json", full path).
template <class Add>
void read_tree(const std::string& content_dir, const std::string& folder, const std::string& relative, Add&& add) {
  std::vector<FolderEntry> entries;
  if (!list_folder(content_dir, folder, false, entries)) return;
  for (const FolderEntry& e : entries) {
    const std::string path = joined(folder, e.name);
    if (const std::string_view stem = json_stem(e.name); !stem.empty())
      add(relative.empty() ? std::string(stem) : relative + "/" + std::string(stem), path);
    if (e.folder) read_tree(content_dir, path, relative.empty() ? e.name : relative + "/" + e.name, add);
  }
}

// Why there is no folder to list at `dir`: nothing there, a file, or a file on the way.
std::string not_a_folder(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return "it is a file, not a folder";
  if (errno == ENOTDIR) return "a part of the path is a file, not a folder";
  if (::lstat(dir.c_str(), &st) == 0) return "it is a link to nothing that is there";
  return "nothing is there";
}

}  // namespace

std::unique_ptr<Content> Content::load_files(const std::string& dir) {
  auto c = std::make_unique<Content>();
  c->dir_ = dir;
  std::vector<FolderEntry> top;
  if (!list_folder(dir, dir, true, top)) throw LoadError(dir + ": not a content folder: " + not_a_folder(dir));
  auto has = [&](std::string_view name, bool folder) {
    for (const FolderEntry& e : top)
      if (e.name == name) return !folder || e.folder;
    return false;
  };
  if (!has("build.json", false)) throw LoadError(dir + ": not a content folder: it has no build.json");

  const std::string build_file = joined(dir, "build.json");
  const nlohmann::json build = parse_json_file(build_file);
  if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array())
    throw LoadError(build_file + ": expected {\"scenes\": [names in build order]}");
  try {
    check_keys(build, build_file, {"scenes"});
  } catch (const InputError& e) {
    throw LoadError(e.what());
  }
  for (std::size_t i = 0; i < build["scenes"].size(); ++i) {
    const auto& s = build["scenes"][i];
    if (!s.is_string()) throw LoadError(build_file + ": /scenes/" + std::to_string(i) + ": expected a scene name");
    c->build_order_.push_back(s.get<std::string>());
  }

  // scenes/ and templates/: their .json files, by name without ".json".
  std::vector<FolderEntry> entries;
  auto read_folder = [&](std::string_view name, auto add) {
    const std::string folder = joined(dir, name);
    if (!has(name, true) || !list_folder(dir, folder, true, entries)) return;
    for (const FolderEntry& e : entries)
      if (const std::string_view stem = json_stem(e.name); !stem.empty()) {
        std::string file = joined(folder, e.name);
        std::unique_ptr<JsonDocument> doc = read_document(file);
        add(std::string(stem), std::move(doc), std::move(file));
      }
  };
  read_folder("scenes", [&](const std::string& n, std::unique_ptr<JsonDocument> doc, std::string f) {
    c->add_scene(n, nullptr, std::move(f));
    c->scenes_[n].document = std::move(doc);
  });
  read_folder("templates", [&](const std::string& n, std::unique_ptr<JsonDocument> doc, std::string f) {
    c->add_template(n, nullptr, std::move(f));
    c->templates_[n].document = std::move(doc);
  });
  // fragments/ by path from the content folder with ".json" ("fragments/hud.json"),
  // resources/ by path from resources/ without it ("skies/dusk").
  if (has("fragments", true))
    read_tree(dir, joined(dir, "fragments"), "fragments", [&](const std::string& key, const std::string& file) {
      const std::string path = key + ".json";
      c->add_fragment(path, nullptr, file);
      c->fragments_[path].document = read_document(file);
    });
  if (has("resources", true))
    read_tree(dir, joined(dir, "resources"), "", [&](const std::string& key, const std::string& file) {
      nlohmann::json data = parse_json_file(file);
      check_resource(data, file);
      c->resources_[key] = std::move(data);
    });
  if (has("settings.json", false)) {
    const std::string settings_file = joined(dir, "settings.json");
    if (struct stat st {}; ::stat(settings_file.c_str(), &st) == 0 || errno != ENOENT) {  // not a dangling link
      c->settings_ = parse_json_file(settings_file);
      check_settings(c->settings_, settings_file);
    }
  }

  for (std::size_t i = 0; i < c->build_order_.size(); ++i) {
    const std::string& name = c->build_order_[i];
    // A name listed twice: a load by name would only ever find the first place.
    for (std::size_t first = 0; first < i; ++first)
      if (c->build_order_[first] == name)
        throw LoadError(build_file + ": /scenes/" + std::to_string(i) + ": scene \"" + name +
                        "\" is listed twice in the build order (also at /scenes/" + std::to_string(first) + ")");
    if (!c->has_scene(name)) throw LoadError(build_file + ": scene \"" + name + "\" has no file scenes/" + name + ".json");
  }
  c->check_all();
  return c;
}

void Content::add_scene(const std::string& name, nlohmann::json scene, std::string file) {
  forget_compiled();
  scenes_[name] = {std::move(scene), file.empty() ? "scene " + name : std::move(file), nullptr};
}

void Content::add_template(const std::string& name, nlohmann::json object, std::string file) {
  forget_compiled();
  TemplateEntry& t = templates_[name];  // the entry stays where it is: templates refer to it
  t.data = std::move(object);
  t.file = file.empty() ? "template " + name : std::move(file);
  t.document.reset();
}

void Content::add_fragment(const std::string& path, nlohmann::json objects, std::string file) {
  forget_compiled();
  fragments_[path] = {std::move(objects), file.empty() ? "fragment " + path : std::move(file), nullptr};
}

void Content::forget_compiled() {
  compiled_scenes_.clear();
  components_.clear();
  for (auto& [name, t] : templates_) t.compiled.reset();
}

const Content::File* Content::fragment(std::string_view path) const {
  auto it = fragments_.find(path);
  return it == fragments_.end() ? nullptr : &it->second;
}

// Returns -1 for a scene outside the build order, and the first position if a name is listed
// twice. With ["menu", "yard"], "yard" gives 1.
int Content::scene_index(std::string_view name) const {
  for (std::size_t i = 0; i < build_order_.size(); ++i)
    if (build_order_[i] == name) return static_cast<int>(i);
  return -1;
}

// An unknown name is no error here: the result keeps the name with a null entry, so
// template_named() and build_template() can report it in their own way.
Template Content::find_template(std::string_view name) const {
  auto it = templates_.find(name);
  if (it == templates_.end()) return Template{std::string(name), nullptr};
  return Template{std::string(name), &it->second};
}

const nlohmann::json* Content::resource(std::string_view path) const {
  auto it = resources_.find(path);
  return it == resources_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- building objects

namespace {

// The keys of the content's own objects, each listed once: a scene file, an include, a
// template on a base, an object and a behaviour entry. A value another step reads (a list
// of objects, the overrides) is kept as it is written, for that step.
using json = nlohmann::json;

template <class S, class X = NoExtras, class Holder>
typename FieldRow<S, X>::Reader kept(JsonRef Holder::*slot) {
  return [slot](JsonRef j, S& s, X& x, LoadContext&) {
    if constexpr (std::is_same_v<Holder, S>) s.*slot = j;
    else x.*slot = j;
  };
}

// A string that names something, refused as what it should name ("a fragment path").
template <class S>
typename FieldRow<S>::Reader name_of(std::string_view what, std::string S::*slot) {
  return [what, slot](JsonRef j, S& s, NoExtras&, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail(std::string(what), j);
    s.*slot = j.get<std::string>();
  };
}

struct SceneKeys {
  JsonRef objects;
};

const FieldTable<SceneKeys>& scene_fields() {
  static const FieldTable<SceneKeys> table{
      "a scene {\"objects\": [...]}",
      {{"objects", "list of objects", "the scene's objects; {\"include\": ...} stands for a fragment's",
        kept<SceneKeys>(&SceneKeys::objects)},
       {"description", "any", "words about the scene, for whoever reads the file",
        [](JsonRef, SceneKeys&, NoExtras&, LoadContext&) {}}}};
  return table;
}

// An entry {"include": PATH, "overrides": {...}} in a list of objects, or a template file
// {"base": NAME, "overrides": {...}}.
struct TakenKeys {
  std::string name;  // the fragment's path, the base's name
  JsonRef overrides;
};

const FieldTable<TakenKeys>& include_fields() {
  static const FieldTable<TakenKeys> table{
      "an include",
      {{"include", "string", "the fragment's path (\"fragments/hud.json\")",
        name_of<TakenKeys>("a fragment path", &TakenKeys::name)},
       {"overrides", "object", "values to change, by object path in the fragment",
        kept<TakenKeys>(&TakenKeys::overrides)}}};
  return table;
}

const FieldTable<TakenKeys>& based_template_fields() {
  static const FieldTable<TakenKeys> table{
      "a template on a base",
      {{"base", "string", "the template it is built on", name_of<TakenKeys>("a template name", &TakenKeys::name)},
       {"overrides", "object", "values to change, by object path from the base's root",
        kept<TakenKeys>(&TakenKeys::overrides)}}};
  return table;
}

// What an object holds beside its own values: lists compiled once those are read.
struct ObjectLists {
  JsonRef components;
  JsonRef behaviours;
  JsonRef children;
};

const FieldTable<ObjectPrototype, ObjectLists>& object_fields() {
  using Lists = ObjectLists;
  static const FieldTable<ObjectPrototype, ObjectLists> table{
      "an object",
      {{"name", &ObjectPrototype::name, "its name; paths of names find it (\"Craft/Rig\")", true},
       {"tag", &ObjectPrototype::tag, "the tag the game finds it by"},
       {"active", &ObjectPrototype::active, "whether it takes part in the frame"},
       {"position", &ObjectPrototype::position, "where it stands, in its parent's space"},
       {"rotation", &ObjectPrototype::rotation, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]"},
       {"scale", &ObjectPrototype::scale, "its size, in its parent's space"},
       {"components", "object of components by kind", "the engine's components it carries",
        kept<ObjectPrototype, Lists>(&Lists::components)},
       {"behaviours", "list of behaviours", "its behaviours, {\"class\": ..., \"fields\": {...}}, in order",
        kept<ObjectPrototype, Lists>(&Lists::behaviours)},
       {"children", "list of objects", "the objects under it", kept<ObjectPrototype, Lists>(&Lists::children)}}};
  return table;
}

struct BehaviourKeys {
  std::string cls;
  JsonRef fields;
};

const FieldTable<BehaviourKeys>& behaviour_fields() {
  static const FieldTable<BehaviourKeys> table{
      "a behaviour {\"class\": ..., \"fields\": {...}}",
      {{"class", &BehaviourKeys::cls, "the behaviour's class", true},
       {"fields", "object", "values of the class's scene fields", kept<BehaviourKeys>(&BehaviourKeys::fields)}}};
  return table;
}

// One object of a scene as written: in the scene file itself or in a fragment it includes.
// The file and the origin are the Content's and the Expander's own strings, not copies.
struct SourcedObject {
  JsonRef object;
  const std::string* file;           // the file it is written in
  std::string pointer;               // its place in that file
  const std::string* included_from;  // "included at content/scenes/1.json: /objects/12" for a fragment's object
  bool in_file;                      // as the file has it (not a copy with overrides merged in)
};

// Applies a merge patch to an object as written. Nested objects merge key by key, null
// removes a key, and "behaviours" may be patched by class: {"mover": {"fields": {...}}}.
void merge_patch(nlohmann::json& target, JsonRef patch, const std::string& where) {
  if (!patch.is_object()) throw LoadError(where + ": expected an object of values to change, got " + json_type_name(patch));
  for (const auto [key_view, value] : patch.members()) {
    const std::string key(key_view);
    // The key's place, written only for a value merged in depth (most replace a value).
    auto at = [&] { return where + "/" + key; };
    if (value.is_null()) {
      target.erase(key);
    } else if (key == "behaviours" && value.is_object()) {
      const std::string at_behaviours = at();
      auto list = target.find("behaviours");
      for (const auto [cls_view, change] : value.members()) {
        const std::string cls(cls_view);
        nlohmann::json* entry = nullptr;
        if (list != target.end() && list->is_array())
          for (auto& b : *list)
            if (b.is_object() && b.value("class", "") == cls) {
              entry = &b;
              break;
            }
        if (!entry) throw LoadError(at_behaviours + "/" + cls + ": the object has no behaviour " + cls);
        merge_patch(*entry, change, at_behaviours + "/" + cls);
      }
    } else if (auto old = target.find(key); value.is_object() && old != target.end() && old->is_object()) {
      merge_patch(*old, value, at());
    } else {
      target[key] = value.to_json();
    }
  }
}

// The object at a path of names ("FuelGauge/Bar") in a list of objects as written.
nlohmann::json* object_named(nlohmann::json& objects, const std::string& path) {
  nlohmann::json* list = &objects;
  nlohmann::json* found = nullptr;
  // Each name between slashes, as getline would split them: "A//B" has an empty name, a
  // final "/" adds none.
  for (std::size_t from = 0; from < path.size();) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string_view part = std::string_view(path).substr(from, slash - from);
    from = slash + 1;
    found = nullptr;
    if (!list || !list->is_array()) return nullptr;
    for (auto& o : *list)
      if (o.is_object() && o.value("name", "") == part) {
        found = &o;
        break;
      }
    if (!found) return nullptr;
    auto children = found->find("children");
    list = children == found->end() ? nullptr : &*children;
  }
  return found;
}

// A list of objects (a copy of those written in `source`) with `overrides` ({"object path":
// {values to change}}) merged in. Every path names an object as written in `source`, so one
// override may rename an object while another changes its children. `where` is the place of
// the overrides.
nlohmann::json with_overrides(nlohmann::json copy, JsonRef overrides, const std::string& where,
                              const std::string& source) {
  if (!overrides.is_object())
    throw LoadError(where + ": expected {\"object path\": {values to change}}, got " + json_type_name(overrides));
  std::vector<std::pair<nlohmann::json*, std::string>> targets;
  for (const auto [path_view, _] : overrides.members()) {
    const std::string object_path(path_view);
    nlohmann::json* target = object_named(copy, object_path);
    if (!target) throw LoadError(where + "/" + object_path + ": no object at path \"" + object_path + "\" in " + source);
    targets.emplace_back(target, object_path);
  }
  for (const auto& [_, path] : targets)
    if (const JsonRef patch = overrides.find(path); patch.is_object() && patch.contains("children"))
      for (const auto& [__, inner] : targets)
        if (inner.rfind(path + "/", 0) == 0)
          throw LoadError(where + "/" + inner + ": the override of \"" + path + "\" replaces the children this changes");
  // Deepest first: a change to an object never moves its descendants before they are changed.
  std::stable_sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
    return std::count(a.second.begin(), a.second.end(), '/') > std::count(b.second.begin(), b.second.end(), '/');
  });
  for (auto& [target, object_path] : targets) merge_patch(*target, overrides.find(object_path), where + "/" + object_path);
  return copy;
}

// The most objects a scene may hold, its fragments' included: ten times what a world holds
// alive. Fragments that include others twice over grow a scene twofold a level, and
// twenty-odd levels of small files would take gigabytes to compile.
constexpr std::size_t kMaxSceneObjects = 200'000;

std::string too_many_objects() {
  return ": the scene would hold more than " + std::to_string(kMaxSceneObjects) + " objects with its fragments included";
}

// An object as written with its children, and theirs.
std::size_t objects_in(JsonRef object) {
  std::size_t n = 1;
  if (!object.is_object()) return n;
  if (const JsonRef children = object.find("children"); !children.absent() && children.is_array())
    for (const JsonRef child : children.items()) n += objects_in(child);
  return n;
}

std::size_t objects_in_list(JsonRef list) {
  std::size_t n = 0;
  for (const JsonRef object : list.items()) n += objects_in(object);
  return n;
}

// Lists a scene's objects with their includes expanded in place, in order.
class Expander {
 public:
  Expander(const Content& content, LoadContext& ctx) : content_(content), ctx_(ctx) {}

  // `file` and `included_from` outlive the expander's list (they are the Content's or its own).
  void expand(JsonRef objects, const std::string& file, const std::string& base,
              const std::string& included_from, bool in_file = true) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const JsonRef entry = objects[i];
      std::string pointer = pointer_to(base, i);
      if (entry.is_object() && entry.contains("include")) {
        include(entry, file + ": " + pointer, included_from, in_file);
        continue;
      }
      count(objects_in(entry), file + ": " + pointer, included_from);
      out.push_back({entry, &file, std::move(pointer), &included_from, in_file});
    }
  }

  std::vector<SourcedObject> out;

 private:
  void include(JsonRef entry, const std::string& where, const std::string& included_from, bool in_file) {
    TakenKeys keys;
    ctx_.where = where;
    include_fields().read(entry, ctx_, keys);
    const std::string& path = keys.name;
    const Content::File* fragment = content_.fragment(path);
    if (!fragment) throw LoadError(where + "/include: no fragment \"" + path + "\" (expected a file " + path + ")");
    if (std::find(stack_.begin(), stack_.end(), path) != stack_.end())
      throw LoadError(where + "/include: \"" + path + "\" includes itself");
    const JsonRef written = fragment->value();
    if (!written.is_array()) throw LoadError(fragment->file + ": expected a list of objects");

    JsonRef objects = written;
    const bool overridden = !keys.overrides.absent();
    if (overridden) {
      count(objects_in_list(written), where, included_from, false);  // before its copy is made
      objects = *patched_.emplace_back(
          std::make_unique<nlohmann::json>(with_overrides(written.to_json(), keys.overrides, where + "/overrides", path)));
    }
    stack_.push_back(path);
    expand(objects, fragment->file, "", included_from.empty() ? origins_.emplace_back("included at " + where) : included_from,
           in_file && !overridden);
    stack_.pop_back();
  }

  // Adds `n` objects to the scene's count (with `keep`; otherwise only checks that they
  // fit); refuses a scene that would hold too many.
  void count(std::size_t n, const std::string& where, const std::string& included_from, bool keep = true) {
    if (objects_ + n > kMaxSceneObjects)
      throw LoadError(where + too_many_objects() + (included_from.empty() ? "" : " (" + included_from + ")"));
    if (keep) objects_ += n;
  }

  const Content& content_;
  LoadContext& ctx_;
  std::size_t objects_ = 0;  // of the objects listed so far, with their children
  std::vector<std::string> stack_;
  std::vector<std::unique_ptr<nlohmann::json>> patched_;  // fragments with their overrides
  std::deque<std::string> origins_;                        // "included at ..." of each include in the scene file
};

// Runs `build`; a mistake in objects written elsewhere (an included fragment, a template's
// base) also names where they were taken in: `origin` is "included at FILE: PLACE" or "as
// the base of FILE".
template <class F>
auto with_origin(const std::string& origin, F&& build) -> decltype(build()) {
  if (origin.empty()) return build();
  try {
    return build();
  } catch (const LoadError& e) {
    throw LoadError(std::string(e.what()) + " (" + origin + ")");
  }
}


// Compiles objects as written into a prototype.
class Compiler : public LoadContext {
 public:
  Compiler(const Content& content, Prototype& out) : content_(content), out_(out) {}

  // Adds an object and its children; their fields wait for compile_fields().
  int add(JsonRef j, const std::string& file, const std::string& pointer, int parent);
  // Compiles every behaviour's field values, now that every object of the file is known.
  void compile_fields();
  // Where the objects being added were taken in from another file, if they were (a string
  // that outlives the compiler's work).
  const std::string* origin = &kNoOrigin;
  static inline const std::string kNoOrigin;
  bool in_file = true;  // whether the objects being added are as their file has them (see Content::component)

  // Each name of the path is the first object of that name in the file's roots, then among
  // the children of the one before ("Cart/Wheel"); a final "/" adds nothing.
  int object_index(std::string_view path) override {
    index_names();
    int found = -1;
    for (std::size_t from = 0; from < path.size();) {
      const std::size_t slash = std::min(path.find('/', from), path.size());
      const NameKey key{found, path.substr(from, slash - from), 0};
      auto it = std::lower_bound(by_name_.begin(), by_name_.end(), key);
      found = it == by_name_.end() || it->parent != key.parent || it->name != key.name ? -1 : it->index;
      if (found < 0) break;
      from = slash + 1;
    }
    if (found < 0) throw LoadError(where + ": no object at path \"" + std::string(path) + "\" in this file");
    return found;
  }

  // Answers from the component samples and one sample per behaviour class, which lets a reference
  // field be checked for its type before any object is built.
  bool object_has(int index, bool (*is)(const Component&)) const override {
    const ObjectPrototype& o = out_.objects[static_cast<std::size_t>(index)];
    for (const auto& c : o.components)
      if (is(*c.sample)) return true;
    for (const auto& b : o.behaviours)
      if (is(content_.sample(*b.cls))) return true;
    return false;
  }

  Template template_named(const std::string& name) override {
    Template t = content_.find_template(name);
    if (!t) throw LoadError(where + ": no template named \"" + name + "\" (expected a file templates/" + name + ".json)");
    return t;
  }

 private:
  struct PendingFields {
    int object;
    std::size_t behaviour;
    JsonRef fields;
    std::size_t where, where_size;  // its place, in pending_places_
    const std::string* origin;
  };
  void compile_fields(const PendingFields& p);
  // Adds the object at `pointer_` in `file` and its children, leaving `pointer_` as it found it.
  int add_here(JsonRef j, const std::string& file, int parent);
  ObjectPrototype& object(int i) { return out_.objects[static_cast<std::size_t>(i)]; }
  // Points `where` at a place in the object being added, reusing its buffer: every object
  // sets it several times.
  void at(std::string_view tail = {}, std::string_view more = {}) { where.assign(here_).append(tail).append(more); }
  std::string pointer_;  // the place of the object being added in its file ("/objects/3/children/0")
  std::string here_;     // the same after the file's name, for messages

  // Every object by its parent (-1: the roots) and name, for object_index: a file whose
  // every object names another costs their number times its logarithm, not its square.
  // Sorted stably, so the first of equal names under one parent stays first.
  struct NameKey {
    int parent;
    std::string_view name;
    int index;
    bool operator<(const NameKey& o) const { return parent != o.parent ? parent < o.parent : name < o.name; }
  };
  void index_names() {
    if (indexed_ == out_.objects.size() && indexed_roots_ == out_.roots.size()) return;
    by_name_.clear();
    by_name_.reserve(out_.objects.size());
    for (int r : out_.roots) by_name_.push_back({-1, out_.objects[static_cast<std::size_t>(r)].name, r});
    for (std::size_t i = 0; i < out_.objects.size(); ++i)
      for (int c : out_.objects[i].children)
        by_name_.push_back({static_cast<int>(i), out_.objects[static_cast<std::size_t>(c)].name, c});
    std::stable_sort(by_name_.begin(), by_name_.end());
    indexed_ = out_.objects.size();
    indexed_roots_ = out_.roots.size();
  }

  const Content& content_;
  Prototype& out_;
  std::vector<PendingFields> pending_;
  std::string pending_places_;  // the places of pending_'s field values, one after another
  std::vector<NameKey> by_name_;
  std::size_t indexed_ = 0, indexed_roots_ = 0;
};

int Compiler::add(JsonRef j, const std::string& file, const std::string& pointer, int parent) {
  pointer_.assign(pointer);
  return add_here(j, file, parent);
}

int Compiler::add_here(JsonRef j, const std::string& file, int parent) {
  here_.assign(file).append(": ").append(pointer_);
  at();
  ObjectPrototype o;
  ObjectLists lists;
  object_fields().read(j, *this, o, lists);
  o.parent = parent;

  if (const JsonRef comps = lists.components; !comps.absent()) {
    at("/components");
    if (!comps.is_object()) fail("an object of components by kind", comps);
    o.components.reserve(comps.size());
    for (const auto [kind_name, value] : comps.members()) {
      at("/components/", kind_name);
      const ComponentKind* kind = ComponentKinds::instance().find(kind_name);
      if (!kind)
        throw LoadError(where + ": unknown component kind \"" + std::string(kind_name) +
                        "\" (expected rigidbody, collider, audio, label, mesh, camera, gauge, backdrop or control)");
      o.components.push_back(content_.component(*kind, value, *this, in_file));
    }
  }

  const int index = static_cast<int>(out_.objects.size());
  if (const JsonRef list = lists.behaviours; !list.absent()) {
    at("/behaviours");
    if (!list.is_array()) fail("a list of behaviours", list);
    o.behaviours.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      at("/behaviours/", std::to_string(i));
      BehaviourKeys keys;
      behaviour_fields().read(list[i], *this, keys);
      const BehaviourClass* cls = BehaviourClasses::instance().find(keys.cls);
      if (!cls) throw LoadError(where + "/class: unknown behaviour class \"" + keys.cls + "\"");
      if (!keys.fields.absent()) {
        const std::size_t start = pending_places_.size();
        pending_places_.append(where).append("/fields");
        pending_.push_back({index, o.behaviours.size(), keys.fields, start, pending_places_.size() - start, origin});
      }
      o.behaviours.push_back({cls, {}});
    }
  }

  const JsonRef children = lists.children;
  at();
  out_.objects.push_back(std::move(o));
  if (parent >= 0) object(parent).children.push_back(index);

  if (!children.absent()) {
    at("/children");
    if (!children.is_array()) fail("a list of objects", children);
    // Each child's place is this object's and its index, in the one buffer.
    const std::size_t place = pointer_.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
      pointer_.append("/children/").append(std::to_string(i));
      add_here(children[i], file, index);
      pointer_.resize(place);
    }
  }
  return index;
}

void Compiler::compile_fields() {
  for (const auto& p : pending_) with_origin(*p.origin, [&] { compile_fields(p); });
}

void Compiler::compile_fields(const PendingFields& p) {
  const std::string_view place = std::string_view(pending_places_).substr(p.where, p.where_size);
  where.assign(place);
  if (!p.fields.is_object()) fail("an object of field values", p.fields);
  auto& b = object(p.object).behaviours[p.behaviour];
  const BehaviourClass& cls = *b.cls;
  b.fields.reserve(p.fields.size());
  for (const auto [key, value] : p.fields.members()) {
    where.assign(place).append("/").append(key);
    const FieldInfo* info = cls.field(key);
    if (!info) {
      std::string list;
      for (const auto& fi : cls.fields)
        if (fi.access == Access::Scene) list += (list.empty() ? "" : ", ") + fi.name;
      throw LoadError(where + ": " + cls.name + " has no field \"" + std::string(key) + "\" (scene fields: " + list + ")");
    }
    if (info->access == Access::Own)
      throw LoadError(where + ": field \"" + std::string(key) + "\" of " + cls.name + " is the behaviour's own, not set by scenes");
    b.fields.push_back(info->compile(value, *this));
  }
}

}  // namespace

ComponentPrototype Content::component(const ComponentKind& kind, JsonRef value, LoadContext& ctx, bool in_file) const {
  if (!kind.reads_value_alone || !in_file) return kind.compile(value, ctx);
  if (auto it = components_.find(value.identity()); it != components_.end()) return it->second;
  ComponentPrototype made = kind.compile(value, ctx);  // a refusal is never kept
  components_.emplace(value.identity(), made);
  return made;
}

// Creates one behaviour per class on first use and keeps it for type checks. It belongs to no
// scene object.
const Behaviour& Content::sample(const BehaviourClass& cls) const {
  auto& s = samples_[&cls];
  if (!s) s = cls.create();
  return *s;
}

const Prototype& Content::scene_prototype(std::string_view name) const {
  if (auto it = compiled_scenes_.find(name); it != compiled_scenes_.end()) return *it->second;
  auto it = scenes_.find(name);
  if (it == scenes_.end()) throw LoadError("no scene file for \"" + std::string(name) + "\"");
  const File& file = it->second;
  auto p = std::make_unique<Prototype>();
  Compiler c(*this, *p);
  c.where = file.file;
  SceneKeys keys;
  scene_fields().read(file.value(), c, keys);
  if (keys.objects.absent() || !keys.objects.is_array()) throw LoadError(file.file + ": expected \"objects\": a list of objects");
  Expander scene(*this, c);
  scene.expand(keys.objects, file.file, "/objects", Compiler::kNoOrigin);
  for (const SourcedObject& o : scene.out)
    p->roots.push_back(with_origin(*(c.origin = o.included_from), [&] {
      c.in_file = o.in_file;
      return c.add(o.object, *o.file, o.pointer, -1);
    }));
  c.compile_fields();
  return *compiled_scenes_.emplace(std::string(name), std::move(p)).first->second;
}

namespace {

// A template's object as written: in its own file, or, for a file {"base": NAME, "overrides":
// {...}}, its base's object with the overrides merged in.
struct TemplateSource {
  JsonRef object;
  std::string file;    // where the object is written
  // "as the base of FILE" when that is not the template's own file; through a chain of bases,
  // "as the base of FILE, itself the base of FILE...".
  std::string origin;
  std::unique_ptr<nlohmann::json> patched;
};

void resolve_template(const Content& content, const TemplateEntry& entry, std::vector<const TemplateEntry*>& chain,
                      TemplateSource& out, LoadContext& ctx) {
  const JsonRef j = entry.value();
  if (!j.is_object() || !j.contains("base")) {
    out.object = j;
    out.file = entry.file;
    return;
  }
  TakenKeys keys;
  ctx.where = entry.file + ": ";
  based_template_fields().read(j, ctx, keys);
  const std::string& base_name = keys.name;
  const Template base = content.find_template(base_name);
  if (!base)
    throw LoadError(entry.file + ": /base: no template \"" + base_name + "\" (expected a file templates/" + base_name + ".json)");
  chain.push_back(&entry);
  if (std::find(chain.begin(), chain.end(), base.entry) != chain.end())
    throw LoadError(entry.file + ": /base: \"" + base_name + "\" is based on itself");
  resolve_template(content, *base.entry, chain, out, ctx);
  chain.pop_back();
  // A fault in the base names every template it was reached through, nearest first.
  out.origin = out.origin.empty() ? "as the base of " + entry.file : out.origin + ", itself the base of " + entry.file;
  if (!keys.overrides.absent()) {
    nlohmann::json base_objects = nlohmann::json::array();
    base_objects.push_back(out.object.to_json());  // the one copy of the base's object
    nlohmann::json patched =
        with_overrides(std::move(base_objects), keys.overrides, entry.file + ": /overrides", "template " + base_name);
    out.patched = std::make_unique<nlohmann::json>(std::move(patched[0]));
    out.object = *out.patched;
  }
}

}  // namespace

const Prototype& Content::template_prototype(const TemplateEntry& entry, std::string_view) const {
  if (entry.compiled) return *entry.compiled;
  auto p = std::make_unique<Prototype>();
  Compiler c(*this, *p);
  TemplateSource source;
  std::vector<const TemplateEntry*> chain;
  resolve_template(*this, entry, chain, source, c);
  c.origin = &source.origin;
  c.in_file = !source.patched;
  p->roots.push_back(with_origin(source.origin, [&] { return c.add(source.object, source.file, "", -1); }));
  c.compile_fields();
  entry.compiled = std::move(p);
  return *entry.compiled;
}

std::vector<SceneObject*> Content::instantiate(World& world, const Prototype& p) const {
  std::vector<SceneObject*> built;
  built.reserve(p.objects.size());
  std::vector<Behaviour*> behaviours;
  for (const ObjectPrototype& op : p.objects) {
    SceneObject& o = adopt(world, std::make_unique<SceneObject>(world, op.name));
    o.set_tag(op.tag);
    o.set_active(op.active);
    if (op.parent >= 0) o.transform().set_parent(&built[static_cast<std::size_t>(op.parent)]->transform(), false);
    o.transform().set_local_position(op.position);
    o.transform().set_local_rotation(op.rotation);
    o.transform().set_local_scale(op.scale);
    for (const auto& c : op.components) c.add(o);
    for (const auto& b : op.behaviours) {
      std::unique_ptr<Behaviour> made = b.cls->create();
      Behaviour& ref = *made;
      o.attach(std::move(made));
      bind_class(ref, *b.cls);
      behaviours.push_back(&ref);
    }
    built.push_back(&o);
  }
  // Fields last: references may point at any object of the instance.
  std::size_t next = 0;
  for (const ObjectPrototype& op : p.objects)
    for (const auto& b : op.behaviours) {
      Behaviour& target = *behaviours[next++];
      for (const auto& set : b.fields) set(target, built);
    }
  return built;
}

std::vector<SceneObject*> Content::build_scene(World& world, std::string_view name) const {
  const Prototype& p = scene_prototype(name);
  const std::vector<SceneObject*> built = instantiate(world, p);
  std::vector<SceneObject*> roots;
  for (int r : p.roots) roots.push_back(built[static_cast<std::size_t>(r)]);
  for (SceneObject* r : roots) enter_world(world, *r);
  return roots;
}

SceneObject& Content::build_template(World& world, const Template& t) const {
  if (!t) throw MissingTemplate("no template named \"" + t.name + "\"");
  SceneObject& root = *instantiate(world, template_prototype(*t.entry, t.name)).front();
  set_template_name(root, t.name);
  return root;
}

void Content::check_all() const {
  for (const auto& [name, entry] : templates_) template_prototype(entry, name);
  for (const auto& [name, file] : scenes_) scene_prototype(name);
  components_.clear();  // everything is compiled: nothing is left to share them
}

}  // namespace sf
