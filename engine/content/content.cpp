#include "engine/content/content.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/asset_names.h"
#include "engine/content/json_fields.h"
#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace sf {

namespace fs = std::filesystem;

nlohmann::json parse_json_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(path + ": cannot be read");
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < text.size() && i + 1 < e.byte; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string msg = e.what();
    if (auto p = msg.find("syntax error"); p != std::string::npos) msg = msg.substr(p);
    throw LoadError(path + ":" + std::to_string(line) + ":" + std::to_string(col) + ": " + msg);
  }
}

std::unique_ptr<Content> Content::load(const std::string& dir) {
  auto c = std::make_unique<Content>();
  c->dir_ = dir;
  const fs::path root(dir);
  if (!fs::is_directory(root)) throw LoadError(dir + ": not a content folder");

  const std::string build_file = (root / "build.json").string();
  const nlohmann::json build = parse_json_file(build_file);
  if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array())
    throw LoadError(build_file + ": expected {\"scenes\": [names in build order]}");
  for (std::size_t i = 0; i < build["scenes"].size(); ++i) {
    const auto& s = build["scenes"][i];
    if (!s.is_string()) throw LoadError(build_file + ": /scenes/" + std::to_string(i) + ": expected a scene name");
    c->build_order_.push_back(s.get<std::string>());
  }

  auto read_folder = [&](const fs::path& folder, auto add) {
    if (!fs::is_directory(folder)) return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) add(f.stem().string(), parse_json_file(f.string()), f.string());
  };
  read_folder(root / "scenes", [&](const std::string& n, nlohmann::json j, std::string f) {
    c->add_scene(n, std::move(j), std::move(f));
  });
  read_folder(root / "templates", [&](const std::string& n, nlohmann::json j, std::string f) {
    c->add_template(n, std::move(j), std::move(f));
  });
  if (fs::is_directory(root / "fragments"))
    for (const auto& e : fs::recursive_directory_iterator(root / "fragments")) {
      if (e.path().extension() != ".json") continue;
      const std::string key = fs::relative(e.path(), root).generic_string();
      c->add_fragment(key, parse_json_file(e.path().string()), e.path().string());
    }
  if (fs::is_directory(root / "resources"))
    for (const auto& e : fs::recursive_directory_iterator(root / "resources")) {
      if (e.path().extension() != ".json") continue;
      std::string key = fs::relative(e.path(), root / "resources").replace_extension().generic_string();
      nlohmann::json data = parse_json_file(e.path().string());
      if (!data.is_object() || !data.contains("kind") || !data["kind"].is_string())
        throw LoadError(e.path().string() + ": expected an object with a \"kind\" (\"material\")");
      if (const auto sky = data.find("sky"); sky != data.end()) {
        if (!sky->is_string()) throw LoadError(e.path().string() + ": /sky: expected a sky name");
        AssetNames::instance().check(AssetKind::Sky, sky->get<std::string>(), e.path().string() + ": /sky");
      }
      c->resources_[key] = std::move(data);
    }
  if (fs::exists(root / "settings.json")) c->settings_ = parse_json_file((root / "settings.json").string());

  for (const auto& name : c->build_order_)
    if (!c->has_scene(name)) throw LoadError(build_file + ": scene \"" + name + "\" has no file scenes/" + name + ".json");
  return c;
}

void Content::add_scene(const std::string& name, nlohmann::json scene, std::string file) {
  scenes_[name] = {std::move(scene), file.empty() ? "scene " + name : std::move(file)};
}

void Content::add_template(const std::string& name, nlohmann::json object, std::string file) {
  templates_[name] = {std::move(object), file.empty() ? "template " + name : std::move(file)};
}

void Content::add_fragment(const std::string& path, nlohmann::json objects, std::string file) {
  fragments_[path] = {std::move(objects), file.empty() ? "fragment " + path : std::move(file)};
}

const Content::File* Content::fragment(std::string_view path) const {
  auto it = fragments_.find(path);
  return it == fragments_.end() ? nullptr : &it->second;
}

int Content::scene_index(std::string_view name) const {
  for (std::size_t i = 0; i < build_order_.size(); ++i)
    if (build_order_[i] == name) return static_cast<int>(i);
  return -1;
}

