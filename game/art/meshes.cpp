// The game's low-poly models, made in code from the engine's mesh kit and registered by
// name; each is built once, on first use. Axes: +X right, +Y up, +Z forward (noses point
// along +Z). Native sizes, in world units (1 unit = 1 m), which content scales to taste:
//   craft        player jet, 20 long (z -10..10), wingspan 18
//   jet          enemy jet, 18 long, wingspan 14, dark grey with red
//   fighter      stubby enemy fighter, 14 long, wingspan 12
//   spaceship    chunky transport with side pods, 30 long
//   starship     capital ship, 120 long
//   asteroid, asteroid2, asteroid3   irregular rocks, about 1 across (radius ~0.5)
//   rocket       supply rocket, 8 long (z -4..4), fins 2.4 across
//   bullet, enemy_bullet   glowing bolts, 4 long, 0.5 thick (emissive)
//   explosion    spiky fireball with shards, radius ~1 (emissive; scale up, fade alpha)
//   flame        engine flame, a cone 1 long (z 0..-1), 1 across at its base (emissive)
//   cube         1 x 1 x 1 centred;  sphere  diameter 1;  plane  1 x 1 in XZ facing +Y
//   terrain      x,z in [-0.5, 0.5], heights y in [0, 0.06]; valley floor down the
//                middle along Z, ridges rising to both sides
// The level's boundary volume has no mesh: it is never drawn.
#include "engine/art/mesh_library.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>

#include "engine/art/mesh_builder.h"

