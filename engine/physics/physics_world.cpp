#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "engine/physics/bullet_math.h"
#include "engine/physics/overlap.h"
#include "engine/physics/physics_shapes.h"

namespace sf::physics {
namespace {

// Each body joins the broadphase group of its kind, and its mask names the kinds it can
// meet: at least one trigger with at least one side a rigid body moves, or two solids of
// which one can be pushed. Bullet's default filter would never pair a kinematic body with
// a static volume, yet those must raise triggers; a callback deciding the same per pair
// costs far more in a crowded field, where the broadphase proposes thousands each step.
enum PairGroup : int {
  kStaticTrigger = 1 << 0,
  kMovingTrigger = 1 << 1,  // a trigger on a rigid body, dynamic or kinematic
  kStaticSolid = 1 << 2,
  kKinematicSolid = 1 << 3,
  kDynamicSolid = 1 << 4,
};
constexpr int kEveryGroup = kStaticTrigger | kMovingTrigger | kStaticSolid | kKinematicSolid | kDynamicSolid;
// Bullet keeps contact points a little beyond touching; only these count as overlap.
constexpr btScalar kTouchSlop = 0.01f;
// A dynamic body needs some mass; lighter than this behaves the same in the game.
constexpr float kMinMass = 1e-7f;
// How far ahead of a moving body its broadphase bounds reach, in its own half-sizes.
constexpr btScalar kBoundsLookahead = 1;
// Rays longer than this would lose all precision in single floats.
constexpr float kMaxRayLength = 1e7f;
// Bodies added between two steps beyond which their pairs are found in one pass over the
// whole broadphase at the next step instead of one query each as they come (and a
// query again as each first moves): loading a level of many bodies then costs a rebuilt
// tree and one pass, linear in the bodies, rather than a query per body in a tree that
// grew one leaf at a time.
constexpr std::size_t kBatchedAdds = 1024;
constexpr int kTreeLeafGroup = 8;
// A static box at least this large (cubic units) is a volume the level is played in or
// on: the Boundary round it, the ground, the walls. Nearly every moving body would be in
// a broadphase pair with it, tested every step; the world settles those pairs itself.
constexpr btScalar kLargeVolume = 1e8f;
// Drifting triggers up to this bounding radius find their pairs in the world's own grid
// instead of Bullet's tree (see TriggerGrid); larger ones stay in the tree.
constexpr btScalar kGriddedRadius = 2000;
// SKYFRONT_PHYSICS_GRID_SWITCH builds a world that can keep every body in Bullet's tree
// instead (worlds made while tree_only_worlds is set), so that a test compares the two.
#ifdef SKYFRONT_PHYSICS_GRID_SWITCH
bool grid_allowed(bool tree_only) { return !tree_only; }
#else
constexpr bool grid_allowed(bool) { return true; }
#endif

using PairKey = std::uint64_t;

bool same_bits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

bool same_bits(const btMatrix3x3& a, const btMatrix3x3& b) {
  return same_bits(a[0], b[0]) && same_bits(a[1], b[1]) && same_bits(a[2], b[2]);
}

// The turn of a drifting body over one step, remembered with what it was worked out
// from: a body that does not spin soon settles on a basis the step maps to itself, and
// is then carried on without the quaternion round trip. Inputs are compared bit for bit,
// so the result is always the one the full integration gives.
struct TurnMemo {
  btMatrix3x3 from, to;
  btQuaternion rotation{0, 0, 0, 1};  // `to` as a quaternion, for the pose handed back
  btVector3 spin{0, 0, 0};
  btScalar dt = 0;
  bool valid = false;

  bool matches(const btMatrix3x3& basis, const btVector3& w, btScalar step) const {
    return valid && step == dt && same_bits(w, spin) && same_bits(basis, from);
  }
};

// What a moving body knew of the large volumes when it last looked at them: where its
// centre was, how far it may move from there before any of them could change between
// touching and apart, which it touched, and which were too close to call (those are
// tested every step).
struct VolumeWatch {
  static constexpr std::size_t kListed = 6;
  btVector3 centre{0, 0, 0};
  btScalar reach2 = -1;  // squared; negative: look again at the next step
  std::uint64_t version = 0;
  std::size_t touching_count = 0, close_count = 0;
  std::array<std::uint32_t, kListed> touching{}, close{};
};

// A basis read back as a quaternion, remembered the same way.
struct RotationMemo {
  btMatrix3x3 basis;
  btQuaternion rotation{0, 0, 0, 1};
  bool valid = false;

  const btQuaternion& of(const btMatrix3x3& now) {
    if (!valid || !same_bits(now, basis)) {
      basis = now;
      now.getRotation(rotation);
      valid = true;
    }
    return rotation;
  }
};

// What the trigger test reads of a body, kept in one flat array: each broadphase pair
// names the records of its two sides, so the pairs of a step are settled without
// visiting the bodies themselves.
struct PairRecord {
  detail::PlacedPrimitive placed;  // the collider's primitive where the step finds its pairs
  BodyId id = 0;
  int group = 0;             // its PairGroup
  std::uint32_t joined = 0;  // when it last joined the broadphase: Bullet puts the earlier first in a pair
};

// The slot of the record of a proxy's body, kept in its Bullet object's user index.
std::uint32_t record_of(const btBroadphaseProxy* proxy) {
  return static_cast<std::uint32_t>(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex());
}

// A broadphase pair carries its two records' slots, packed in the pair's spare word, where
// that word holds both: a build with 32-bit pointers (the browser's) reads them from the
// pair's two Bullet objects instead. SKYFRONT_PAIRS_READ_OBJECTS makes a native build take
// that way too, so that its tests run it (skyfront_physics_objects_tests).
#ifdef SKYFRONT_PAIRS_READ_OBJECTS
constexpr bool kPairCarriesSlots = false;
#else
constexpr bool kPairCarriesSlots = sizeof(void*) >= 2 * sizeof(std::uint32_t);
#endif

void* pack_records(std::uint32_t first, std::uint32_t second) {
  if (!kPairCarriesSlots) return nullptr;
  const std::uint64_t packed = (static_cast<std::uint64_t>(first) << 32) | second;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(packed));
}

std::pair<std::uint32_t, std::uint32_t> unpack_records(const btBroadphasePair& pair) {
  if (!kPairCarriesSlots) return {record_of(pair.m_pProxy0), record_of(pair.m_pProxy1)};
  const auto packed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pair.m_internalInfo1));
  return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed & 0xffffffffu)};
}

struct Body {
  // What the passes of a step read of every moving body comes first, the Bullet object last.
  BodyId id = 0;
  std::uint32_t record = 0;          // its slot in Impl::records
  std::uintptr_t pose_sink = 0;      // desc.pose_sink, where move_bodies reads it
  detail::LocalPrimitive primitive;  // the collider's shape, for the exact overlap test
  bool primitive_centred = false;    // it sits on the object's origin
  bool large = false;                // a large static volume, in Impl::volumes
  BodyDesc desc;
  VolumeWatch watch;  // while it moves: what it knew of the large volumes
  // A drifting body: the large volumes it touched as the last step left it, by id, sorted.
  std::vector<BodyId> volume_pairs;
  TurnMemo turn;
  RotationMemo read_back;
  detail::BuiltShape shape;
  std::optional<btRigidBody> rigid;
  btTransform step_start = btTransform::getIdentity();
  std::size_t dynamic_index = 0;  // slot in Impl::dynamic_bodies while dynamic
  std::size_t volume_index = 0;   // slot in Impl::volumes while large
  bool gridded = false;           // a drifting trigger in the world's grid, not in Bullet's tree
  std::size_t grid_index = 0;     // its slot in TriggerGrid::entries while gridded
  std::size_t partner_index = 0;  // slot in Impl::partners while in the tree and not large
  // What rays and sweeps hand Bullet's callbacks for a gridded body, as the tree hands them
  // a proxy of its own.
  btBroadphaseProxy grid_proxy;

  bool is_dynamic() const { return desc.has_rigidbody && !desc.kinematic; }
  // A dynamic trigger pushes nothing and is pushed by nothing, so it skips Bullet's solver
  // and islands: the world moves it itself after the contacts of the step are found.
  // A rigid body without a collider moves the same way, meeting nothing.
  bool drifts() const { return (desc.trigger || !desc.collides) && is_dynamic(); }
  detail::PlacedPrimitive placed(const btCollisionObject& object) const { return placed(object.getWorldTransform()); }
  detail::PlacedPrimitive placed(const btTransform& pose) const {
    if (primitive_centred) return {primitive, pose};
    return {primitive, btTransform(pose.getBasis(), pose * shape.core_local.getOrigin())};
  }
};

int pair_group(const BodyDesc& d) {
  if (d.trigger) return d.has_rigidbody ? kMovingTrigger : kStaticTrigger;
  if (!d.has_rigidbody) return kStaticSolid;
  return d.kinematic ? kKinematicSolid : kDynamicSolid;
}

int pair_mask(const BodyDesc& d) {
  switch (pair_group(d)) {
    case kStaticTrigger: return kMovingTrigger | kKinematicSolid | kDynamicSolid;
    case kStaticSolid: return kMovingTrigger | kDynamicSolid;
    case kKinematicSolid: return kStaticTrigger | kMovingTrigger | kDynamicSolid;
    default: return kEveryGroup;
  }
}

const Body* body_of(const btCollisionObject* object) {
  return static_cast<const Body*>(object->getUserPointer());
}

const Body* body_of(const btBroadphaseProxy* proxy) {
  return body_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

PairKey pair_key(BodyId a, BodyId b) {
  const auto [lo, hi] = std::minmax(a, b);
  return (static_cast<PairKey>(lo) << 32) | hi;
}

BodyId first_of(PairKey key) { return static_cast<BodyId>(key >> 32); }
BodyId second_of(PairKey key) { return static_cast<BodyId>(key & 0xffffffffu); }

// Bullet's hashed pair cache finds the pairs of a leaving body by scanning every pair in
// the world, twice; with a large volume around the level, or a crowd, that makes each
// removal cost as much as the whole level. The world takes the pairs of everything that
// leaves together out in one scan (remove_pairs_of) before it takes the bodies out of
// Bullet, and Bullet's own scans are skipped meanwhile.
class PairCache : public btHashedOverlappingPairCache {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() != before)
      pair->m_internalInfo1 = pack_records(record_of(pair->m_pProxy0), record_of(pair->m_pProxy1));
    return pair;
  }

  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    if (!pairs_taken_out) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
  }

  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    if (!pairs_taken_out) btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
  }

  // Takes out every pair with a side whose record slot is marked, in one pass.
  void remove_pairs_of(const std::vector<char>& marked, btDispatcher* dispatcher) {
    struct Marked : btOverlapCallback {
      explicit Marked(const std::vector<char>& marked) : marked(marked) {}
      bool processOverlap(btBroadphasePair& pair) override {
        const auto [first, second] = unpack_records(pair);
        return marked[first] || marked[second];
      }
      const std::vector<char>& marked;
    } callback(marked);
    btHashedOverlappingPairCache::processAllOverlappingPairs(&callback, dispatcher);
  }

  bool pairs_taken_out = false;  // the bodies leaving Bullet now have no pairs left
};

