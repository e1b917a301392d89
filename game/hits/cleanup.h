#pragma once
// Clean-up: the boundary of the play area and the short life of explosions.
#include "engine/core/behaviour.h"

namespace game {

using namespace sf;

// Whatever leaves this trigger volume has left the play area for good.
class lines : public Behaviour {
  SF_BEHAVIOUR(lines)
 public:
  void on_trigger_exit(Collider& other) override;
};

class deleteexplosion : public Behaviour {
  SF_BEHAVIOUR(deleteexplosion)
 public:
  static constexpr float kLifetime = 3.0f;  // seconds
  void start() override;
};

}  // namespace game
