#include "game/player/kontrolwar2.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "engine/content/registry.h"
#include "game/player/craft_parts.h"

namespace game {

namespace {

constexpr const char* kClockPrefix = "TIME: ";
constexpr const char* kLost = "GAME OVER";
constexpr const char* kTimeUp = "TIME UP";
constexpr const char* kWayOn = "Pause (II) for the menu or a new round";
// The arcade sky lane: the craft never climbs or dives.
constexpr float kFlightHeight = 290;
// The craft always faces +x and only banks with its sideways speed.
constexpr float kHeading = 90;
constexpr float kFuelPerFrame = 0.05f;
// The drain waits until the clock is at or below this (a scene may start it higher).
constexpr float kDrainFrom = 90;
// Every hundred kills keeps paying fuel for as long as the score stands there.
constexpr int kBonusEvery = 100;
constexpr float kFuelBonus = 25;

// Land and enemy projectiles; the other enemy rounds of the main levels pass harmlessly.
bool is_fatal(std::string_view tag) { return tag == tags::arazi || tag == tags::kursun1; }

}  // namespace

std::string clock_number(float value) {
  // to_chars is locale-free, so the decimal point stays "." on every device.
  char buf[32];
#if defined(__cpp_lib_to_chars)
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  return std::string(buf, r.ptr);
#else
  // libc++ 14 (the browser build) has no floating-point to_chars; %g is the same format, and
  // the game never changes the C locale.
  return std::string(buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value))));
#endif
}

void kontrolwar2::start() {
  fizik = object().get<RigidBody>();
  ses = object().get<AudioSource>();
  // A missing tagged object ends the start at the first behaviour asked of it; the clock
  // text is then never written here.
  craft::find_asteroid_field(*this);
  craft::find_gauges_and_supplies(*this);
  show_clock();
}

void kontrolwar2::update() {
  timeLeft -= world().delta_time();
  if (timeLeft <= 0) {
    // Final: the text keeps the last value it showed and the gun goes quiet.
    ucakhizi = 0;
    say_round_over(kTimeUp);
    erisimroket->gameovercontrol = true;
    return;
  }
  drain_fuel();
  show_clock();
  fire_when_held();
}

void kontrolwar2::drain_fuel() {
  // Per frame, and with no look at the time scale: a paused arcade level still drains.
  if (timeLeft <= kDrainFrom) fuelerisim->fuel -= kFuelPerFrame;
  const int s = erisimtemas->score;
  if (s != 0 && s % kBonusEvery == 0) fuelerisim->fuel += kFuelBonus;
}

void kontrolwar2::show_clock() { timetext->set_text(kClockPrefix + clock_number(timeLeft)); }

void kontrolwar2::fire_when_held() {
  if (world().input().button("Fire1")) craft::fire(*this);
}

void kontrolwar2::fixed_update() {
  horizontal = world().input().axis("Horizontal");
  vertical = world().input().axis("Vertical");
  hareketyonu = {horizontal, 0, vertical};
  // World axes: the craft's banking never bends its course.
  fizik->set_velocity(hareketyonu * ucakhizi);
  const vec3 p = fizik->position();
  fizik->set_position({sf::clamp(p.x, minX, maxX), kFlightHeight, sf::clamp(p.z, minZ, maxZ)});
  fizik->set_rotation(sf::euler(-(egim * fizik->velocity().x), kHeading, 0));
}

void kontrolwar2::on_trigger_enter(Collider& other) {
  if (!is_fatal(other.object().tag())) return;
  world().destroy(object());
  world().instantiate(explosion, transform().position(), transform().rotation());
}

// The craft lost (to land, a round or an asteroid's own hit rule): the round is over and
// the HUD says so, so the player is not left before a still clock with no craft. When the
// whole scene goes, the label goes with it and nothing is shown.
void kontrolwar2::on_destroy() {
  if (timeLeft > 0) say_round_over(kLost);
}

// A label that is going with the scene is left as it is.
void kontrolwar2::say_round_over(const char* what) {
  auto say = [](TextLabel* label, const char* text) {
    if (label && !label->object().destroy_requested()) label->set_text(text);
  };
  say(bitisyazisi.get(), what);
  say(bitisipucu.get(), kWayOn);
}

namespace {
const sf::Registration<kontrolwar2> reg([](auto& c) {
  c.meaning("the arcade craft: flown on the input axes at a fixed height, firing while \"Fire1\" is held, "
            "against a mission clock; when the clock runs out it stops and so do the supply rockets");
  c.own("fizik", &kontrolwar2::fizik, "the craft's rigid body, taken at start; it is moved by setting its velocity");
  c.own("horizontal", &kontrolwar2::horizontal, "the \"Horizontal\" input axis, -1 to 1, read every physics step");
  c.own("vertical", &kontrolwar2::vertical, "the \"Vertical\" input axis, -1 to 1, read every physics step");
  c.field("ucakhizi", &kontrolwar2::ucakhizi,
          "flying speed at full stick, units a second, along the world's x and z; 0 once the clock runs out");
  c.own("hareketyonu", &kontrolwar2::hareketyonu, "direction of travel from the two axes (its length is the stick's)");
  craft::describe_bounds(c);
  c.field("egim", &kontrolwar2::egim, "bank, degrees for each unit a second of sideways speed");
  c.own("firetime", &kontrolwar2::firetime,
        "game time, s, before which the gun does not fire again (half a second a shot)");
  c.field("timetext", &kontrolwar2::timetext, "the label that shows the clock as \"TIME: seconds\"");
  c.field("timeLeft", &kontrolwar2::timeLeft,
          "mission clock, s, counting down; from 90 s down the craft burns 0.05 fuel a frame, paused or not, "
          "and gains 25 a frame while the score stands at 100, 200 and so on");
  craft::describe_asteroid_field(c);
  craft::describe_ammunition_and_supplies(c);
  craft::describe_gun(c);
  c.field("bitisyazisi", &kontrolwar2::bitisyazisi, "the label that says the round is over: \"GAME OVER\" once the "
                                                    "craft is lost, \"TIME UP\" when the clock runs out; may be left "
                                                    "empty");
  c.field("bitisipucu", &kontrolwar2::bitisipucu, "the label that shows the way on once the round is over (the pause "
                                                  "panel, for the menu or another round); may be left empty");
});
}  // namespace

}  // namespace game
