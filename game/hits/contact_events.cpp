/*
 * Turns trigger contacts into removals, explosions, bonuses and game endings. Three of the four
 * classes use start to look up objects by tag and keep the components their contact handlers call
 * later, so start has to run before the first contact; contact_event_fuel needs no such
 * references. The tag of the incoming object decides which branches of a handler run, and one
 * contact may pass through two of them. Explosions go through create_at, directly or by way of
 * destroy_both_and_explode, and rely on a destroyed object staying readable until the end of the
 * frame.
 */
#include "game/hits/contact_events.h"

#include "engine/content/registry.h"
#include "game/hits/hit_effects.h"
#include "game/player/gauges.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "game/waves/spawners.h"
#include "game/world/names.h"

namespace game {

namespace {
constexpr float kAsteroidFuelBonus = 5;  // the gauge clamps it on its own tick
constexpr int kSupplyRocketAmmunition = 25;
}  // namespace

// Both tests run on every contact, each reading the tag afresh: an effect that fails on a
// missing reference abandons the rest of the contact, and the earlier effects stay done.

// ---------------------------------------------------------------- asteroids

void contact_event::start() {
  // The scene must already hold an object with this tag, because the next line uses the result
  // without a test. The fuel gauge below has the same precondition; the craft is the one look-up
  // here that may come back empty.
  Randomgoktasi = world().find_with_tag(tags::rastgele);
  erisim = Randomgoktasi->get<goktasi_control>();
  // An asteroid that comes in after the craft is lost finds no craft; it still takes
  // bullets already on their way for fuel.
  player = world().find_with_tag(tags::Player);
  // With no craft found, playererisim keeps its empty default, which the contact handler tests
  // before ending the game.
  if (player) playererisim = player->get<kontrolwar>();
  bar = world().find_with_tag(tags::fuelbar);
  barerisim = bar->get<barscript>();
}

void contact_event::on_trigger_enter(Collider& other) {
  if (tagged(other, tags::kursun)) {
    destroy_both_and_explode(*this, other, explosion);
    // The bonus comes after the removals and the explosion, so a missing gauge would cost the fuel
    // but leave the rest of the hit done.
    barerisim->fuel += kAsteroidFuelBonus;
  }
  if (tagged(other, tags::Player)) {
    destroy_both_and_explode(*this, other, explosion);
    // This is the second explosion of a craft hit: the call above placed one at the asteroid, this
    // one goes to the craft. The craft's removal is already requested by now, yet its position and
    // rotation can still be read in this frame.
    create_at(world(), playerexplosion, other.object());
    // The arcade's craft has no main-level controller: it ends its own game as it goes.
    if (playererisim) playererisim->gameover();
  }
}

// ---------------------------------------------------------------- bursting objects

void contact_event_fuel::on_trigger_enter(Collider& other) {
  // Land passes neither test, so touching it changes nothing. A bullet passes this one alone and
  // gives one explosion; the craft passes both and gives two at the same place. Only the object
  // itself is removed here, not what touched it.
  if (!tagged(other, tags::terrain)) {
    world().destroy(object());
    create_at(world(), explosion, object());
  }
  if (tagged(other, tags::Player)) create_at(world(), explosion, object());
}

// ---------------------------------------------------------------- the jet spawner's jets

void contact_event_jet::start() {
  jetenemy = world().find_with_tag(tags::jet);
  erisimjet = jetenemy->get<jetcontrol>();
}

void contact_event_jet::on_trigger_enter(Collider& other) {
  // The craft is not terrain, so it passes this test as well as the next: a bullet leaves one
  // explosion at the jet, while the craft leaves that one and a second at its own place.
  if (!tagged(other, tags::terrain)) {
    destroy_both_and_explode(*this, other, explosion);
  }
  if (tagged(other, tags::Player)) {
    // Repeats both removal requests of the first branch; what it adds is the craft's explosion,
    // placed by the last argument at the craft instead of the jet.
    destroy_both_and_explode(*this, other, playerexplosion, other.object());
    erisimjet->gameover();
  }
}

// ---------------------------------------------------------------- supply rockets

void contactrocket::start() {
  roketkontrol = world().find_with_tag(tags::roketkontrol);
  roketerisim = roketkontrol->get<rocket_control>();
  Bulletbar = world().find_with_tag(tags::bulletbar);
  bulleterisim2 = Bulletbar->get<bulletbarscript>();
}

// The rocket never harms what hits it: a bullet flies on, the craft collects.
void contactrocket::on_trigger_enter(Collider& other) {
  if (!tagged(other, tags::terrain)) {
    world().destroy(object());
    create_at(world(), explosion, object());
  }
  if (tagged(other, tags::Player)) {
    create_at(world(), explosion, object());
    // The rounds go through the spawner found in start, not through the ammunition gauge. Coming
    // last, the call leaves the pop and both explosions done even if the spawner reference is
    // missing.
    roketerisim->enhancebullet(kSupplyRocketAmmunition);
  }
}

namespace {
// Names given to field are the templates, which the handlers read but nothing here assigns; names
// given to own are the references that start fills in. The other registrations below follow the
// same split.
const sf::Registration<contact_event> reg_contact_event([](auto& c) {
  c.meaning("an asteroid's hits: a player bullet trades it for 5 fuel, and the player's craft dies on it");
  c.field("explosion", &contact_event::explosion, "the explosion made where the asteroid was");
  c.field("playerexplosion", &contact_event::playerexplosion, "the explosion made where the craft was, when it hits "
                                                              "the asteroid");
  c.own("bar", &contact_event::bar, "the object tagged \"fuelbar\"");
  c.own("barerisim", &contact_event::barerisim, "the fuel gauge on it, which a shot asteroid fills");
  c.own("Randomgoktasi", &contact_event::Randomgoktasi, "the object tagged \"rastgele\"");
  c.own("erisim", &contact_event::erisim, "the asteroid field on it; found, not used");
  c.own("player", &contact_event::player, "the player's craft (tag \"Player\")");
  c.own("playererisim", &contact_event::playererisim, "the craft's controller, whose game ends when it hits the "
                                                      "asteroid (empty in the arcade and once the craft is lost)");
});
const sf::Registration<contact_event_fuel> reg_contact_event_fuel([](auto& c) {
  c.meaning("bursts on touching anything but land; the craft touching it sets off a second explosion");
  c.field("explosion", &contact_event_fuel::explosion, "the explosion made where the object bursts (two of them "
                                                       "when the craft touches it)");
});
const sf::Registration<contact_event_jet> reg_contact_event_jet([](auto& c) {
  c.meaning("a jet spawner's jet: downs all it touches but land; touching the craft ends the spawner's game");
  c.field("explosion", &contact_event_jet::explosion, "the explosion made where the jet was");
  c.field("playerexplosion", &contact_event_jet::playerexplosion, "the explosion made where the craft was, when the "
                                                                  "jet hits it");
  c.own("jetenemy", &contact_event_jet::jetenemy, "the object tagged \"jet\"");
  c.own("erisimjet", &contact_event_jet::erisimjet, "the jet spawner on it, whose game ends when a jet hits the "
                                                    "craft");
});
const sf::Registration<contactrocket> reg_contactrocket([](auto& c) {
  c.meaning("a supply rocket: anything but land pops it, and the craft touching it collects 25 rounds");
  c.field("explosion", &contactrocket::explosion, "the explosion made where the rocket pops (two of them when the "
                                                  "craft collects it)");
  c.own("roketkontrol", &contactrocket::roketkontrol, "the object tagged \"roketkontrol\"");
  c.own("roketerisim", &contactrocket::roketerisim, "the supply rocket spawner on it, which adds the rounds");
  c.own("Bulletbar", &contactrocket::Bulletbar, "the object tagged \"bulletbar\"");
  c.own("bulleterisim2", &contactrocket::bulleterisim2, "the ammunition gauge on it; found, not used");
});
}  // namespace

}  // namespace game
