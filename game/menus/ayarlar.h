#pragma once
// The menu's settings panel: music and effects volume, the size of the touch pads, a
// left-handed layout (pads mirrored) and inverted look, each kept in the stored
// preferences at once; and the best level the player has reached, shown on the menu.
// The window reads the same keys (content/settings.json, "player_settings") and applies
// them to the sound and the pads; nothing else in the game reads them.
#include "engine/core/behaviour.h"
#include "engine/content/window_settings.h"
#include "engine/core/components.h"
#include "engine/prefs/prefs.h"

namespace game {

using namespace sf;

class ayarlar : public Behaviour {
  SF_BEHAVIOUR(ayarlar)
 public:
  void start() override;
  void ac();
  void kapat();
  void muzik(int step);
  void efekt(int step);
  void pedboyu(int step);
  void solak();
  void ters();

  // The level last entered counts as reached: the best is raised to it and kept apart, so
  // that leaving through the pause panel or EXIT, which forget the level last entered,
  // keeps it. Returns the best.
  static int remember_best_level(Prefs& prefs);

  // A setting never stored shows the window's own default (PlayerSettingKeys).
  static constexpr int kPadMin = PlayerSettingKeys::kPadLeast, kPadMax = PlayerSettingKeys::kPadMost;
  static constexpr int kVolumeMin = 0, kVolumeMax = 100;

  Ref<SceneObject> ayarpaneli;
  Ref<SceneObject> panel1;
  Ref<SceneObject> panel2;
  Ref<TextLabel> muzikyazisi;
  Ref<TextLabel> efektyazisi;
  Ref<TextLabel> pedyazisi;
  // Each value's ◀ and ▶: the one that can go no further is disabled.
  Ref<Control> muzikazalt, muzikartir;
  Ref<Control> efektazalt, efektartir;
  Ref<Control> pedazalt, pedartir;
  Ref<Control> solakdugmesi;
  Ref<Control> tersdugmesi;
  Ref<TextLabel> seviyeyazisi;
  int enyuksek = 0;
  bool panel1acikti = false;
  bool panel2acikti = false;

 private:
  void show();
  void show_value(const Ref<TextLabel>& label, const char* what, const char* key, int fallback, int lowest, int highest,
                 const Ref<Control>& down, const Ref<Control>& up);
  int stored(const char* key, int fallback) const;
  void change(const char* key, int fallback, int step, int lowest, int highest);
  void toggle(const char* key);
};

}  // namespace game
