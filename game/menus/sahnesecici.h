#pragma once
// A menu button's way into a scene by name: the main menu's ARCADE button. The main
// menu's own operations start the game only at the first level.
#include <string>

#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class sahnesecici : public Behaviour {
  SF_BEHAVIOUR(sahnesecici)
 public:
  void yukle();
  std::string sahne;
};

}  // namespace game
