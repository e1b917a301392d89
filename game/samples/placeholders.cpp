/*
 * Registers two behaviours whose start and update are empty, so they exist without acting on
 * anything.
 */
#include "game/samples/placeholders.h"

#include "engine/content/registry.h"

namespace game {

namespace {
const sf::Registration<NewBehaviourScript> reg_new([](auto& c) { c.meaning("does nothing yet"); });
const sf::Registration<dene> reg_dene([](auto& c) { c.meaning("does nothing yet"); });
}  // namespace

}  // namespace game
