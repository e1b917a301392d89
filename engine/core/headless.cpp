/*
 * Plays a scene without a window, at a fixed frame time and with scripted inputs, then reports the
 * outcome. Command-line words become a RunOptions, from which run_headless loads content, script
 * and prefs and builds the world. Each frame then applies that frame's script entries, steps the
 * world and clears the scripted button presses, in that order. Entries have their shape checked
 * when parsed, and apply_script relies on that. Trace lines are written as events arrive, while
 * the dump is taken once after the last frame.
 */
#include "engine/core/headless.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/ads/world_glue.h"
#include "engine/content/content.h"
#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/core/world.h"

namespace sf {

// Empty until something assigns it; apply_script tests it before calling, so a run without it logs
// a line instead of throwing std::bad_function_call.
std::function<void(World&, const nlohmann::json&)> script_ad_handler;

// ---------------------------------------------------------------- script

namespace {

// The index counts from 0, so the first entry is reported as "entry 0".
[[noreturn]] void script_error(const std::string& where, std::size_t index, const std::string& msg) {
  throw std::runtime_error(where + ": entry " + std::to_string(index) + ": " + msg);
}

// Looks the class and operation up in the registry as well as checking types, so a misspelt name
// stops the run before its first frame. Behaviour classes must therefore be registered before a
// script is parsed.
void check_call(const nlohmann::json& c, const std::string& where, std::size_t i) {
  if (!c.is_object()) script_error(where, i, "\"call\" must be an object");
  const bool has_tag = c.contains("tag"), has_obj = c.contains("object");
  if (has_tag == has_obj) script_error(where, i, "\"call\" needs exactly one of \"tag\" and \"object\"");
  for (const char* k : {"behaviour", "op"})
    if (!c.contains(k) || !c[k].is_string()) script_error(where, i, std::string("\"call\" needs a string \"") + k + "\"");
  if (c.contains("args") && !c["args"].is_array()) script_error(where, i, "\"args\" must be a list");
  const BehaviourClass* cls = Registry::instance().behaviour(c["behaviour"].get<std::string>());
  if (!cls) script_error(where, i, "unknown behaviour class \"" + c["behaviour"].get<std::string>() + "\"");
  if (!cls->op(c["op"].get<std::string>()))
    script_error(where, i, cls->name + " has no bound operation \"" + c["op"].get<std::string>() + "\"");
}

}  // namespace

Script Script::parse(const nlohmann::json& j, const std::string& where) {
  if (!j.is_array()) throw std::runtime_error(where + ": expected a list of entries, each with a \"frame\"");
  Script s;
  static const char* kActions[] = {"call", "key", "axis", "button", "gui", "ad", "control", "mouse"};
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    if (!e.is_object()) script_error(where, i, "expected an object");
    // The contains test must come first: reading a missing key through a const JSON object is
    // undefined in this library. Frame 0 is refused because the run loop starts at 1.
    if (!e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<int>() < 1)
      script_error(where, i, "needs \"frame\": a whole number from 1");
    int actions = 0;
    // An entry with both "key" and "axis" counts 2 and one with only "frame" counts 0; both are
    // refused. This lets apply_script use an else-if chain whose order does not matter.
    for (const char* a : kActions) actions += e.contains(a) ? 1 : 0;
    if (actions != 1)
      script_error(where, i, "needs exactly one of \"call\", \"key\", \"axis\", \"button\", \"gui\", \"ad\", \"control\", \"mouse\"");
    if (e.contains("call")) check_call(e["call"], where, i);
    if (e.contains("key") && !e["key"].is_string()) script_error(where, i, "\"key\" must be a key name such as \"R\"");
    if (e.contains("axis") && (!e["axis"].is_string() || !e.contains("value") || !e["value"].is_number()))
      script_error(where, i, "\"axis\" needs a name and a number \"value\"");
    if (e.contains("button") && (!e["button"].is_string() || !e.contains("held") || !e["held"].is_boolean()))
      script_error(where, i, "\"button\" needs a name and \"held\": true or false");
    if (e.contains("gui") && !e["gui"].is_string()) script_error(where, i, "\"gui\" must be a button caption");
    if (e.contains("ad") && !e["ad"].is_object()) script_error(where, i, "\"ad\" must be an object with an \"event\"");
    if (e.contains("control") && (!e["control"].is_string() || !e.contains("held") || !e["held"].is_boolean()))
      script_error(where, i, "\"control\" needs an object path and \"held\": true or false");
    if (e.contains("mouse") && (!e["mouse"].is_number_integer() || !e.contains("held") || !e["held"].is_boolean()))
      script_error(where, i, "\"mouse\" needs a button number and \"held\": true or false");
    s.entries_.push_back({e["frame"].get<int>(), e});
  }
  // Stable, so entries of one frame keep their file order: frames 5, 2, 5 become 2, then the two
  // 5s as written. last_frame depends on the sort, as it reads only the final entry.
  std::stable_sort(s.entries_.begin(), s.entries_.end(),
                   [](const ScriptEntry& a, const ScriptEntry& b) { return a.frame < b.frame; });
  return s;
}

