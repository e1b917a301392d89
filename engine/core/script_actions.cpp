/*
 * Turns the entries of an input script into device, GUI and on-screen control input for a headless
 * run. add_input_actions registers a check and an apply function under each action key. The apply
 * functions read their values without testing them again, so an entry has to pass its check first.
 * Button presses and slider values wait in ScriptedGui, which answers the widgets drawn in that
 * pass, and end_frame then clears them for the next.
 */
#include "engine/core/script_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/components.h"
#include "engine/core/world.h"

namespace sf {

// The press is not used up here: each button drawn with that caption in the pass reports it, and
// shown_ only records that one was found.
bool ScriptedGui::button(Rect, std::string_view caption) {
  if (pressed_.count(caption) == 0) return false;
  shown_.emplace(caption);
  return true;
}

float ScriptedGui::horizontal_slider(Rect, float value, float, float) {
  // Counts each slider drawn, scripted or not, so the numbers stay those of the drawing order: a
  // value set for 1 goes to the second slider.
  const auto it = sliders_.find(sliders_drawn_++);
  return it == sliders_.end() ? value : it->second;
}

void ScriptedGui::end_frame() {
  if (warn)
    for (const auto& [caption, from] : pressed_)
      if (shown_.count(caption) == 0)
        warn("script " + (from.empty() ? std::string() : from + ": ") + "no button \"" + caption +
             "\" was on the screen in its frame; nothing was pressed");
  // Presses and slider values last one pass; the screen size is not reset here.
  pressed_.clear();
  shown_.clear();
  sliders_.clear();
  sliders_drawn_ = 0;
}

void ScriptActions::add(ScriptAction action) {
  for (auto& a : actions_)
    if (a.key == action.key) {
      // Replaced in place, so the kind keeps its position in all().
      a = std::move(action);
      return;
    }
  actions_.push_back(std::move(action));
}

// The pointer goes into the vector, so it is good only until the next add.
const ScriptAction* ScriptActions::find(std::string_view key) const {
  for (const auto& a : actions_)
    if (a.key == key) return &a;
  return nullptr;
}

namespace {

// Looks for the key first: reading a missing key of a const json object is not allowed.
bool has_held(const nlohmann::json& e) { return e.contains("held") && e["held"].is_boolean(); }
// A number that is finite as the float it becomes (1e300 would be infinity).
bool finite_number(const nlohmann::json& v) {
  return v.is_number() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max();
}

std::function<bool(std::string_view)>& key_names() {
  static std::function<bool(std::string_view)> is_key_name;
  return is_key_name;
}

std::string check_key(const nlohmann::json& e) {
  if (!e["key"].is_string()) return "\"key\" must be a key name such as \"R\"";
  // The replace handler keeps dump from throwing when the name holds invalid UTF-8.
  if (const auto& known = key_names(); known && !known(e["key"].get<std::string>()))
    return "no key is named " + e["key"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           " (key names are the keyboard's, written as \"R\", \"Space\", \"Escape\", \"Left Shift\")";
  if (e.contains("held") && !e["held"].is_boolean()) return "\"key\" takes \"held\": true or false, or no \"held\" for one tap";
  return {};
}

void apply_key(World& w, ScriptedGui&, const nlohmann::json& e) {
  const std::string name = e["key"].get<std::string>();
  // No "held" means a tap, which is why check_key lets it be absent but refuses a value that is
  // not a boolean.
  if (!e.contains("held")) w.input().tap_key(name);
  else if (e["held"].get<bool>()) w.input().press_key(name);
  else w.input().release_key(name);
}

void apply_control(World& w, ScriptedGui&, const nlohmann::json& e) {
  const std::string path = e["control"].get<std::string>();
  // Looked up when the entry is applied, as the object may not exist when the script is read; a
  // path without a control is logged and the run goes on.
  Ref<SceneObject> o = w.find_path(path);
  Control* c = o ? o->get<Control>().get() : nullptr;
  if (!c) w.log("script: no on-screen control at \"" + path + "\"");
  else c->set_held(e["held"].get<bool>());
}

}  // namespace

// Names are looked at in check_key only, so this has to be set before the script is read; an empty
// function accepts every name.
void set_key_names(std::function<bool(std::string_view name)> is_key_name) { key_names() = std::move(is_key_name); }

void add_input_actions(ScriptActions& actions) {
  actions.add({"key", check_key, apply_key});
  actions.add({"axis",
               [](const nlohmann::json& e) -> std::string {
                 if (!e["axis"].is_string() || !e.contains("value") || !finite_number(e["value"]))
                   return "\"axis\" needs a name and a number \"value\"";
                 return {};
               },
               [](World& w, ScriptedGui&, const nlohmann::json& e) {
                 w.input().set_axis(e["axis"].get<std::string>(), e["value"].get<float>());
               }});
  actions.add({"button",
               [](const nlohmann::json& e) -> std::string {
                 if (!e["button"].is_string() || !has_held(e)) return "\"button\" needs a name and \"held\": true or false";
                 return {};
               },
               [](World& w, ScriptedGui&, const nlohmann::json& e) {
                 w.input().set_button(e["button"].get<std::string>(), e["held"].get<bool>());
               }});
  actions.add({"gui",
               [](const nlohmann::json& e) -> std::string {
                 return e["gui"].is_string() ? "" : "\"gui\" must be a button caption";
               },
               [](World&, ScriptedGui& gui, const nlohmann::json& e) { gui.press(e["gui"].get<std::string>()); }});
  actions.add({"control",
               [](const nlohmann::json& e) -> std::string {
                 if (!e["control"].is_string() || !has_held(e))
                   return "\"control\" needs an object path and \"held\": true or false";
                 return {};
               },
               apply_control});
  actions.add({"mouse",
               [](const nlohmann::json& e) -> std::string {
                 const auto& m = e["mouse"];
                 // Compared as long long before apply narrows it to int: 4294967296 is refused
                 // here instead of wrapping to 0.
                 if (!m.is_number_integer() || m.get<long long>() < 0 || m.get<long long>() > 7 || !has_held(e))
                   return "\"mouse\" needs a button number from 0 to 7 and \"held\": true or false";
                 return {};
               },
               [](World& w, ScriptedGui&, const nlohmann::json& e) {
                 w.input().set_mouse_button(e["mouse"].get<int>(), e["held"].get<bool>());
               }});
  actions.add({"slider",
               [](const nlohmann::json& e) -> std::string {
                 const auto& s = e["slider"];
                 if (!s.is_number_integer() || s.get<long long>() < 0 || s.get<long long>() > 1000 || !e.contains("value") ||
                     !finite_number(e["value"]))
                   return "\"slider\" needs the slider's number in its frame (from 0) and a number \"value\"";
                 return {};
               },
               [](World&, ScriptedGui& gui, const nlohmann::json& e) {
                 gui.set_slider(e["slider"].get<int>(), e["value"].get<float>());
               }});
  actions.add({"screen",
               [](const nlohmann::json& e) -> std::string {
                 const auto& s = e["screen"];
                 // The array's size is tested before its elements are read; 1 and 65536 themselves
                 // pass.
                 if (!s.is_array() || s.size() != 2 || !finite_number(s[0]) || !finite_number(s[1]) ||
                     s[0].get<double>() < 1 || s[1].get<double>() < 1 || s[0].get<double>() > 65536 ||
                     s[1].get<double>() > 65536)
                   return "\"screen\" needs [width, height] in pixels";
                 return {};
               },
               [](World&, ScriptedGui& gui, const nlohmann::json& e) {
                 gui.size = {e["screen"][0].get<float>(), e["screen"][1].get<float>()};
               }});
}

}  // namespace sf
