/*
 * Applies one contact rule to four enemy classes, which differ in type but not in behaviour. The
 * inherited start caches the two components that on_trigger_enter calls: the craft's controller,
 * told that the game is over, and goktasi_control, told of a kill. Both kinds of hit remove the
 * two objects and leave a single explosion.
 */
#include "game/hits/enemy_hits.h"

#include "engine/content/registry.h"
#include "game/hits/hit_effects.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "game/world/names.h"

namespace game {

void enemy_hit_rule::start() {
  Randomgoktasi = world().find_with_tag(tags::rastgele);
  erisim = Randomgoktasi->get<goktasi_control>();
  player = world().find_with_tag(tags::Player);
  erisimplayer = player->get<kontrolwar>();
}

// Both tests run on every contact. Only the enemy's own place gets an explosion: a craft
// that flies into an enemy is removed without one of its own.
void enemy_hit_rule::on_trigger_enter(Collider& other) {
  if (tagged(other, tags::Player)) {
    destroy_both_and_explode(*this, other, jetexplosion);
    // Called after the removals and the explosion, so those stand even if this call fails.
    erisimplayer->gameover();
  }
  if (tagged(other, tags::kursun)) {
    destroy_both_and_explode(*this, other, jetexplosion);
    erisim->enhancescore(1);
  }
}

namespace {

// The builder's type depends on Rule, so the word template must precede field and own, or the
// angle bracket would parse as less-than.
template <class Rule>
void describe_enemy_hit_rule(sf::ClassBuilder<Rule>& c) {
  c.meaning("an enemy craft's hits: the player's craft dies touching it, a player bullet downs it for a kill");
  c.template field<Template>("jetexplosion", &enemy_hit_rule::jetexplosion, "the explosion made where the enemy was");
  c.template own<Ref<SceneObject>>("Randomgoktasi", &enemy_hit_rule::Randomgoktasi,
                                   "the object tagged \"rastgele\"");
  c.template own<Ref<goktasi_control>>("erisim", &enemy_hit_rule::erisim,
                                       "the asteroid field on it, which keeps the kill score");
  c.template own<Ref<SceneObject>>("player", &enemy_hit_rule::player, "the player's craft (tag \"Player\")");
  c.template own<Ref<kontrolwar>>("erisimplayer", &enemy_hit_rule::erisimplayer,
                                  "the craft's controller, whose game ends when it hits the enemy");
}

// A further enemy kind needs its class in the header and its own line here.
const sf::Registration<contactevent_spacewar> reg_spacewar(describe_enemy_hit_rule<contactevent_spacewar>);
const sf::Registration<contactevent_starship> reg_starship(describe_enemy_hit_rule<contactevent_starship>);
const sf::Registration<enemycontactevent> reg_enemy(describe_enemy_hit_rule<enemycontactevent>);
const sf::Registration<fightercontactevent> reg_fighter(describe_enemy_hit_rule<fightercontactevent>);

}  // namespace

}  // namespace game