Script Script::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    // The library's parse_error is not a std::runtime_error, so without this translation
    // run_headless would not catch it.
    throw std::runtime_error(path + ": not valid JSON: " + e.what());
  }
  return parse(j, path);
}

// The rectangle is ignored: a button with this caption reports the press in every pass until
// end_frame clears the set.
bool ScriptedGui::button(Rect, std::string_view caption) {
  return pressed_.count(caption) > 0;
}

// Scans the whole list each frame and applies matches in list order, so of two entries setting the
// same axis in one frame the later one wins.
void apply_script(World& world, ScriptedGui& gui, const Script& script, int frame) {
  for (const auto& entry : script.entries()) {
    if (entry.frame != frame) continue;
    const auto& e = entry.action;
    if (e.contains("call")) {
      const auto& c = e["call"];
      Ref<SceneObject> target =
          c.contains("tag") ? world.find_with_tag(c["tag"].get<std::string>()) : world.find_path(c["object"].get<std::string>());
      world.call_op(target, c["behaviour"].get<std::string>(), c["op"].get<std::string>(),
                    c.value("args", nlohmann::json::array()));
    } else if (e.contains("key")) {
      // tap_key marks the key down for this frame only, so a script needs no release entry. Axes
      // and buttons instead keep their value until another entry changes it.
      world.input().tap_key(e["key"].get<std::string>());
    } else if (e.contains("axis")) {
      world.input().set_axis(e["axis"].get<std::string>(), e["value"].get<float>());
    } else if (e.contains("button")) {
      world.input().set_button(e["button"].get<std::string>(), e["held"].get<bool>());
    } else if (e.contains("gui")) {
      gui.press(e["gui"].get<std::string>());
    } else if (e.contains("mouse")) {
      world.input().set_mouse_button(e["mouse"].get<int>(), e["held"].get<bool>());
    } else if (e.contains("control")) {
      Ref<SceneObject> o = world.find_path(e["control"].get<std::string>());
      // A missing object and an object without a Control both end as null here, which is logged
      // and lets the run go on.
      Control* c = o ? o->get<Control>().get() : nullptr;
      if (!c)
        world.log("script: no on-screen control at \"" + e["control"].get<std::string>() + "\"");
      else
        c->set_held(e["held"].get<bool>());
    } else if (e.contains("ad")) {
      if (script_ad_handler) script_ad_handler(world, e["ad"]);
      else world.log("script: advert entries need the advertising service");
    }
  }
}

// ---------------------------------------------------------------- dump

