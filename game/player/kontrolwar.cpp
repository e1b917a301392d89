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
  Hareket();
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

void kontrolwar::Hareket() {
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
  c.own("fizik", &kontrolwar::fizik);
  c.own("horizontal", &kontrolwar::horizontal);
  c.own("vertical", &kontrolwar::vertical);
  c.field("ucakhizi", &kontrolwar::ucakhizi);
  c.own("hareketyonu", &kontrolwar::hareketyonu);
  c.field("minX", &kontrolwar::minX);
  c.field("maxX", &kontrolwar::maxX);
  c.field("minZ", &kontrolwar::minZ);
  c.field("maxZ", &kontrolwar::maxZ);
  c.field("egim", &kontrolwar::egim);
  c.own("firetime", &kontrolwar::firetime);
  c.own("mainmenutime", &kontrolwar::mainmenutime);
  c.own("timeleftcontrol", &kontrolwar::timeleftcontrol);
  c.field("ucakkamerasi", &kontrolwar::ucakkamerasi);
  c.own("ucakRotUstAlt", &kontrolwar::ucakRotUstAlt);
  c.own("ucakRotSagSol", &kontrolwar::ucakRotSagSol);
  c.own("kameralararasimesafe", &kontrolwar::kameralararasimesafe);
  c.field("info", &kontrolwar::info);
  c.field("bilgi", &kontrolwar::bilgi);
  c.field("gameovertext", &kontrolwar::gameovertext);
  c.field("timeLeft", &kontrolwar::timeLeft);
  c.field("gameovercontrol", &kontrolwar::gameovercontrol);
  c.field("restartcontrol", &kontrolwar::restartcontrol);
  c.own("Randomgoktasi", &kontrolwar::Randomgoktasi);
  c.own("erisimtemas", &kontrolwar::erisimtemas);
  c.own("erisimgoktasihizi", &kontrolwar::erisimgoktasihizi);
  c.own("bar", &kontrolwar::bar);
  c.own("fuelerisim", &kontrolwar::fuelerisim);
  c.own("menu", &kontrolwar::menu);
  c.own("menuerisim", &kontrolwar::menuerisim);
  c.own("pause", &kontrolwar::pause);
  c.own("pauseerisim", &kontrolwar::pauseerisim);
  c.own("kamera", &kontrolwar::kamera);
  c.own("kameraerisim", &kontrolwar::kameraerisim);
  c.own("Bulletbar", &kontrolwar::Bulletbar);
  c.own("bulleterisim", &kontrolwar::bulleterisim);
  c.own("roketkontrol", &kontrolwar::roketkontrol);
  c.own("erisimroket", &kontrolwar::erisimroket);
  c.own("reklam", &kontrolwar::reklam);
  c.own("reklamerisim", &kontrolwar::reklamerisim);
  c.own("sol", &kontrolwar::sol);
  c.own("sag", &kontrolwar::sag);
  c.own("yukari", &kontrolwar::yukari);
  c.own("asagi", &kontrolwar::asagi);
  c.own("ates", &kontrolwar::ates);
  c.field("bullet", &kontrolwar::bullet);
  c.field("exitofbullet", &kontrolwar::exitofbullet);
  c.field("explosion", &kontrolwar::explosion);
  c.own("ses", &kontrolwar::ses);
  c.field("roketdepo", &kontrolwar::roketdepo);
  c.own("hit", &kontrolwar::hit);
  c.op("fire", &kontrolwar::fire);
  c.op("donus", &kontrolwar::donus);
  c.op("solsag", &kontrolwar::solsag);
  c.op("ilerigeri", &kontrolwar::ilerigeri);
  c.op("gameover", &kontrolwar::gameover);
});
}  // namespace

}  // namespace game
