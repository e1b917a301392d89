/*
 * Turns the settings object into a WindowSettings, section by section, and throws LoadError at the
 * first value it refuses. read_window_settings reads the sections through JsonFields and hands the
 * axis and button lists to read_list, which calls read_axis or read_button for each entry. One
 * PlainValues context is shared throughout: its `where` text is the place errors name, so it has
 * to be set before each section or entry is read. A section left out keeps its defaults.
 */
#include "engine/content/window_settings.h"

#include "engine/content/asset_names.h"
#include "engine/content/json_fields.h"

namespace sf {

namespace {

// Settings hold no object or template references.
class PlainValues : public LoadContext {
 public:
  int object_index(const std::string& path) override { throw LoadError(where + ": no object \"" + path + "\" here"); }
  bool object_has(int, bool (*)(const Component&)) const override { return false; }
  Template template_named(const std::string& name) override {
    throw LoadError(where + ": no template \"" + name + "\" here");
  }
};

// The match is exact, and the choices are listed when nothing fits: "lz" for a stick ends in
// `stick "lz" is not one of: lx, ly, rx, ry`.
void check_one_of(const std::string& value, std::initializer_list<const char*> allowed, const std::string& where,
                  const char* what) {
  std::string list;
  for (const char* a : allowed) {
    if (value == a) return;
    list.append(list.empty() ? "" : ", ").append(a);
  }
  throw LoadError(where + ": " + what + " \"" + value + "\" is not one of: " + list);
}

AxisBinding read_axis(const nlohmann::json& j, PlainValues& ctx) {
  AxisBinding a;
  JsonFields f(j, ctx, "an axis");
  f.req("name", a.name);
  f.opt("positive", a.positive);
  f.opt("negative", a.negative);
  const bool stick = f.opt("stick", a.stick);
  const bool mouse = f.opt("mouse", a.mouse);
  f.opt("scale", a.scale);
  f.opt("look", a.look);
  f.done();
  if (stick) check_one_of(a.stick, {"lx", "ly", "rx", "ry"}, f.where() + "/stick", "stick");
  if (mouse) check_one_of(a.mouse, {"x", "y"}, f.where() + "/mouse", "mouse direction");
  // Keys and stick are clamped to -1..1 and mouse motion is not, so one axis cannot mix them.
  if (mouse && (stick || !a.positive.empty() || !a.negative.empty()))
    throw LoadError(f.where() + ": a mouse axis takes no keys or stick");
  if (a.name.empty()) throw LoadError(f.where() + "/name: expected a name");
  return a;
}

ButtonBinding read_button(const nlohmann::json& j, PlainValues& ctx) {
  ButtonBinding b;
  JsonFields f(j, ctx, "a button");
  f.req("name", b.name);
  f.opt("keys", b.keys);
  f.opt("gamepad", b.gamepad);
  f.opt("pointer", b.pointer);
  f.done();
  if (b.name.empty()) throw LoadError(f.where() + "/name: expected a name");
  return b;
}

// Reads a list of named entries with `read`; a null `j`, for a list left out, gives an empty one.
template <class T>
std::vector<T> read_list(const nlohmann::json* j, PlainValues& ctx, const std::string& base, T (*read)(const nlohmann::json&, PlainValues&)) {
  std::vector<T> out;
  if (!j) return out;
  ctx.where = base;
  if (!j->is_array()) ctx.fail("a list", *j);
  for (std::size_t i = 0; i < j->size(); ++i) {
    ctx.where = base + "/" + std::to_string(i);
    out.push_back(read((*j)[i], ctx));
    // Compares the new entry with the ones before it; `k + 1` leaves out the entry itself. A
    // second "Shoot" at index 1 is refused at /input/buttons/1/name. Axes and buttons are read by
    // separate calls, so an axis and a button may share a name.
    for (std::size_t k = 0; k + 1 < out.size(); ++k)
      if (out[k].name == out.back().name)
        throw LoadError(base + "/" + std::to_string(i) + "/name: \"" + out.back().name + "\" is bound twice");
  }
  return out;
}

}  // namespace

WindowSettings read_window_settings(const nlohmann::json& settings, const std::string& file) {
  WindowSettings s;
  // Anything but an object gives the defaults without an error.
  if (!settings.is_object()) return s;
  PlainValues ctx;
  if (const auto tag = settings.find("camera_tag"); tag != settings.end()) {
    ctx.where = file + ": /camera_tag";
    Codec<std::string>::from_json(*tag, s.camera_tag, ctx);
  }
  if (const auto player = settings.find("player_settings"); player != settings.end()) {
    ctx.where = file + ": /player_settings";
    JsonFields f(*player, ctx, "the preference keys of the player's settings");
    f.opt("music_volume", s.player.music_volume);
    f.opt("effects_volume", s.player.effects_volume);
    f.opt("pad_size", s.player.pad_size);
    f.opt("left_handed", s.player.left_handed);
    f.opt("invert_look", s.player.invert_look);
    f.done();
  }
  if (const auto effects = settings.find("effects"); effects != settings.end()) {
    ctx.where = file + ": /effects";
    JsonFields f(*effects, ctx, "the names of the picture's effects");
    EffectNames& e = s.effects;
    f.opt("player_tag", e.player_tag);
    f.opt("tracer_meshes", e.tracer_meshes);
    f.opt("explosion_mesh", e.explosion_mesh);
    f.opt("debris_mesh", e.debris_mesh);
    f.opt("flame_mesh", e.flame_mesh);
    f.opt("trail_mesh", e.trail_mesh);
    f.done();
    const std::string where = file + ": /effects/";
    // Names in this list are checked even when empty, while an empty single mesh below is passed
    // over.
    for (std::size_t i = 0; i < e.tracer_meshes.size(); ++i)
      AssetNames::instance().check(AssetKind::Mesh, e.tracer_meshes[i], where + "tracer_meshes/" + std::to_string(i));
    // The first pair settles the element type, so the others can be bare braces.
    for (const auto& [key, mesh] : {std::pair{"explosion_mesh", &e.explosion_mesh}, {"debris_mesh", &e.debris_mesh},
                                    {"flame_mesh", &e.flame_mesh}, {"trail_mesh", &e.trail_mesh}})
      if (!mesh->empty()) AssetNames::instance().check(AssetKind::Mesh, *mesh, where + key);
  }
  const auto input = settings.find("input");
  if (input == settings.end()) return s;
  ctx.where = file + ": /input";
  JsonFields f(*input, ctx, "the input map");
  const nlohmann::json* axes = f.raw("axes");
  const nlohmann::json* buttons = f.raw("buttons");
  // Closed before read_list, which moves ctx.where on to the entries.
  f.done();
  s.axes = read_list(axes, ctx, file + ": /input/axes", read_axis);
  s.buttons = read_list(buttons, ctx, file + ": /input/buttons", read_button);
  return s;
}

}  // namespace sf
