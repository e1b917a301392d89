#pragma once
// The pause panel of the levels: toggles time, and leaves the level for the menu, the
// first level, or the desktop.
#include "engine/core/behaviour.h"
#include "engine/core/process_value.h"

namespace game {

using namespace sf;

class pauseislemi : public Behaviour {
  SF_BEHAVIOUR(pauseislemi)
 public:
  void start() override;
  void pauseevent();
  void anamenuyedon();
  void restartgame();
  void exitfromgame();

  // The game is running (not paused); one value for the whole process.
  static inline ProcessValue<bool> oyundevammi{true};
  Ref<SceneObject> pausepaneli;
};

}  // namespace game
