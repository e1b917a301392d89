/*
 * Lets the player change stored settings from a menu panel and shows the best level reached. The
 * preferences are the single source of every value: a button's operation goes through change or
 * toggle, which reads the stored value, writes the new one and calls show, and show reads the
 * store again to refresh labels, captions and arrows. Opening and closing form a pair, since ac
 * notes which menu panels were showing and kapat uses those notes to bring them back.
 */
#include "game/menus/ayarlar.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/components.h"
#include "engine/core/world.h"
#include "game/world/names.h"

namespace game {
namespace {

// Two spaces set the name apart from the number, so a music volume of 70 reads "MUSIC  70%".
std::string percent(const char* what, int value) { return std::string(what) + "  " + std::to_string(value) + "%"; }
std::string on_off(const char* what, bool on) { return std::string(what) + (on ? ": ON" : ": OFF"); }

}  // namespace

// Asking has first keeps a stored 0 apart from a setting never stored: a muted volume stays at 0
// instead of jumping back to its default.
int ayarlar::stored(const char* key, int fallback) const {
  const Prefs& prefs = world().prefs();
  return prefs.has(key) ? prefs.get(key) : fallback;
}

int ayarlar::remember_best_level(Prefs& prefs) {
  const int before = prefs.has(keys::enyuksek) ? prefs.get(keys::enyuksek) : 0;
  // The best only rises. With 3 kept and 5 last entered, 5 is written and returned; once the level
  // last entered is reset to 0, the 3 stays and nothing is written.
  const int best = std::max(before, prefs.get(keys::kayit));
  if (best > before) prefs.set(keys::enyuksek, best);
  return best;
}

void ayarlar::start() {
  enyuksek = remember_best_level(world().prefs());
  // A best of 0 means no level yet, so the label is emptied rather than showing level 0.
  if (seviyeyazisi) seviyeyazisi->set_text(enyuksek > 0 ? "BEST: LEVEL " + std::to_string(enyuksek) : "");
  show();
}

// A value's text, and its ◀ / ▶ disabled where the value can go no further that way.
void ayarlar::show_value(const Ref<TextLabel>& label, const char* what, const char* key, int fallback, int lowest,
                        int highest, const Ref<Control>& down, const Ref<Control>& up) {
  const int value = stored(key, fallback);
  if (label) label->set_text(percent(what, value));
  // The tests use <= and >= rather than equality, so a stored value outside the range also
  // disables the arrow pointing further out. The other arrow stays usable, and its next step
  // brings the value back within the limits.
  if (Control* c = down.get()) c->disabled = value <= lowest;
  if (Control* c = up.get()) c->disabled = value >= highest;
}

void ayarlar::show() {
  using K = PlayerSettingKeys;
  show_value(muzikyazisi, "MUSIC", keys::muziksesi, K::kMusicDefault, kVolumeMin, kVolumeMax, muzikazalt, muzikartir);
  show_value(efektyazisi, "EFFECTS", keys::efektsesi, K::kEffectsDefault, kVolumeMin, kVolumeMax, efektazalt, efektartir);
  show_value(pedyazisi, "PAD SIZE", keys::pedboyu, K::kPadDefault, kPadMin, kPadMax, pedazalt, pedartir);
  // Any stored value but 0 counts as on, and a toggle never stored shows OFF. toggle reads the
  // value by the same rule, so caption and switch agree.
  if (solakdugmesi) solakdugmesi->caption = on_off("LEFT-HANDED", stored(keys::solak, 0) != 0);
  if (tersdugmesi) tersdugmesi->caption = on_off("INVERT LOOK", stored(keys::terskontrol, 0) != 0);
}

void ayarlar::ac() {
  // Both notes must be taken before the panels are hidden below, or they would always record
  // false. An empty panel reference counts as not showing.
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
  // The first panel also returns when neither was noted as showing, so closing does not leave the
  // menu without a panel. If only the second was showing, the first stays hidden and the second
  // comes back.
  if (panel1) panel1->set_active(panel1acikti || !panel2acikti);
  if (panel2) panel2->set_active(panel2acikti);
}

// Counted wide, so a step of any size lands on the nearer end instead of overflowing.
void ayarlar::change(const char* key, int fallback, int step, int lowest, int highest) {
  // With limits 0 and 100, a stored 95 and a step of 10 give 105, which is kept as 100. Both
  // limits are ints, so the clamped result always fits the cast back to int.
  const std::int64_t moved = std::int64_t{stored(key, fallback)} + step;
  world().prefs().set(key, static_cast<int>(std::clamp<std::int64_t>(moved, lowest, highest)));
  // Comes after the write because show takes its values from the store; called earlier, it would
  // display the old one.
  show();
}

void ayarlar::toggle(const char* key) {
  // Whatever was stored, the result is exactly 0 or 1; a key never stored reads as 0, so the first
  // press turns the setting on.
  world().prefs().set(key, stored(key, 0) != 0 ? 0 : 1);
  show();
}

// Key, default and limits must match the ones show passes for this setting, or the label and
// arrows would disagree with what a step does. The same holds for efekt and pedboyu.
void ayarlar::muzik(int step) {
  change(keys::muziksesi, PlayerSettingKeys::kMusicDefault, step, kVolumeMin, kVolumeMax);
}

void ayarlar::efekt(int step) {
  change(keys::efektsesi, PlayerSettingKeys::kEffectsDefault, step, kVolumeMin, kVolumeMax);
}

void ayarlar::pedboyu(int step) { change(keys::pedboyu, PlayerSettingKeys::kPadDefault, step, kPadMin, kPadMax); }

void ayarlar::solak() { toggle(keys::solak); }

void ayarlar::ters() { toggle(keys::terskontrol); }

namespace {
// The limits quoted in these texts are written out by hand, so a change to the volume or pad
// constants has to be repeated here.
const sf::Registration<ayarlar> reg([](auto& c) {
  c.meaning("the menu's settings (volumes, pad size, left-handed pads, inverted look) and best level reached");
  c.field("ayarpaneli", &ayarlar::ayarpaneli, "the settings panel, shown by ac and hidden by kapat");
  c.field("panel1", &ayarlar::panel1, "the first menu panel, hidden while the settings are open");
  c.field("panel2", &ayarlar::panel2, "the later-level menu panel, hidden while the settings are open");
  c.field("muzikyazisi", &ayarlar::muzikyazisi, "label showing the music volume in percent");
  c.field("efektyazisi", &ayarlar::efektyazisi, "label showing the effects volume in percent");
  c.field("pedyazisi", &ayarlar::pedyazisi, "label showing the touch pad size in percent");
  c.field("muzikazalt", &ayarlar::muzikazalt, "the music volume's ◀, disabled at 0");
  c.field("muzikartir", &ayarlar::muzikartir, "the music volume's ▶, disabled at 100");
  c.field("efektazalt", &ayarlar::efektazalt, "the effects volume's ◀, disabled at 0");
  c.field("efektartir", &ayarlar::efektartir, "the effects volume's ▶, disabled at 100");
  c.field("pedazalt", &ayarlar::pedazalt, "the pad size's ◀, disabled at its least");
  c.field("pedartir", &ayarlar::pedartir, "the pad size's ▶, disabled at its most");
  c.field("solakdugmesi", &ayarlar::solakdugmesi, "the left-handed toggle; its caption says ON or OFF");
  c.field("tersdugmesi", &ayarlar::tersdugmesi, "the inverted-look toggle; its caption says ON or OFF");
  c.field("seviyeyazisi", &ayarlar::seviyeyazisi, "menu label showing the best level reached, \"BEST: LEVEL n\" "
                                                  "(empty before any)");
  c.own("enyuksek", &ayarlar::enyuksek, "the best level reached (0: none), kept in the preferences");
  c.own("panel1acikti", &ayarlar::panel1acikti, "the first menu panel was showing when the settings opened");
  c.own("panel2acikti", &ayarlar::panel2acikti, "the later-level menu panel was showing when the settings opened");
  c.op("ac", &ayarlar::ac, "opens the settings over the menu, hiding the menu panels and the best-level label");
  c.op("kapat", &ayarlar::kapat, "closes the settings and brings back the menu panel they covered");
  c.op("muzik", &ayarlar::muzik, "changes the music volume by the step given, within 0 to 100 percent, and stores it");
  c.op("efekt", &ayarlar::efekt, "changes the effects volume by the step given, within 0 to 100 percent, and stores "
                                 "it");
  c.op("pedboyu", &ayarlar::pedboyu, "changes the touch pad size by the step given, within 70 to 150 percent, and "
                                     "stores it");
  c.op("solak", &ayarlar::solak, "turns the left-handed layout (pads mirrored) on or off and stores it");
  c.op("ters", &ayarlar::ters, "turns inverted look (up and down swapped) on or off and stores it");
});
}  // namespace

}  // namespace game
