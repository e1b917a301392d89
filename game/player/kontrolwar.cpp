#include "game/player/kontrolwar.h"

#include <charconv>
#include <optional>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/world.h"
#include "game/ads/reklamlar.h"
#include "game/menus/menucontrol.h"
#include "game/menus/pauseislemi.h"
#include "game/player/cameracontrol.h"
#include "game/player/craft_parts.h"
#include "game/world/names.h"

namespace game {

namespace {

// The far end of a level: flying past it with the job done opens the next one.
constexpr float kExitZ = 92000;
// The aiming ray starts at the world's origin and reaches past the level's far walls.
constexpr float kAimRayLength = 300000;
// Far above 1: the craft snaps to the aimed heading every frame.
constexpr float kTurnFactor = 1000;
constexpr float kTurnPerValue = 1.3f;
constexpr float kFuelPerFrame = 0.02f;
constexpr float kClockStart = 120;
constexpr float kSecondHintFrom = 115;
constexpr float kHintsEnd = 110;
constexpr float kMenuGrace = 1;

constexpr const char* kFirstHint = "Destroy all enemies and exit from the planet";
constexpr const char* kSecondHint = "Shoot the asteroids to enhance your fuel level";
constexpr const char* kExitHint = "Leave the planet from the direction that asteroids come";
constexpr const char* kGameOver = "GAME OVER";

// Land, then every enemy projectile: touching any of them ends the flight.
constexpr std::string_view kFatalTags[] = {tags::arazi, tags::kursun1, tags::fbullet1, tags::sbullet,
                                           tags::wbullet1};

// Level scenes are named by their numbers; anything else has no number to remember.
std::optional<int> level_number(const std::string& scene_name) {
  int n = 0;
  const char* first = scene_name.data();
  const char* last = first + scene_name.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (scene_name.empty() || ec != std::errc() || end != last) return std::nullopt;
  return n;
}

bool is_fatal(std::string_view tag) {
  for (std::string_view t : kFatalTags)
    if (tag == t) return true;
  return false;
}

}  // namespace

void kontrolwar::start() {
  if (auto n = level_number(world().scene_name())) world().prefs().set(keys::kayit, *n);
  world().set_screen_orientation(ScreenOrientation::LandscapeLeft);
  fizik = object().get<RigidBody>();
  ses = object().get<AudioSource>();
  kameralararasimesafe = ucakkamerasi->transform().position() - transform().position();

  // Each look-up keeps what it finds; a missing object with a behaviour to ask for ends
  // the start here, leaving the later references empty.
  craft::find_asteroid_field(*this);
  sol = world().find_with_tag(tags::sol);
  sag = world().find_with_tag(tags::sag);
  asagi = world().find_with_tag(tags::asagi);
  yukari = world().find_with_tag(tags::yukari);
  ates = world().find_with_tag(tags::ates);
  kamera = world().find_with_tag(tags::MainCamera);
  kameraerisim = kamera->get<cameracontrol>();
  craft::find_gauges_and_supplies(*this);
  pause = world().find_with_tag(tags::pause);
  pauseerisim = pause->get<pauseislemi>();
  menu = world().find_with_tag(tags::menukontrol);
  menuerisim = menu->get<menucontrol>();
  reklam = world().find_with_tag(tags::reklam);
  reklamerisim = reklam->get<reklamlar>();
}

void kontrolwar::update() {
  steer();
  rotate();
  timeLeft -= world().delta_time();
  mainmenutime += world().delta_time();
  show_timed_hint();
  if (timeLeft <= kClockStart && world().time_scale() != 0) fuelerisim->fuel -= kFuelPerFrame;
  if (all_enemies_down()) bilgi->set_text(kExitHint);
  if (transform().position().z >= kExitZ && fuelerisim->fuel > 0 && all_enemies_down())
    world().load_scene(world().scene_index() + 1);
}

// By equality: a score that overshoots the required kills never opens the way out.
bool kontrolwar::all_enemies_down() const { return erisimtemas->score == erisimtemas->dusmanucaksayisi; }

void kontrolwar::show_timed_hint() {
  // Once removed, the label never shows a hint again. A clock that started above the
  // first window reaches it with the label gone: writing to it then would abandon the rest
  // of the frame (drain, exit hint, completion) for ten seconds, so the write is skipped.
  if (timeLeft < kClockStart && timeLeft >= kSecondHintFrom) {
    if (info.alive()) info->set_text(kFirstHint);
  } else if (timeLeft < kSecondHintFrom && timeLeft >= kHintsEnd) {
    if (info.alive()) info->set_text(kSecondHint);
  } else if (info.alive()) {
    // The hint label goes for good; later frames find nothing left to remove.
    world().destroy(*info);
  }
}

void kontrolwar::steer() {
  vec3 d{horizontal, 0, vertical};
  place_rig();
  d = transform().transform_direction(d);
  // Clamped before the move, so a frame may end up to one step outside the rectangle.
  const vec3 p = fizik->position();
  fizik->set_position({sf::clamp(p.x, minX, maxX), 0, sf::clamp(p.z, minZ, maxZ)});
  fizik->set_position(fizik->position() + d * world().delta_time() * ucakhizi);
}

void kontrolwar::rotate() {
  place_rig();
  Transform& rig = ucakkamerasi->transform();
  rig.set_rotation(sf::euler(ucakRotUstAlt, ucakRotSagSol, transform().euler_angles().z));
  hit = RayHit{};
  hit = world().raycast(vec3{0}, rig.child(0).forward(), kAimRayLength, LayerMask{}.bits);
  // A miss leaves the point at the origin: the zero heading faces +z.
  const quat target = sf::look_rotation(vec3{hit.point.x, 0, hit.point.z}, kWorldUp);
  transform().set_rotation(sf::slerp_clamped(transform().rotation(), target, kTurnFactor));
}

void kontrolwar::place_rig() {
  ucakkamerasi->transform().set_position(transform().position() + kameralararasimesafe);
}

void kontrolwar::donus(int valu) {
  ucakRotSagSol += world().delta_time() * static_cast<float>(valu) * kTurnPerValue;
}

void kontrolwar::solsag(int miktarim) { horizontal = static_cast<float>(miktarim); }

void kontrolwar::ilerigeri(int deger) { vertical = static_cast<float>(deger); }

void kontrolwar::fire() { craft::fire(*this); }

void kontrolwar::on_trigger_enter(Collider& other) {
  if (!is_fatal(other.object().tag())) return;
  // Removed at the end of the frame: the explosion still takes the craft's place.
  world().destroy(object());
  world().instantiate(explosion, transform().position(), transform().rotation());
  gameovercontrol = true;
  gameover();
}

void kontrolwar::gameover() {
  gameovercontrol = true;
  gameovertext->set_text(kGameOver);
  // A crash in the very first second keeps the level on screen with its message.
  if (mainmenutime > kMenuGrace) world().load_scene(scenes::mainmenu);
}

namespace {
const sf::Registration<kontrolwar> reg([](auto& c) {
  c.meaning("the player's craft in the main levels: flown with the on-screen controls, it aims where the "
            "camera rig looks, burns fuel against the mission clock and opens the next level past the far end "
            "once every enemy is down");
  c.own("fizik", &kontrolwar::fizik,
        "the craft's rigid body, taken at start; the craft is moved by setting its position");
  c.own("horizontal", &kontrolwar::horizontal, "sideways steering, -1 to 1, set by solsag");
  c.own("vertical", &kontrolwar::vertical, "forward steering, -1 to 1, set by ilerigeri");
  c.field("ucakhizi", &kontrolwar::ucakhizi,
          "flying speed along the craft's own axes, units a second; the empty fuel gauge sets it to 0");
  c.own("hareketyonu", &kontrolwar::hareketyonu, "unused in the main levels (the arcade craft's direction of travel)");
  craft::describe_bounds(c);
  c.field("egim", &kontrolwar::egim, "unused in the main levels (the arcade craft's bank per unit of sideways speed)");
  c.own("firetime", &kontrolwar::firetime,
        "game time, s, before which the gun does not fire again (half a second a shot)");
  c.own("mainmenutime", &kontrolwar::mainmenutime,
        "seconds flown; a game over in the first second stays in the level instead of going to the main menu");
  c.own("timeleftcontrol", &kontrolwar::timeleftcontrol, "unused");
  c.field("ucakkamerasi", &kontrolwar::ucakkamerasi,
          "the camera rig that follows the craft at its start offset; its first child looks along the aim");
  c.own("ucakRotUstAlt", &kontrolwar::ucakRotUstAlt, "pitch of the camera rig, degrees (nothing changes it in play)");
  c.own("ucakRotSagSol", &kontrolwar::ucakRotSagSol, "heading of the camera rig, degrees, turned by donus");
  c.own("kameralararasimesafe", &kontrolwar::kameralararasimesafe,
        "offset of the camera rig from the craft, taken at start");
  c.field("info", &kontrolwar::info,
          "the hint label: two hints in turn while the clock runs from 120 to 110 s, then the label is removed");
  c.field("bilgi", &kontrolwar::bilgi, "the label that tells the player to leave once every enemy is down");
  c.field("gameovertext", &kontrolwar::gameovertext, "the label that shows \"GAME OVER\"");
  c.field("timeLeft", &kontrolwar::timeLeft,
          "mission clock, s, counting down; from 120 s down the craft burns 0.02 fuel a frame, unless paused");
  c.field("gameovercontrol", &kontrolwar::gameovercontrol,
          "true once the craft is lost or out of fuel: the asteroid waves stop after the current one");
  c.field("restartcontrol", &kontrolwar::restartcontrol, "unused");
  craft::describe_asteroid_field(c);
  c.own("menu", &kontrolwar::menu, "the menu object (tag \"menukontrol\"), found at start");
  c.own("menuerisim", &kontrolwar::menuerisim, "its menucontrol");
  c.own("pause", &kontrolwar::pause, "the pause object (tag \"pause\"), found at start");
  c.own("pauseerisim", &kontrolwar::pauseerisim, "its pauseislemi");
  c.own("kamera", &kontrolwar::kamera, "the main camera (tag \"MainCamera\"), found at start");
  c.own("kameraerisim", &kontrolwar::kameraerisim, "its cameracontrol");
  craft::describe_ammunition_and_supplies(c);
  c.own("reklam", &kontrolwar::reklam, "the advert manager (tag \"reklam\"), found at start");
  c.own("reklamerisim", &kontrolwar::reklamerisim, "its reklamlar");
  c.own("sol", &kontrolwar::sol, "the on-screen left button (tag \"sol\"), found at start");
  c.own("sag", &kontrolwar::sag, "the on-screen right button (tag \"sag\")");
  c.own("yukari", &kontrolwar::yukari, "the on-screen forward button (tag \"yukari\")");
  c.own("asagi", &kontrolwar::asagi, "the on-screen back button (tag \"asagi\")");
  c.own("ates", &kontrolwar::ates, "the on-screen fire button (tag \"ates\")");
  craft::describe_gun(c);
  c.own("hit", &kontrolwar::hit, "where this frame's aiming ray met something; the craft turns to face it");
  c.op("fire", &kontrolwar::fire,
       "fires one bullet from the muzzle if half a second has passed since the last and rounds are left; "
       "a shot costs 2 rounds");
  c.op("donus", &kontrolwar::donus, "turns the camera rig, and with it the aim, by value × 1.3 degrees a second");
  c.op("solsag", &kontrolwar::solsag, "sets the sideways steering: -1 left, 0 none, 1 right");
  c.op("ilerigeri", &kontrolwar::ilerigeri, "sets the forward steering: -1 back, 0 none, 1 forward");
  c.op("gameover", &kontrolwar::gameover,
       "shows \"GAME OVER\" and stops the asteroid waves; after the first second it loads the main menu");
});
}  // namespace

}  // namespace game
