#pragma once
// Connects the advertising service to a running World: a fresh service for each run, its
// simulated network pumped at the start of every frame, and the script entries that inject
// advert events.
#include <nlohmann/json.hpp>

#include "engine/ads/ad_settings.h"

namespace sf {
class World;
class ScriptActions;
}  // namespace sf

namespace sf::ads {

// Starts the service afresh for `world` (as a new process would find it), configures it
// with `settings` and pumps it at the top of every frame with the real frame time.
// Call it once per World, before its first frame.
void attach(World& world, const AdSettings& settings);

// Adds the "ad" entry of runner scripts:
//   {"frame": N, "ad": {"event": "loaded"|"failed"|"opened"|"started"|"rewarded"|"closed"|"left",
//                       "advert": "rewarded"|"interstitial"|"banner", "message": "...",
//                       "type": "coins", "amount": 10}}
//   {"frame": N, "ad": {"action": "close"}}
void add_script_actions(ScriptActions& actions);

// Applies one "ad" entry's object to the service. An entry that cannot be applied is
// written to the world's log, never thrown; a game handler that fails on the event is
// reported as a game failure.
void apply_script_entry(World& world, const nlohmann::json& entry);

}  // namespace sf::ads