nlohmann::json dump_world(const World& world) {
  nlohmann::json out;
  out["scene"] = {{"name", world.scene_name()}, {"index", world.scene_index()}};
  out["frame"] = world.frame();
  out["time"] = world.time_precise();
  out["time_scale"] = world.time_scale();
  nlohmann::json prefs = nlohmann::json::object();
  for (const auto& [k, v] : const_cast<World&>(world).prefs().all()) prefs[k] = v;
  out["prefs"] = prefs;
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& o : world.objects()) {
    const Transform& t = o->transform();
    nlohmann::json j;
    j["name"] = o->name();
    j["path"] = o->path();
    j["tag"] = o->tag();
    j["active"] = o->active_self();
    j["position"] = vec3_json(t.position());
    const quat q = t.rotation();
    j["rotation"] = {{"quaternion", quat_json(q)}, {"euler", vec3_json(sf::euler_angles(q))}};
    j["scale"] = vec3_json(t.local_scale());
    j["parent"] = t.parent() ? nlohmann::json(t.parent()->object().path()) : nlohmann::json();
    if (!o->template_name().empty()) j["template"] = o->template_name();
    nlohmann::json comps = nlohmann::json::object();
    nlohmann::json behaviours = nlohmann::json::array();
    for (const auto& c : o->components()) {
      nlohmann::json d;
      c->dump(d);
      // Behaviours go into a list, so several of one class on an object stay separate and in
      // order; other components are keyed by their kind.
      if (dynamic_cast<const Behaviour*>(c.get()))
        behaviours.push_back({{"class", std::string(c->kind())}, {"fields", d}});
      else
        comps[std::string(c->kind())] = d;
    }
    j["components"] = comps;
    j["behaviours"] = behaviours;
    objects.push_back(std::move(j));
  }
  out["objects"] = objects;
  return out;
}

// ---------------------------------------------------------------- options and run

namespace {

// stod stops at the first character it cannot use, so "1.5x" leaves used at 3 of 4 and is refused.
// Out-of-range values end in the same handler.
double parse_number(const std::string& flag, const std::string& v) {
  try {
    std::size_t used = 0;
    double d = std::stod(v, &used);
    if (used != v.size()) throw std::invalid_argument("");
    return d;
  } catch (const std::exception&) {
    throw std::invalid_argument(flag + " expects a number, got \"" + v + "\"");
  }
}

// Accepts only digits with an optional minus: from_chars skips no spaces and takes no plus sign,
// and the end-pointer test refuses "12x". Overflow sets ec and is refused too.
long long parse_integer(const std::string& flag, const std::string& v) {
  long long n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size()) throw std::invalid_argument(flag + " expects a whole number, got \"" + v + "\"");
  return n;
}

}  // namespace

RunOptions parse_run_options(const std::vector<std::string>& args) {
  RunOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's ++i then goes to the next option. `a` still refers to
    // the flag, which keeps the error messages right.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--scene") o.scene = value();
    else if (a == "--frames") {
      const auto n = parse_integer(a, value());
      if (n < 0) throw std::invalid_argument("--frames must not be negative");
      o.frames = static_cast<int>(n);
    } else if (a == "--seconds") {
      o.seconds = parse_number(a, value());
      if (o.seconds < 0) throw std::invalid_argument("--seconds must not be negative");
    } else if (a == "--dt") {
      o.dt = parse_number(a, value());
      // Written as a negated range so that NaN, which stod accepts as "nan", fails it too.
      if (!(o.dt > 0 && o.dt <= 1)) throw std::invalid_argument("--dt must be above 0 and at most 1 second");
    } else if (a == "--fixed-step") {
      o.fixed_step = parse_number(a, value());
      if (!(o.fixed_step >= 0.001 && o.fixed_step <= 1)) throw std::invalid_argument("--fixed-step must be from 0.001 to 1 second");
    } else if (a == "--seed") {
      const auto n = parse_integer(a, value());
      if (n < 0) throw std::invalid_argument("--seed must not be negative");
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--script") o.script_file = value();
    else if (a == "--trace") o.trace_file = value();
    else if (a == "--dump") o.dump_file = value();
    else if (a == "--prefs-dir") o.prefs_dir = value();
    else if (a == "--content") o.content_dir = value();
    else throw std::invalid_argument("unknown option \"" + a + "\" (see skyfront --help)");
  }
  return o;
}