// The kinds of moving body whose pairs with a large volume the world settles itself:
// every one that can meet a static trigger, and the triggers that move against solid
// ground (solid bodies that the ground pushes stay with Bullet).
int settled_directly(const Body& volume) {
  return volume.desc.trigger ? kMovingTrigger | kKinematicSolid | kDynamicSolid : kMovingTrigger;
}

bool is_large_volume(const Body& b) {
  const btVector3& h = b.primitive.half;
  return !b.desc.has_rigidbody && b.desc.collides && b.primitive.kind == detail::Primitive::Box &&
         8 * h.x() * h.y() * h.z() >= kLargeVolume;
}

// Distance from the primitive's centre to its farthest point.
btScalar bounding_radius(const detail::LocalPrimitive& p) {
  switch (p.kind) {
    case detail::Primitive::Sphere: return p.half.x();
    case detail::Primitive::Capsule: return p.half.x() + p.half.y();
    default: return p.half.length();
  }
}

bool forms_trigger_pair(const Body& a, const Body& b) {
  return (a.desc.trigger || b.desc.trigger) && (a.desc.has_rigidbody || b.desc.has_rigidbody);
}

// Collects trigger pairs straight from the broadphase's pair list with an exact overlap
// test of their primitives: no collision algorithm, no manifold, no penetration depth.
// Every other pair goes through Bullet's narrowphase as usual.
struct TriggerDispatcher : btCollisionDispatcher {
  explicit TriggerDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {
    setNearCallback(&TriggerDispatcher::near_callback);
  }

  static void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto& self = static_cast<TriggerDispatcher&>(dispatcher);
    const auto [first, second] = unpack_records(pair);
    const PairRecord& a = (*self.records)[first];
    const PairRecord& b = (*self.records)[second];
    if ((a.group | b.group) & (kStaticTrigger | kMovingTrigger)) {
      if (detail::overlaps(a.placed, b.placed, kTouchSlop)) self.touching->push_back(pair_key(a.id, b.id));
      return;
    }
    defaultNearCallback(pair, dispatcher, info);
  }

  std::vector<PairKey>* touching = nullptr;  // where the step gathers its touching pairs
  const std::vector<PairRecord>* records = nullptr;
};

// Gathers every trigger partner along a fast body's path within one step. Bullet's cast
// (GJK, and a penetration solver where the two start inside each other) is left out where
// it could add nothing: for a large volume whose pair with the body this step has already
// found (the Boundary a bullet flies inside), and for a partner that the body's bounding
// sphere clears by a margin all along its path.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(const Body& mover, const btVector3& from, const btVector3& to, std::vector<PairKey>& out,
                 const std::vector<PairKey>& found)
      : mover(mover), from(from), to(to), out(out), found(found), reach(bounding_radius(mover.primitive)) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Body* other = body_of(proxy);
    if (!other || other == &mover || !forms_trigger_pair(mover, *other)) return false;
    if (other->large) return std::find(found.begin(), found.end(), pair_key(mover.id, other->id)) == found.end();
    return !clears(other->placed(*other->rigid));
  }

  // Whether the body's bounding sphere stays more than a margin (one unit, and more with
  // the size of the numbers, far beyond the cast's own tolerance) from the partner's
  // primitive over the whole path: from a sphere's centre, from a box's or capsule's
  // bounding box in its own frame.
  bool clears(const detail::PlacedPrimitive& other) const {
    const btVector3& centre = other.pose.getOrigin();
    const btScalar margin = 1 + btScalar(1e-5) * (from.length() + to.length() + centre.length() + reach);
    const detail::LocalPrimitive& p = other.shape;
    if (p.kind == detail::Primitive::Sphere) {
      const btVector3 path = to - from;
      const btScalar length2 = path.length2();
      const btScalar t = length2 > 0 ? std::clamp((centre - from).dot(path) / length2, btScalar(0), btScalar(1)) : 0;
      const btScalar apart = reach + p.half.x() + margin;
      return (from + path * t - centre).length2() > apart * apart;
    }
    const btVector3 half = p.kind == detail::Primitive::Box ? p.half : btVector3(p.half.x(), p.half.x() + p.half.y(), p.half.x());
    const btVector3 grown = half + btVector3(reach + margin, reach + margin, reach + margin);
    const btVector3 a = other.pose.invXform(from), b = other.pose.invXform(to);
    for (int i = 0; i < 3; ++i)
      if (std::min(a[i], b[i]) > grown[i] || std::max(a[i], b[i]) < -grown[i]) return true;
    return false;
  }

  // Returning the unchanged closest fraction keeps the sweep going past this hit.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
    out.push_back(pair_key(mover.id, body_of(result.m_hitCollisionObject)->id));
    return m_closestHitFraction;
  }

  const Body& mover;
  btVector3 from, to;  // where its primitive's centre starts and ends the step
  std::vector<PairKey>& out;
  const std::vector<PairKey>& found;  // its pairs with the large volumes this step
  btScalar reach;                     // its bounding radius
};

// Rays are cast in two passes with the cast that is exact for each kind of shape: the GJK
// cast for spheres and capsules (the default one is not exact on them), the default cast
// for boxes (the GJK cast misses very large boxes away from their centre line, such as
// the walls around a level).
struct LayerRayCallback : btCollisionWorld::ClosestRayResultCallback {
  LayerRayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask, bool boxes)
      : ClosestRayResultCallback(from, to), mask(mask), boxes(boxes) {
    if (!boxes) m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Body* body = body_of(proxy);
    return body && ((mask >> body->desc.layer) & 1u) && ((body->desc.shape.kind == ShapeKind::Box) == boxes);
  }

  std::uint32_t mask;
  bool boxes;
};

// Calls `visit` for each key of sorted `from` that sorted `other` lacks, without the
// scratch list a set difference would fill.
template <typename Visit>
void for_each_missing(const std::vector<PairKey>& from, const std::vector<PairKey>& other, Visit visit) {
  auto it = other.begin();
  for (PairKey key : from) {
    while (it != other.end() && *it < key) ++it;
    if (it == other.end() || *it != key) visit(key);
  }
}

// Where each live body is, by id. Ids are handed out in order and never reused, so they
// index pages of a flat table; a page goes once every id in it has been handed out and
// removed, and a long run with bodies coming and going keeps only the pages of the ids
// still alive. A look-up reads one entry, where a hash map reads a bucket and a node.
class BodyTable {
 public:
  Body* find(BodyId id) const {
    const std::size_t page = id >> kPageBits;
    if (page >= pages_.size() || !pages_[page]) return nullptr;
    return pages_[page]->at[id & kPageMask];
  }

  void insert(BodyId id, Body* body) {
    const std::size_t page = id >> kPageBits;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page] = std::make_unique<Page>();
    pages_[page]->at[id & kPageMask] = body;
    ++pages_[page]->live;
    ++size_;
  }

  // `next_id` is the id the world hands out next: a page below it is complete.
  void erase(BodyId id, BodyId next_id) {
    const std::size_t page = id >> kPageBits;
    Page& p = *pages_[page];
    p.at[id & kPageMask] = nullptr;
    --size_;
    if (--p.live == 0 && (static_cast<std::size_t>(next_id) >> kPageBits) > page) pages_[page].reset();
  }

  std::size_t size() const { return size_; }

  template <typename Visit>
  void for_each(Visit visit) const {
    for (const auto& page : pages_)
      if (page)
        for (Body* body : page->at)
          if (body) visit(*body);
  }

 private:
  static constexpr unsigned kPageBits = 10;
  static constexpr std::size_t kPageMask = (std::size_t{1} << kPageBits) - 1;
  struct Page {
    std::array<Body*, std::size_t{1} << kPageBits> at{};
    std::size_t live = 0;
  };
  std::vector<std::unique_ptr<Page>> pages_;
  std::size_t size_ = 0;
};

// Sorts pair keys by their bytes from the lowest up, leaving out the bytes that every key
// shares: ids are small, so the keys of a step differ in a few of their eight bytes, and
// each pass over them is linear where a comparison sort of the tens of thousands of pairs
// a crowded level has with its Boundary costs a dozen passes. The order is std::sort's.
void sort_keys(std::vector<PairKey>& keys, std::vector<PairKey>& scratch) {
  constexpr std::size_t kFewKeys = 256;
  const std::size_t n = keys.size();
  if (n < kFewKeys) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  PairKey any = 0, all = ~PairKey{0};
  for (const PairKey key : keys) {
    any |= key;
    all &= key;
  }
  const PairKey varies = any ^ all;  // the bits that are not the same in every key
  std::array<std::uint32_t, 256> at;
  scratch.resize(n);
  for (unsigned shift = 0; shift < 8 * sizeof(PairKey); shift += 8) {
    if (((varies >> shift) & 0xffu) == 0) continue;
    at.fill(0);
    for (const PairKey key : keys) ++at[(key >> shift) & 0xffu];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : at) sum += std::exchange(c, sum);
    for (const PairKey key : keys) scratch[at[(key >> shift) & 0xffu]++] = key;
    keys.swap(scratch);
  }
}

// Asks for the cache lines at `at` and the `lines` after it ahead of their use. The
// passes over every moving body read a few lines of each, scattered through memory; the
// next bodies' lines are fetched while this one is worked on.
inline void fetch(const void* at, int lines = 1) {
  const char* p = static_cast<const char*>(at);
  for (int i = 0; i < lines; ++i) __builtin_prefetch(p + 64 * i);
}

