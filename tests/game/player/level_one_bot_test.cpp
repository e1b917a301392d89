// The shipped levels flown by an autopilot through the craft's own controls: a careful
// pilot lines up with the enemy jets, stops at exactly the kills required, dodges hills,
// jets and asteroids, shoots asteroids for fuel and flies out; a careless one who only
// holds forward and fire must not get through. This is what keeps the levels winnable and
// fair whenever their numbers are retuned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/physics_components.h"
#include "engine/core/world.h"
#include "game/player/gauges.h"
#include "game/player/kontrolwar.h"
#include "game/waves/goktasi_control.h"
#include "game/world/names.h"

namespace game {
namespace {

using json = nlohmann::json;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kExitZ = 92000;
constexpr float kCraftRadius = 25;
constexpr float kBulletRadius = 15;
// The enemy spawners release their jets short of this z.
constexpr float kJetAirspaceEnd = 5000;
// Where the jets near the start appear (x from 400 to 3999, z up to 2749), with room to spare.
constexpr float kSwarmWest = 0, kSwarmEast = 4400, kSwarmFarEdge = 3000;

// Something on the craft's plane the pilot must keep clear of.
struct Obstacle {
  sf::vec3 at;        // collider centre
  sf::vec3 velocity;  // per second
  float radius;       // of its cut through the plane y = 0
  bool enemy;         // a jet that counts as a kill when shot
};

// What the pilot sees of the level in one frame, read from the world as it stands.
struct View {
  float time = 0;
  sf::vec3 craft{0};
  float speed = 0;
  float min_x = 0, max_x = 0, min_z = 0, max_z = 0;
  float fuel = 0;
  float ammo = 0;
  int kills = 0;
  int required = 0;
  std::vector<Obstacle> obstacles;
  std::vector<sf::vec3> bullets;
  std::vector<sf::vec3> asteroids;
};

// The radius of a sphere collider where it crosses the craft's plane (0 when it misses it).
float cut_radius(float radius, float height) {
  return std::abs(height) >= radius ? 0 : std::sqrt(radius * radius - height * height);
}

bool is_enemy(const sf::SceneObject& o) {
  const std::string& t = o.template_name();
  return t == "enemy_jet" || t == "jet";
}

View look(sf::World& w) {
  View v;
  v.time = w.time();
  auto craft = w.find_with_tag(tags::Player);
  const auto& pilot = *craft->get<kontrolwar>();
  v.craft = craft->transform().position();
  v.speed = pilot.ucakhizi;
  v.min_x = pilot.minX, v.max_x = pilot.maxX, v.min_z = pilot.minZ, v.max_z = pilot.maxZ;
  v.fuel = w.find_with_tag(tags::fuelbar)->get<barscript>()->fuel;
  v.ammo = w.find_with_tag(tags::bulletbar)->get<bulletbarscript>()->bullet;
  const auto& field = *w.find_with_tag(tags::rastgele)->get<goktasi_control>();
  v.kills = field.score, v.required = field.dusmanucaksayisi;
  for (const auto& up : w.objects()) {
    const sf::SceneObject& o = *up;
    if (o.destroy_requested() || !o.active_in_hierarchy() || &o == craft.get()) continue;
    auto collider = o.get<sf::Collider>();
    if (!collider || collider->shape != sf::ColliderShape::Sphere) continue;
    const sf::vec3 centre = o.transform().position() + collider->center.get();
    auto body = o.get<sf::RigidBody>();
    const sf::vec3 velocity = body ? body->velocity() : sf::vec3{0};
    if (o.tag() == tags::kursun) {
      v.bullets.push_back(centre);
      continue;
    }
    const bool enemy = is_enemy(o);
    const bool asteroid = o.template_name() == "asteroid";
    if (!enemy && !asteroid && o.tag() != tags::arazi) continue;
    const float r = cut_radius(collider->size.get().x, centre.y);
    if (r <= 0) continue;
    v.obstacles.push_back({centre, velocity, r, enemy});
    if (asteroid) v.asteroids.push_back(centre);
  }
  return v;
}

// One frame's stick position: sideways and forward inputs, and the trigger.
struct Command {
  int sideways = 0;
  int forward = 0;
  bool fire = false;
};

// Flies the level the way a decent player would. The heading is never turned, so the
// sideways input moves along x and the forward input along z.
class CarefulPilot {
 public:
  // A slower player takes a while to find the jets: nothing is shot before `first_shot`.
  explicit CarefulPilot(float first_shot = 0) : first_shot_(first_shot) {}