namespace game {
namespace {

using glm::vec2;
using glm::vec3;
using sf::art::MeshData;
using sf::art::MeshRecipe;
using sf::art::MeshRegistration;
using sf::art::Builder;
using sf::art::Ring;
namespace mesh = sf::art;

vec3 rgb(int r, int g, int b) { return vec3(r, g, b) / 255.0f; }

MeshData shiny(MeshData m, float shine) {
  m.shine = shine;
  return m;
}

glm::mat4 place(vec3 at, float roll_deg = 0, float yaw_deg = 0) {
  glm::mat4 m = glm::translate(glm::mat4(1), at);
  m = glm::rotate(m, glm::radians(yaw_deg), vec3(0, 1, 0));
  return glm::rotate(m, glm::radians(roll_deg), vec3(0, 0, 1));
}

// A fin standing on the XZ plane: outline (height, z), rolled out of the vertical.
void fin(Builder& b, const std::vector<vec2>& height_z, float thickness, vec3 root,
         float roll_deg, vec3 color) {
  const std::size_t from = b.mark();
  b.plate(height_z, -thickness / 2, thickness / 2, color, color * 0.85f);
  b.transform(from, place(root, 90.0f - roll_deg));
}

struct JetStyle {
  vec3 body, belly, accent, nose, canopy, exhaust;
  std::vector<Ring> hull;
  std::vector<vec2> wing;       // right wing outline (x, z)
  std::vector<vec2> tailplane;  // right stabiliser outline
  std::vector<vec2> fin;        // (height, z)
  float fin_x, fin_roll_deg;    // fin_x 0 means a single centre fin
  bool wingtip_pods;
};

void build_jet_into(Builder& b, const JetStyle& s) {
  const int last = static_cast<int>(s.hull.size()) - 2;
  b.loft(s.hull, 8, glm::pi<float>() / 8,
         [&](int seg) { return seg == last ? s.nose : (seg == 1 ? s.accent : s.body); }, s.exhaust,
         s.nose, 1.0f);
  // Canopy: a glassy bubble sitting on the spine ahead of the wings.
  const float top = s.hull[3].ry * 0.8f;
  b.loft({{1.0f, 0.05f, 0.05f, top}, {2.6f, 0.62f, 0.6f, top}, {5.0f, 0.55f, 0.5f, top},
          {7.0f, 0.05f, 0.05f, top - 0.1f}},
         6, 0, [&](int seg) { return seg == 1 ? s.canopy * 1.4f : s.canopy; }, s.canopy, s.canopy);

  std::size_t side = b.mark();
  b.plate(s.wing, -0.35f, -0.05f, s.body * 0.92f, s.accent);
  b.plate(s.tailplane, 0.0f, 0.22f, s.body * 0.9f, s.accent);
  b.box({1.3f, -0.35f, 0.8f}, {0.32f, 0.42f, 2.0f}, s.belly);  // air intake
  if (s.wingtip_pods) {
    const float tip = s.wing[2].x + 0.15f;
    const std::size_t pod = b.mark();
    b.loft({{-6.6f, 0.0f, 0.0f, -0.2f}, {-6.0f, 0.22f, 0.22f, -0.2f},
            {-1.4f, 0.22f, 0.22f, -0.2f}, {-0.4f, 0.0f, 0.0f, -0.2f}},
           6, 0, [&](int) { return s.belly; }, s.accent, s.accent);
    b.transform(pod, place({tip, 0, 0}));
  }
  if (s.fin_x > 0) fin(b, s.fin, 0.22f, {s.fin_x, 0.7f, 0}, s.fin_roll_deg, s.accent);
  b.mirror_x(side);
  if (s.fin_x <= 0) fin(b, s.fin, 0.26f, {0, 0.8f, 0}, 0, s.accent);
}

MeshData craft() {
  JetStyle s;
  s.body = rgb(232, 236, 240);
  s.belly = rgb(120, 128, 140);
  s.accent = rgb(40, 110, 220);
  s.nose = rgb(70, 76, 88);
  s.canopy = rgb(30, 60, 110);
  s.exhaust = rgb(255, 140, 40);
  s.hull = {{-10.0f, 0.75f, 0.65f}, {-8.8f, 1.0f, 0.85f}, {-4.0f, 1.25f, 1.05f},
            {1.0f, 1.3f, 1.1f},     {5.0f, 1.0f, 0.9f},   {8.0f, 0.55f, 0.5f},
            {10.0f, 0.0f, 0.0f, -0.1f}};
  s.wing = {{1.0f, 3.0f}, {1.0f, -5.0f}, {9.0f, -6.0f}, {9.0f, -3.8f}};
  s.tailplane = {{0.8f, -6.8f}, {0.8f, -9.6f}, {4.2f, -10.2f}, {4.2f, -9.0f}};
  s.fin = {{0.0f, -5.8f}, {0.0f, -9.8f}, {3.6f, -10.6f}, {3.6f, -9.0f}};
  s.fin_x = 0.75f;
  s.fin_roll_deg = 16;
  s.wingtip_pods = true;
  Builder b(0.04f);
  build_jet_into(b, s);
  return shiny(b.finish(false, true), 1.0f);
}

MeshData enemy_jet() {
  JetStyle s;
  s.body = rgb(70, 72, 80);
  s.belly = rgb(40, 40, 46);
  s.accent = rgb(200, 30, 30);
  s.nose = rgb(150, 20, 24);
  s.canopy = rgb(150, 90, 20);
  s.exhaust = rgb(255, 90, 30);
  s.hull = {{-9.0f, 0.7f, 0.6f}, {-8.0f, 0.95f, 0.8f}, {-3.0f, 1.15f, 0.95f},
            {1.0f, 1.15f, 1.0f}, {4.5f, 0.9f, 0.8f},   {7.0f, 0.45f, 0.4f},
            {9.0f, 0.0f, 0.0f, -0.1f}};
  s.wing = {{1.0f, 2.5f}, {1.0f, -6.5f}, {7.0f, -6.8f}, {7.0f, -5.6f}};  // delta
  s.tailplane = {{0.8f, -7.0f}, {0.8f, -8.8f}, {2.6f, -9.0f}, {2.6f, -8.4f}};
  s.fin = {{0.0f, -4.5f}, {0.0f, -8.8f}, {3.4f, -9.6f}, {3.4f, -8.2f}};
  s.fin_x = 0;
  s.fin_roll_deg = 0;
  s.wingtip_pods = false;
  Builder b(0.05f);
  build_jet_into(b, s);
  return shiny(b.finish(false, true), 1.0f);
}

MeshData fighter() {
  const vec3 hull = rgb(96, 108, 96), stripe = rgb(240, 170, 30), dark = rgb(46, 50, 48);
  Builder b(0.05f);
  b.loft({{-7.0f, 0.8f, 0.8f}, {-6.0f, 1.2f, 1.1f}, {1.0f, 1.3f, 1.1f}, {4.5f, 0.8f, 0.7f},
          {7.0f, 0.1f, 0.1f}},
         6, 0, [&](int seg) { return seg == 1 ? stripe : (seg == 3 ? dark : hull); },
         rgb(80, 220, 255), dark, 1.0f);
  b.loft({{0.5f, 0.05f, 0.05f, 0.9f}, {1.8f, 0.55f, 0.5f, 0.9f}, {4.0f, 0.05f, 0.05f, 0.8f}}, 6, 0,
         [&](int) { return rgb(20, 30, 40); }, dark, dark);
  // X-wing layout: four straight wings with a cannon on each tip.
  const std::size_t right = b.mark();
  for (float roll : {22.0f, -22.0f}) {
    const std::size_t from = b.mark();
    b.plate({{0.9f, -1.0f}, {0.9f, -6.0f}, {6.0f, -5.4f}, {6.0f, -3.2f}}, -0.12f, 0.12f, hull,
            stripe);
    const std::size_t cannon = b.mark();
    b.loft({{-5.8f, 0.18f, 0.18f}, {1.5f, 0.18f, 0.18f}, {2.4f, 0.08f, 0.08f}}, 6, 0,
           [&](int) { return dark; }, dark, stripe);
    b.transform(cannon, place({6.0f, 0, 0}));
    b.transform(from, place({0, 0, 0}, roll));
  }
  b.mirror_x(right);
  return shiny(b.finish(false, true), 0.8f);
}

MeshData spaceship() {
  const vec3 hull = rgb(222, 208, 170), teal = rgb(30, 150, 150), dark = rgb(60, 64, 70);
  const vec3 glow = rgb(120, 230, 255);
  Builder b(0.05f);
  b.loft({{-15.0f, 2.2f, 1.8f}, {-13.0f, 3.0f, 2.4f}, {2.0f, 3.4f, 2.6f}, {9.0f, 2.6f, 2.0f},
          {13.0f, 1.4f, 1.2f}, {15.0f, 0.3f, 0.3f}},
         6, 0, [&](int seg) { return seg == 1 ? teal : hull; }, glow, dark, 1.0f);
  b.loft({{4.0f, 0.1f, 0.1f, 2.0f}, {7.0f, 1.3f, 1.0f, 2.0f}, {11.0f, 0.8f, 0.6f, 1.6f},
          {12.5f, 0.1f, 0.1f, 1.4f}},
         6, 0, [&](int) { return rgb(30, 40, 60); }, dark, dark);
  const std::size_t side = b.mark();
  b.box({4.0f, 0.0f, -4.0f}, {2.0f, 0.35f, 2.5f}, dark);  // pylon
  const std::size_t pod = b.mark();
  b.loft({{-14.0f, 1.3f, 1.3f}, {-12.0f, 1.6f, 1.6f}, {2.0f, 1.6f, 1.6f}, {5.0f, 0.6f, 0.6f}}, 8, 0,
         [&](int seg) { return seg == 0 ? teal : hull * 0.95f; }, glow, teal, 1.0f);
  b.transform(pod, place({6.6f, 0, 0}));
  b.mirror_x(side);
  fin(b, {{0.0f, -6.0f}, {0.0f, -14.0f}, {4.0f, -15.0f}, {4.0f, -11.0f}}, 0.4f, {0, 2.0f, 0}, 0,
      teal);
  return shiny(b.finish(false, true), 0.8f);
}

MeshData starship() {
  const vec3 hull = rgb(150, 160, 176), plate = rgb(110, 118, 134), dark = rgb(60, 64, 76);
  const vec3 glow = rgb(110, 200, 255), red = rgb(190, 50, 40);
  Builder b(0.06f);
  // Wedge hull seen from above, stacked in two tiers for a stepped profile.
  b.plate({{0.0f, 60.0f}, {-26.0f, -50.0f}, {-20.0f, -60.0f}, {20.0f, -60.0f}, {26.0f, -50.0f}},
          -6.0f, 0.0f, hull, plate);
  b.plate({{0.0f, 40.0f}, {-18.0f, -44.0f}, {-14.0f, -54.0f}, {14.0f, -54.0f}, {18.0f, -44.0f}},
          0.0f, 4.0f, plate, dark);
  b.plate({{0.0f, 40.0f}, {-16.0f, -40.0f}, {16.0f, -40.0f}}, -9.0f, -6.0f, dark, dark);
  // Bridge tower near the stern.
  b.box({0, 7.0f, -38.0f}, {7.0f, 3.0f, 6.0f}, hull);
  b.box({0, 11.5f, -40.0f}, {10.0f, 1.5f, 3.0f}, plate);
  b.box({0, 13.5f, -40.5f}, {3.0f, 1.0f, 1.5f}, red);
  for (float x : {-12.0f, 0.0f, 12.0f}) {
    const std::size_t from = b.mark();
    b.loft({{-64.0f, 3.0f, 3.0f}, {-62.0f, 4.2f, 4.2f}, {-56.0f, 4.2f, 4.2f}}, 8, 0,
           [&](int) { return dark; }, glow, dark, 1.0f);
    b.transform(from, place({x, -2.0f, 0}));
  }
  return shiny(b.finish(false, true), 0.6f);
}

MeshData asteroid(std::uint32_t seed, vec3 base, vec3 squash, int detail = 2) {
  struct Bump {
    vec3 dir;
    float height;
  };
  std::vector<Bump> bumps;
  for (std::uint32_t i = 0; i < 9; ++i) {
    const float u = mesh::hash01(seed * 131 + i * 7 + 1) * 2 - 1;
    const float a = mesh::hash01(seed * 131 + i * 7 + 2) * glm::two_pi<float>();
    const float s = std::sqrt(1 - u * u);
    const float h = (mesh::hash01(seed * 131 + i * 7 + 3) - 0.6f) * 0.55f;
    bumps.push_back({{s * std::cos(a), u, s * std::sin(a)}, h});
  }
  auto radius = [&, n = std::uint32_t{0}](vec3 v) mutable {
    float r = 1.0f;
    for (const Bump& bump : bumps) r += bump.height * std::exp((glm::dot(v, bump.dir) - 1) * 4.0f);
    r += (mesh::hash01(seed * 7919 + ++n) - 0.5f) * 0.12f;
    return 0.5f * r * glm::length(v * squash);
  };
  auto color = [&](vec3 dir, float r) {
    const float crater = glm::clamp((r - 0.5f * glm::length(dir * squash)) * 5.0f + 0.95f, 0.6f, 1.15f);
    return base * crater;
  };
  Builder b(0.08f);
  b.icosphere(detail, radius, color);
  return b.finish(false, true);
}

MeshData rocket() {
  const vec3 white = rgb(245, 245, 240), red = rgb(225, 40, 40), yellow = rgb(255, 205, 30);
  Builder b(0.03f);
  b.loft({{-4.0f, 0.45f, 0.45f}, {-3.6f, 0.55f, 0.55f}, {-2.6f, 0.55f, 0.55f}, {-1.4f, 0.55f, 0.55f},
          {1.0f, 0.55f, 0.55f}, {2.0f, 0.55f, 0.55f}, {3.2f, 0.35f, 0.35f}, {4.0f, 0.0f, 0.0f}},
         8, 0,
         [&](int seg) { return seg == 0 ? rgb(60, 60, 66) : (seg == 2 || seg == 4 || seg >= 5 ? red : white); },
         rgb(255, 150, 40), red, 1.0f);
  for (float roll : {0.0f, 90.0f, 180.0f, 270.0f})
    fin(b, {{0.0f, -1.4f}, {0.0f, -3.6f}, {0.7f, -4.0f}, {0.7f, -3.0f}}, 0.12f,
        vec3(0.5f * std::cos(glm::radians(roll)), 0.5f * std::sin(glm::radians(roll)), 0), 90.0f - roll,
        yellow);
  return shiny(b.finish(false, true), 1.0f);
}

MeshData bolt(vec3 core, vec3 tip) {
  Builder b(0.0f);
  b.loft({{-2.0f, 0.0f, 0.0f}, {-1.4f, 0.25f, 0.25f}, {1.2f, 0.25f, 0.25f}, {2.0f, 0.0f, 0.0f}}, 6, 0,
         [&](int seg) { return seg == 1 ? core : tip; }, tip, tip);
  return b.finish(true, true);
}

// An engine's flame: a cone 1 long from its base (radius 0.5, at z 0) back to its tip
// at z -1, white-hot at the nozzle and orange towards the tip (emissive).
MeshData flame() {
  const vec3 core = rgb(255, 244, 200), hot = rgb(255, 190, 80), tip = rgb(255, 110, 30);
  Builder b(0.0f);
  b.loft({{-1.0f, 0.0f, 0.0f}, {-0.55f, 0.3f, 0.3f}, {-0.15f, 0.5f, 0.5f}, {0.0f, 0.42f, 0.42f}}, 8, 0,
         [&](int seg) { return seg == 0 ? tip : (seg == 1 ? hot : core); }, tip, core);
  return b.finish(true, true);
}

MeshData explosion() {
  const vec3 yellow = rgb(255, 230, 120), orange = rgb(255, 130, 30), red = rgb(220, 50, 20);
  // A spiky fireball: every face of a small icosphere grows a flame tongue.
  Builder b(0.0f);
  b.icosphere(1, [](vec3) { return 0.55f; }, [&](vec3, float) { return yellow; });
  const MeshData ball = b.finish(true, true);
  Builder out(0.1f);
  for (std::size_t i = 0; i + 2 < ball.vertices.size(); i += 3) {
    const vec3 p0 = ball.vertices[i].position, p1 = ball.vertices[i + 1].position,
               p2 = ball.vertices[i + 2].position;
    const vec3 centre = (p0 + p1 + p2) / 3.0f;
    const float reach = 1.25f + 0.6f * mesh::hash01(static_cast<std::uint32_t>(i) * 31 + 5);
    const vec3 apex = glm::normalize(centre) * reach;
    out.tri(p0, p1, apex, orange);
    out.tri(p1, p2, apex, i % 2 ? red : orange);
    out.tri(p2, p0, apex, yellow);
  }
  // Shards flung outward.
  for (std::uint32_t i = 0; i < 14; ++i) {
    const float u = mesh::hash01(i * 3 + 100) * 2 - 1, a = mesh::hash01(i * 3 + 101) * glm::two_pi<float>();
    const float s = std::sqrt(1 - u * u);
    const vec3 dir(s * std::cos(a), u, s * std::sin(a));
    const vec3 c = dir * (1.5f + 0.5f * mesh::hash01(i * 3 + 102));
    const vec3 side = glm::normalize(glm::cross(dir, std::abs(dir.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0)));
    const vec3 up = glm::cross(side, dir);
    const vec3 tip = c + dir * 0.35f, l = c + side * 0.12f, r = c - side * 0.06f + up * 0.1f,
               d = c - side * 0.06f - up * 0.1f;
    out.tri(tip, l, r, yellow);
    out.tri(tip, r, d, orange);
    out.tri(tip, d, l, orange);
    out.tri(l, d, r, red);
  }
  return out.finish(true, true);
}

MeshData cube() {
  Builder b(0.0f);
  b.box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, rgb(210, 210, 210));
  return b.finish(false, true);
}

MeshData sphere(int detail = 2) {
  Builder b(0.02f);
  b.icosphere(detail, [](vec3) { return 0.5f; }, [](vec3, float) { return rgb(210, 210, 210); });
  return b.finish(false, true);
}

MeshData plane() {
  Builder b(0.0f);
  b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, rgb(200, 200, 200));
  return b.finish(false, false);
}

