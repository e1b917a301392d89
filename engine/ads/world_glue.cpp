/*
 * Drives the shared AdService instance from a World's frames and from script entries. attach
 * starts a session with the settings, then adds a frame-start hook that pumps the service. Script
 * entries go through apply_script_entry, which lets apply_entry check the JSON and call the
 * service, then sorts what was thrown: a NullReference is raised again inside guarded, other
 * standard exceptions go to the world's log.
 */
#include "engine/ads/world_glue.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/ads/ad_service.h"
#include "engine/core/script_actions.h"
#include "engine/core/world.h"

namespace sf::ads {
namespace {

std::string string_or(const nlohmann::json& entry, const char* key, const std::string& fallback) {
  const auto it = entry.find(key);
  if (it == entry.end()) return fallback;
  if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be a string");
  return it->get<std::string>();
}

AdEventArgs event_args(const nlohmann::json& entry) {
  AdEventArgs args;
  args.message = string_or(entry, "message", "");
  args.reward_type = string_or(entry, "type", "");
  // Without "amount" the reward keeps the value AdEventArgs starts with; an integer is accepted
  // and read as a double.
  if (const auto it = entry.find("amount"); it != entry.end()) {
    if (!it->is_number()) throw std::runtime_error("\"amount\" must be a number");
    args.reward_amount = it->get<double>();
  }
  return args;
}

void apply_entry(const nlohmann::json& entry) {
  if (!entry.is_object()) throw std::runtime_error("an advert entry must be an object");
  AdService& service = AdService::instance();
  // An entry with both keys is treated as an action, and its event is ignored.
  if (entry.contains("action")) {
    const std::string action = string_or(entry, "action", "");
    if (action != "close") throw std::runtime_error("unknown advert action \"" + action + "\" (expected close)");
    service.skip_or_close();
    return;
  }
  if (!entry.contains("event")) throw std::runtime_error("an advert entry needs an \"event\" or an \"action\"");
  const AdEvent event = ad_event_from_string(string_or(entry, "event", ""));
  // The arguments are read before inject runs, so a badly typed field throws without the event
  // reaching the service.
  service.inject(string_or(entry, "advert", "rewarded"), event, event_args(entry));
}

}  // namespace

void attach(World& world, const AdSettings& settings) {
  AdService& service = AdService::instance();
  service.start_session(settings);
  // Advert handlers run game code; a failing one is reported like any hook and the
  // frame goes on.
  world.frame_start_hooks.push_back([](World& w, double real_dt) {
    w.guarded(nullptr, "advert event", [real_dt] { AdService::instance().pump(real_dt); });
  });
}

void apply_script_entry(World& w, const nlohmann::json& entry) {
  // Handlers are tried in order, so NullReference must stay first: if it derives from
  // std::exception, the later handler would otherwise take it and merely log it.
  try {
    apply_entry(entry);
  } catch (const NullReference& failure) {
    // The game's own handler failed on the injected event: that is a game failure.
    w.guarded(nullptr, "advert event", [&failure] { throw failure; });
  } catch (const std::exception& e) {
    w.log(std::string("script: ") + e.what());
  }
}

void add_script_actions(ScriptActions& actions) {
  actions.add({"ad",
               [](const nlohmann::json& e) -> std::string {
                 return e["ad"].is_object() ? "" : "\"ad\" must be an object with an \"event\"";
               },
               [](World& w, ScriptedGui&, const nlohmann::json& e) { apply_script_entry(w, e["ad"]); }});
}

}  // namespace sf::ads
