#pragma once
// Connects the advertising service to a running World: a fresh service for each run, its
// simulated network pumped at the start of every frame, and the headless script's advert
// entries routed to it.
#include "engine/ads/ad_settings.h"

namespace sf {
class World;
}

namespace sf::ads {

// Starts the service afresh for `world` (as a new process would find it), configures it
// with `settings`, pumps it at the top of every frame with the real frame time and lets
// headless scripts inject advert events:
//   {"frame": N, "ad": {"event": "loaded"|"failed"|"opened"|"started"|"rewarded"|"closed"|"left",
//                       "advert": "rewarded"|"interstitial"|"banner", "message": "...",
//                       "type": "coins", "amount": 10}}
//   {"frame": N, "ad": {"action": "close"}}
// A script entry that cannot be applied is written to the world's log, never thrown.
// Call it once per World, before its first frame.
void attach(World& world, const AdSettings& settings);

}  // namespace sf::ads