// The drifting triggers of a level (thousands of small bodies flying through it,
// each moving every step) find their pairs here, in a grid of cubes rebuilt each step,
// instead of in Bullet's tree, whose cost per moving body grows with the number of
// bodies (each reinsertion walks a deeper tree, scattered through memory). The grid
// costs the same per body at any count. Bodies in the tree (the static ground, hills and
// walls, kinematic and solid bodies, and triggers too large for the grid) are looked up
// in the grid as each step starts; rays and sweeps see the gridded bodies through the
// broadphase's ray test (Broadphase below), with the same bounds Bullet's tree would give
// them, so they find exactly what they found while every body was in the tree.
class TriggerGrid {
 public:
  // What the grid's build reads of an entry comes first, on its first two cache lines.
  struct alignas(64) Entry {
    // The bounds Bullet's tree would hold for the body: set from its box as each step
    // starts (and by set_pose), grown ahead the way btDbvtBroadphase::setAabb grows them.
    btDbvtVolume bounds;
    btVector3 box_min, box_max;    // the box the bounds were last set from
    btVector3 next_min, next_max;  // the box at its pose now, which the next step sets
    btVector3 centre{0, 0, 0};     // its primitive's centre, as its record has it
    btScalar reach = 0;            // its primitive's bounding radius
    // What a step reads and writes of the body's motion, kept here (the entries are read
    // front to back) rather than in its Bullet object, which keeps its pose; the velocities
    // go back to the Bullet object when the body leaves the grid.
    btVector3 origin{0, 0, 0};  // its pose's origin; its Bullet object's is behind unless `synced`
    btVector3 velocity{0, 0, 0}, spin{0, 0, 0};
    btQuaternion rotation{0, 0, 0, 1};  // its turn as the last step left it, as handed back
    btVector3 extent{0, 0, 0};          // a sphere's: its box reaches this far round its centre
    VolumeWatch watch;  // what the body knew of the large volumes when it last looked
    Body* body = nullptr;
    std::uintptr_t pose_sink = 0;
    BodyId id = 0;
    std::uint32_t record = 0;
    btScalar inverse_mass = 0, drag = 0, angular_drag = 0, smallest_half_size = 0;
    btScalar turn_dt = 0;  // the step the body's turn memo was made for, while `settled`
    bool sphere = false;   // a sphere on the object's origin: its box is its centre and `extent`
    bool centred = false;  // its primitive sits on the object's origin
    bool round = false;    // its primitive is a sphere (wherever it sits): `reach` is its radius
    bool use_gravity = false;
    bool forced = false;   // its Bullet object holds a force for the next step
    // Its turn memo maps its basis to itself with its spin and turn_dt: while the spin stays
    // the same to the bit, the step carries it on without looking at the memo.
    bool settled = false;
    bool moved = false;  // a step has moved it since it joined the grid
    // Its Bullet object has its origin: a step moves the entry's alone, and whatever reads
    // the Bullet object's pose (a ray or sweep that meets it, pose(), a body leaving the
    // grid) brings it up to date first.
    mutable bool synced = true;

    void sync() const {
      if (synced) return;
      body->rigid->getWorldTransform().setOrigin(origin);
      synced = true;
    }
    btTransform pose() const { return btTransform(body->rigid->getWorldTransform().getBasis(), origin); }
  };

  // A new body's bounds are its shape's box, without Bullet's contact threshold, as
  // Bullet's world makes a proxy; each step then sets them from its box with it.
  void add(Body& body, const btRigidBody& object, btScalar reach, const btVector3& centre) {
    Entry& e = entries.emplace_back();
    const btCollisionShape& shape = *object.getCollisionShape();
    e.sphere = shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    if (e.sphere) {
      btVector3 lowest;
      shape.getAabb(btTransform::getIdentity(), lowest, e.extent);
    }
    shape.getAabb(object.getWorldTransform(), e.box_min, e.box_max);
    e.bounds = btDbvtVolume::FromMM(e.box_min, e.box_max);
    e.body = &body;
    e.id = body.id;
    e.watch = body.watch;
    e.origin = object.getWorldTransform().getOrigin();
    e.centre = centre;
    box_of(e, e.next_min, e.next_max);
    e.velocity = object.getLinearVelocity();
    e.spin = object.getAngularVelocity();
    e.pose_sink = body.pose_sink;
    e.record = body.record;
    e.reach = reach;
    e.inverse_mass = object.getInvMass();
    e.drag = body.desc.drag;
    e.angular_drag = body.desc.angular_drag;
    e.smallest_half_size = body.shape.smallest_half_size;
    e.centred = body.primitive_centred;
    e.round = body.primitive.kind == detail::Primitive::Sphere;
    e.use_gravity = body.desc.use_gravity;
    e.forced = !same_bits(object.getTotalForce(), btVector3(0, 0, 0));
    body.grid_index = entries.size() - 1;
  }

  Entry& of(const Body& body) { return entries[body.grid_index]; }
  const Entry& of(const Body& body) const { return entries[body.grid_index]; }

  // The body's velocities go back to its Bullet object, and the pose its last move left
  // as the one it moved from (where a body that turns kinematic takes its first velocity
  // from), as a move in Bullet's object leaves it.
  void remove(Body& body) {
    const std::size_t at = body.grid_index;
    btRigidBody& rigid = *body.rigid;
    entries[at].sync();
    rigid.setLinearVelocity(entries[at].velocity);
    rigid.setAngularVelocity(entries[at].spin);
    if (entries[at].moved) rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
    entries[at] = entries.back();
    entries[at].body->grid_index = at;
    entries.pop_back();
  }

  // The box Bullet's world sets a body's bounds from: its shape's box, grown by the
  // contact threshold.
  static void box_of(const Entry& e, btVector3& min, btVector3& max) {
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    if (e.sphere) {
      // What btSphereShape::getAabb gives, without the call.
      min = (e.origin - e.extent) - threshold;
      max = (e.origin + e.extent) + threshold;
      return;
    }
    e.body->rigid->getCollisionShape()->getAabb(e.pose(), min, max);
    min -= threshold;
    max += threshold;
  }

  // A body placed by set_pose: its bounds follow at once, as Bullet's do, and its turn is
  // worked out again at the next step.
  void placed(const Body& body, const btCollisionObject& object, const btVector3& centre) {
    Entry& e = entries[body.grid_index];
    e.origin = object.getWorldTransform().getOrigin();
    e.synced = true;
    e.centre = centre;
    e.settled = false;
    box_of(e, e.next_min, e.next_max);
    set_bounds(e, e.next_min, e.next_max);
  }

  // What btDbvtBroadphase::setAabb does to the leaf of a proxy in its moving set, with
  // velocity prediction `lookahead` (gridded bodies move every step, so they never reach
  // its resting set): a box that leaves the leaf grows by Bullet's margin (gDbvtMargin) and
  // ahead. Setting the same box twice changes nothing.
  static void set_bounds(Entry& e, const btVector3& min, const btVector3& max) {
    btDbvtVolume box = btDbvtVolume::FromMM(min, max);
    if (Intersect(e.bounds, box)) {
      // Most steps the box stays inside the bounds and nothing changes.
      if (!e.bounds.Contain(box)) {
        const btVector3 delta = min - e.box_min;
        btVector3 velocity(((e.box_max - e.box_min) / 2) * kBoundsLookahead);
        for (int k = 0; k < 3; ++k)
          if (delta[k] < 0) velocity[k] = -velocity[k];
        box.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
        box.SignedExpand(velocity);
        e.bounds = box;
      }
    } else {
      e.bounds = box;  // a jump clear of the old bounds: no growth
    }
    e.box_min = min;
    e.box_max = max;
  }

