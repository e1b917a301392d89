/*
 * Reads runner scripts and recordings into entries sorted by frame, and plays them into a World.
 * Parsing checks the recording's header, each entry's frame and kind, and then the kind's own
 * rules, so that a malformed entry stops the run before it begins and not halfway through. The
 * kinds come from a table of ScriptActions, each with a key, a check and an apply function. An
 * entry keeps a pointer to its kind, and Script::apply() finds the entries of one frame and calls
 * them in turn.
 */
#include "engine/runtime/script.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/world_glue.h"
#include "engine/json/json_input.h"
#include "engine/content/registry.h"
#include "engine/core/world.h"

namespace sf {

namespace {

[[noreturn]] void script_error(const std::string& where, std::size_t index, const std::string& msg) {
  throw std::runtime_error(where + ": entry " + std::to_string(index) + ": " + msg);
}

// Returns the problem as text, or an empty string if there is none; parse() adds the file and the
// entry number. apply_call() reads the same fields without testing them, so whatever it relies on
// has to be checked here. Whether the target object exists is not checked, since that needs a
// world.
std::string check_call(const nlohmann::json& entry) {
  const auto& c = entry["call"];
  if (!c.is_object()) return "\"call\" must be an object";
  const bool has_tag = c.contains("tag"), has_obj = c.contains("object");
  // The two flags are equal when both keys are given or neither is, and both cases are refused.
  if (has_tag == has_obj) return "\"call\" needs exactly one of \"tag\" and \"object\"";
  if (!c[has_tag ? "tag" : "object"].is_string()) return std::string("\"call\": \"") + (has_tag ? "tag" : "object") + "\" must be a string";
  for (const char* k : {"behaviour", "op"})
    if (!c.contains(k) || !c[k].is_string()) return std::string("\"call\" needs a string \"") + k + "\"";
  if (c.contains("args") && !c["args"].is_array()) return "\"args\" must be a list";
  // The class and the operation are looked up while the script loads, so behaviour classes must be
  // registered before a script that calls them is parsed.
  const BehaviourClass* cls = BehaviourClasses::instance().find(c["behaviour"].get<std::string>());
  if (!cls) return "unknown behaviour class \"" + c["behaviour"].get<std::string>() + "\"";
  if (!cls->op(c["op"].get<std::string>())) return cls->name + " has no bound operation \"" + c["op"].get<std::string>() + "\"";
  return {};
}

// The target is looked up when its frame is played, so it can be an object that did not exist when
// the run began.
void apply_call(World& world, ScriptedGui&, const nlohmann::json& entry) {
  const auto& c = entry["call"];
  Ref<SceneObject> target =
      c.contains("tag") ? world.find_with_tag(c["tag"].get<std::string>()) : world.find_path(c["object"].get<std::string>());
  world.call_op(target, c["behaviour"].get<std::string>(), c["op"].get<std::string>(), c.value("args", nlohmann::json::array()));
}

// A frame number from 1 to kMaxFrames, or -1.
long long frame_number(const nlohmann::json& v) {
  // Comparing as unsigned keeps a huge number from turning negative in the conversion. A 0 comes
  // back as 0, which parse() refuses along with -1 by its test for less than 1.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxFrames) ? v.get<long long>() : -1;
  if (v.is_number_integer() && v.get<long long>() >= 1) return v.get<long long>();
  return -1;
}

std::string actions_list(const ScriptActions& actions) {
  std::string out;
  for (const auto& a : actions.all()) out += (out.empty() ? "\"" : ", \"") + a.key + "\"";
  return out;
}

[[noreturn]] void header_error(const std::string& where, const std::string& msg) { throw std::runtime_error(where + ": " + msg); }

// Each key may be left out, and its field then stays unset so that Game can fall back to a
// default. An unknown key is refused, so a misspelt one does not quietly lose its setting.
RecordedStart parse_recorded_start(const nlohmann::json& j, const std::string& where) {
  static const char* kKeys[] = {"seed", "scene", "fixed_step", "prefs", "frame_times", "inputs"};
  for (const auto& item : j.items()) {
    const std::string& key = item.key();  // clang 14 cannot capture a structured binding
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) == std::end(kKeys))
      header_error(where, "unknown key \"" + key + "\" (a recording has seed, scene, fixed_step, prefs, frame_times, inputs)");
  }
  RecordedStart r;
  if (j.contains("seed")) {
    if (!j["seed"].is_number_unsigned()) header_error(where, "\"seed\" must be a whole number from 0");
    r.seed = j["seed"].get<std::uint64_t>();
  }
  if (j.contains("scene")) {
    // A build index is kept as text, 2 as "2", so that names and numbers both go through
    // resolve_start_scene().
    if (j["scene"].is_string()) r.scene = j["scene"].get<std::string>();
    else if (j["scene"].is_number_unsigned()) r.scene = std::to_string(j["scene"].get<std::uint64_t>());
    else header_error(where, "\"scene\" must be a scene name or a build index");
  }
  if (j.contains("fixed_step")) {
    const auto& f = j["fixed_step"];
    // Written as a negated range so that a NaN, which fails every ordered comparison, is refused
    // too.
    if (!f.is_number() || !(f.get<double>() >= 0.001 && f.get<double>() <= 1))
      header_error(where, "\"fixed_step\" must be a number from 0.001 to 1");
    r.fixed_step = f.get<double>();
  }
  if (j.contains("prefs")) {
    if (!j["prefs"].is_object()) header_error(where, "\"prefs\" must be an object of whole numbers");
    std::map<std::string, std::int32_t> prefs;
    for (const auto& [key, value] : j["prefs"].items()) {
      // Reading an unsigned number above the signed 64-bit range as long long wraps it:
      // 18446744073709551615 becomes -1 and would pass the first two limits. The last test
      // therefore compares such numbers unsigned.
      if (!value.is_number_integer() || value.get<long long>() < INT32_MIN || value.get<long long>() > INT32_MAX ||
          (value.is_number_unsigned() && value.get<std::uint64_t>() > INT32_MAX))
        header_error(where, "\"prefs\": \"" + key + "\" must be a whole number from -2147483648 to 2147483647");
      prefs[key] = value.get<std::int32_t>();
    }
    r.prefs = std::move(prefs);
  }
  if (j.contains("frame_times")) {
    const auto& t = j["frame_times"];
    if (!t.is_array() || t.size() > static_cast<std::size_t>(kMaxFrames)) header_error(where, "\"frame_times\" must be a list of seconds");
    r.frame_times.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!t[i].is_number() || !(t[i].get<double>() > 0 && t[i].get<double>() <= 1))
        header_error(where, "\"frame_times\": entry " + std::to_string(i) + " must be a number above 0 and at most 1");
      r.frame_times.push_back(t[i].get<double>());
    }
  }
  return r;
}

}  // namespace

