/*
 * Registers two behaviours with empty field lists, since neither holds any state.
 */
#include "game/samples/placeholders.h"

#include "engine/content/registry.h"

namespace game {

namespace {
const sf::Registration<NewBehaviourScript> reg_new([](auto&) {});
const sf::Registration<dene> reg_dene([](auto&) {});
}  // namespace

}  // namespace game
