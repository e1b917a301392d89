/*
 * Lets a menu panel edit the stored preferences and shows the best level reached. No member caches
 * a setting: each change reads the stored value, adjusts and writes it, then show() rereads them
 * all for the labels. ac() and kapat() swap the panel with the menu panels, and kapat() depends on
 * what ac() recorded.
 */
#include "game/menus/ayarlar.h"

#include <algorithm>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/core/world.h"
#include "game/world/names.h"

namespace game {
namespace {

std::string percent(const char* what, int value) { return std::string(what) + "  " + std::to_string(value) + "%"; }
std::string on_off(const char* what, bool on) { return std::string(what) + (on ? ": ON" : ": OFF"); }

}  // namespace

// A key that was never stored yields the fallback, while a stored 0 is returned as 0, so a muted
// volume stays muted.
int ayarlar::stored(const char* key, int fallback) const {
  const Prefs& prefs = world().prefs();
  return prefs.has(key) ? prefs.get(key) : fallback;
}

void ayarlar::start() {
  // The level a craft stored when it started counts as reached; the best is kept apart,
  // since leaving through the pause panel or EXIT forgets the level last entered.
  enyuksek = std::max(stored(keys::enyuksek, 0), world().prefs().get(keys::kayit));
  // Written only when it grows: a best of 4 and a level of 6 store 6, a level of 2 leaves the 4
  // alone.
  if (enyuksek > stored(keys::enyuksek, 0)) world().prefs().set(keys::enyuksek, enyuksek);
  if (seviyeyazisi) seviyeyazisi->set_text(enyuksek > 0 ? "BEST: LEVEL " + std::to_string(enyuksek) : "");
  show();
}

void ayarlar::show() {
  if (muzikyazisi) muzikyazisi->set_text(percent("MUSIC", stored(keys::muziksesi, PlayerSettingKeys::kMusicDefault)));
  if (efektyazisi) efektyazisi->set_text(percent("EFFECTS", stored(keys::efektsesi, PlayerSettingKeys::kEffectsDefault)));
  if (pedyazisi) pedyazisi->set_text(percent("PAD SIZE", stored(keys::pedboyu, PlayerSettingKeys::kPadDefault)));
  if (solakdugmesi) solakdugmesi->caption = on_off("LEFT-HANDED", stored(keys::solak, 0) != 0);
  if (tersdugmesi) tersdugmesi->caption = on_off("INVERT LOOK", stored(keys::terskontrol, 0) != 0);
}

void ayarlar::ac() {
  // Both states are recorded before anything is hidden, since kapat() restores from them. The menu
  // panel references may be unset, but ayarpaneli must be assigned.
  panel1acikti = panel1 && panel1->active_self();
  panel2acikti = panel2 && panel2->active_self();
  if (panel1) panel1->set_active(false);
  if (panel2) panel2->set_active(false);
  if (seviyeyazisi) seviyeyazisi->object().set_active(false);  // the panel covers its place
  ayarpaneli->set_active(true);
  show();
}

void ayarlar::kapat() {
  ayarpaneli->set_active(false);
  if (seviyeyazisi) seviyeyazisi->object().set_active(true);
  // panel1 also comes back when neither panel was open, so the menu is not left empty; it stays
  // hidden only if panel2 alone was open.
  if (panel1) panel1->set_active(panel1acikti || !panel2acikti);
  if (panel2) panel2->set_active(panel2acikti);
}

// adim is a signed step in percentage points: 95 plus 10 is clamped to 100, and 5 minus 10 to 0.
void ayarlar::muzik(int adim) {
  world().prefs().set(keys::muziksesi, std::clamp(stored(keys::muziksesi, PlayerSettingKeys::kMusicDefault) + adim, 0, 100));
  show();
}

void ayarlar::efekt(int adim) {
  world().prefs().set(keys::efektsesi, std::clamp(stored(keys::efektsesi, PlayerSettingKeys::kEffectsDefault) + adim, 0, 100));
  show();
}

void ayarlar::pedboyu(int adim) {
  world().prefs().set(keys::pedboyu, std::clamp(stored(keys::pedboyu, PlayerSettingKeys::kPadDefault) + adim, kPadMin, kPadMax));
  show();
}

void ayarlar::solak() {
  // An unstored setting counts as 0, so the first press stores 1; any non-zero value flips to 0.
  world().prefs().set(keys::solak, stored(keys::solak, 0) != 0 ? 0 : 1);
  show();
}

void ayarlar::ters() {
  world().prefs().set(keys::terskontrol, stored(keys::terskontrol, 0) != 0 ? 0 : 1);
  show();
}

namespace {
const sf::Registration<ayarlar> reg([](auto& c) {
  c.field("ayarpaneli", &ayarlar::ayarpaneli);
  c.field("panel1", &ayarlar::panel1);
  c.field("panel2", &ayarlar::panel2);
  c.field("muzikyazisi", &ayarlar::muzikyazisi);
  c.field("efektyazisi", &ayarlar::efektyazisi);
  c.field("pedyazisi", &ayarlar::pedyazisi);
  c.field("solakdugmesi", &ayarlar::solakdugmesi);
  c.field("tersdugmesi", &ayarlar::tersdugmesi);
  c.field("seviyeyazisi", &ayarlar::seviyeyazisi);
  c.own("enyuksek", &ayarlar::enyuksek);
  c.own("panel1acikti", &ayarlar::panel1acikti);
  c.own("panel2acikti", &ayarlar::panel2acikti);
  c.op("ac", &ayarlar::ac);
  c.op("kapat", &ayarlar::kapat);
  c.op("muzik", &ayarlar::muzik);
  c.op("efekt", &ayarlar::efekt);
  c.op("pedboyu", &ayarlar::pedboyu);
  c.op("solak", &ayarlar::solak);
  c.op("ters", &ayarlar::ters);
});
}  // namespace

}  // namespace game