std::shared_ptr<const ScriptActions> standard_script_actions() {
  // The table is built once, on the first call, and is then shared by the scripts parsed with it.
  static const std::shared_ptr<const ScriptActions> actions = [] {
    auto a = std::make_shared<ScriptActions>();
    a->add({"call", check_call, apply_call});
    add_input_actions(*a);
    ads::add_script_actions(*a);
    return a;
  }();
  return actions;
}

Script Script::parse(const nlohmann::json& j, const std::string& where) { return parse(j, where, standard_script_actions()); }

Script Script::parse(const nlohmann::json& j, const std::string& where, std::shared_ptr<const ScriptActions> actions) {
  Script s;
  // The entries below store pointers into this table, so the Script has to hold on to it. A copied
  // Script shares the same table, and its pointers stay valid.
  s.actions_ = std::move(actions);
  s.where_ = where;
  const nlohmann::json* list = &j;
  // An object without "inputs" is not taken for a recording and fails the list test below.
  if (j.is_object() && j.contains("inputs")) {
    s.recorded_ = parse_recorded_start(j, where);
    list = &j["inputs"];
  }
  if (!list->is_array())
    throw std::runtime_error(where + ": expected a list of entries, each with a \"frame\" (or a recording with \"inputs\")");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& e = (*list)[i];
    if (!e.is_object()) script_error(where, i, "expected an object");
    const long long frame = e.contains("frame") ? frame_number(e["frame"]) : -1;
    if (frame < 1) script_error(where, i, "needs \"frame\": a whole number from 1 to " + std::to_string(kMaxFrames));
    const ScriptAction* kind = nullptr;
    int kinds = 0;
    for (const auto& a : s.actions_->all())
      if (e.contains(a.key)) {
        kind = &a;
        ++kinds;
      }
    // No kind leaves nothing to apply, and several would leave it open which one is meant: an
    // entry with "call" and another kind's key counts 2 and is refused.
    if (kinds != 1) script_error(where, i, "needs exactly one of " + actions_list(*s.actions_));
    if (std::string problem = kind->check(e); !problem.empty()) script_error(where, i, problem);
    // The index is the place in the file, taken before sorting, so that messages still point at
    // the right entry.
    s.entries_.push_back({static_cast<int>(frame), e, kind, i});
  }
  // The sort is stable, so frames 5, 2, 5 become 2, 5, 5 with the two 5s still in file order. The
  // binary search in apply() and last_frame() both depend on this order.
  std::stable_sort(s.entries_.begin(), s.entries_.end(), [](const ScriptEntry& a, const ScriptEntry& b) { return a.frame < b.frame; });
  return s;
}

Script Script::load(const std::string& path) { return parse(read_json_file(path), path); }

void Script::apply(World& world, ScriptedGui& gui, int frame) const {
  // Finds the first entry not before the frame. With entries at 2, 5, 5, frame 5 starts at the
  // second and applies two; frame 3 lands there as well, but the loop ends at once.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), frame, [](const ScriptEntry& e, int f) { return e.frame < f; });
  for (; it != entries_.end() && it->frame == frame; ++it) {
    // The step names the entry while its action runs and is cleared after the loop, so it does not
    // linger into the rest of the frame.
    gui.step = where_ + ": entry " + std::to_string(it->index);
    it->kind->apply(world, gui, it->action);
  }
  gui.step.clear();
}

void apply_script(World& world, ScriptedGui& gui, const Script& script, int frame) { script.apply(world, gui, frame); }

}  // namespace sf