float terrain_height(float x, float z) {
  // Valley floor along Z, ridges to both sides, rolling hills everywhere.
  const float side = glm::smoothstep(0.10f, 0.47f, std::abs(x));
  float hills = 0;
  float amp = 0.5f, freq = 7.0f;
  for (std::uint32_t octave = 0; octave < 4; ++octave, amp *= 0.5f, freq *= 2.1f)
    hills += amp * mesh::value_noise(x * freq + 3.1f, z * freq - 1.7f, 11 + octave);
  const float ridged = 1.0f - std::abs(mesh::value_noise(x * 9.0f, z * 14.0f, 7) * 2 - 1);
  const float h = 0.012f * hills * hills + side * side * (0.034f + 0.02f * ridged) + side * 0.012f * hills;
  return glm::clamp(h - 0.0015f, 0.0f, 0.06f);
}

vec3 terrain_color(vec3 centre, float steepness, std::uint32_t face) {
  const float t = centre.y / 0.06f + (mesh::hash01(face * 17 + 3) - 0.5f) * 0.05f;
  if (t > 0.72f && steepness < 0.75f) return rgb(240, 244, 250);  // snow
  if (t > 0.55f || steepness > 0.7f) return rgb(120, 112, 104);    // rock
  if (t > 0.36f) return rgb(128, 104, 70);                         // scree
  if (t > 0.16f) return rgb(58, 108, 50);                          // forest
  // The valley floor is a patchwork of meadows, fields and woods.
  const float patch = mesh::value_noise(centre.x * 38.0f, centre.z * 38.0f, 21);
  if (patch > 0.68f) return rgb(66, 116, 54);
  if (patch < 0.22f) return rgb(168, 170, 84);
  return mesh::hash01(face) < 0.5f ? rgb(104, 160, 70) : rgb(94, 150, 62);
}

