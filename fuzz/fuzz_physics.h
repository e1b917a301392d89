#pragma once
// Plays one sequence of changes, steps and rays, read from bytes, on two worlds at once: one
// whose drifting triggers find their pairs in the world's own grid and one that keeps every
// body in Bullet's tree, as before the grid. Both must raise the same events in the same
// order, hit the same things with every ray and leave every body where the other does.
// Built with SKYFRONT_PHYSICS_GRID_SWITCH (fuzz_physics and skyfront_physics_grid_tests).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"

namespace sf::physics::grid_check {

// Reads the bytes front to back; past their end every read is zero.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | u8();
    return v;
  }
  bool flag() { return (u8() & 1) != 0; }
  // A value in [-1, 1].
  float unit() { return static_cast<float>(u8()) / 127.5f - 1; }
  template <typename T, std::size_t N>
  T pick(const T (&table)[N]) {
    return table[u8() % N];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0); }
inline bool same_bits(glm::vec3 a, glm::vec3 b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}
inline bool same_bits(glm::quat a, glm::quat b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z) && same_bits(a.w, b.w);
}

inline bool same(const std::vector<TriggerEvent>& a, const std::vector<TriggerEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].enter != b[i].enter || a[i].a != b[i].a || a[i].b != b[i].b) return false;
  return true;
}

