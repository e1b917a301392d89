#include "engine/platform/shaders.h"

namespace sf::platform::shaders {

// Exponential ramps keep the horizon a soft haze band instead of a crisp seam.
#define SKY_GRADIENT \
  "vec3 gradient(vec3 d) {\n" \
  "  if (d.y >= 0.0) return mix(u_horizon, u_zenith, 1.0 - exp(-d.y * 3.5));\n" \
  "  return mix(u_horizon, u_nadir, 1.0 - exp(d.y * 6.0));\n" \
  "}\n"

// SCREEN_LINEAR marks values interpolated straight across the screen rather than
// perspective-correct: the sky grid's, which lies flat on the screen, where the two are
// the same. A software renderer shades such a value at a fraction of the cost; ES 3.0 has
// no such qualifier and interpolates as usual, to the same result. (Only for what is
// never clipped: Mesa's software renderer gets clipped ones wrong.)
const char* header(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\n#define SCREEN_LINEAR smooth\n"
              : "#version 330 core\n#define SCREEN_LINEAR noperspective\n";
}

// Positions arrive camera-relative (the CPU subtracts the eye), which keeps float
// precision at the far end of a 100 km level. The renderer draws the world in two depth
// slices (near and far, each with its own projection and half the depth range), so a
// plain depth buffer holds both a model a few metres away and a hill 100 km out, and
// the GPU can reject hidden fragments before shading them.
//
// Flat shading lets the whole lighting model run once per triangle, on its provoking
// vertex; what is left per fragment is the fog, which follows the distance. Meshes made
// of triangles small beside the fog's range (FOG_PER_VERTEX: the ground, rocks, models)
// take their fog at the corners too; big ones (a wall along the whole level) per pixel.
// Surfaces whose every corner is nearer than the fog's start (NO_FOG: the player, its fire,
// the ground under it) take none, which leaves a software renderer nothing to interpolate
// across them.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_color;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_tint_alpha;
layout(location = 8) in float i_emissive;
layout(location = 9) in float a_glow;

uniform mat4 u_view_proj;
// The same corners whichever fog the program takes: its variants meet edge to edge.
invariant gl_Position;
uniform vec3 u_light_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform float u_shine;

flat out vec4 v_color;  // lit colour and alpha
#if defined(NO_FOG)
#elif defined(FOG_PER_VERTEX)
uniform vec2 u_fog_range;
out float v_fog;
#else
flat out float v_fog_keep;  // how much of the fog this surface takes
out vec3 v_eye_offset;
#endif

void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // Cofactor matrix: the normal transform without a per-vertex inverse.
  vec3 c0 = i_model0.xyz, c1 = i_model1.xyz, c2 = i_model2.xyz;
  mat3 cofactor = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  float handed = dot(c0, cross(c1, c2)) < 0.0 ? -1.0 : 1.0;
  vec3 n = normalize(cofactor * a_normal) * handed;
  vec3 base = a_color * i_tint_alpha.rgb;
  float emissive = max(i_emissive, a_glow);

  float sun = max(dot(n, -u_light_dir), 0.0);
  vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
  vec3 lit = base * (ambient + u_sun_color * sun);
  // Per-face glints: a plane banking into the sun flashes facet by facet.
  vec3 to_eye = normalize(-world.xyz);
  float glint = pow(max(dot(n, normalize(to_eye - u_light_dir)), 0.0), 32.0);
  lit += u_sun_color * glint * 0.35 * u_shine * step(0.0, sun);
  v_color = vec4(mix(lit, base * 1.15, emissive), i_tint_alpha.a);
  float fog_keep = 1.0 - 0.6 * emissive;  // tracer fire and fireballs carry through haze
#if defined(NO_FOG)
#elif defined(FOG_PER_VERTEX)
  v_fog = smoothstep(u_fog_range.x, u_fog_range.y, length(world.xyz)) * fog_keep;
#else
  v_fog_keep = fog_keep;
  v_eye_offset = world.xyz;
#endif
  gl_Position = u_view_proj * world;
}
)";

const char* const kMeshFragment = R"(
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;

flat in vec4 v_color;
#if defined(NO_FOG)
#elif defined(FOG_PER_VERTEX)
in float v_fog;
#else
flat in float v_fog_keep;
in vec3 v_eye_offset;
#endif

out vec4 frag_color;

void main() {
#if defined(NO_FOG)
  float fog = 0.0;
#elif defined(FOG_PER_VERTEX)
  float fog = v_fog;
#else
  float fog = smoothstep(u_fog_range.x, u_fog_range.y, length(v_eye_offset)) * v_fog_keep;
#endif
  frag_color = vec4(mix(v_color.rgb, u_fog_color, fog), v_color.a);
}
)";

// A full-screen triangle at the far plane, for painting the sky cube map's faces.
const char* const kSkyBakeVertex = R"(
out vec2 v_ndc;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_ndc = corner * 2.0 - 1.0;
  gl_Position = vec4(v_ndc, 1.0, 1.0);
}
)";