  // As a step starts: every body's bounds set from its box, and the grid built from the
  // centres of the bodies' primitives (their poses as the step starts): the
  // bodies sorted by cell, row by row, so that the bodies of neighbouring cells along a
  // row are neighbours in memory and each row is read front to back.
  void build() {
    const std::size_t n = entries.size();
    largest = 0;
    spread = btVector3(0, 0, 0);
    items.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      Entry& e = entries[i];
      set_bounds(e, e.next_min, e.next_max);
      const btVector3& centre = e.centre;
      largest = std::max(largest, e.reach);
      spread.setMax(e.bounds.Maxs() - centre);
      spread.setMax(centre - e.bounds.Mins());
      items[i] = {centre.x(), centre.y(), centre.z(), e.reach, 0, static_cast<std::uint32_t>(i), e.record, e.id, e.round};
    }
    // Two primitives that touch have their centres at most this far apart, with room for
    // rounding: they lie in the same or neighbouring cells.
    cell = (2 * largest + kTouchSlop + 1) * btScalar(1.001) + 1;
    inverse = 1 / cell;
    raw.resize(n);
    for (std::size_t i = 0; i < n; ++i) raw[i] = cell_of(items[i].centre());
    place_window();
    for (std::size_t i = 0; i < n; ++i) items[i].key = key_of(in_window(raw[i]));
    sort_items();
    live = true;
  }

  // Every touching pair of two gridded bodies, and of a gridded body with each of
  // `partners` (bodies in the tree), as keys on the end of `out`. A pair may come twice.
  void collect_pairs(const std::vector<PairRecord>& records, const std::vector<Body*>& partners,
                     std::vector<PairKey>& out) const {
    // Each body meets the rest of its own cell and the next along its row by reading on,
    // and three cells of each of four rows further on in the order (one row up in its own
    // layer, three in the next layer), each read by a cursor that only moves forward.
    static constexpr int kRows[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};  // {dy, dz}
    const std::size_t n = items.size();
    std::array<std::size_t, 4> cursor{};
    for (std::size_t p = 0; p < n; ++p) {
      const Item& a = items[p];
      const Cell c = cell_of_key(a.key);
      const std::uint64_t own_end = key_of({std::min(c.x + 1, span.x - 1), c.y, c.z});
      for (std::size_t q = p + 1; q < n && items[q].key <= own_end; ++q) test(a, items[q], records, out);
      for (int r = 0; r < 4; ++r) {
        const std::int32_t y = c.y + kRows[r][0], z = c.z + kRows[r][1];
        if (y < 0 || y >= span.y || z >= span.z) continue;
        const std::uint64_t from = key_of({std::max(c.x - 1, 0), y, z});
        const std::uint64_t to = key_of({std::min(c.x + 1, span.x - 1), y, z});
        std::size_t& at = cursor[r];
        while (at < n && items[at].key < from) ++at;
        for (std::size_t q = at; q < n && items[q].key <= to; ++q) test(a, items[q], records, out);
      }
    }
    for (const Body* partner : partners) {
      const PairRecord& record = records[partner->record];
      const btVector3& centre = record.placed.pose.getOrigin();
      const btScalar bound = bounding_radius(record.placed.shape);
      const btScalar reach = bound + largest + kTouchSlop + 1 + btScalar(1e-5) * centre.length();
      const btScalar near = bound + kTouchSlop + 1;
      visit_near(centre - btVector3(reach, reach, reach), centre + btVector3(reach, reach, reach), [&](const Item& item) {
        const btScalar apart = near + item.reach;
        if ((item.centre() - centre).length2() > apart * apart) return;
        add_if_touching(records[item.record], record, out);
      });
    }
  }

  // The gridded bodies a ray or sweep meets by Bullet's own test of a tree's leaf, handed
  // to `callback` as the tree would hand them.
  void ray_test(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
                const btVector3& aabb_min, const btVector3& aabb_max) const {
    const auto consider = [&](const Entry& e) {
      btVector3 bounds[2] = {e.bounds.Mins() - aabb_max, e.bounds.Maxs() - aabb_min};
      btScalar tmin = 1, lambda_min = 0;
      if (btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, lambda_min, callback.m_lambda_max)) {
        e.sync();
        callback.process(&e.body->grid_proxy);
      }
    };
    if (live) {
      // Within a step (a fast body's sweep) the grid holds the centres the bounds were set
      // at; a leaf reaches at most `spread` from its centre.
      btVector3 lo = from, hi = from;
      lo.setMin(to);
      hi.setMax(to);
      const btScalar margin = 1 + btScalar(1e-5) * (from.length() + to.length());
      const btVector3 grow = spread + btVector3(margin, margin, margin);
      lo += aabb_min - grow;
      hi += aabb_max + grow;
      if (visit_near(lo, hi, [&](const Item& item) { consider(entries[item.entry]); })) return;
    }
    for (const Entry& e : entries) consider(e);
  }

  void end_step() { live = false; }
  std::size_t size() const { return entries.size(); }

  std::vector<Entry> entries;

 private:
  struct Cell {
    std::int32_t x, y, z;
  };
  // What the pair pass reads of a body, in the grid's order: its primitive's centre and
  // bounding radius, its cell, where its entry and its record are, and its id. Two
  // spheres are settled from these alone; any other pair that may touch goes to the
  // records (elsewhere in memory), without a stop at the entries.
  struct Item {
    btScalar x = 0, y = 0, z = 0, reach = 0;
    std::uint64_t key = 0;  // its cell: layer, row, then place along the row
    std::uint32_t entry = 0, record = 0;
    BodyId id = 0;
    bool round = false;  // a sphere: `reach` is its radius
    btVector3 centre() const { return btVector3(x, y, z); }
  };
  static constexpr std::int32_t kWindow = 1 << 20;  // cells along each axis that keys can tell apart

  std::int32_t cell_of(btScalar v) const {
    const btScalar c = v * inverse;
    if (!(c > -1e9f)) return -1000000000;  // and NaN
    if (c > 1e9f) return 1000000000;
    const auto toward_zero = static_cast<std::int32_t>(c);
    return toward_zero - (c < static_cast<btScalar>(toward_zero));  // rounded down
  }
  Cell cell_of(const btVector3& v) const { return {cell_of(v.x()), cell_of(v.y()), cell_of(v.z())}; }

  // The cells are counted from the window's corner; a body outside the window (far from
  // the rest) is kept at its edge, which stays correct (neighbouring cells stay the same
  // or neighbours) and only makes the edge crowded.
  Cell in_window(const Cell& c) const {
    return {std::clamp(c.x - corner[0], 0, span.x - 1), std::clamp(c.y - corner[1], 0, span.y - 1),
            std::clamp(c.z - corner[2], 0, span.z - 1)};
  }
  Cell cell_in_window(const btVector3& v) const { return in_window(cell_of(v)); }

  // The window round the bodies: from their lowest cell to their highest on each axis, or
  // kWindow cells centred on the middle body where they spread further.
  void place_window() {
    std::array<std::int32_t, 3> lo{}, hi{};
    lo.fill(std::numeric_limits<std::int32_t>::max());
    hi.fill(std::numeric_limits<std::int32_t>::min());
    const auto axis = [](const Cell& c, int k) { return k == 0 ? c.x : k == 1 ? c.y : c.z; };
    for (const Cell& c : raw)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], axis(c, k));
        hi[k] = std::max(hi[k], axis(c, k));
      }
    std::array<std::int32_t, 3> extent{};
    for (int k = 0; k < 3; ++k) {
      if (items.empty()) lo[k] = hi[k] = 0;
      if (static_cast<std::int64_t>(hi[k]) - lo[k] < kWindow) {
        corner[k] = lo[k];
        extent[k] = hi[k] - lo[k] + 1;
        continue;
      }
      std::vector<std::int32_t> cells;
      for (const Cell& c : raw) cells.push_back(axis(c, k));
      std::nth_element(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(cells.size() / 2), cells.end());
      corner[k] = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{cells[cells.size() / 2]} - kWindow / 2, -1000000000));
      extent[k] = kWindow;
    }
    span = {extent[0], extent[1], extent[2]};
    for (int k = 0; k < 3; ++k) bits[k] = static_cast<unsigned>(std::bit_width(static_cast<std::uint32_t>(extent[k] - 1)));
  }

  std::uint64_t key_of(const Cell& c) const {
    return (static_cast<std::uint64_t>(c.z) << (bits[0] + bits[1])) | (static_cast<std::uint64_t>(c.y) << bits[0]) |
           static_cast<std::uint64_t>(c.x);
  }
  Cell cell_of_key(std::uint64_t key) const {
    const auto field = [](std::uint64_t v, unsigned width) { return static_cast<std::int32_t>(v & ((std::uint64_t{1} << width) - 1)); };
    return {field(key, bits[0]), field(key >> bits[0], bits[1]), static_cast<std::int32_t>(key >> (bits[0] + bits[1]))};
  }

  // By key, a digit at a time from the lowest, over the bits keys use; items of one cell
  // keep the order of their entries.
  void sort_items() {
    const unsigned used = bits[0] + bits[1] + bits[2];
    if (items.size() < 256) {
      std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
      return;
    }
    if (used == 0) return;
    // As few passes as digits of up to 11 bits allow (a level's keys take two), each digit
    // as wide as the passes need: each pass reads and scatters every item once.
    constexpr unsigned kWidest = 11;
    const unsigned passes = (used + kWidest - 1) / kWidest;
    const unsigned width = (used + passes - 1) / passes;
    const std::uint64_t digit = (std::uint64_t{1} << width) - 1;
    scratch.resize(items.size());
    std::array<std::uint32_t, std::size_t{1} << kWidest> at;
    for (unsigned shift = 0; shift < used; shift += width) {
      std::fill_n(at.begin(), digit + 1, 0u);
      for (const Item& item : items) ++at[(item.key >> shift) & digit];
      std::uint32_t sum = 0;
      for (std::size_t c = 0; c <= digit; ++c) sum += std::exchange(at[c], sum);
      for (const Item& item : items) scratch[at[(item.key >> shift) & digit]++] = item;
      items.swap(scratch);
    }
  }

  // Calls `visit` for every gridded body whose centre may lie in the box; false, visiting
  // none, when the box crosses more rows than are worth looking up.
  template <typename Visit>
  bool visit_near(const btVector3& lo, const btVector3& hi, Visit visit) const {
    if (!live) return false;
    const Cell a = cell_in_window(lo), b = cell_in_window(hi);
    const double rows = (double(b.y) - a.y + 1) * (double(b.z) - a.z + 1);
    if (rows * 16 > static_cast<double>(items.size()) + 64) {
      for (const Item& item : items) visit(item);
      return true;
    }
    const auto before = [](const Item& item, std::uint64_t key) { return item.key < key; };
    for (std::int32_t z = a.z; z <= b.z; ++z)
      for (std::int32_t y = a.y; y <= b.y; ++y) {
        const std::uint64_t end = key_of({b.x, y, z});
        for (auto it = std::lower_bound(items.begin(), items.end(), key_of({a.x, y, z}), before);
             it != items.end() && it->key <= end; ++it)
          visit(*it);
      }
    return true;
  }

  void test(const Item& a, const Item& b, const std::vector<PairRecord>& records, std::vector<PairKey>& out) const {
    const btScalar apart = a.reach + b.reach + kTouchSlop + 1;
    const btScalar apart2 = (a.centre() - b.centre()).length2();
    if (apart2 > apart * apart) return;
    if (a.round && b.round) {
      // The exact test of two spheres, which reads the same centres and radii either way round.
      const btScalar touch = a.reach + b.reach + kTouchSlop;
      if (apart2 <= touch * touch) out.push_back(pair_key(a.id, b.id));
      return;
    }
    add_if_touching(records[a.record], records[b.record], out);
  }

  // The exact test, its sides in the order Bullet's pair would give them.
  static void add_if_touching(const PairRecord& a, const PairRecord& b, std::vector<PairKey>& out) {
    const bool touching = a.joined < b.joined ? detail::overlaps(a.placed, b.placed, kTouchSlop)
                                              : detail::overlaps(b.placed, a.placed, kTouchSlop);
    if (touching) out.push_back(pair_key(a.id, b.id));
  }

  std::vector<Item> items, scratch;  // sorted by key once built
  std::vector<Cell> raw;             // by item as built: the cell of its centre
  btScalar largest = 0, cell = 1, inverse = 1;
  btVector3 spread{0, 0, 0};
  std::array<std::int32_t, 3> corner{};
  Cell span{1, 1, 1};  // cells in the window along each axis
  std::array<unsigned, 3> bits{};
  bool live = false;  // built for the step under way
};

// Bullet's tree, whose ray test (rays and sweeps alike) also meets the gridded bodies.
struct Broadphase : btDbvtBroadphase {
  using btDbvtBroadphase::btDbvtBroadphase;

  void rayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback,
               const btVector3& aabb_min = btVector3(0, 0, 0), const btVector3& aabb_max = btVector3(0, 0, 0)) override {
    btDbvtBroadphase::rayTest(from, to, callback, aabb_min, aabb_max);
    if (grid && grid->size() > 0) grid->ray_test(from, to, callback, aabb_min, aabb_max);
  }

  const TriggerGrid* grid = nullptr;
};