inline std::string text(glm::vec3 v) {
  std::ostringstream s;
  s.precision(9);
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

inline std::string text(const RayHit& h) {
  if (!h.hit) return "miss";
  std::ostringstream s;
  s.precision(9);
  s << "hit " << h.user << " at " << text(h.point) << " normal " << text(h.normal) << " distance " << h.distance;
  return s.str();
}

inline std::string text(const std::vector<TriggerEvent>& events) {
  std::ostringstream s;
  s << "[";
  for (const TriggerEvent& e : events) s << " " << (e.enter ? "enter " : "exit ") << e.a << "-" << e.b;
  s << " ]";
  return s.str();
}

struct Options {
  // Without it, a solid dynamic body is played as a kinematic one: Bullet's solver meets
  // the contacts of solid bodies in the order of its pair cache, which holds the drifting
  // triggers' pairs too in a world without the grid, so solid bodies pushed by two
  // contacts at once may end a rounding apart (see the known differences).
  bool solid_bodies = false;
  // Without it, a ray that meets two colliders at the very same distance may name either:
  // which comes first follows the shape of Bullet's tree, which a body that left the grid
  // for the tree (or never was in it) changes.
  bool exact_ties = false;
  // Without it, no kinematic or solid body grows a box with a diagonal near a million units
  // (Bullet stops setting the bounds of such a body in its tree, so a world without the grid
  // misses its pairs with drifting triggers, which the grid, reading its pose, finds), and
  // no body grows past ten million units across (at 1e8 out the exact test says touching
  // where the boxes no longer meet, and a pair Bullet has not yet cleared from its cache,
  // which it clears a few a step, how many by the pairs it holds, still counts).
  bool huge_bodies = false;
};

class GridVsTree {
 public:
  explicit GridVsTree(Options options = {}) : options_(options) {
    tree_only_worlds = false;
    grid_ = std::make_unique<PhysicsWorld>(glm::vec3{0, -9.81f, 0});
    tree_only_worlds = true;
    tree_ = std::make_unique<PhysicsWorld>(glm::vec3{0, -9.81f, 0});
    tree_only_worlds = false;
  }

  // Plays the bytes; the first difference between the worlds, told step by step, or
  // nothing when there was none. `log` gets every operation as it is played.
  std::optional<std::string> play(const std::uint8_t* data, std::size_t size, std::ostream* log = nullptr) {
    Bytes in(data, size);
    for (int op = 0; !in.done() && op < 4000; ++op) {
      std::ostringstream what;
      if (std::optional<std::string> difference = play_one(in, what)) {
        return "after op " + std::to_string(op) + " " + what.str() + ": " + *difference;
      }
      if (log) *log << op << " " << what.str() << "\n";
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kMaxBodies = 48;

  // A body's description from the bytes: every shape kind, size from a hundredth to past
  // the grid's limit, every kind of body, positions near and far and on cubes' edges.
  BodyDesc desc(Bytes& in) {
    static const float kSizes[] = {0.01f, 0.5f, 1, 2, 5, 40, 999, 1999.9f, 2000, 2001, 4000, 1e5f};
    static const float kScales[] = {1, 1, 1, 0.5f, 2, 0.001f, 1000, -1, 3};
    BodyDesc d;
    d.shape.kind = static_cast<ShapeKind>(in.u8() % 3);
    const float s = in.pick(kSizes);
    d.shape.size = {s, s * (0.5f + in.u8() % 4), s * (0.25f + in.u8() % 3)};
    if (in.u8() % 4 == 0) d.shape.center = glm::vec3(in.unit(), in.unit(), in.unit()) * s;
    const std::uint8_t kind = in.u8();
    d.collides = kind % 8 != 7;
    d.trigger = (kind >> 3) % 4 != 0;
    d.has_rigidbody = kind % 4 != 0;
    d.kinematic = d.has_rigidbody && ((kind >> 5) % 3 == 0 || (!options_.solid_bodies && d.collides && !d.trigger));
    d.layer = in.pick(layers());
    d.use_gravity = in.flag();
    d.mass = in.pick(kMasses());
    d.drag = in.flag() ? 0 : 0.5f;
    const float k = in.pick(kScales);
    d.scale = in.flag() ? glm::vec3(k) : glm::vec3(k, 1, 1);
    d.position = position(in);
    d.rotation = rotation(in);
    d.user = users_ + 1;  // the id the worlds give the body if it is added
    return d;
  }

  static const int (&layers())[6] {
    static const int kLayers[] = {0, 0, 1, 2, 8, 31};
    return kLayers;
  }
  static const float (&kMasses())[4] {
    static const float k[] = {1, 0.001f, 1000, 0};
    return k;
  }

  // Near the origin, on the edges of cubes the grid might use, far out (1e8) and between.
  glm::vec3 position(Bytes& in) {
    static const float kUnits[] = {0.5f, 1, 2, 4.002f, 10, 81, 2000, 4001.4f, 1e5f, 1e8f};
    const float unit = in.pick(kUnits);
    glm::vec3 p;
    for (int k = 0; k < 3; ++k) {
      const std::uint8_t b = in.u8();
      if (b < 160) p[k] = (static_cast<float>(b) - 80) * unit / 8;   // a fine lattice
      else if (b < 240) p[k] = static_cast<float>(static_cast<int>(b % 16) - 8) * unit;  // on a cube's edge
      else p[k] = (b % 2 ? 1e8f : -1e8f);
    }
    if (in.u8() % 8 == 0) p += glm::vec3(in.unit(), in.unit(), in.unit()) * 1e-3f;
    return p;
  }

  static glm::quat rotation(Bytes& in) {
    if (in.u8() % 2 == 0) return {1, 0, 0, 0};
    glm::quat q(in.unit(), in.unit(), in.unit(), in.unit());
    const float n = glm::length(q);
    return n > 1e-3f ? q / n : glm::quat{1, 0, 0, 0};
  }

  // Slow, brisk, fast enough for sweeps, and well past them.
  static glm::vec3 velocity(Bytes& in) {
    static const float kSpeeds[] = {0, 0.1f, 1, 10, 100, 500, 3000, 1e4f, 1e5f, 1e6f};
    const float speed = in.pick(kSpeeds);
    glm::vec3 dir(in.unit(), in.unit(), in.unit());
    const float n = glm::length(dir);
    return n > 1e-3f ? dir / n * speed : glm::vec3(speed, 0, 0);
  }

  // A kinematic or solid body whose box would have a diagonal near a million units or more,
  // or any body over ten million units across.
  bool outgrows_bullet(const BodyDesc& d, glm::vec3 scale) const {
    if (options_.huge_bodies || !d.collides) return false;
    const glm::vec3 k = glm::abs(scale), size = glm::abs(d.shape.size), centre = glm::abs(d.shape.center);
    const float most = std::max({k.x, k.y, k.z}) * (2 * std::max({size.x, size.y, size.z}) + 2 * std::max({centre.x, centre.y, centre.z}));
    if (most >= 5e6f) return true;
    const bool moves_in_bullet = d.has_rigidbody && (d.kinematic || !d.trigger);
    return moves_in_bullet && most * 1.7320508f >= 5e5f;
  }

  // A live body's slot, or none when there are none.
  std::optional<std::size_t> slot(Bytes& in) const {
    if (ids_.empty()) return std::nullopt;
    return in.u8() % ids_.size();
  }

  std::optional<std::string> play_one(Bytes& in, std::ostringstream& what) {
    const std::uint8_t op = in.u8() % 16;
    switch (op) {
      case 0:
      case 1: {
        if (ids_.size() >= kMaxBodies) {
          what << "add (full)";
          return std::nullopt;
        }
        const BodyDesc d = desc(in);
        if (outgrows_bullet(d, d.scale)) {
          what << "add (too large to move in Bullet's tree)";
          return std::nullopt;
        }
        const BodyId a = grid_->add(d), b = tree_->add(d);
        what << "add " << d.user << " kind " << static_cast<int>(d.shape.kind) << " size " << text(d.shape.size)
             << " scale " << text(d.scale) << " at " << text(d.position) << (d.trigger ? " trigger" : "")
             << (d.has_rigidbody ? (d.kinematic ? " kinematic" : " dynamic") : " static")
             << (d.collides ? "" : " no-collider") << " layer " << d.layer;
        if (a != b) return "ids differ: grid " + std::to_string(a) + ", tree " + std::to_string(b);
        users_ = d.user;
        ids_.push_back(a);
        descs_.push_back(d);
        return std::nullopt;
      }
      case 2: {
        const auto s = slot(in);
        what << "remove";
        if (!s) return std::nullopt;
        what << " " << ids_[*s];
        grid_->remove(ids_[*s]);
        tree_->remove(ids_[*s]);
        ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(*s));
        descs_.erase(descs_.begin() + static_cast<std::ptrdiff_t>(*s));
        return std::nullopt;
      }
      case 3: {
        const auto s = slot(in);
        const glm::vec3 p = position(in);
        const glm::quat r = rotation(in);
        what << "set_pose " << (s ? ids_[*s] : 0) << " " << text(p);
        if (!s) return std::nullopt;
        grid_->set_pose(ids_[*s], p, r);
        tree_->set_pose(ids_[*s], p, r);
        return std::nullopt;
      }
      case 4: {
        const auto s = slot(in);
        const glm::vec3 v = velocity(in);
        what << "set_velocity " << (s ? ids_[*s] : 0) << " " << text(v);
        if (!s) return std::nullopt;
        grid_->set_velocity(ids_[*s], v);
        tree_->set_velocity(ids_[*s], v);
        return std::nullopt;
      }
      case 5: {
        const auto s = slot(in);
        BodyDesc d = desc(in);
        what << "reconfigure " << (s ? ids_[*s] : 0) << " size " << text(d.shape.size) << " scale " << text(d.scale)
             << (d.trigger ? " trigger" : "") << (d.has_rigidbody ? (d.kinematic ? " kinematic" : " dynamic") : " static")
             << (d.collides ? "" : " no-collider") << " layer " << d.layer;
        if (!s) return std::nullopt;
        d.user = ids_[*s] + 1000000;  // a collider may change its engine id too
        if (outgrows_bullet(d, d.scale)) return std::nullopt;
        descs_[*s] = d;
        grid_->reconfigure(ids_[*s], d);
        tree_->reconfigure(ids_[*s], d);
        return std::nullopt;
      }
      case 6: {
        const auto s = slot(in);
        static const float kScales[] = {1, 0.01f, 0.5f, 2, 100, 1000, 5000, -2};
        const glm::vec3 k(in.pick(kScales), in.pick(kScales), in.pick(kScales));
        what << "set_scale " << (s ? ids_[*s] : 0) << " " << text(k);
        if (!s || outgrows_bullet(descs_[*s], k)) return std::nullopt;
        descs_[*s].scale = k;
        grid_->set_scale(ids_[*s], k);
        tree_->set_scale(ids_[*s], k);
        return std::nullopt;
      }
      case 7: {
        const auto s = slot(in);
        const int layer = in.pick(layers());
        what << "set_layer " << (s ? ids_[*s] : 0) << " " << layer;
        if (!s) return std::nullopt;
        grid_->set_layer(ids_[*s], layer);
        tree_->set_layer(ids_[*s], layer);
        return std::nullopt;
      }
      case 8: {
        const auto s = slot(in);
        const glm::vec3 w(in.unit() * 20, in.unit() * 20, in.unit() * 20);
        what << "set_angular_velocity " << (s ? ids_[*s] : 0) << " " << text(w);
        if (!s) return std::nullopt;
        grid_->set_angular_velocity(ids_[*s], w);
        tree_->set_angular_velocity(ids_[*s], w);
        return std::nullopt;
      }
      case 9: {
        const auto s = slot(in);
        const bool on = in.flag();
        const float mass = in.pick(kMasses());
        what << "gravity/mass " << (s ? ids_[*s] : 0) << " " << on << " " << mass;
        if (!s) return std::nullopt;
        grid_->set_use_gravity(ids_[*s], on);
        tree_->set_use_gravity(ids_[*s], on);
        grid_->set_mass(ids_[*s], mass);
        tree_->set_mass(ids_[*s], mass);
        return std::nullopt;
      }
      case 10:
      case 11: {
        const auto s = slot(in);
        const glm::vec3 origin = s && in.flag() ? grid_->position(ids_[*s]) + glm::vec3(in.unit(), in.unit(), in.unit()) * 50.f
                                                : position(in);
        glm::vec3 dir(in.unit(), in.unit(), in.unit());
        if (s && in.flag()) dir = grid_->position(ids_[(*s + 1) % ids_.size()]) - origin;
        static const float kLengths[] = {1, 100, 1e4f, 1e7f, 1e9f, 0, -1};
        const float length = in.pick(kLengths);
        const std::uint32_t mask = in.flag() ? kDefaultRaycastMask : in.u32();
        what << "raycast from " << text(origin) << " along " << text(dir) << " for " << length;
        const RayHit a = grid_->raycast(origin, dir, length, mask), b = tree_->raycast(origin, dir, length, mask);
        if (!options_.exact_ties && a.hit && b.hit && a.user != b.user && same_bits(a.distance, b.distance)) return std::nullopt;
        if (a.hit != b.hit || a.user != b.user || !same_bits(a.point, b.point) || !same_bits(a.normal, b.normal) ||
            !same_bits(a.distance, b.distance))
          return "grid " + text(a) + ", tree " + text(b);
        return std::nullopt;
      }
      default: {
        static const float kSteps[] = {0.02f, 0.02f, 0.02f, 1.f / 60, 0.1f, 0};
        const float dt = in.pick(kSteps);
        what << "step " << dt;
        grid_->step(dt);
        tree_->step(dt);
        if (!grid_->events().empty()) what << " " << text(grid_->events());
        if (!same(grid_->events(), tree_->events()))
          return "events: grid " + text(grid_->events()) + ", tree " + text(tree_->events());
        for (BodyId id : ids_) {
          const auto [pa, ra] = grid_->pose(id);
          const auto [pb, rb] = tree_->pose(id);
          if (!same_bits(pa, pb) || !same_bits(ra, rb))
            return "body " + std::to_string(id) + " at " + text(pa) + " in the grid's world, " + text(pb) + " in the tree's";
        }
        return std::nullopt;
      }
    }
  }

  Options options_;
  std::unique_ptr<PhysicsWorld> grid_, tree_;
  std::vector<BodyId> ids_;
  std::vector<BodyDesc> descs_;  // as each was added, reconfigured or scaled
  std::uint64_t users_ = 0;
};

}  // namespace sf::physics::grid_check
