#pragma once
// Two behaviours that do nothing yet; scenes may still carry them by name.
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

class NewBehaviourScript : public Behaviour {
  SF_BEHAVIOUR(NewBehaviourScript)
 public:
  void start() override {}
  void update() override {}
};

class dene : public Behaviour {
  SF_BEHAVIOUR(dene)
 public:
  void start() override {}
  void update() override {}
};

}  // namespace game