// Bullet's world with its pass over the bounds of every active object unchanged (the
// same objects, order and calls) but for reading ahead: each object, then its shape and
// broadphase proxy, then the proxy's tree leaf, a few objects before it is reached.
struct DynamicsWorld : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void updateAabbs() override {
    constexpr int kObjectsAhead = 12, kPartsAhead = 6, kLeafAhead = 2;
    const int n = m_collisionObjects.size();
    btCollisionObject* const* objects = n > 0 ? &m_collisionObjects[0] : nullptr;
    for (int i = 0; i < n; ++i) {
      if (i + kObjectsAhead < n) fetch(objects[i + kObjectsAhead], 4);
      if (i + kPartsAhead < n) {
        const btCollisionObject* ahead = objects[i + kPartsAhead];
        fetch(ahead->getCollisionShape());
        fetch(ahead->getBroadphaseHandle());
      }
      if (i + kLeafAhead < n)
        if (const btBroadphaseProxy* proxy = objects[i + kLeafAhead]->getBroadphaseHandle())
          fetch(static_cast<const btDbvtProxy*>(proxy)->leaf);
      btCollisionObject* object = objects[i];
      if (m_forceUpdateAllAabbs || object->isActive()) updateSingleAabb(object);
    }
  }
};

float damping_factor(float per_second, float dt) {
  return std::clamp(1.0f - per_second * dt, 0.0f, 1.0f);
}

}  // namespace