const char* const kSkyBakeFragment = R"(
uniform mat3 u_face;  // cube face: (ndc.x, ndc.y, 1) to a sky direction
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_nadir;
uniform vec3 u_sun_in_sky;  // towards the sun, in the sky's own frame
uniform float u_star_density;
uniform float u_star_brightness;
uniform vec3 u_nebula_a;
uniform vec3 u_nebula_b;
uniform vec3 u_nebula_axis;
uniform float u_nebula_strength;
uniform float u_nebula_width;
uniform vec4 u_planet_dir[2];    // xyz direction, w angular radius
uniform vec4 u_planet_color[2];  // rgb, a ring
uniform float u_pixel_angle;     // radians per texel, keeps stars a crisp texel or two

in vec2 v_ndc;
out vec4 frag_color;

float hash13(vec3 p) {
  p = fract(p * 0.1031);
  p += dot(p, p.zyx + 31.32);
  return fract((p.x + p.y) * p.z);
}

vec3 hash33(vec3 p) {
  p = fract(p * vec3(0.1031, 0.1030, 0.0973));
  p += dot(p, p.yxz + 33.33);
  return fract((p.xxy + p.yxx) * p.zyx);
}

float noise3(vec3 p) {
  vec3 i = floor(p);
  vec3 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = mix(hash13(i), hash13(i + vec3(1, 0, 0)), f.x);
  float b = mix(hash13(i + vec3(0, 1, 0)), hash13(i + vec3(1, 1, 0)), f.x);
  float c = mix(hash13(i + vec3(0, 0, 1)), hash13(i + vec3(1, 0, 1)), f.x);
  float d = mix(hash13(i + vec3(0, 1, 1)), hash13(i + vec3(1, 1, 1)), f.x);
  return mix(mix(a, b, f.y), mix(c, d, f.y), f.z);
}

float fbm(vec3 p) {
  float sum = 0.0, amp = 0.5;
  for (int i = 0; i < 4; ++i) {
    sum += amp * noise3(p);
    p = p * 2.03 + 17.0;
    amp *= 0.5;
  }
  return sum;
}

vec3 star_layer(vec3 d, float cells, float chance, float size_px) {
  vec3 cell = floor(d * cells);
  if (hash13(cell) > chance) return vec3(0.0);
  vec3 star = normalize(cell + 0.15 + 0.7 * hash33(cell));
  float dist = length(cross(d, star)) / (u_pixel_angle * size_px);
  float twinkle = 0.4 + 0.6 * hash13(cell + 5.0);
  vec3 tint = mix(vec3(0.7, 0.8, 1.0), vec3(1.0, 0.85, 0.65), hash13(cell + 9.0));
  return tint * twinkle * max(0.0, 1.0 - dist * dist);
}

)" SKY_GRADIENT R"(

vec3 planet(vec3 d, int i, vec3 sky) {
  vec3 centre = u_planet_dir[i].xyz;
  float radius = u_planet_dir[i].w;
  if (radius <= 0.0 || dot(d, centre) < 0.0) return sky;
  vec3 offset = (d - centre * dot(d, centre)) / radius;  // tangent plane, disc radius 1
  float r2 = dot(offset, offset);
  vec3 east = normalize(cross(vec3(0.0, 1.0, 0.0), centre));
  vec3 north = cross(centre, east);
  vec2 uv = vec2(dot(offset, east), dot(offset, north));
  vec3 color = sky;
  float ring = u_planet_color[i].a;
  vec2 ring_uv = vec2(uv.x, uv.y * 4.0 + uv.x * 0.8);
  float ring_r = length(ring_uv);
  bool ring_here = ring > 0.0 && ring_r > 1.35 && ring_r < 2.1;
  float ring_alpha = ring_here ? 0.55 * (0.6 + 0.4 * sin(ring_r * 40.0)) : 0.0;
  vec3 ring_color = u_planet_color[i].rgb * 0.9 + 0.1;
  // Back half of the ring first, then the body, then the front half.
  if (ring_here && ring_uv.y > 0.0) color = mix(color, ring_color, ring_alpha);
  if (r2 < 1.0) {
    vec3 normal = normalize(offset - centre * sqrt(1.0 - r2));
    float light = max(dot(normal, u_sun_in_sky), 0.0);
    float bands = 0.8 + 0.2 * sin(uv.y * 14.0 + fbm(vec3(uv * 3.0, float(i))) * 6.0);
    vec3 body = u_planet_color[i].rgb * bands * (0.08 + 0.92 * light);
    float rim = smoothstep(0.75, 1.0, r2) * 0.35;
    color = mix(body, u_planet_color[i].rgb + 0.2, rim * light);
  } else if (r2 < 1.3) {
    color += u_planet_color[i].rgb * 0.25 * (1.3 - r2) / 0.3;  // atmosphere halo
  }
  if (ring_here && ring_uv.y <= 0.0) color = mix(color, ring_color, ring_alpha);
  return color;
}

// Paints one face of the sky cube map: the sky only changes when the level does, so
// its noise and star fields are worked out once rather than every frame.
// Daytime skies are compiled without STARRY: a plain gradient bakes in no time.
void main() {
  vec3 d = normalize(u_face * vec3(v_ndc, 1.0));
  vec3 color = gradient(d);
#ifdef STARRY
  {
    float band = exp(-pow(dot(d, u_nebula_axis) / u_nebula_width, 2.0));
    float cloud = fbm(d * 3.0 + 11.0);
    float detail = fbm(d * 7.0 - 4.0);
    float nebula = u_nebula_strength * (band * smoothstep(0.3, 0.75, cloud) + 0.15 * cloud * cloud);
    color += mix(u_nebula_a, u_nebula_b, detail) * nebula;
    float horizon_fade = smoothstep(-0.25, 0.1, d.y) * 0.7 + 0.3;
    vec3 stars = star_layer(d, 140.0, 0.35 * u_star_density, 1.3) +
                 star_layer(d, 45.0, 0.25 * u_star_density, 2.2) * 1.5 +
                 star_layer(d, 220.0, 0.5 * u_star_density * band, 1.0) * 0.7;
    color += stars * u_star_brightness * horizon_fade;
    color = planet(d, 0, color);
    color = planet(d, 1, color);
  }
#endif
  frag_color = vec4(color, 1.0);
}
)";