Template Content::find_template(std::string_view name) const {
  auto it = templates_.find(name);
  if (it == templates_.end()) return Template{std::string(name), nullptr};
  return Template{std::string(name), &it->second.data};
}

const nlohmann::json* Content::resource(std::string_view path) const {
  auto it = resources_.find(path);
  return it == resources_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- building objects

namespace {

// One object of a scene as written: in the scene file itself or in a fragment it includes.
struct SourcedObject {
  const nlohmann::json* object;
  std::string file;           // the file it is written in
  std::string pointer;        // its place in that file
  std::string included_from;  // "content/scenes/1.json: /objects/12" for a fragment's object
};

// Applies a merge patch to an object as written. Nested objects merge key by key, null
// removes a key, and "behaviours" may be patched by class: {"kontrolwar": {"fields": {...}}}.
void merge_patch(nlohmann::json& target, const nlohmann::json& patch, const std::string& where) {
  if (!patch.is_object()) throw LoadError(where + ": expected an object of values to change, got " + json_type_name(patch));
  for (auto& [key, value] : patch.items()) {
    const std::string at = where + "/" + key;
    if (value.is_null()) {
      target.erase(key);
    } else if (key == "behaviours" && value.is_object()) {
      auto list = target.find("behaviours");
      for (auto& [cls, change] : value.items()) {
        nlohmann::json* entry = nullptr;
        if (list != target.end() && list->is_array())
          for (auto& b : *list)
            if (b.is_object() && b.value("class", "") == cls) {
              entry = &b;
              break;
            }
        if (!entry) throw LoadError(at + "/" + cls + ": the object has no behaviour " + cls);
        merge_patch(*entry, change, at + "/" + cls);
      }
    } else if (value.is_object() && target.contains(key) && target[key].is_object()) {
      merge_patch(target[key], value, at);
    } else {
      target[key] = value;
    }
  }
}

// The object at a path of names ("FuelGauge/Bar") in a list of objects as written.
nlohmann::json* object_named(nlohmann::json& objects, const std::string& path) {
  nlohmann::json* list = &objects;
  nlohmann::json* found = nullptr;
  std::stringstream ss(path);
  for (std::string part; std::getline(ss, part, '/');) {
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

// Lists a scene's objects with their includes expanded in place, in order.
class Expander {
 public:
  explicit Expander(const Content& content) : content_(content) {}

  void expand(const nlohmann::json& objects, const std::string& file, const std::string& base,
              const std::string& included_from) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const nlohmann::json& entry = objects[i];
      const std::string pointer = base + "/" + std::to_string(i);
      if (entry.is_object() && entry.contains("include"))
        include(entry, file + ": " + pointer, included_from);
      else
        out.push_back({&entry, file, pointer, included_from});
    }
  }

  std::vector<SourcedObject> out;

 private:
  void include(const nlohmann::json& entry, const std::string& where, const std::string& included_from) {
    for (auto& [key, _] : entry.items())
      if (key != "include" && key != "overrides")
        throw LoadError(where + ": unknown key \"" + key + "\" (expected one of: include, overrides)");
    const nlohmann::json& name = entry["include"];
    if (!name.is_string()) throw LoadError(where + "/include: expected a fragment path, got " + json_type_name(name));
    const std::string path = name.get<std::string>();
    const Content::File* fragment = content_.fragment(path);
    if (!fragment) throw LoadError(where + "/include: no fragment \"" + path + "\" (expected a file " + path + ")");
    if (std::find(stack_.begin(), stack_.end(), path) != stack_.end())
      throw LoadError(where + "/include: \"" + path + "\" includes itself");
    if (!fragment->data.is_array()) throw LoadError(fragment->file + ": expected a list of objects");

    const nlohmann::json* objects = &fragment->data;
    if (auto o = entry.find("overrides"); o != entry.end()) {
      if (!o->is_object())
        throw LoadError(where + "/overrides: expected {\"object path\": {values to change}}, got " + json_type_name(*o));
      auto& copy = patched_.emplace_back(std::make_unique<nlohmann::json>(fragment->data));
      for (auto& [object_path, patch] : o->items()) {
        nlohmann::json* target = object_named(*copy, object_path);
        if (!target)
          throw LoadError(where + "/overrides/" + object_path + ": no object at path \"" + object_path + "\" in " + path);
        merge_patch(*target, patch, where + "/overrides/" + object_path);
      }
      objects = copy.get();
    }
    stack_.push_back(path);
    expand(*objects, fragment->file, "", included_from.empty() ? where : included_from);
    stack_.pop_back();
  }

  const Content& content_;
  std::vector<std::string> stack_;
  std::vector<std::unique_ptr<nlohmann::json>> patched_;  // fragments with their overrides
};

// Runs `build`; a mistake inside an included fragment also names the include.
template <class F>
auto with_origin(const std::string& included_from, F&& build) -> decltype(build()) {
  if (included_from.empty()) return build();
  try {
    return build();
  } catch (const LoadError& e) {
    throw LoadError(std::string(e.what()) + " (included at " + included_from + ")");
  }
}

class Builder : public LoadContext {
 public:
  Builder(World& world, const Content& content) : world_(world), content_(content) {}

  SceneObject& build(const nlohmann::json& j, const std::string& file, const std::string& pointer, Transform* parent);
  void apply_fields();

  Ref<SceneObject> object_at(const std::string& path) override {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    for (std::string part; std::getline(ss, part, '/');) parts.push_back(part);
    SceneObject* cur = nullptr;
    for (SceneObject* r : roots)
      if (!parts.empty() && r->name() == parts[0]) {
        cur = r;
        break;
      }
    for (std::size_t i = 1; cur && i < parts.size(); ++i) {
      SceneObject* next = nullptr;
      for (Transform* c : cur->transform().children())
        if (c->object().name() == parts[i]) {
          next = &c->object();
          break;
        }
      cur = next;
    }
    if (!cur) throw LoadError(where + ": no object at path \"" + path + "\" in this file");
    return Ref<SceneObject>(cur);
  }

  Template template_named(const std::string& name) override {
    Template t = content_.find_template(name);
    if (!t) throw LoadError(where + ": no template named \"" + name + "\" (expected a file templates/" + name + ".json)");
    return t;
  }

  std::vector<SceneObject*> roots;
  std::string origin;  // where the objects being built were included, if they were

 private:
  struct PendingFields {
    Behaviour* behaviour;
    const nlohmann::json* fields;
    std::string where;
    std::string origin;
  };
  World& world_;
  const Content& content_;
  std::vector<PendingFields> pending_;
  void apply_fields(const PendingFields& p);
};

SceneObject& Builder::build(const nlohmann::json& j, const std::string& file, const std::string& pointer,
                            Transform* parent) {
  where = file + ": " + pointer;
  JsonFields f(j, *this, "an object");
  std::string name, tag;
  bool active = true;
  vec3 position{0}, scale{1};
  quat rotation = kIdentity;
  f.req("name", name);
  f.opt("tag", tag);
  f.opt("active", active);
  f.opt("position", position);
  f.opt("rotation", rotation);
  f.opt("scale", scale);

  SceneObject& o = world_.adopt(std::make_unique<SceneObject>(world_, name));
  o.set_tag(tag);
  o.set_active(active);
  if (parent) o.transform().set_parent(parent, false);
  o.transform().set_local_position(position);
  o.transform().set_local_rotation(rotation);
  o.transform().set_local_scale(scale);

  if (const auto* comps = f.raw("components")) {
    where = file + ": " + pointer + "/components";
    if (!comps->is_object()) fail("an object of components by kind", *comps);
    for (auto& [kind_name, value] : comps->items()) {
      where = file + ": " + pointer + "/components/" + kind_name;
      const ComponentKind* kind = Registry::instance().component_kind(kind_name);
      if (!kind)
        throw LoadError(where + ": unknown component kind \"" + kind_name +
                        "\" (expected rigidbody, collider, audio, label, mesh, camera, gauge or control)");
      kind->create(o, value, *this);
    }
  }

  if (const auto* list = f.raw("behaviours")) {
    where = file + ": " + pointer + "/behaviours";
    if (!list->is_array()) fail("a list of behaviours", *list);
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string bp = pointer + "/behaviours/" + std::to_string(i);
      where = file + ": " + bp;
      const auto& entry = (*list)[i];
      JsonFields bf(entry, *this, "a behaviour {\"class\": ..., \"fields\": {...}}");
      std::string cls_name;
      bf.req("class", cls_name);
      const BehaviourClass* cls = Registry::instance().behaviour(cls_name);
      if (!cls) throw LoadError(where + "/class: unknown behaviour class \"" + cls_name + "\"");
      auto b = cls->create();
      Behaviour& ref = *b;
      o.attach(std::move(b));
      world_.bind_behaviour_class(ref, *cls);
      if (const auto* fields = bf.raw("fields")) pending_.push_back({&ref, fields, file + ": " + bp + "/fields", origin});
      bf.done();
    }
  }

  if (const auto* children = f.raw("children")) {
    where = file + ": " + pointer + "/children";
    if (!children->is_array()) fail("a list of objects", *children);
    for (std::size_t i = 0; i < children->size(); ++i)
      build((*children)[i], file, pointer + "/children/" + std::to_string(i), &o.transform());
  }
  where = file + ": " + pointer;
  f.done();
  return o;
}

void Builder::apply_fields() {
  for (const auto& p : pending_) with_origin(p.origin, [&] { apply_fields(p); });
}

void Builder::apply_fields(const PendingFields& p) {
  {
    where = p.where;
    if (!p.fields->is_object()) fail("an object of field values", *p.fields);
    const BehaviourClass& cls = *p.behaviour->behaviour_class();
    for (auto& [key, value] : p.fields->items()) {
      where = p.where + "/" + key;
      const FieldInfo* info = cls.field(key);
      if (!info) {
        std::string list;
        for (const auto& fi : cls.fields)
          if (fi.access == Access::Scene) list += (list.empty() ? "" : ", ") + fi.name;
        throw LoadError(where + ": " + cls.name + " has no field \"" + key + "\" (scene fields: " + list + ")");
      }
      if (info->access == Access::Own)
        throw LoadError(where + ": field \"" + key + "\" of " + cls.name + " is the behaviour's own, not set by scenes");
      info->write(*p.behaviour, value, *this);
    }
  }
}

}  // namespace