struct PhysicsWorld::Impl {
  explicit Impl(glm::vec3 gravity)
      : dispatcher(&configuration),
        broadphase(&pairs),
        world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(detail::to_bt(gravity));
    // Static colliders refresh their bounds in set_pose instead of every step.
    world.setForceUpdateAllAabbs(false);
    dispatcher.touching = &now;
    dispatcher.records = &records;
    // A moving body's broadphase bounds reach ahead by its own size in the direction it
    // travels, so it is reinserted into the tree every few steps instead of every step.
    // The looser bounds cost little: sphere pairs are settled by a distance test.
    broadphase.setVelocityPrediction(kBoundsLookahead);
    broadphase.grid = &grid;
  }

  ~Impl() {
    bodies.for_each([this](Body& body) {
      unlist(body);
      leaving.push_back(&body);
    });
    take_out_leaving();
  }

  Body* find(BodyId id) {
    return bodies.find(id);
  }
  const Body* find(BodyId id) const { return const_cast<Impl*>(this)->find(id); }

  // Applies the description to the Bullet body; it must be out of the world meanwhile.
  void configure(Body& body) {
    const BodyDesc& d = body.desc;
    btRigidBody& rigid = *body.rigid;
    const bool dynamic = body.is_dynamic();
    const float mass = dynamic ? std::max(d.mass, kMinMass) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) body.shape.collision_shape()->calculateLocalInertia(mass, inertia);
    rigid.setCollisionShape(body.shape.collision_shape());
    rigid.setMassProps(mass, inertia);
    rigid.updateInertiaTensor();
    rigid.setCollisionFlags(collision_flags(rigid.getCollisionFlags(), d));
    // No gyroscopic term: spinning bodies keep their spin like in a typical game engine.
    rigid.setFlags(d.use_gravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    rigid.setDamping(0, 0);  // drag is applied per second as the step starts
    body.primitive = body.shape.primitive;
    body.primitive_centred = !body.shape.offset;
    body.pose_sink = d.pose_sink;
    body.watch.reach2 = -1;
    records[body.record] = {body.placed(rigid), body.id, pair_group(d), records[body.record].joined};
  }

  // The record follows the body's pose wherever it changes: set_pose, and each moving
  // body at the start of a step.
  void refresh_record(const Body& body) { records[body.record].placed = body.placed(*body.rigid); }

  // Bodies live in slots that are reused, so the bodies of a world, their Bullet objects
  // and their records stay close together in memory however many come and go.
  Body& make_body() {
    std::uint32_t slot;
    if (free_slots.empty()) {
      slot = static_cast<std::uint32_t>(store.size());
      store.emplace_back();
      records.emplace_back();
      marked.push_back(0);
    } else {
      slot = free_slots.back();
      free_slots.pop_back();
    }
    Body& body = store[slot].emplace();
    body.record = slot;
    return body;
  }

  // A removed body leaves the world's lists and look-ups at once, and Bullet when the
  // world next works with Bullet: everything removed meanwhile leaves it together, its
  // pairs taken out in one scan of the pair cache, and in the order it was removed, so
  // Bullet sees the same changes in the same order as if each had left at once.
  void retire(Body& body) {
    unlist(body);
    bodies.erase(body.id, next_id);
    leaving.push_back(&body);
  }

  void take_out_leaving() {
    if (leaving.empty()) return;
    take_out_of_bullet(leaving);
    for (const Body* body : leaving) {
      const std::uint32_t slot = body->record;
      store[slot].reset();
      free_slots.push_back(slot);
    }
    leaving.clear();
  }

  // Takes the bodies out of Bullet, in order: first every pair they are in, in one scan of
  // the pair cache, so that Bullet's own scan per body is skipped.
  void take_out_of_bullet(const std::vector<Body*>& out) {
    for (const Body* body : out) marked[body->record] = 1;
    pairs.remove_pairs_of(marked, &dispatcher);
    pairs.pairs_taken_out = true;
    for (Body* body : out) {
      leave_bullet(*body);
      marked[body->record] = 0;
    }
    pairs.pairs_taken_out = false;
  }

  // A drifting body is static to Bullet, which keeps it out of the solver and the
  // islands; it is still active, so its bounds follow it every step.
  static int collision_flags(int flags, const BodyDesc& d) {
    flags &= ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (!d.has_rigidbody || (d.trigger && !d.kinematic)) flags |= btCollisionObject::CF_STATIC_OBJECT;
    else if (d.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (d.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    return flags;
  }

  void insert(Body& body) {
    btRigidBody& rigid = *body.rigid;
    body.large = is_large_volume(body);
    // A large volume stays in the broadphase for rays and sweeps, but not in its pairs
    // with the bodies the world settles itself.
    const int mask = pair_mask(body.desc) & ~(body.large ? settled_directly(body) : 0);
    if (body.large) {
      body.volume_index = volumes.size();
      volumes.push_back(&body);
      ++volumes_version;
    }
    body.gridded = grid_allowed(tree_only) && body.desc.collides && body.drifts() &&
                   bounding_radius(body.primitive) <= kGriddedRadius;
    if (body.desc.collides) records[body.record].joined = ++joins;
    if (!body.desc.collides) {
      // Moved by the world alone, outside Bullet.
    } else if (body.gridded) {
      // Outside Bullet's tree, but rays and sweeps still meet it through its proxy.
      body.grid_proxy.m_clientObject = &rigid;
      body.grid_proxy.m_collisionFilterGroup = pair_group(body.desc);
      body.grid_proxy.m_collisionFilterMask = mask;
      rigid.setBroadphaseHandle(&body.grid_proxy);
      grid.add(body, rigid, bounding_radius(body.primitive), records[body.record].placed.pose.getOrigin());
    } else if (body.drifts()) {
      world.addCollisionObject(&rigid, pair_group(body.desc), mask);
    } else {
      world.addRigidBody(&rigid, pair_group(body.desc), mask);
    }
    apply_gravity(body);
    if (body.desc.has_rigidbody) rigid.forceActivationState(DISABLE_DEACTIVATION);
    if (body.is_dynamic()) {
      body.dynamic_index = dynamic_bodies.size();
      dynamic_bodies.push_back(&body);
    }
    if (body.desc.collides && !body.gridded && !body.large) {
      body.partner_index = partners.size();
      partners.push_back(&body);
    }
    count_kind(body, +1);
    if (body.desc.collides && !body.gridded && ++added_since_step >= kBatchedAdds && added_since_step * 4 >= bodies.size())
      broadphase.m_deferedcollide = true;
  }

  // Solid dynamic bodies need Bullet's solver; kinematic ones derive their velocity from
  // their moves.
  void count_kind(Body& body, int change) {
    if (!body.desc.collides) return;
    if (body.is_dynamic() && !body.drifts()) pushed_bodies += change;
    if (body.desc.has_rigidbody && body.desc.kinematic) {
      if (change > 0) {
        kinematic_bodies.push_back(&*body.rigid);
      } else {
        std::erase(kinematic_bodies, &*body.rigid);
      }
    }
  }

  // Out of the world's own lists of bodies by kind.
  void unlist(Body& body) {
    // Its pairs with the large volumes end here; a body that comes back and still touches
    // finds them again at the next step, and the two cancel out (see make_events).
    for (const BodyId volume : body.volume_pairs) volume_exits.push_back(pair_key(body.id, volume));
    kept_volume_pairs -= body.volume_pairs.size();
    body.volume_pairs.clear();
    body.watch.reach2 = -1;
    count_kind(body, -1);
    if (body.gridded) {
      grid.remove(body);
    } else if (body.desc.collides && !body.large) {
      Body* last = partners.back();
      partners[body.partner_index] = last;
      last->partner_index = body.partner_index;
      partners.pop_back();
    }
    if (body.large) {
      Body* last = volumes.back();
      volumes[body.volume_index] = last;
      last->volume_index = body.volume_index;
      volumes.pop_back();
      body.large = false;
      ++volumes_version;
    }
    if (!body.is_dynamic()) return;
    Body* last = dynamic_bodies.back();
    dynamic_bodies[body.dynamic_index] = last;
    last->dynamic_index = body.dynamic_index;
    dynamic_bodies.pop_back();
  }

  // Out of Bullet; its pairs must be gone already.
  void leave_bullet(Body& body) {
    // A drifting body never joined the dynamics world's own list, which removeRigidBody
    // searches from end to end.
    if (body.gridded) body.rigid->setBroadphaseHandle(nullptr);
    else if (body.drifts() && body.desc.collides) world.btCollisionWorld::removeCollisionObject(&*body.rigid);
    else if (body.desc.collides) world.removeRigidBody(&*body.rigid);
  }

  // Takes the body out, lets `change` edit it, then puts it back: its pairs are found
  // and filtered again under the new rules.
  template <typename Change>
  void rebuild(Body& body, Change change) {
    take_out_leaving();
    unlist(body);
    if (body.desc.collides) take_out_of_bullet({&body});
    change(body);
    configure(body);
    insert(body);
  }

  void apply_gravity(Body& body) {
    const bool pulled = body.is_dynamic() && body.desc.use_gravity;
    body.rigid->setGravity(pulled ? world.getGravity() : btVector3(0, 0, 0));
  }

  // Bodies Bullet's solver moves start their step here; drifting ones start theirs when
  // they move (nothing reads their velocity or records in between).
  void begin_step(float dt) {
    if (pushed_bodies == 0) return;
    for (Body* body : dynamic_bodies)
      if (!body->drifts()) start_step(*body, dt);
  }

  void start_step(Body& body, float dt) {
    btRigidBody& rigid = *body.rigid;
    body.step_start = rigid.getWorldTransform();
    refresh_record(body);
    rigid.setLinearVelocity(rigid.getLinearVelocity() * damping_factor(body.desc.drag, dt));
    rigid.setAngularVelocity(rigid.getAngularVelocity() * damping_factor(body.desc.angular_drag, dt));
  }

  // Bullet's own integration, done the same way: drag, then forces and gravity change the
  // velocity, which then carries the body over the step. One pass over the moving bodies
  // also settles each drifting body's pairs with the large volumes at the pose the step
  // started from, lists those that went far enough to be swept, and sets each one's
  // record at the pose the next step starts from.
  void move_bodies(float dt) {
    const btVector3 gravity = world.getGravity();
    // With the last volume gone, the pairs kept with it still have to end.
    const bool settle_while_moving = !volumes.empty() || kept_volume_pairs > 0;
    fast_bodies.clear();
    fast_volume_pairs.clear();
    swept_volume_pairs.clear();
    moved.resize(dynamic_bodies.size());
    // The bodies in the grid come last in `moved`, in the grid's order.
    const std::size_t in_tree = dynamic_bodies.size() - grid.size();
    constexpr std::size_t kAhead = 4;
    for (std::size_t i = 0, slot = 0; slot < in_tree; ++i) {
      if (i + kAhead < dynamic_bodies.size()) fetch_motion(*dynamic_bodies[i + kAhead], settle_while_moving);
      Body* body = dynamic_bodies[i];
      if (body->gridded) continue;
      btRigidBody& rigid = *body->rigid;
      if (!body->drifts()) {
        const btTransform& pose = rigid.getWorldTransform();
        moved[slot++] = {body->pose_sink, detail::to_glm(pose.getOrigin()), detail::to_glm(body->read_back.of(pose.getBasis()))};
        if (went_far(*body, body->step_start, rigid.getWorldTransform())) {
          fast_bodies.push_back(body);
          fast_volume_pairs.emplace_back(0, 0);  // found in collect_volume_pairs, not looked up
        }
        continue;
      }
      if (settle_while_moving && body->desc.collides) settle_drifting(*body, body->watch, body->id, body->record);
      const btTransform start = rigid.getWorldTransform();
      btVector3 velocity = rigid.getLinearVelocity() * damping_factor(body->desc.drag, dt);
      const btVector3 spin = rigid.getAngularVelocity() * damping_factor(body->desc.angular_drag, dt);
      rigid.setAngularVelocity(spin);
      velocity = velocity + rigid.getTotalForce() * (rigid.getInvMass() * dt);
      if (body->desc.use_gravity) velocity += gravity * dt;
      rigid.setLinearVelocity(velocity);
      btTransform next;
      turn(body->turn, start, velocity, spin, dt, next);
      moved[slot++] = {body->pose_sink, detail::to_glm(next.getOrigin()), detail::to_glm(body->turn.rotation)};
      rigid.setWorldTransform(next);
      rigid.setInterpolationWorldTransform(next);
      rigid.clearForces();
      refresh_record(*body);
      if (went_far(*body, start, next)) {
        body->step_start = start;
        add_fast(*body);
      }
    }
    if (grid.size() > 0) move_gridded(dt, gravity, settle_while_moving, moved.data() + in_tree);
  }

  // Bullet's integrateTransform, or the turn remembered from the last time the same inputs
  // came: what the origin does the same either way.
  static void turn(TurnMemo& memo, const btTransform& start, const btVector3& velocity, const btVector3& spin, float dt,
                   btTransform& next) {
    if (memo.matches(start.getBasis(), spin, dt)) {
      next.setOrigin(start.getOrigin() + velocity * dt);
      next.setBasis(memo.to);
      return;
    }
    memo.from = start.getBasis();
    memo.spin = spin;
    memo.dt = dt;
    btTransformUtil::integrateTransform(start, velocity, spin, dt, next);
    memo.to = next.getBasis();
    memo.to.getRotation(memo.rotation);
    memo.valid = true;
  }

  // The drifting bodies in the grid move as the others do, from their entries: a body
  // whose turn has settled and whose spin holds has only its origin carried on, and its
  // Bullet object's pose is all of it that is written.
  void move_gridded(float dt, const btVector3& gravity, bool settle_while_moving, MovedPose* out) {
    std::vector<TriggerGrid::Entry>& entries = grid.entries;
    const std::size_t n = entries.size();
    constexpr std::size_t kAhead = 6;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) fetch(&records[entries[i + kAhead].record].placed.pose.getOrigin());
      TriggerGrid::Entry& e = entries[i];
      Body& body = *e.body;
      btRigidBody& rigid = *body.rigid;
      if (settle_while_moving) settle_drifting(body, e.watch, e.id, e.record);
      const btVector3 from = e.origin;
      btVector3 velocity = e.velocity * damping_factor(e.drag, dt);
      const btVector3 spin = e.spin * damping_factor(e.angular_drag, dt);
      velocity = velocity + (e.forced ? rigid.getTotalForce() : btVector3(0, 0, 0)) * (e.inverse_mass * dt);
      if (e.use_gravity) velocity += gravity * dt;
      const bool still = e.settled && e.turn_dt == dt && same_bits(spin, e.spin);
      e.velocity = velocity;
      e.spin = spin;
      e.moved = true;
      PairRecord& record = records[e.record];
      if (still) {
        e.origin = from + velocity * dt;
        e.synced = false;
        if (e.centred) record.placed.pose.setOrigin(e.origin);
        else record.placed = body.placed(e.pose());
      } else {
        e.sync();
        btTransform& pose = rigid.getWorldTransform();
        const btTransform start = pose;
        turn(body.turn, start, velocity, spin, dt, pose);
        e.origin = pose.getOrigin();
        e.rotation = body.turn.rotation;
        e.settled = same_bits(body.turn.to, body.turn.from);
        e.turn_dt = dt;
        record.placed = body.placed(pose);
      }
      if (e.forced) {
        rigid.clearForces();
        e.forced = false;
      }
      out[i] = {e.pose_sink, detail::to_glm(e.origin), detail::to_glm(e.rotation)};
      e.centre = record.placed.pose.getOrigin();
      TriggerGrid::box_of(e, e.next_min, e.next_max);
      if ((e.origin - from).length() > e.smallest_half_size) {
        // Swept: its Bullet object has the pose the sweep ends at.
        e.sync();
        body.step_start = btTransform(still ? rigid.getWorldTransform().getBasis() : body.turn.from, from);
        add_fast(body);
      }
    }
  }

  // The lines of a moving body that move_bodies reads and writes; only addresses are
  // worked out, nothing of the body is read.
  void fetch_motion(const Body& body, bool volumes_too) const {
    const btRigidBody& rigid = *body.rigid;
    fetch(&body, 2);
    fetch(&body.desc, 2);
    fetch(&body.turn, 3);
    fetch(&body.shape.smallest_half_size);
    if (volumes_too) fetch(&body.watch, 2);
    fetch(&rigid.getWorldTransform(), 3);
    fetch(&rigid.getLinearVelocity());
    fetch(&rigid.getAngularVelocity());
    fetch(&rigid.getTotalForce());
    fetch(&rigid.getTotalTorque());
  }

  // Further in one step than its own smallest half-size: it is swept over its path.
  static bool went_far(const Body& body, const btTransform& from, const btTransform& to) {
    return body.desc.collides && (to.getOrigin() - from.getOrigin()).length() > body.shape.smallest_half_size;
  }

  // The pairs of every moving body with the large volumes, as the broadphase's exact test
  // would find them at the poses the step starts from; drifting bodies settle theirs as
  // they move.
  void collect_volume_pairs(std::vector<PairKey>& out) {
    if (volumes.empty()) return;
    if (pushed_bodies > 0)
      for (Body* body : dynamic_bodies)
        if (body->desc.collides && !body->drifts()) settle_volumes(*body, out);
    for (btRigidBody* rigid : kinematic_bodies) settle_volumes(*static_cast<Body*>(rigid->getUserPointer()), out);
  }

  // A drifting body to sweep, with its pairs with the large volumes this step.
  void add_fast(Body& body) {
    const std::size_t from = swept_volume_pairs.size();
    for (const BodyId volume : body.volume_pairs) swept_volume_pairs.push_back(pair_key(body.id, volume));
    fast_bodies.push_back(&body);
    fast_volume_pairs.emplace_back(from, swept_volume_pairs.size());
  }

  // A drifting body's pairs with the large volumes are kept from step to step (in
  // Body::volume_pairs) instead of being listed and sorted with the rest every step: one
  // wholly inside the Boundary and clear of every other volume costs only the check that
  // its watch still holds, and a change goes to volume_enters or volume_exits. `watch`,
  // `id` and `record` are the mover's, from wherever the step reads them.
  void settle_drifting(Body& mover, VolumeWatch& watch, BodyId id, std::uint32_t record) {
    const detail::PlacedPrimitive& placed = records[record].placed;
    const bool known = watch.version == volumes_version && watch.reach2 >= 0 &&
                       (placed.pose.getOrigin() - watch.centre).length2() < watch.reach2;
    // Nothing close to call: it touches what the last look found, as it did last step.
    if (known && watch.close_count == 0) return;
    std::vector<BodyId>& touching = volume_scratch;
    touching.clear();
    if (!known && !look_at_volumes(mover, watch, placed)) {
      const int group = pair_group(mover.desc);
      for (const Body* volume : volumes)
        if ((settled_directly(*volume) & group) && detail::overlaps(placed, records[volume->record].placed, kTouchSlop))
          touching.push_back(volume->id);
    } else {
      for (std::size_t i = 0; i < watch.touching_count; ++i) touching.push_back(volumes[watch.touching[i]]->id);
      for (std::size_t i = 0; i < watch.close_count; ++i) {
        const Body& volume = *volumes[watch.close[i]];
        if (detail::overlaps(placed, records[volume.record].placed, kTouchSlop)) touching.push_back(volume.id);
      }
    }
    std::sort(touching.begin(), touching.end());
    std::vector<BodyId>& was = mover.volume_pairs;
    if (touching == was) return;
    for (const BodyId volume : was)
      if (!std::binary_search(touching.begin(), touching.end(), volume)) volume_exits.push_back(pair_key(id, volume));
    for (const BodyId volume : touching)
      if (!std::binary_search(was.begin(), was.end(), volume)) volume_enters.push_back(pair_key(id, volume));
    kept_volume_pairs += touching.size();
    kept_volume_pairs -= was.size();
    was.assign(touching.begin(), touching.end());
  }

  void settle_volumes(const Body& mover, std::vector<PairKey>& out) {
    settle_volumes(mover, const_cast<VolumeWatch&>(mover.watch), mover.id, mover.record, out);
  }

  // `watch`, `id` and `record` are the mover's, from wherever a step reads them.
  void settle_volumes(const Body& mover, VolumeWatch& watch, BodyId id, std::uint32_t record, std::vector<PairKey>& out) {
    const detail::PlacedPrimitive& placed = records[record].placed;
    const bool known = watch.version == volumes_version && watch.reach2 >= 0 &&
                       (placed.pose.getOrigin() - watch.centre).length2() < watch.reach2;
    if (!known && !look_at_volumes(mover, watch, placed)) {
      // More volumes touch or nearly touch it than the watch lists: all are tested.
      const int group = pair_group(mover.desc);
      for (const Body* volume : volumes)
        if ((settled_directly(*volume) & group) &&
            detail::overlaps(placed, records[volume->record].placed, kTouchSlop))
          out.push_back(pair_key(id, volume->id));
      return;
    }
    for (std::size_t i = 0; i < watch.touching_count; ++i) out.push_back(pair_key(id, volumes[watch.touching[i]]->id));
    for (std::size_t i = 0; i < watch.close_count; ++i) {
      const Body& volume = *volumes[watch.close[i]];
      if (detail::overlaps(placed, records[volume.record].placed, kTouchSlop)) out.push_back(pair_key(id, volume.id));
    }
  }

  // Sorts the large volumes into those the body surely touches (its centre is inside),
  // those it surely misses (its bounding sphere is clear of them) and those too close to
  // call, with a margin for rounding that grows with the size of the numbers. False when
  // the lists overflow.
  bool look_at_volumes(const Body& mover, VolumeWatch& watch, const detail::PlacedPrimitive& placed) {
    const btVector3& centre = placed.pose.getOrigin();
    const btScalar bound = bounding_radius(placed.shape);
    const int group = pair_group(mover.desc);
    watch.centre = centre;
    watch.version = volumes_version;
    watch.touching_count = watch.close_count = 0;
    watch.reach2 = -1;
    btScalar reach = BT_LARGE_FLOAT;
    const btScalar centre_length = centre.length();
    const std::vector<VolumeFacts>& facts = volume_facts();
    for (std::size_t i = 0; i < volumes.size(); ++i) {
      const VolumeFacts& volume = facts[i];
      if (!(volume.settles & group)) continue;
      const detail::PlacedPrimitive& box = records[volume.record].placed;
      const btVector3& half = box.shape.half;
      const btVector3 local = box.pose.invXform(centre);
      const btScalar sure = 1 + btScalar(1e-5) * (centre_length + volume.origin_length + volume.half_length + bound);
      const btVector3 inside = half - local.absolute();
      const btScalar depth = std::min({inside.x(), inside.y(), inside.z()});
      if (depth > sure) {
        if (watch.touching_count == VolumeWatch::kListed) return false;
        watch.touching[watch.touching_count++] = static_cast<std::uint32_t>(i);
        reach = std::min(reach, depth - sure);
        continue;
      }
      btVector3 outside = local.absolute() - half;
      outside.setMax(btVector3(0, 0, 0));
      const btScalar gap = outside.length() - bound - kTouchSlop;
      if (gap > sure) {
        reach = std::min(reach, gap - sure);
        continue;
      }
      if (watch.close_count == VolumeWatch::kListed) return false;
      watch.close[watch.close_count++] = static_cast<std::uint32_t>(i);
    }
    watch.reach2 = reach * reach;
    return true;
  }

  // What look_at_volumes reads of each large volume, in the order of `volumes`.
  struct VolumeFacts {
    std::uint32_t record;
    int settles;  // settled_directly
    btScalar origin_length, half_length;
  };

  const std::vector<VolumeFacts>& volume_facts() {
    if (facts_version != volumes_version) {
      facts.clear();
      for (const Body* volume : volumes) {
        const detail::PlacedPrimitive& box = records[volume->record].placed;
        facts.push_back({volume->record, settled_directly(*volume), box.pose.getOrigin().length(), box.shape.half.length()});
      }
      facts_version = volumes_version;
    }
    return facts;
  }

  void collect_swept_pairs(std::vector<PairKey>& out) {
    for (std::size_t i = 0; i < fast_bodies.size(); ++i) {
      const Body* body = fast_bodies[i];
      const btTransform from = body->step_start * body->shape.core_local;
      const btTransform to = body->rigid->getWorldTransform() * body->shape.core_local;
      const auto [begin, end] = fast_volume_pairs[i];
      found_volume_pairs.assign(swept_volume_pairs.begin() + static_cast<std::ptrdiff_t>(begin),
                                swept_volume_pairs.begin() + static_cast<std::ptrdiff_t>(end));
      SweepCollector collector(*body, from.getOrigin(), to.getOrigin(), out, found_volume_pairs);
      world.convexSweepTest(body->shape.core.get(), from, to, collector);
    }
  }

  // Exits first, then enters, each in pair order. The pairs that touch are those of
  // `overlapping` and the drifting bodies' kept pairs with the large volumes; a pair is in
  // one or the other, never both, but may pass from one to the other (a bullet's sweep
  // finds the Boundary it is about to enter; a body rebuilt between two steps gives up its
  // kept pairs and finds them again): a pair that leaves one and joins the other in the
  // same step still touches, and raises nothing.
  void make_events() {
    ended.clear();
    begun.clear();
    for_each_missing(overlapping, now, [this](PairKey key) { ended.push_back(key); });
    for_each_missing(now, overlapping, [this](PairKey key) { begun.push_back(key); });
    merge_in(ended, volume_exits);
    merge_in(begun, volume_enters);
    for_each_missing(ended, begun, [this](PairKey key) { push_event(false, key); });
    for_each_missing(begun, ended, [this](PairKey key) { push_event(true, key); });
  }

  // `into` (sorted, no key twice) with the keys of `more` as well, in order; `more` is emptied.
  void merge_in(std::vector<PairKey>& into, std::vector<PairKey>& more) {
    if (more.empty()) return;
    sort_keys(more, sort_scratch);
    more.erase(std::unique(more.begin(), more.end()), more.end());
    const std::size_t middle = into.size();
    into.insert(into.end(), more.begin(), more.end());
    std::inplace_merge(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(middle), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
    more.clear();
  }

  // A pair whose body was removed ends silently.
  void push_event(bool enter, PairKey key) {
    const Body* a = find(first_of(key));
    const Body* b = find(second_of(key));
    if (a && b) events.push_back({enter, a->desc.user, b->desc.user});
  }

  void step(float dt) {
    take_out_leaving();
    events.clear();
    if (!(dt > 0)) return;
    begin_step(dt);
    const bool batched = broadphase.m_deferedcollide;
    if (batched) {
      // Trees built top-down for the one pass (Bullet's default finishes each branch of
      // 128 leaves by a search that grows with the cube of that).
      for (btDbvt& tree : broadphase.m_sets) tree.optimizeTopDown(kTreeLeafGroup);
    }
    now.clear();
    collect_volume_pairs(now);
    if (grid.size() > 0) {
      grid.build();
      grid.collect_pairs(records, partners, now);
    }
    // The other trigger pairs land in `now` on the way.
    if (pushed_bodies > 0) {
      world.stepSimulation(dt, 0, dt);
    } else {
      // With nothing for the solver to push, a step is what Bullet's would do to the
      // bodies here: kinematic ones take the velocity of their last move, then the pairs
      // are found. Islands, the solver and its integration would find no work.
      for (btRigidBody* k : kinematic_bodies) k->saveKinematicState(dt);
      world.performDiscreteCollisionDetection();
    }
    if (batched) broadphase.m_deferedcollide = false;  // each body's own queries from here on
    added_since_step = 0;
    move_bodies(dt);
    collect_swept_pairs(now);
    grid.end_step();
    sort_keys(now, sort_scratch);
    now.erase(std::unique(now.begin(), now.end()), now.end());
    make_events();
    std::swap(overlapping, now);
  }

  btDefaultCollisionConfiguration configuration;
  TriggerDispatcher dispatcher;
  PairCache pairs;
  Broadphase broadphase;
  TriggerGrid grid;              // the drifting triggers that are not in Bullet's tree
#ifdef SKYFRONT_PHYSICS_GRID_SWITCH
  const bool tree_only = tree_only_worlds;
#else
  static constexpr bool tree_only = false;
#endif
  std::vector<Body*> partners;   // the bodies in the tree that pair with gridded ones (all but the large volumes)
  std::uint32_t joins = 0;       // bodies that joined the broadphase so far
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world;
  BodyTable bodies;  // each in its slot of `store`
  std::vector<Body*> dynamic_bodies;
  std::vector<Body*> fast_bodies;  // this step's bodies to sweep
  // Where in swept_volume_pairs each one's pairs with the large volumes are (a drifting body's only).
  std::vector<std::pair<std::size_t, std::size_t>> fast_volume_pairs;
  std::vector<PairKey> found_volume_pairs;
  std::vector<PairKey> swept_volume_pairs;  // the fast drifting bodies' pairs with the large volumes, as fast_volume_pairs says
  // The drifting bodies' kept pairs with the large volumes that ended or began since the
  // last step's events (a removed or rebuilt body's end when it leaves).
  std::vector<PairKey> volume_exits, volume_enters;
  std::size_t kept_volume_pairs = 0;  // in every drifting body's Body::volume_pairs
  std::vector<BodyId> volume_scratch;
  std::vector<PairKey> ended, begun;  // make_events' lists
  std::vector<btRigidBody*> kinematic_bodies;  // few: bodies moved by position
  int pushed_bodies = 0;                       // solid dynamic bodies in the world
  std::size_t added_since_step = 0;
  std::vector<Body*> volumes;          // the large static volumes
  std::uint64_t volumes_version = 1;   // changes whenever one comes, goes or moves
  std::vector<VolumeFacts> facts;      // of the volumes as they were at facts_version
  std::uint64_t facts_version = 0;
  std::vector<PairKey> overlapping;  // sorted; the pairs that touched in the last step
  std::vector<PairKey> now;          // this step's pairs; kept to reuse its storage
  std::vector<PairKey> sort_scratch;
  std::vector<TriggerEvent> events;
  std::vector<MovedPose> moved;  // by slot of dynamic_bodies, filled as move_bodies goes
  std::deque<std::optional<Body>> store;
  std::vector<PairRecord> records;  // by Body::record, the body's slot in `store`
  std::vector<std::uint32_t> free_slots;
  std::vector<Body*> leaving;  // removed, still in Bullet until take_out_leaving
  std::vector<char> marked;    // by record slot: its pairs are being taken out
  BodyId next_id = 1;
};