  Command decide(const View& v) const {
    const bool hunting = v.kills < v.required;
    Command wish = hunting ? hunt(v) : fly_out(v);
    Command c = safest_near(v, wish);
    c.fire = wish.fire && v.ammo > 0 && v.time >= first_shot_;
    return c;
  }

 private:
  static constexpr float kHorizon = 1.2f;  // seconds looked ahead for collisions
  static constexpr float kLookStep = 1.0f / 30;
  static constexpr float kMargin = 90;  // clearance kept beyond touching
  static constexpr float kLineUp = 55;  // sideways error at which a shot is taken
  float first_shot_;

  // The jet to go for: the nearest one still ahead of the craft.
  static const Obstacle* target_jet(const View& v) {
    const Obstacle* best = nullptr;
    for (const auto& o : v.obstacles)
      if (o.enemy && o.at.z > v.craft.z + 400 && (!best || o.at.z < best->at.z)) best = &o;
    return best;
  }

  // A bullet still crossing the jets' airspace may yet score.
  static int shots_in_flight(const View& v) {
    int n = 0;
    for (const auto& b : v.bullets)
      for (const auto& o : v.obstacles)
        if (o.enemy && o.at.z > b.z && std::abs(o.at.x - b.x) < o.radius + kBulletRadius + 40) {
          ++n;
          break;
        }
    return n;
  }

  // Jets flying close together in the bullet's lane all fall to one bullet, which would
  // overshoot the kills needed when it is the last shot.
  static int jets_one_shot_may_take(const View& v, const Obstacle& target) {
    int n = 0;
    for (const auto& o : v.obstacles)
      if (o.enemy && std::abs(o.at.x - v.craft.x) < o.radius + kBulletRadius + 40 &&
          std::abs(o.at.z - target.at.z) < 2 * o.radius + 150)
        ++n;
    return n;
  }

  static bool enemy_in_line(const View& v) {
    for (const auto& o : v.obstacles)
      if (o.enemy && o.at.z > v.craft.z && std::abs(o.at.x - v.craft.x) < o.radius + kBulletRadius + 60) return true;
    return false;
  }

  static int towards(float from, float to, float dead_band) {
    if (to > from + dead_band) return 1;
    if (to < from - dead_band) return -1;
    return 0;
  }

  Command hunt(const View& v) const {
    Command c;
    const Obstacle* jet = target_jet(v);
    if (!jet) {
      // Wait for the next wave near the start, where the jets come in.
      c.forward = towards(v.craft.z, v.min_z + 300, 50);
      return c;
    }
    c.sideways = towards(v.craft.x, jet->at.x, 20);
    const float gap = jet->at.z - v.craft.z;
    c.forward = gap > 2500 ? 1 : (gap < 1200 ? -1 : 0);
    const bool lined_up = std::abs(jet->at.x - v.craft.x) < kLineUp;
    c.fire = lined_up && v.kills + shots_in_flight(v) + jets_one_shot_may_take(v, *jet) <= v.required;
    return c;
  }

  // Fuel it takes to reach the exit at full speed, with a reserve.
  static float fuel_needed(const View& v) {
    const float seconds = std::max(0.0f, kExitZ - v.craft.z) / std::max(v.speed, 1.0f);
    return static_cast<float>(seconds / kFrame) * 0.02f + 12;
  }

  Command fly_out(const View& v) const {
    Command c;
    c.forward = 1;
    if (v.craft.z < kSwarmFarEdge && v.craft.x > kSwarmWest && v.craft.x < kSwarmEast) {
      // New jets can appear right on top of the craft in there: slip out sideways first.
      const bool west = v.craft.x - kSwarmWest < kSwarmEast - v.craft.x;
      c.sideways = west ? -1 : 1;
      c.forward = 0;
      return c;
    }
    const sf::vec3* rock = nullptr;
    for (const auto& a : v.asteroids)
      if (a.z > v.craft.z + 2500 && a.z < v.craft.z + 25000 &&
          (!rock || std::abs(a.x - v.craft.x) + (a.z - v.craft.z) * 0.1f <
                        std::abs(rock->x - v.craft.x) + (rock->z - v.craft.z) * 0.1f))
        rock = &a;
    if (rock && v.fuel < fuel_needed(v)) c.sideways = towards(v.craft.x, rock->x, 20);
    bool asteroid_in_line = false;
    for (const auto& a : v.asteroids)
      if (a.z > v.craft.z + 1500 && std::abs(a.x - v.craft.x) < 200) asteroid_in_line = true;
    // Jets keep coming in near the start: a shot from there could still find one.
    c.fire = asteroid_in_line && !enemy_in_line(v) && v.craft.z > kJetAirspaceEnd;
    return c;
  }