std::vector<SceneObject*> Content::build_scene_objects(World& world, std::string_view name) const {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) throw LoadError("no scene file for \"" + std::string(name) + "\"");
  const File& file = it->second;
  Builder b(world, *this);
  b.where = file.file;
  JsonFields f(file.data, b, "a scene {\"objects\": [...]}");
  const nlohmann::json* objects = f.raw("objects");
  f.raw("description");
  f.done();
  if (!objects || !objects->is_array()) throw LoadError(file.file + ": expected \"objects\": a list of objects");
  Expander scene(*this);
  scene.expand(*objects, file.file, "/objects", "");
  for (const SourcedObject& o : scene.out)
    b.roots.push_back(with_origin(b.origin = o.included_from, [&] { return &b.build(*o.object, o.file, o.pointer, nullptr); }));
  b.apply_fields();
  return b.roots;
}

std::vector<SceneObject*> Content::build_scene(World& world, std::string_view name) const {
  std::vector<SceneObject*> roots = build_scene_objects(world, name);
  for (SceneObject* r : roots) world.enter_world(*r);
  return roots;
}

SceneObject& Content::build_template(World& world, const Template& t) const {
  auto it = templates_.find(t.name);
  if (it == templates_.end()) throw MissingTemplate("no template named \"" + t.name + "\"");
  const File& file = it->second;
  Builder b(world, *this);
  SceneObject& root = b.build(file.data, file.file, "", nullptr);
  b.roots.push_back(&root);
  b.apply_fields();
  root.template_name_ = t.name;
  return root;
}

void Content::check_all(World& scratch) const {
  for (const auto& [name, file] : templates_) scratch.discard(build_template(scratch, find_template(name)));
  for (const auto& [name, file] : scenes_)
    for (SceneObject* r : build_scene_objects(scratch, name)) scratch.discard(*r);
}

}  // namespace sf