// Every frame the sky is a grid over the screen (the renderer's "dome"), its colour
// worked out at each corner from the view ray through it. A daylight sky is a smooth
// gradient with a broad glow about the sun, so its pixels only blend colours; a starry
// sky adds its baked cube map, turned by the sky's rotation: the ray through a point of
// the screen, left unnormalised, changes linearly across the screen, so blending it
// straight across is exact. The sun's own disc and its tight halo are a small quad of
// their own, added on top.
const char* const kSkyDomeVertex = R"(
layout(location = 0) in vec2 a_ndc;  // a corner of the screen grid
uniform mat3 u_ray;                   // (ndc.x, ndc.y, 1) to the world ray through it
uniform mat3 u_sky_turn;              // world directions into the sky's own, turned frame
uniform vec3 u_sun_dir;               // world space, towards the sun
uniform vec3 u_sun_color;
uniform float u_sun_glow;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_nadir;
SCREEN_LINEAR out vec3 v_color;
#ifdef STARRY
SCREEN_LINEAR out vec3 v_sky_dir;
#endif
)" SKY_GRADIENT R"(
void main() {
  vec3 ray = u_ray * vec3(a_ndc, 1.0);
  vec3 dir = normalize(ray);
  float sun = max(dot(dir, u_sun_dir), 0.0);
  vec3 glow = u_sun_color * u_sun_glow * 0.22 * pow(sun, 6.0);
#ifdef STARRY
  v_color = glow;
  v_sky_dir = u_sky_turn * ray;
#else
  v_color = gradient(dir) + glow;
#endif
  gl_Position = vec4(a_ndc, 0.0, 1.0);
}
)";

const char* const kSkyDomeFragment = R"(
#ifdef STARRY
uniform samplerCube u_sky;
SCREEN_LINEAR in vec3 v_sky_dir;
#endif
SCREEN_LINEAR in vec3 v_color;
out vec4 frag_color;
void main() {
#ifdef STARRY
  frag_color = vec4(texture(u_sky, v_sky_dir).rgb + v_color, 1.0);
#else
  frag_color = vec4(v_color, 1.0);
#endif
}
)";

// A square about the sun, as wide as its halo reaches, drawn with additive blending.
const char* const kSunVertex = R"(
uniform mat4 u_view_proj;
uniform vec3 u_sun_dir;
uniform float u_reach;  // tangent of the halo's angular radius
out vec3 v_dir;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vec3 side = normalize(cross(abs(u_sun_dir.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), u_sun_dir));
  vec3 up = cross(u_sun_dir, side);
  v_dir = u_sun_dir + (side * corner.x + up * corner.y) * u_reach;
  gl_Position = u_view_proj * vec4(v_dir, 1.0);
}
)";

const char* const kSunFragment = R"(
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform float u_sun_glow;
in vec3 v_dir;
out vec4 frag_color;
void main() {
  float sun = max(dot(normalize(v_dir), u_sun_dir), 0.0);
  vec3 halo = u_sun_color * u_sun_glow * 0.45 * pow(sun, 90.0);
  frag_color = vec4(halo + vec3(1.0, 0.98, 0.9) * smoothstep(0.9993, 0.9997, sun), 1.0);
}
)";

}  // namespace sf::platform::shaders
