#pragma once
// The menu's settings panel: music and effects volume, the size of the touch pads, a
// left-handed layout (pads mirrored) and inverted look, each kept in the stored
// preferences at once; and the best level the player has reached, shown on the menu.
// The window reads the same keys (content/settings.json, "player_settings") and applies
// them to the sound and the pads; nothing else in the game reads them.
#include "engine/core/behaviour.h"
#include "engine/content/window_settings.h"
#include "engine/core/components.h"

namespace game {

using namespace sf;

class ayarlar : public Behaviour {
  SF_BEHAVIOUR(ayarlar)
 public:
  void start() override;
  void ac();     // open the panel over the menu
  void kapat();  // close it and bring back the menu panel it covered
  void muzik(int adim);
  void efekt(int adim);
  void pedboyu(int adim);
  void solak();
  void ters();

  // A setting never stored shows the window's own default (PlayerSettingKeys).
  static constexpr int kPadMin = 70, kPadMax = 150;

  Ref<SceneObject> ayarpaneli;  // the settings panel
  Ref<SceneObject> panel1;      // the menu panels it covers
  Ref<SceneObject> panel2;
  Ref<TextLabel> muzikyazisi;   // value read-outs
  Ref<TextLabel> efektyazisi;
  Ref<TextLabel> pedyazisi;
  Ref<Control> solakdugmesi;    // toggles, their captions saying on or off
  Ref<Control> tersdugmesi;
  Ref<TextLabel> seviyeyazisi;  // the best level reached, on the menu
  int enyuksek = 0;             // that level
  bool panel1acikti = false;    // which menu panel the settings covered
  bool panel2acikti = false;

 private:
  void show();
  int stored(const char* key, int fallback) const;
};

}  // namespace game