  // Closest approach to anything over the horizon if the inputs were held (negative: a hit).
  float clearance(const View& v, const std::vector<const Obstacle*>& near, int sideways, int forward) const {
    float worst = std::numeric_limits<float>::max();
    // From the first step on: where things stand now is the same whatever the inputs.
    for (float t = kLookStep; t <= kHorizon; t += kLookStep) {
      const float x = std::clamp(v.craft.x + sideways * v.speed * t, v.min_x, v.max_x);
      const float z = std::clamp(v.craft.z + forward * v.speed * t, v.min_z, v.max_z);
      for (const Obstacle* op : near) {
        const Obstacle& o = *op;
        const float dx = o.at.x + o.velocity.x * t - x;
        const float dz = o.at.z + o.velocity.z * t - z;
        // Nearer moments weigh more: a far brush can still be dodged later.
        const float d = std::sqrt(dx * dx + dz * dz) - o.radius - kCraftRadius;
        worst = std::min(worst, d + t * 60);
      }
    }
    return worst;
  }

  // Only what could reach the craft within the horizon, whatever either of them does.
  std::vector<const Obstacle*> within_reach(const View& v) const {
    std::vector<const Obstacle*> near;
    for (const auto& o : v.obstacles) {
      const float reach = (v.speed + glm::length(o.velocity)) * kHorizon + o.radius + kCraftRadius + kMargin;
      const float dx = o.at.x - v.craft.x, dz = o.at.z - v.craft.z;
      if (dx * dx + dz * dz < reach * reach) near.push_back(&o);
    }
    return near;
  }

  Command safest_near(const View& v, Command wish) const {
    const std::vector<const Obstacle*> near = within_reach(v);
    Command best = wish;
    float best_cost = std::numeric_limits<float>::max();
    for (int s = -1; s <= 1; ++s)
      for (int f = -1; f <= 1; ++f) {
        const float gap = clearance(v, near, s, f);
        const float departure = std::abs(s - wish.sideways) * 2.0f + std::abs(f - wish.forward) * 3.0f;
        const float cost = gap >= kMargin ? departure : 1000 + (kMargin - gap);
        if (cost < best_cost) best_cost = cost, best.sideways = s, best.forward = f;
      }
    return best;
  }
};

// Holds forward and fire from the first frame and never looks at anything.
struct CarelessPilot {
  Command decide(const View&) const { return {0, 1, true}; }
};

enum class Ending { Won, Crashed, OutOfFuel, StillFlying };

const char* name_of(Ending e) {
  switch (e) {
    case Ending::Won:
      return "won";
    case Ending::Crashed:
      return "crashed";
    case Ending::OutOfFuel:
      return "out of fuel";
    case Ending::StillFlying:
      return "still flying";
  }
  return "?";
}

struct Flight {
  Ending ending = Ending::StillFlying;
  double seconds = 0;       // game time flown
  std::string scene_after;  // the scene on screen when the flight ended
  int kills = 0;
  int required = 0;
  float fuel = 0;
  float z = 0;
  int failures = 0;
  double kills_done_at = -1;  // game time of the last kill required
  int fuel_pickups = 0;       // asteroids shot
  int ammo_pickups = 0;       // supply rockets caught
};

std::ostream& operator<<(std::ostream& os, const Flight& f) {
  return os << name_of(f.ending) << " after " << f.seconds << " s (then \"" << f.scene_after << "\"), kills " << f.kills
            << "/" << f.required << ", fuel " << f.fuel << ", z " << f.z << ", failures " << f.failures
            << ", kills done at " << f.kills_done_at << " s, asteroids shot " << f.fuel_pickups << ", rockets caught "
            << f.ammo_pickups;
}

class LevelBot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { content = sf::Content::load(std::string(SKYFRONT_SOURCE_DIR) + "/content"); }
  static void TearDownTestSuite() { content.reset(); }

  void send(sf::World& w, const Command& c) {
    auto craft = w.find_with_tag(tags::Player);
    w.call_op(craft, "kontrolwar", "solsag", json::array({c.sideways}));
    w.call_op(craft, "kontrolwar", "ilerigeri", json::array({c.forward}));
    if (c.fire) w.call_op(craft, "kontrolwar", "fire", json::array());
  }