// The land as `cells` x `cells` squares, emitted tile by tile so that each run of
// triangles (a chunk) covers one compact patch of land that the renderer can leave out
// when it is behind the camera, and draw coarser when it is far. Every detail level has
// the same 8 x 8 tiles in the same order. Coarse levels hang a skirt from the edges of
// each tile, facing out of it, so where a fine tile meets a coarse one no sky shows through
// the seam. The land is seen from above only: the renderer leaves out its undersides.
MeshData terrain(int cells) {
  constexpr int kFineCells = 128, kTiles = 8;
  const int step = kFineCells / cells, tile = cells / kTiles;
  Builder b(0.0f);
  auto at = [&](int i, int j) {
    const float x = static_cast<float>(i) / cells - 0.5f, z = static_cast<float>(j) / cells - 0.5f;
    return vec3(x, terrain_height(x, z), z);
  };
  auto emit = [&](vec3 a, vec3 c, vec3 d, std::uint32_t face) {
    const vec3 n = glm::normalize(glm::cross(c - a, d - a));
    // Heights are ~1/16 of the span, so steepness is judged on the exaggerated slope
    // the player sees once the glue stretches the mountains up.
    const float steep = 1.0f - std::abs(n.y);
    b.tri(a, c, d, terrain_color((a + c + d) / 3.0f, std::min(1.0f, steep * 40.0f), face));
  };
  // Face numbers follow the finest grid's cells, so the patchwork colours do not depend
  // on the emitting order or the level of detail.
  auto face_of = [&](int i, int j) { return static_cast<std::uint32_t>(i * step * kFineCells + j * step) * 2; };
  constexpr float kSkirt = 0.004f;
  auto skirt = [&](vec3 a, vec3 c, vec3 colour_from) {
    // Hangs down from edge a-c and faces along (c - a) x +Y.
    const vec3 down(0, -kSkirt, 0);
    b.quad(a, a + down, c + down, c, terrain_color(colour_from, 0, 0));
  };
  std::vector<std::uint32_t> starts;
  for (int ti = 0; ti < cells; ti += tile)
    for (int tj = 0; tj < cells; tj += tile) {
      starts.push_back(static_cast<std::uint32_t>(b.mark() / 3));
      for (int j = tj; j < tj + tile; ++j)
        for (int i = ti; i < ti + tile; ++i) {
          const vec3 p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
          const auto face = face_of(i, j);
          // Upward facing: counter-clockwise seen from +Y.
          emit(p00, p01, p11, face + 1);
          emit(p00, p11, p10, face + 2);
        }
      if (step == 1) continue;
      for (int k = 0; k < tile; ++k) {
        // Each faces out of the tile: -Z, +Z, -X, +X.
        skirt(at(ti + k + 1, tj), at(ti + k, tj), at(ti + k, tj));
        skirt(at(ti + k, tj + tile), at(ti + k + 1, tj + tile), at(ti + k, tj + tile));
        skirt(at(ti, tj + k), at(ti, tj + k + 1), at(ti, tj + k));
        skirt(at(ti + tile, tj + k + 1), at(ti + tile, tj + k), at(ti + tile, tj + k));
      }
    }
  MeshData mesh = b.finish(false, false);
  mesh.height_field = true;
  mesh.chunk_starts = std::move(starts);
  return mesh;
}

