/*
 * Turns the settings JSON into a WindowSettings and refuses bad input with an error naming the
 * place. read_window_settings runs the top-level table, whose rows pass the input map, the
 * player's settings and the effects to tables of their own; each axis or button in a list gets its
 * own reader. They share one LoadContext, whose `where` follows the key being read. Some rows only
 * check a value and store nothing. Effect meshes are checked last, when every key has been read.
 */
#include "engine/content/window_settings.h"

#include "engine/content/asset_names.h"
#include "engine/content/json_fields.h"

namespace sf {

namespace {

using json = nlohmann::json;

// Settings hold no object or template references.
class PlainValues : public LoadContext {
 public:
  int object_index(std::string_view path) override { throw LoadError(where + ": no object \"" + std::string(path) + "\" here"); }
  bool object_has(int, bool (*)(const Component&)) const override { return false; }
  Template template_named(const std::string& name) override {
    throw LoadError(where + ": no template \"" + name + "\" here");
  }
};

// The match is exact, case included. The list is built while searching, so it is complete when the
// loop ends without a match: `stick "lz" is not one of: lx, ly, rx, ry`.
void check_one_of(const std::string& value, std::initializer_list<const char*> allowed, const std::string& where,
                  const char* what) {
  std::string list;
  for (const char* a : allowed) {
    if (value == a) return;
    list.append(list.empty() ? "" : ", ").append(a);
  }
  throw LoadError(where + ": " + what + " \"" + value + "\" is not one of: " + list);
}

// Built on the first call and then shared. Rows keep views of the names and meanings, not copies,
// so these must be text that lives as long as the table, as literals do.
const FieldTable<AxisBinding>& axis_fields() {
  static const FieldTable<AxisBinding> table{
      "an axis",
      {{"name", &AxisBinding::name, "the axis's name, as behaviours read it", true},
       {"positive", &AxisBinding::positive, "keys that push it to +1"},
       {"negative", &AxisBinding::negative, "keys that push it to -1"},
       {"stick", &AxisBinding::stick, "a gamepad stick's reading added to it: \"lx\", \"ly\", \"rx\" or \"ry\""},
       {"mouse", &AxisBinding::mouse, "instead: the mouse's motion this frame along \"x\" or \"y\", not clamped"},
       {"scale", &AxisBinding::scale, "what the stick's or the mouse's reading is multiplied by"},
       {"look", &AxisBinding::look, "a look axis: the player's invert-look setting turns it over"}}};
  return table;
}

AxisBinding read_axis(JsonRef j, LoadContext& ctx) {
  AxisBinding a;
  axis_fields().read(j, ctx, a);
  // Asks the JSON whether the key is there, not the member whether it is empty: `"stick": ""` is
  // thus refused as a bad stick, while an axis without the key keeps its default unchecked.
  const bool stick = j.contains("stick"), mouse = j.contains("mouse");
  if (stick) check_one_of(a.stick, {"lx", "ly", "rx", "ry"}, ctx.where + "/stick", "stick");
  if (mouse) check_one_of(a.mouse, {"x", "y"}, ctx.where + "/mouse", "mouse direction");
  // Any stick key clashes with a mouse, but the key lists count by content, so an empty "positive"
  // beside "mouse" passes.
  if (mouse && (stick || !a.positive.empty() || !a.negative.empty()))
    throw LoadError(ctx.where + ": a mouse axis takes no keys or stick");
  // Marking the key as required only proves that it is there; `"name": ""` gets this far.
  if (a.name.empty()) throw LoadError(ctx.where + "/name: expected a name");
  return a;
}

const FieldTable<ButtonBinding>& button_fields() {
  static const FieldTable<ButtonBinding> table{
      "a button",
      {{"name", &ButtonBinding::name, "the button's name, as behaviours read it", true},
       {"keys", &ButtonBinding::keys, "keys that hold it"},
       {"gamepad", &ButtonBinding::gamepad, "a gamepad button that holds it (\"a\", \"lb\", ...)"},
       {"pointer", &ButtonBinding::pointer, "held while the primary pointer is down off every control"}}};
  return table;
}

ButtonBinding read_button(JsonRef j, LoadContext& ctx) {
  ButtonBinding b;
  button_fields().read(j, ctx, b);
  if (b.name.empty()) throw LoadError(ctx.where + "/name: expected a name");
  return b;
}

// A list of axes or buttons, each name bound once.
template <class T>
FieldRow<WindowSettings> bindings(std::string_view name, std::vector<T> WindowSettings::*member,
                                  T (*read)(JsonRef, LoadContext&), std::string_view meaning) {
  // Makes the row for one list. `read` handles a single entry and must throw on a bad one, since
  // whatever it returns is kept.
  return {name, "list", meaning, [member, read](JsonRef j, WindowSettings& s, NoExtras&, LoadContext& ctx) {
            const std::string base = ctx.where;
            if (!j.is_array()) ctx.fail("a list", j);
            std::vector<T>& out = s.*member;
            // A list in the file replaces whatever the member held by default, so an empty list
            // leaves no bindings at all.
            out.clear();
            for (std::size_t i = 0; i < j.size(); ++i) {
              // Built from `base` each time, so indices don't pile up: the third axis is at
              // "settings.json: /input/axes/2", and errors from `read` start there.
              ctx.where = base + "/" + std::to_string(i);
              out.push_back(read(j[i], ctx));
              // Compares the new entry with those before it, stopping short of itself: the third
              // is checked against 0 and 1. Axes and buttons are separate lists, so an axis and a
              // button may share a name.
              for (std::size_t k = 0; k + 1 < out.size(); ++k)
                if (out[k].name == out.back().name)
                  throw LoadError(base + "/" + std::to_string(i) + "/name: \"" + out.back().name + "\" is bound twice");
            }
            // Puts the place back for the caller, which reads its next key from there.
            ctx.where = base;
          }};
}

// These rows write straight into WindowSettings, as the lists are its own members; that is why the
// "input" row calls this table itself instead of using part().
const FieldTable<WindowSettings>& input_fields() {
  static const FieldTable<WindowSettings> table{
      "the input map",
      {bindings("axes", &WindowSettings::axes, read_axis, "the named axes behaviours read, and what feeds them"),
       bindings("buttons", &WindowSettings::buttons, read_button, "the named buttons behaviours read, and what holds them")}};
  return table;
}

// The ranges in the meanings are text for docs(); the table tests no value against them.
const FieldTable<PlayerSettingKeys>& player_fields() {
  static const FieldTable<PlayerSettingKeys> table{
      "the preference keys of the player's settings",
      {{"music_volume", &PlayerSettingKeys::music_volume, "the music's volume, 0 to 100"},
       {"effects_volume", &PlayerSettingKeys::effects_volume, "the sound effects' volume, 0 to 100"},
       {"pad_size", &PlayerSettingKeys::pad_size, "the touch pads' size, in percent of the scene's layout"},
       {"left_handed", &PlayerSettingKeys::left_handed, "not 0: the two sides' pads change sides"},
       {"invert_look", &PlayerSettingKeys::invert_look, "not 0: look axes are turned over"}}};
  return table;
}

// Reading a mesh name here doesn't look it up. A new mesh key must also be added to
// check_effect_meshes.
const FieldTable<EffectNames>& effects_fields() {
  static const FieldTable<EffectNames> table{
      "the names of the picture's effects",
      {{"player_tag", &EffectNames::player_tag, "the player's object: its engine flame, trail and shakes"},
       {"tracer_meshes", &EffectNames::tracer_meshes, "meshes drawn as tracers; their disappearance is a hit"},
       {"explosion_mesh", &EffectNames::explosion_mesh, "held to a size on screen; embers are drawn with it"},
       {"debris_mesh", &EffectNames::debris_mesh, "the mesh of a hit's debris"},
       {"flame_mesh", &EffectNames::flame_mesh, "the mesh of the player's engine flame"},
       {"trail_mesh", &EffectNames::trail_mesh, "the mesh of the player's trail"}}};
  return table;
}

// A part of the settings read by its own table.
template <class T>
FieldRow<WindowSettings> part(std::string_view name, const FieldTable<T>& (*fields)(), T WindowSettings::*member,
                              std::string_view meaning) {
  // Reads into the existing member, so keys left out keep their defaults. It holds the function
  // rather than the table, which is first built when needed.
  return {name, "object", meaning, [fields, member](JsonRef j, WindowSettings& s, NoExtras&, LoadContext& ctx) {
            fields().read(j, ctx, s.*member);
          }};
}

// A value checked here for the reader that takes it from the settings later.
FieldRow<WindowSettings> checked(std::string_view name, std::string kind, std::string_view meaning,
                                 void (*check)(JsonRef, const std::string& where)) {
  // The value is dropped after the check, and with no Shower the key is described without a
  // default.
  return {name, std::move(kind), meaning,
          [check](JsonRef j, WindowSettings&, NoExtras&, LoadContext& ctx) { check(j, ctx.where); }};
}

void clips_by_scene(JsonRef j, const std::string& where) {
  if (!j.is_object()) input_fail(where, "an object of clip names by scene", j);
  // The strings are read only to check them and then discarded; an empty object passes.
  for (const auto [key, value] : j.members()) get_string(value, where + pointer_to("", key));
}

// Every key of settings.json. A new setting is added here, so a misspelt key is never ignored.
const FieldTable<WindowSettings>& settings_fields() {
  // No row is required, so an empty object is valid and leaves every default as it is.
  static const FieldTable<WindowSettings> table{
      "the settings",
      {checked("fixed_step", "number", "the physics step in seconds, 0.001 to 1",
               [](JsonRef j, const std::string& where) { get_number(j, where, 0.001, 1); }),
       checked("music", "object", "the music clip of each scene, by scene name", clips_by_scene),
       checked("button_clip", "string", "the clip a GUI button plays when pressed",
               [](JsonRef j, const std::string& where) { get_string(j, where); }),
       checked("arrival_clips", "object", "the clip each scene plays when it starts, by scene name", clips_by_scene),
       {"camera_tag", &WindowSettings::camera_tag, "the tag of the camera the window shows (empty: the first active one)"},
       {"input", "object", "the input map",
        [](JsonRef j, WindowSettings& s, NoExtras&, LoadContext& ctx) { input_fields().read(j, ctx, s); }},
       part("player_settings", player_fields, &WindowSettings::player, "the preference keys of the player's settings"),
       part("effects", effects_fields, &WindowSettings::effects, "the names the window's picture effects go by")}};
  return table;
}

void check_effect_meshes(const EffectNames& e, const std::string& file) {
  const std::string where = file + ": /effects/";
  // An empty entry in this list is still checked, unlike the single names below, where empty skips
  // the check. The second entry is reported at "settings.json: /effects/tracer_meshes/1".
  for (std::size_t i = 0; i < e.tracer_meshes.size(); ++i)
    AssetNames::instance().check(AssetKind::Mesh, e.tracer_meshes[i], where + "tracer_meshes/" + std::to_string(i));
  for (const auto& [key, mesh] : {std::pair{"explosion_mesh", &e.explosion_mesh}, {"debris_mesh", &e.debris_mesh},
                                  {"flame_mesh", &e.flame_mesh}, {"trail_mesh", &e.trail_mesh}})
    if (!mesh->empty()) AssetNames::instance().check(AssetKind::Mesh, *mesh, where + key);
}

}  // namespace

WindowSettings read_window_settings(const nlohmann::json& settings, const std::string& file) {
  WindowSettings s;
  PlainValues ctx;
  // The ending ": " lets a key follow directly, as in "settings.json: /input"; FieldTable cuts it
  // off when a message is about the whole object.
  ctx.where = file + ": ";
  try {
    // Tested ahead of the table so that the message gives the bare file name as its place.
    if (!settings.is_object()) input_fail(file, "an object", settings);
    settings_fields().read(settings, ctx, s);
  } catch (const InputError& e) {
    // The text already names the place, so it is passed on unchanged; callers then see the same
    // error type as from the tables.
    throw LoadError(e.what());
  }
  // Runs even when the file has no "effects" key, so default mesh names are checked too.
  check_effect_meshes(s.effects, file);
  return s;
}

}  // namespace sf