  template <class Pilot>
  Flight fly(const std::string& level, std::uint64_t seed, const Pilot& pilot, double max_seconds = 150) {
    sf::Prefs prefs;
    sf::World w(*content, prefs, sf::WorldConfig{0.02f, 8, seed});
    Flight f;
    w.trace().add_sink([&f](const json& e) {
      if (e.value("event", "") == "failure") ++f.failures;
    });
    w.load_scene_now(level);
    const int next = w.scene_index() + 1;
    float ammo = 0;
    for (int frame = 0; frame < static_cast<int>(max_seconds / kFrame); ++frame) {
      if (!w.find_with_tag(tags::Player)) {
        f.ending = Ending::Crashed;  // gone, the level still on screen before the menu loads
        return f;
      }
      const View v = look(w);
      // The gauges fill up in the first frame: gains count from the second.
      if (frame > 1 && v.fuel > f.fuel + 1) ++f.fuel_pickups;
      if (frame > 1 && v.ammo > ammo + 1) ++f.ammo_pickups;
      if (f.kills_done_at < 0 && v.kills == v.required) f.kills_done_at = w.time();
      ammo = v.ammo;
      f.kills = v.kills, f.required = v.required, f.fuel = v.fuel, f.z = v.craft.z, f.seconds = w.time();
      send(w, pilot.decide(v));
      w.step(kFrame);
      f.scene_after = w.scene_name();
      if (w.scene_index() == next) {
        f.ending = Ending::Won;
        return f;
      }
      if (w.scene_name() == scenes::mainmenu) {
        f.ending = f.fuel <= 0.05f ? Ending::OutOfFuel : Ending::Crashed;
        return f;
      }
    }
    return f;
  }

  static inline std::unique_ptr<sf::Content> content;
};

struct LevelRun {
  const char* level;
  const char* next;  // the scene that flying out opens
  std::uint64_t seed;
  float first_shot = 0;  // seconds the careful pilot needs before the first shot
};

void PrintTo(const LevelRun& r, std::ostream* os) {
  *os << "level " << r.level << ", seed " << r.seed << ", first shot after " << r.first_shot << " s";
}

std::string run_name(const ::testing::TestParamInfo<LevelRun>& info) {
  std::string name = std::string("level") + info.param.level + "_seed" + std::to_string(info.param.seed);
  if (info.param.first_shot > 0) name += "_first_shot_after_" + std::to_string(static_cast<int>(info.param.first_shot));
  return name;
}

class CarefulFlight : public LevelBot, public ::testing::WithParamInterface<LevelRun> {};

TEST_P(CarefulFlight, ClearsTheLevelWithExactlyTheKillsAndFuelToSpare) {
  const LevelRun r = GetParam();
  const Flight f = fly(r.level, r.seed, CarefulPilot{r.first_shot});
  RecordProperty("flight", ::testing::PrintToString(f));
  std::cout << "[ level " << r.level << " seed " << r.seed << " first shot " << r.first_shot << " s ] careful: " << f
            << "\n";
  EXPECT_EQ(f.ending, Ending::Won) << f;
  EXPECT_EQ(f.scene_after, r.next) << f;
  EXPECT_EQ(f.kills, f.required) << f;
  EXPECT_GT(f.fuel, 0) << f;
  EXPECT_EQ(f.failures, 0) << f;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CarefulFlight,
                         ::testing::Values(LevelRun{"1", "2", 1}, LevelRun{"1", "2", 7}, LevelRun{"1", "2", 42},
                                           LevelRun{"1", "2", 3, 12}, LevelRun{"1", "2", 5, 18},
                                           LevelRun{"2", "arcade", 1}, LevelRun{"2", "arcade", 7},
                                           LevelRun{"2", "arcade", 5, 20}),
                         run_name);

class CarelessFlight : public LevelBot, public ::testing::WithParamInterface<LevelRun> {};

// Full throttle and the trigger held: the straight line runs into a hill or a rock long
// before the exit, and no jet ever gets lined up, so the way out would stay shut anyway.
// Yet the level does not kill such a player out of hand either.
TEST_P(CarelessFlight, DoesNotGetThroughButIsNotKilledAtOnce) {
  const LevelRun r = GetParam();
  const Flight f = fly(r.level, r.seed, CarelessPilot{});
  std::cout << "[ level " << r.level << " seed " << r.seed << " ] careless: " << f << "\n";
  EXPECT_NE(f.ending, Ending::Won) << f;
  EXPECT_NE(f.ending, Ending::StillFlying) << f;
  EXPECT_EQ(f.scene_after, scenes::mainmenu) << f;
  EXPECT_NE(f.kills, f.required) << f;
  EXPECT_GE(f.seconds, 10) << f;
  EXPECT_EQ(f.failures, 0) << f;
}

INSTANTIATE_TEST_SUITE_P(Seeds, CarelessFlight,
                         ::testing::Values(LevelRun{"1", "2", 1}, LevelRun{"1", "2", 7}, LevelRun{"2", "arcade", 1},
                                           LevelRun{"2", "arcade", 7}),
                         run_name);

}  // namespace
}  // namespace game