// Rocks and spheres are drawn by the thousand, so they have coarse stand-ins for far
// away. The coarse rock keeps the fine one's outline: icosphere subdivision keeps the
// earlier corners, and they get the same displacement.
MeshRecipe rock(std::uint32_t seed, vec3 base, vec3 squash) {
  auto at = [=](int detail) { return [=] { return asteroid(seed, base, squash, detail); }; };
  return {at(2), {at(1), at(0)}};
}

const MeshRegistration kCraft("craft", {craft});
const MeshRegistration kJet("jet", {enemy_jet});
const MeshRegistration kFighter("fighter", {fighter});
const MeshRegistration kSpaceship("spaceship", {spaceship});
const MeshRegistration kStarship("starship", {starship});
const MeshRegistration kAsteroid("asteroid", rock(1, rgb(130, 118, 104), {1.0f, 0.85f, 1.1f}));
const MeshRegistration kAsteroid2("asteroid2", rock(2, rgb(150, 104, 84), {1.2f, 0.9f, 0.85f}));
const MeshRegistration kAsteroid3("asteroid3", rock(3, rgb(104, 104, 110), {0.9f, 1.1f, 1.0f}));
const MeshRegistration kRocket("rocket", {rocket});
const MeshRegistration kBullet("bullet", {[] { return bolt(rgb(255, 255, 210), rgb(255, 210, 60)); }});
const MeshRegistration kEnemyBullet("enemy_bullet", {[] { return bolt(rgb(255, 200, 240), rgb(255, 40, 90)); }});
const MeshRegistration kExplosion("explosion", {explosion});
const MeshRegistration kFlame("flame", {flame});
const MeshRegistration kCube("cube", {cube});
const MeshRegistration kSphere("sphere", {[] { return sphere(2); }, {[] { return sphere(1); }, [] { return sphere(0); }}});
const MeshRegistration kPlane("plane", {plane});
const MeshRegistration kTerrain("terrain", {[] { return terrain(128); }, {[] { return terrain(64); }, [] { return terrain(32); }}});

}  // namespace
}  // namespace game