PhysicsWorld::PhysicsWorld(glm::vec3 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::add(const BodyDesc& desc) {
  impl_->take_out_leaving();
  Body* body = &impl_->make_body();
  body->id = impl_->next_id++;
  body->desc = desc;
  body->desc.layer = std::clamp(desc.layer, 0, 31);
  body->shape = detail::build_shape(desc.shape, desc.scale);
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body->shape.collision_shape());
  info.m_startWorldTransform = detail::make_transform(desc.position, desc.rotation);
  body->rigid.emplace(info);
  body->rigid->setUserPointer(body);
  body->rigid->setUserIndex(static_cast<int>(body->record));
  impl_->configure(*body);
  impl_->insert(*body);
  impl_->bodies.insert(body->id, body);
  return body->id;
}

void PhysicsWorld::remove(BodyId id) {
  Body* body = impl_->find(id);
  if (!body) return;
  impl_->retire(*body);
}

void PhysicsWorld::set_pose(BodyId id, glm::vec3 pos, glm::quat rot) {
  Body* body = impl_->find(id);
  if (!body) return;
  impl_->take_out_leaving();
  btRigidBody& rigid = *body->rigid;
  const btTransform pose = detail::make_transform(pos, rot);
  rigid.setWorldTransform(pose);
  if (body->large) ++impl_->volumes_version;
  impl_->refresh_record(*body);
  // A kinematic body keeps its last pose so Bullet can derive the velocity it pushes with.
  if (!body->desc.kinematic || !body->desc.has_rigidbody) rigid.setInterpolationWorldTransform(pose);
  if (body->gridded) impl_->grid.placed(*body, rigid, impl_->records[body->record].placed.pose.getOrigin());
  else if (body->desc.collides) impl_->world.updateSingleAabb(&rigid);
}

