#include "game/waves/movers.h"

#include "engine/content/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace game {

namespace {

// One push along the object's facing; the physics carries it from there. Objects are
// released unrotated, so a negative speed sends them back down the level towards -z.
void launch_along_forward(Behaviour& self, Ref<RigidBody>& fizik, float speed) {
  fizik = self.object().get<RigidBody>();
  fizik->set_velocity(self.transform().forward() * speed);
}

}  // namespace

void goktasi_hareket::start() { launch_along_forward(*this, fizik, goktasihizi); }

void goktasi_rotasyon::start() {
  fizik = object().get<RigidBody>();
  fizik->set_angular_velocity(world().random().inside_unit_sphere() * donushizi);
}

void jethareket::start() { launch_along_forward(*this, fizik, jethizi); }

void rokethareket::start() { launch_along_forward(*this, fizik, rockethiz); }

namespace {
const sf::Registration<goktasi_hareket> reg_goktasi_hareket([](auto& c) {
  c.own("fizik", &goktasi_hareket::fizik);
  c.field("goktasihizi", &goktasi_hareket::goktasihizi);
});
const sf::Registration<goktasi_rotasyon> reg_goktasi_rotasyon([](auto& c) {
  c.own("fizik", &goktasi_rotasyon::fizik);
  c.field("donushizi", &goktasi_rotasyon::donushizi);
});
const sf::Registration<jethareket> reg_jethareket([](auto& c) {
  c.own("fizik", &jethareket::fizik);
  c.field("jethizi", &jethareket::jethizi);
});
const sf::Registration<rokethareket> reg_rokethareket([](auto& c) {
  c.own("fizik", &rokethareket::fizik);
  c.field("rockethiz", &rokethareket::rockethiz);
});
}  // namespace

}  // namespace game
