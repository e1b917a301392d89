#include "game/waves/goktasi_control.h"

#include <cstdint>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/player/gauges.h"
#include "game/player/kontrolwar.h"
#include "game/world/names.h"

namespace game {

namespace {

// Asteroids enter on a line across the far end of the level, at the craft's height.
constexpr int kFieldMinX = -40000;
constexpr int kFieldEndX = 35000;  // excluded
constexpr float kFieldZ = 75000;
constexpr float kAsteroidSpacing = 0.5f;

// The score wraps like the 32-bit counter it is instead of overflowing into undefined
// behaviour.
int add_wrapping(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void goktasi_control::start() {
  player = world().find_with_tag(tags::Player);
  playererisim = player->get<kontrolwar>();
  bar = world().find_with_tag(tags::fuelbar);
  barerisim = bar->get<barscript>();
  score = 0;
  metin->set_text(score_text());
  start_sequence(asteroid_waves());
}

void goktasi_control::enhancescore(int gelenscore) {
  score = add_wrapping(score, gelenscore);
  metin->set_text(score_text());
}

std::string goktasi_control::score_text() const {
  return "ENEMY : " + std::to_string(score) + "/" + std::to_string(dusmanucaksayisi);
}

Sequence goktasi_control::asteroid_waves() {
  co_await wait(baslangicbekle);
  for (;;) {
    // A float test before every asteroid: a fractional length rounds the wave up.
    for (released_in_wave_ = 0; static_cast<float>(released_in_wave_) < length; ++released_in_wave_) {
      const float x = static_cast<float>(world().random().range_int(kFieldMinX, kFieldEndX));
      world().instantiate(goktasi, vec3{x, 0, kFieldZ});
      co_await wait(kAsteroidSpacing);
    }
    // Game over is only looked at between waves, so a wave once begun always completes.
    // A craft that is gone (or a level flown by a craft without a main-level controller,
    // the arcade's) has no game left to wait for either.
    if (!playererisim || playererisim->gameovercontrol) co_return;
    co_await wait(dongubekle);
  }
}

namespace {
const sf::Registration<goktasi_control> reg([](auto& c) {
  c.meaning("the asteroid field and the kill score: waves of asteroids along the far end of the level until the "
            "player's game is over, and the \"ENEMY : score/required\" text");
  c.field("goktasi", &goktasi_control::goktasi, "template of the asteroid it releases");
  c.own("player", &goktasi_control::player, "the player's craft (tag \"Player\"), found at start");
  c.own("playererisim", &goktasi_control::playererisim, "its kontrolwar, whose game over ends the waves; "
                                                  "without one (the craft lost, or the arcade's) they end too");
  c.own("bar", &goktasi_control::bar, "the fuel gauge (tag \"fuelbar\"), found at start");
  c.own("barerisim", &goktasi_control::barerisim, "its barscript");
  c.field("length", &goktasi_control::length, "asteroids in a wave, one every half second (a fraction rounds up)");
  c.field("baslangicbekle", &goktasi_control::baslangicbekle, "wait before the first wave, s");
  c.field("dongubekle", &goktasi_control::dongubekle, "wait between waves, s");
  c.field("score", &goktasi_control::score, "kills so far (0 at start)");
  c.field("dusmanucaksayisi", &goktasi_control::dusmanucaksayisi,
          "kills the level needs; the way out opens when the score equals it exactly");
  c.field("metin", &goktasi_control::metin, "the label that shows \"ENEMY : score/required\"");
  c.op("enhancescore", &goktasi_control::enhancescore, "adds the value to the score and shows the new score");
});
}  // namespace

}  // namespace game