glm::vec3 PhysicsWorld::position(BodyId id) const {
  return pose(id).first;
}

glm::quat PhysicsWorld::rotation(BodyId id) const {
  return pose(id).second;
}

std::pair<glm::vec3, glm::quat> PhysicsWorld::pose(BodyId id) const {
  Body* body = impl_->find(id);
  if (!body) return {glm::vec3(0), glm::quat(1, 0, 0, 0)};
  if (body->gridded) impl_->grid.of(*body).sync();
  const btTransform& t = body->rigid->getWorldTransform();
  return {detail::to_glm(t.getOrigin()), detail::to_glm(body->read_back.of(t.getBasis()))};
}

// A body in the grid keeps its velocities in its grid entry while there.
void PhysicsWorld::set_velocity(BodyId id, glm::vec3 v) {
  Body* body = impl_->find(id);
  if (!body || !body->desc.has_rigidbody) return;
  body->rigid->setLinearVelocity(detail::to_bt(v));
  if (body->gridded) impl_->grid.of(*body).velocity = detail::to_bt(v);
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
  const Body* body = impl_->find(id);
  if (!body) return glm::vec3(0);
  return detail::to_glm(body->gridded ? impl_->grid.of(*body).velocity : body->rigid->getLinearVelocity());
}

void PhysicsWorld::set_angular_velocity(BodyId id, glm::vec3 w) {
  Body* body = impl_->find(id);
  if (!body || !body->desc.has_rigidbody) return;
  body->rigid->setAngularVelocity(detail::to_bt(w));
  if (body->gridded) {
    TriggerGrid::Entry& e = impl_->grid.of(*body);
    e.spin = detail::to_bt(w);
    e.settled = false;
  }
}

glm::vec3 PhysicsWorld::angular_velocity(BodyId id) const {
  const Body* body = impl_->find(id);
  if (!body) return glm::vec3(0);
  return detail::to_glm(body->gridded ? impl_->grid.of(*body).spin : body->rigid->getAngularVelocity());
}

void PhysicsWorld::add_force(BodyId id, glm::vec3 force) {
  // Bullet clears accumulated forces at the end of every step.
  Body* body = impl_->find(id);
  if (!body || !body->is_dynamic()) return;
  body->rigid->applyCentralForce(detail::to_bt(force));
  if (body->gridded) impl_->grid.of(*body).forced = true;
}

void PhysicsWorld::set_scale(BodyId id, glm::vec3 scale) {
  Body* body = impl_->find(id);
  if (!body) return;
  impl_->rebuild(*body, [scale](Body& b) {
    b.desc.scale = scale;
    b.shape = detail::build_shape(b.desc.shape, scale);
  });
}

void PhysicsWorld::step(float dt) {
  // move_bodies writes every entry over the last step's, without clearing the list first.
  if (!(dt > 0)) impl_->moved.clear();
  impl_->step(dt);
}

const std::vector<TriggerEvent>& PhysicsWorld::events() const { return impl_->events; }
const std::vector<MovedPose>& PhysicsWorld::moved_poses() const { return impl_->moved; }

RayHit PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 dir, float max_length, std::uint32_t layer_mask) const {
  const float length = std::min(max_length, kMaxRayLength);
  if (!(length > 0) || glm::dot(dir, dir) <= 0) return {};
  const btVector3 from = detail::to_bt(origin);
  const btVector3 to = detail::to_bt(origin + glm::normalize(dir) * length);
  impl_->take_out_leaving();
  LayerRayCallback round(from, to, layer_mask, false), boxes(from, to, layer_mask, true);
  impl_->world.rayTest(from, to, round);
  impl_->world.rayTest(from, to, boxes);
  if (!round.hasHit() && !boxes.hasHit()) return {};
  const LayerRayCallback& callback =
      !boxes.hasHit() || (round.hasHit() && round.m_closestHitFraction <= boxes.m_closestHitFraction) ? round : boxes;
  RayHit hit;
  hit.hit = true;
  hit.point = detail::to_glm(callback.m_hitPointWorld);
  hit.normal = detail::to_glm(callback.m_hitNormalWorld.normalized());
  hit.distance = callback.m_closestHitFraction * length;
  hit.user = body_of(callback.m_collisionObject)->desc.user;
  return hit;
}

std::size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }

bool PhysicsWorld::contains(BodyId id) const { return impl_->find(id) != nullptr; }

void PhysicsWorld::reconfigure(BodyId id, const BodyDesc& desc) {
  Body* body = impl_->find(id);
  if (!body) return;
  const BodyDesc& was = body->desc;
  const bool rebuilt = desc.collides != was.collides || desc.shape.kind != was.shape.kind ||
                       desc.shape.size != was.shape.size || desc.shape.center != was.shape.center ||
                       desc.scale != was.scale || desc.trigger != was.trigger ||
                       desc.has_rigidbody != was.has_rigidbody || desc.kinematic != was.kinematic;
  if (rebuilt) {
    impl_->rebuild(*body, [&desc](Body& b) {
      const BodyDesc kept = b.desc;
      b.desc = desc;
      b.desc.layer = std::clamp(desc.layer, 0, 31);
      b.desc.position = kept.position;
      b.desc.rotation = kept.rotation;
      b.shape = detail::build_shape(desc.shape, desc.scale);
    });
    return;
  }
  body->desc.drag = desc.drag;
  body->desc.angular_drag = desc.angular_drag;
  body->desc.user = desc.user;
  body->desc.pose_sink = body->pose_sink = desc.pose_sink;
  if (body->gridded) {
    TriggerGrid::Entry& e = impl_->grid.of(*body);
    e.drag = desc.drag;
    e.angular_drag = desc.angular_drag;
    e.pose_sink = desc.pose_sink;
  }
  set_layer(id, desc.layer);
  if (desc.mass != was.mass) set_mass(id, desc.mass);
  if (desc.use_gravity != was.use_gravity) set_use_gravity(id, desc.use_gravity);
}

void PhysicsWorld::set_use_gravity(BodyId id, bool on) {
  Body* body = impl_->find(id);
  if (!body) return;
  body->desc.use_gravity = on;
  body->rigid->setFlags(on ? 0 : BT_DISABLE_WORLD_GRAVITY);
  impl_->apply_gravity(*body);
  if (body->gridded) impl_->grid.of(*body).use_gravity = on;
}

void PhysicsWorld::set_mass(BodyId id, float mass) {
  Body* body = impl_->find(id);
  if (!body) return;
  body->desc.mass = mass;
  if (!body->is_dynamic()) return;
  const float m = std::max(mass, kMinMass);
  btVector3 inertia(0, 0, 0);
  body->shape.collision_shape()->calculateLocalInertia(m, inertia);
  body->rigid->setMassProps(m, inertia);
  body->rigid->updateInertiaTensor();
  // Bullet's mass setter clears the static flag that keeps a drifting body out of the solver.
  body->rigid->setCollisionFlags(Impl::collision_flags(body->rigid->getCollisionFlags(), body->desc));
  impl_->apply_gravity(*body);
  if (body->gridded) impl_->grid.of(*body).inverse_mass = body->rigid->getInvMass();
}

void PhysicsWorld::set_layer(BodyId id, int layer) {
  if (Body* body = impl_->find(id)) body->desc.layer = std::clamp(layer, 0, 31);
}

void PhysicsWorld::set_gravity(glm::vec3 g) {
  impl_->world.setGravity(detail::to_bt(g));
  for (Body* body : impl_->dynamic_bodies) impl_->apply_gravity(*body);
}

glm::vec3 PhysicsWorld::gravity() const { return detail::to_glm(impl_->world.getGravity()); }

}  // namespace sf::physics
