#include "game/samples/spinners.h"

#include "engine/content/registry.h"
#include "engine/core/physics_components.h"
#include "engine/core/world.h"

namespace game {

void SpinFree::update() {
  recover_direction();
  if (!spin) return;
  Transform* target = spin_target();
  // An object told to spin its parent but standing alone turns nothing.
  if (!target) return;
  const vec3 axis = clockwise ? kWorldUp : -kWorldUp;
  target->rotate_local(axis, speed * direction * world().delta_time());
}

// Uncapped: the last step of the climb may end a little above 1.
void SpinFree::recover_direction() {
  if (direction < 1) direction += world().delta_time() / (directionChangeSpeed * 0.5f);
}

Transform* SpinFree::spin_target() { return spinParent ? transform().parent() : &transform(); }

void RandomRotator::start() {
  object().get<RigidBody>()->set_angular_velocity(world().random().inside_unit_sphere() * tumble);
}

namespace {
const sf::Registration<SpinFree> reg_spin([](auto& c) {
  c.field("spin", &SpinFree::spin);
  c.field("spinParent", &SpinFree::spinParent);
  c.field("speed", &SpinFree::speed);
  c.own("clockwise", &SpinFree::clockwise);
  c.own("direction", &SpinFree::direction);
  c.own("directionChangeSpeed", &SpinFree::directionChangeSpeed);
});
const sf::Registration<RandomRotator> reg_tumble([](auto& c) { c.field("tumble", &RandomRotator::tumble); });
}  // namespace

}  // namespace game
