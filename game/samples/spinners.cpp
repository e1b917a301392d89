/*
 * Turns things for decoration. One behaviour rotates a transform every frame, its own or its
 * parent's, by speed times a direction factor that is first brought back up towards 1; the other
 * sets a rigid body's spin once, at start.
 */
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
  // Runs even while spin is off. The climb rate is 2 / directionChangeSpeed a second, so the
  // default 2 takes 2 s from -1 to 1; while direction is below 0 the turn is reversed.
  if (direction < 1) direction += world().delta_time() / (directionChangeSpeed * 0.5f);
}

Transform* SpinFree::spin_target() { return spinParent ? transform().parent() : &transform(); }

void RandomRotator::start() {
  // The random vector sets both axis and rate; its length is at most 1, so tumble is the upper
  // limit. The object must carry a RigidBody.
  object().get<RigidBody>()->set_angular_velocity(world().random().inside_unit_sphere() * tumble);
}

namespace {
const sf::Registration<SpinFree> reg_spin([](auto& c) {
  c.meaning("turns its object, or the object's parent, steadily about the local up axis");
  c.field("spin", &SpinFree::spin, "Spin: Yes or No");
  c.field("spinParent", &SpinFree::spinParent, "Spin the parent object instead of the object this script is attached "
                                               "to");
  c.field("speed", &SpinFree::speed, "turn rate at full direction, degrees a second");
  c.own("clockwise", &SpinFree::clockwise, "turns about the local up axis; otherwise about local down");
  c.own("direction", &SpinFree::direction, "factor on speed; climbs back to 1 when below it");
  c.own("directionChangeSpeed", &SpinFree::directionChangeSpeed, "seconds a climb of direction from -1 to 1 takes");
});
const sf::Registration<RandomRotator> reg_tumble([](auto& c) {
  c.meaning("gives its rigid body a random tumble once, at start");
  c.field("tumble", &RandomRotator::tumble, "the fastest spin it may give the body, radians a second");
});
}  // namespace

}  // namespace game