// A name is tried before a number, so a scene called "2" wins over build index 2. With three
// scenes, "2" otherwise gives 2 and "3" throws.
int resolve_start_scene(const Content& content, const std::string& scene) {
  if (scene.empty()) return 0;
  if (int i = content.scene_index(scene); i >= 0) return i;
  long long n = 0;
  auto [p, ec] = std::from_chars(scene.data(), scene.data() + scene.size(), n);
  if (ec == std::errc() && p == scene.data() + scene.size() && n >= 0 &&
      n < static_cast<long long>(content.build_order().size()))
    return static_cast<int>(n);
  throw std::invalid_argument("--scene: no scene named or numbered \"" + scene + "\" in the build order");
}

ads::AdSettings advert_settings(const std::string& content_dir) {
  const std::string path = content_dir + "/ads.json";
  if (!std::filesystem::exists(path)) return {};
  try {
    return ads::load_ad_settings(path);
  } catch (const std::runtime_error& e) {
    throw LoadError(e.what());
  }
}

int run_headless(const RunOptions& options, std::ostream& out, std::ostream& err) {
  try {
    const std::string dir = options.content_dir.empty() ? "content" : options.content_dir;
    auto content = Content::load(dir);
    const int start = resolve_start_scene(*content, options.scene);
    Script script;
    if (!options.script_file.empty()) script = Script::load(options.script_file);

    Prefs prefs(options.prefs_dir.empty() ? Prefs::default_dir() : options.prefs_dir);
    if (prefs.problem()) err << "skyfront: " << *prefs.problem() << "\n";

    WorldConfig cfg;
    cfg.seed = options.seed;
    // An option above 0 wins; the unset -1 falls back to the content's setting, then to 0.02.
    cfg.fixed_step = static_cast<float>(options.fixed_step > 0 ? options.fixed_step
                                                               : content->settings().value("fixed_step", 0.02));
    World world(*content, prefs, cfg);
    ads::attach(world, advert_settings(dir));
    ScriptedGui gui;
    world.set_gui(&gui);

    std::ofstream trace_out;
    if (!options.trace_file.empty()) {
      trace_out.open(options.trace_file, std::ios::trunc);
      if (!trace_out) throw std::invalid_argument("--trace: cannot write " + options.trace_file);
      // The sink holds trace_out by reference, so the stream must stay in scope while frames run.
      // Each event becomes one line of JSON.
      world.trace().add_sink([&trace_out](const nlohmann::json& e) { trace_out << e.dump() << '\n'; });
    }
    if (prefs.problem()) world.emit({{"event", "log"}, {"text", *prefs.problem()}});

    // A frame count wins over seconds, and with neither the run lasts 600 frames, or to the last
    // script entry if that is later. Adding 0.5 rounds to nearest: 2 seconds at 1/60 gives 120
    // even if the division lands just below.
    int frames = options.frames;
    if (frames < 0 && options.seconds >= 0) frames = static_cast<int>(options.seconds / options.dt + 0.5);
    if (frames < 0) frames = std::max(600, script.last_frame());

    world.load_scene_now(start);
    int ran = 0;
    // Counts from 1 to match script frames. A quit requested during a frame ends the run after
    // that frame, which is still counted.
    for (int f = 1; f <= frames && !world.quit_requested(); ++f) {
      // Inputs go in before the step so that this frame sees them, and presses are cleared after
      // it so that they last one frame.
      apply_script(world, gui, script, f);
      world.step(options.dt);
      gui.end_frame();
      ++ran;
    }

    if (!options.dump_file.empty()) {
      std::ofstream d(options.dump_file, std::ios::trunc);
      if (!d) throw std::invalid_argument("--dump: cannot write " + options.dump_file);
      d << dump_world(world).dump(2) << '\n';
    }
    // Reported failures are only printed; they leave the exit status at 0.
    out << "ran " << ran << " frames; scene \"" << world.scene_name() << "\"; " << world.failures()
        << " reported failures\n";
    return 0;
  } catch (const LoadError& e) {
    err << "skyfront: " << e.what() << "\n";
    return 2;
  } catch (const std::invalid_argument& e) {
    err << "skyfront: " << e.what() << "\n";
    return 2;
  } catch (const std::runtime_error& e) {
    err << "skyfront: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace sf
