#include "game/menus/pauseislemi.h"

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/menus/ayarlar.h"
#include "game/world/names.h"

namespace game {

// A level entered while the game is paused (its menu or restart was used while paused)
// stands still; its panel says why and offers RESUME instead of a frozen screen.
void pauseislemi::start() {
  if (!oyundevammi && pausepaneli) pausepaneli->set_active(true);
}

void pauseislemi::pauseevent() {
  // Flag and time first: a level without its panel still pauses, and only then fails.
  if (oyundevammi) {
    oyundevammi = false;
    world().set_time_scale(0);
    pausepaneli->set_active(true);
  } else {
    oyundevammi = true;
    world().set_time_scale(1);
    pausepaneli->set_active(false);
  }
}

// Leaving while paused keeps time stopped: the next scene stands still until the player
// presses pause again there.
void pauseislemi::anamenuyedon() {
  ayarlar::remember_best_level(world().prefs());  // before the level last entered is forgotten
  world().prefs().set(keys::kayit, 0);
  world().load_scene(scenes::mainmenu);
}

void pauseislemi::restartgame() { world().load_scene(scenes::first_level); }

void pauseislemi::exitfromgame() {
  ayarlar::remember_best_level(world().prefs());
  world().prefs().set(keys::kayit, 0);
  world().quit();
}

namespace {
const sf::Registration<pauseislemi> reg([](auto& c) {
  c.meaning("a level's pause: stops and restarts time, and leaves for the menu, the first level or the desktop");
  c.field("pausepaneli", &pauseislemi::pausepaneli, "the pause panel, shown while the game is paused");
  c.op("pauseevent", &pauseislemi::pauseevent, "pauses the game (time stands still, the panel shows) or resumes it");
  c.op("anamenuyedon", &pauseislemi::anamenuyedon, "forgets the level last entered (the best level reached keeps "
                                                   "it) and goes back to the main menu; a paused game stays paused "
                                                   "there");
  c.op("restartgame", &pauseislemi::restartgame, "starts again at the first level; a paused game stays paused there");
  c.op("exitfromgame", &pauseislemi::exitfromgame, "forgets the level last entered (the best level reached keeps "
                                                   "it) and quits the game");
});
}  // namespace

}  // namespace game
