/*
 * Gives objects their starting motion. Three behaviours pass their own speed and body reference to
 * one shared helper that sets a velocity along the object's facing, and a fourth sets a random
 * spin instead. Each acts only in start, so changing a speed field later has no effect on an
 * object already moving.
 */
#include "game/waves/movers.h"

#include "engine/content/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

namespace {

// One push along the object's facing; the physics carries it from there. Objects are
// released unrotated, so a negative speed sends them back down the level towards -z.
void launch_along_forward(Behaviour& self, Ref<RigidBody>& fizik, float speed) {
  // Filled through the reference, so each behaviour keeps the body in its own fizik field. The
  // object must already carry a RigidBody when start runs, because the next line uses it.
  fizik = self.object().get<RigidBody>();
  // With a facing of +z, a speed of -500 gives the velocity (0, 0, -500).
  fizik->set_velocity(self.transform().forward() * speed);
}

}  // namespace

void goktasi_hareket::start() { launch_along_forward(*this, fizik, goktasihizi); }

void goktasi_rotasyon::start() {
  fizik = object().get<RigidBody>();
  // Linear and angular velocity are separate, so this can share an object with a launcher in
  // either start order. The random vector is at most 1 long, which makes donushizi the top spin.
  fizik->set_angular_velocity(world().random().inside_unit_sphere() * donushizi);
}

void jethareket::start() { launch_along_forward(*this, fizik, jethizi); }

void rokethareket::start() { launch_along_forward(*this, fizik, rockethiz); }

namespace {
const sf::Registration<goktasi_hareket> reg_goktasi_hareket([](auto& c) {
  c.meaning("launches an asteroid once, at start, along its facing");
  c.own("fizik", &goktasi_hareket::fizik, "the asteroid's rigid body, given its speed at start");
  c.field("goktasihizi", &goktasi_hareket::goktasihizi,
          "launch speed along the facing, units a second (negative: toward -z)");
});
const sf::Registration<goktasi_rotasyon> reg_goktasi_rotasyon([](auto& c) {
  c.meaning("sets an asteroid tumbling once, at start, about a random axis");
  c.own("fizik", &goktasi_rotasyon::fizik, "the asteroid's rigid body, given its spin at start");
  c.field("donushizi", &goktasi_rotasyon::donushizi, "top spin, radians a second (the spin is random up to it)");
});
const sf::Registration<jethareket> reg_jethareket([](auto& c) {
  c.meaning("launches a jet once, at start, along its facing");
  c.own("fizik", &jethareket::fizik, "the jet's rigid body, given its speed at start");
  c.field("jethizi", &jethareket::jethizi, "launch speed along the facing, units a second (negative: toward -z)");
});
const sf::Registration<rokethareket> reg_rokethareket([](auto& c) {
  c.meaning("launches a supply rocket once, at start, along its facing");
  c.own("fizik", &rokethareket::fizik, "the rocket's rigid body, given its speed at start");
  c.field("rockethiz", &rokethareket::rockethiz, "launch speed along the facing, units a second (negative: toward -z)");
});
}  // namespace

}  // namespace game
