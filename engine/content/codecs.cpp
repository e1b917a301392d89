/*
 * Holds the non-template parts of the field codecs: numbers, vectors and rotations are read from
 * JSON here, and refusals leave as LoadError. Callers keep ctx.where at the value being read,
 * since the messages are built from it.
 */
#include "engine/content/codecs.h"

#include <cmath>
#include <limits>

namespace sf {

std::string json_type_name(JsonRef j) { return json_kind(j); }

void LoadContext::fail(const std::string& expected, JsonRef got) const {
  throw LoadError(where + ": expected " + expected + ", got " + json_type_name(got));
}

std::string path_of(const SceneObject* o) { return o ? o->path() : std::string(); }

float finite_float(JsonRef j, LoadContext& ctx, std::size_t index) {
  // A good value needs no place named: the element's place is only written for a refusal.
  if (j.is_number()) {
    const double v = j.get<double>();
    // The range is tested on the double, because converting an out-of-range value to float is
    // undefined; 1e300 falls through to get_as, whose InputError becomes a LoadError.
    if (std::isfinite(v) && v >= std::numeric_limits<float>::lowest() && v <= std::numeric_limits<float>::max())
      return static_cast<float>(v);
  }
  try {
    return get_as<float>(j, pointer_to(ctx.where, index));
  } catch (const InputError& e) {
    throw LoadError(e.what());
  }
}

vec3 read_vec3(JsonRef j, LoadContext& ctx) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    ctx.fail("a vector [x, y, z]", j);
  return {finite_float(j[0], ctx, 0), finite_float(j[1], ctx, 1), finite_float(j[2], ctx, 2)};
}

void Codec<quat>::from_json(JsonRef j, quat& q, LoadContext& ctx) {
  if (j.is_array() && j.size() == 3) {
    q = euler(read_vec3(j, ctx));
    return;
  }
  if (j.is_array() && j.size() == 4 && j[0].is_number() && j[1].is_number() && j[2].is_number() && j[3].is_number()) {
    // The file lists x, y, z, w but the constructor takes w first, so index 3 leads: [0, 0, 0, 1]
    // becomes the identity. Normalizing lets content give quaternions of other lengths.
    q = glm::normalize(quat(finite_float(j[3], ctx, 3), finite_float(j[0], ctx, 0), finite_float(j[1], ctx, 1),
                            finite_float(j[2], ctx, 2)));
    return;
  }
  ctx.fail("Euler angles [x, y, z] or a quaternion [x, y, z, w]", j);
}

nlohmann::json Codec<RayHit>::to_json(const RayHit& h) {
  // When the reference yields null, collider is written as JSON null and the other fields are
  // kept.
  Collider* c = h.collider.get();
  return {{"hit", h.hit},
          {"point", vec3_json(h.point)},
          {"distance", h.distance},
          {"collider", c ? nlohmann::json(path_of(&c->object())) : nlohmann::json()}};
}

}  // namespace sf
