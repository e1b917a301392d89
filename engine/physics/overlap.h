#pragma once
// Yes/no overlap of two colliders' primitives in the world, decided exactly for every pair
// of the shapes the game builds (sphere, box, capsule; any rotation, any offset). Trigger
// pairs only need to know whether they touch, so this replaces Bullet's general
// penetration solver for them.
#include <LinearMath/btTransform.h>

namespace sf::physics::detail {

enum class Primitive { Sphere, Box, Capsule };

// A primitive in its own frame: centred on its origin; a capsule runs along local y.
struct LocalPrimitive {
  Primitive kind = Primitive::Sphere;
  btVector3 half{0, 0, 0};  // box: half extents; sphere: x radius; capsule: x radius, y half of its straight part
};

// A primitive placed in the world.
struct PlacedPrimitive {
  LocalPrimitive shape;
  btTransform pose;  // the primitive's centre and axes
};

// True when the two are at most `slop` apart (touching or overlapping).
bool overlaps(const PlacedPrimitive& a, const PlacedPrimitive& b, btScalar slop);

}  // namespace sf::physics::detail
