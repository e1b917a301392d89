#include "engine/platform/renderer.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/platform/gl.h"
#include "engine/art/mesh_library.h"
#include "engine/art/sky_style.h"
#include "engine/platform/shaders.h"

namespace sf::platform {
namespace {

using art::find_far_mesh;
using art::find_mesh;
using art::MeshData;
using art::MeshVertex;
using art::SkyStyle;


constexpr float kOpaqueAlpha = 0.999f;
// Sky cube map faces get about one texel per screen pixel, within these bounds.
constexpr int kSkyCubeMin = 256, kSkyCubeMax = 1024;

int sky_cube_size(const CameraView& cam, int height) {
  const float wanted = static_cast<float>(height) / std::tan(glm::radians(cam.fov_deg) / 2);
  int size = kSkyCubeMin;
  while (size < kSkyCubeMax && size * 1.41f < wanted) size *= 2;
  return size;
}

struct Instance {
  float model[16];
  float tint_alpha[4];
  float emissive;
  float pad[3];
};
static_assert(sizeof(Instance) == 96);

// A run of triangles in a big mesh (the ground) with its bounding sphere, so the
// parts behind the camera cost nothing.
struct MeshChunk {
  GLsizei first_index = 0, index_count = 0;
  glm::vec3 centre{0};
  float radius = 0;
  glm::vec3 lo{0}, hi{0};  // its box, model space
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei index_count = 0;
  GLenum index_type = GL_UNSIGNED_SHORT;
  std::vector<MeshChunk> chunks;  // empty: always drawn whole
  bool emissive = false;
  bool double_sided = false;
  bool height_field = false;  // ground seen from above (art::MeshData::height_field)
  float shine = 0;
  glm::vec3 centre{0};  // bounding sphere, model space
  float radius = 0;
  float longest_edge = 0;  // model space
  glm::vec3 bounds_lo{0}, bounds_hi{0};  // model space
  GpuMesh* far = nullptr;  // coarser stand-in, if any
};

// Below these on-screen radii a mesh swaps to its coarse, then coarsest, stand-in.
constexpr float kFarMeshPixels[] = {24.0f, 7.0f};

// What one frame's camera can see, for culling and level of detail.
struct ViewVolume {
  glm::vec3 eye, right, up, forward;
  float tan_x, tan_y, far_plane, pixels_per_unit_at_1;

  // Culls by bounding sphere; returns the sphere's on-screen radius in pixels, or a
  // negative value when it is out of view.
  float screen_radius(glm::vec3 centre, float radius) const {
    const glm::vec3 v = centre - eye;
    const float z = glm::dot(v, forward);
    if (z < -radius || z > far_plane + radius) return -1;
    const float slack_x = radius * std::sqrt(1 + tan_x * tan_x);
    const float slack_y = radius * std::sqrt(1 + tan_y * tan_y);
    if (std::abs(glm::dot(v, right)) > z * tan_x + slack_x) return -1;
    if (std::abs(glm::dot(v, up)) > z * tan_y + slack_y) return -1;
    return z <= radius ? 1e9f : radius * pixels_per_unit_at_1 / z;
  }
  float depth(glm::vec3 p) const { return glm::dot(p - eye, forward); }
};

// The world is drawn in two depth slices: what is near (the player, its fire, the
// ground under it) first, into the front half of the depth buffer, then the rest of
// the level into the back half. Each slice's projection spends its precision on its
// own stretch of distance, so a plain depth buffer serves a near plane of 1 and a far
// plane of 150 km, no fragment writes its own depth, and hidden fragments are rejected
// before they are shaded. Within a slice opaque things go nearest first.
constexpr int kSlices = 2;
// The near slice ends at this share of the far plane: about 2.3 km for the levels'
// 150 km, where a step of the depth buffer is half a unit in either slice.
constexpr float kSplitOfFar = 1.0f / 64;
// Opaque surfaces of the near slice reach this much past the split, so a triangle cut
// in two by it overlaps itself rather than leaving a hairline crack.
constexpr float kSliceOverlap = 1.02f;
// The far slice's share of the depth buffer ends just short of 1.
constexpr float kFarSliceDepth = 1.0f - 1.0f / 65536;
// The sky's screen grid: a corner every 160 pixels across and 30 down at 1280x720. Its
// colours change fastest up and down (the ramps about the horizon), slowly across, and a
// software renderer pays for each triangle on every 4x4 block of pixels it touches, so the
// cells are short and wide: 384 triangles, the same sky to within a
// level of a channel as with cells 40 pixels wide.
constexpr int kSkyColumns = 8, kSkyRows = 24;
// How far from the sun its tight halo reaches, in degrees.
constexpr float kHaloDeg = 21;

struct DepthSlice {
  float near_plane, far_plane;  // along the view axis
  float depth_lo, depth_hi;     // its share of the depth buffer
  glm::mat4 view_proj, view_proj_see_through;

  // Whether a bounding sphere at view depth z reaches into the slice.
  bool holds(float z, float radius, bool opaque) const {
    const float reach = (opaque && depth_hi < kFarSliceDepth) ? far_plane * kSliceOverlap : far_plane;
    return z - radius < reach && z + radius > near_plane;
  }
};

ViewVolume view_volume(const CameraView& cam, int width, int height) {
  ViewVolume v;
  v.eye = cam.position;
  v.right = cam.rotation * glm::vec3(1, 0, 0);
  v.up = cam.up();
  v.forward = cam.forward();
  v.tan_y = std::tan(glm::radians(cam.fov_deg) / 2);
  v.tan_x = v.tan_y * static_cast<float>(width) / static_cast<float>(height);
  v.far_plane = cam.far_plane;
  v.pixels_per_unit_at_1 = static_cast<float>(height) / 2 / v.tan_y;
  return v;
}

// Ground in view this frame: a height field and where it is placed (world to model).
struct Ground {
  const GpuMesh* mesh;
  glm::mat4 to_model;
};

// Marks the corners of the sky's screen grid (kSkyColumns + 1 by kSkyRows + 1, row by row from
// the bottom of the screen) through which the eye certainly sees the ground: the ray through the
// corner meets the plane of the ground's lowest point inside the rectangle the ground spans,
// between the near and far planes, and the eye is above the ground's top where it stands. The
// ground has one height at every point of its rectangle, so a ray that starts above it and ends
// under it crosses it on the way. Returns false (nothing marked) when the eye is not over it.
bool mark_corners_over_ground(const Ground& g, const ViewVolume& view, float near_plane, std::vector<char>& marks) {
  const GpuMesh& m = *g.mesh;
  const glm::vec3 eye = glm::vec3(g.to_model * glm::vec4(view.eye, 1));
  const glm::vec3 lo = m.bounds_lo, hi = m.bounds_hi;
  if (!(eye.x > lo.x && eye.x < hi.x && eye.z > lo.z && eye.z < hi.z)) return false;
  // The top of the ground under the eye: the highest of the patches whose box holds it.
  float top = m.chunks.empty() ? hi.y : lo.y;
  for (const MeshChunk& c : m.chunks)
    if (eye.x >= c.lo.x && eye.x <= c.hi.x && eye.z >= c.lo.z && eye.z <= c.hi.z) top = std::max(top, c.hi.y);
  if (!(eye.y > top)) return false;
  const glm::vec3 margin = (hi - lo) * 1e-4f;
  const glm::mat3 to_model(g.to_model);
  marks.assign(static_cast<std::size_t>((kSkyColumns + 1) * (kSkyRows + 1)), 0);
  bool any = false;
  for (int j = 0; j <= kSkyRows; ++j)
    for (int i = 0; i <= kSkyColumns; ++i) {
      const float x = 2.0f * static_cast<float>(i) / kSkyColumns - 1, y = 2.0f * static_cast<float>(j) / kSkyRows - 1;
      // Along this ray the view depth is the ray's parameter: right and up are square to forward.
      const glm::vec3 d = to_model * (view.right * (view.tan_x * x) + view.up * (view.tan_y * y) + view.forward);
      if (!(d.y < 0)) continue;
      const float t = (lo.y - eye.y) / d.y;                 // onto the lowest plane
      if (!(t < view.far_plane * 0.999f)) continue;
      if (!((eye.y - top) / -d.y > near_plane * 1.01f)) continue;  // the ground's first point past the near plane
      const glm::vec3 p = eye + d * t;
      if (p.x > lo.x + margin.x && p.x < hi.x - margin.x && p.z > lo.z + margin.z && p.z < hi.z - margin.z) {
        marks[static_cast<std::size_t>(j * (kSkyColumns + 1) + i)] = 1;
        any = true;
      }
    }
  return any;
}

float max_scale(const glm::mat4& m) {
  return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

enum class Blend { opaque, alpha, additive };

// A stretch of a mesh's index buffer.
struct IndexRange {
  GLsizei first, count;
};

struct Batch {
  const GpuMesh* mesh;
  std::size_t first, count;  // in the instance buffer
  Blend blend;
  std::size_t first_range = 0, range_count = 0;  // visible chunks; none: the whole mesh
  int slice = 0;
  float distance2 = 0;  // of its nearest instance or chunk, for drawing front to back
  bool fog_per_pixel = false;  // triangles too big for fog worked out at their corners
  bool fog_free = false;       // every corner it can draw is nearer than the fog's start
};

// An item in view: its mesh (at the detail level its size on screen asks for) and
// bounding sphere in the world.
struct Seen {
  const GpuMesh* mesh = nullptr;
  const GpuMesh* finest = nullptr;  // the item's own mesh, whichever stand-in is drawn
  glm::vec3 centre{0};
  float radius = 0;
};

// Big meshes cut into chunks (the ground) draw a chunk at their coarse stand-in from this
// many lengths of their finest triangle away, and at the coarsest from this many: seen
// from a flier's height the coarse rows are then a few pixels tall, and fog has begun.
constexpr float kChunkLevelCells[2] = {8, 20};

// Meshes this big are split into chunks of this many triangles for culling.
constexpr std::size_t kChunkTriangles = 512, kChunkedMeshTriangles = 4 * kChunkTriangles;

// Flat shading reads a triangle's normal, colour and glow from its last (provoking)
// vertex only, so neighbouring triangles can share corners as long as no two of them
// need the same corner to be provoking with different values. Sharing corners cuts
// the vertices the GPU shades to about a third, which is what a software renderer
// spends most of its time on.
class FlatIndexer {
 public:
  explicit FlatIndexer(std::vector<MeshVertex>& out) : out_(out) {}

  void add_triangle(const MeshVertex* corners, std::vector<std::uint32_t>& indices) {
    const MeshVertex& face = corners[2];  // what the unshared mesh showed
    int provoking = -1;
    std::uint32_t provoking_id = 0;
    for (int k : {2, 0, 1}) {
      if (auto id = claimable(corners[k].position, face)) {
        provoking = k;
        provoking_id = *id;
        break;
      }
    }
    if (provoking < 0) {
      provoking = 2;
      provoking_id = create(corners[2].position, face);
    }
    claim(provoking_id, face);
    // Rotating the corners keeps the winding; the provoking one goes last.
    for (int step = 1; step <= 2; ++step) indices.push_back(any_at(corners[(provoking + step) % 3].position, face));
    indices.push_back(provoking_id);
  }
  // Corners are shared within a chunk only, which keeps shared corners close in the
  // index buffer, where the GPU's vertex cache can find them.
  void start_chunk() { at_.clear(); }

 private:
  struct Key {
    std::uint32_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return (k.x * 73856093u) ^ (k.y * 19349663u) ^ (k.z * 83492791u); }
  };
  static Key key_of(glm::vec3 p) {
    Key k;
    std::memcpy(&k.x, &p.x, 4);
    std::memcpy(&k.y, &p.y, 4);
    std::memcpy(&k.z, &p.z, 4);
    return k;
  }
  static bool same_face(const MeshVertex& a, const MeshVertex& b) {
    return a.normal == b.normal && a.color == b.color && a.glow == b.glow;
  }
  std::optional<std::uint32_t> claimable(glm::vec3 p, const MeshVertex& face) const {
    const auto it = at_.find(key_of(p));
    if (it == at_.end()) return std::nullopt;
    for (std::uint32_t id : it->second)
      if (!claimed_[id] || same_face(out_[id], face)) return id;
    return std::nullopt;
  }
  void claim(std::uint32_t id, const MeshVertex& face) {
    out_[id].normal = face.normal;
    out_[id].color = face.color;
    out_[id].glow = face.glow;
    claimed_[id] = true;
  }
  std::uint32_t create(glm::vec3 p, const MeshVertex& face) {
    const auto id = static_cast<std::uint32_t>(out_.size());
    MeshVertex v = face;
    v.position = p;
    out_.push_back(v);
    claimed_.push_back(false);
    at_[key_of(p)].push_back(id);
    return id;
  }
  std::uint32_t any_at(glm::vec3 p, const MeshVertex& face) {
    const auto it = at_.find(key_of(p));
    if (it != at_.end()) return it->second.back();  // the newest is nearest in the buffer
    return create(p, face);
  }

  std::vector<MeshVertex>& out_;
  std::vector<bool> claimed_;
  std::unordered_map<Key, std::vector<std::uint32_t>, KeyHash> at_;
};

float chunk_radius(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                   std::size_t first, std::size_t count, glm::vec3 centre) {
  float r = 0;
  for (std::size_t i = first; i < first + count; ++i) r = std::max(r, glm::distance(vertices[indices[i]].position, centre));
  return r;
}

MeshChunk make_chunk(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                     std::size_t first, std::size_t count) {
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (std::size_t i = first; i < first + count; ++i) {
    lo = glm::min(lo, vertices[indices[i]].position);
    hi = glm::max(hi, vertices[indices[i]].position);
  }
  MeshChunk c;
  c.first_index = static_cast<GLsizei>(first);
  c.index_count = static_cast<GLsizei>(count);
  c.lo = lo;
  c.hi = hi;
  c.centre = (lo + hi) * 0.5f;
  c.radius = chunk_radius(vertices, indices, first, count, c.centre);
  return c;
}

GLuint compile(GLenum type, const std::string& source, std::string* error) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("shader compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint link_program(bool gles, const char* vs, const char* fs, std::string* error, const char* defines = "") {
  const std::string head = std::string(shaders::header(gles)) + defines;
  const GLuint v = compile(GL_VERTEX_SHADER, head + vs, error);
  const GLuint f = v ? compile(GL_FRAGMENT_SHADER, head + fs, error) : 0;
  if (!v || !f) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Rows are the camera's right, up and back vectors: world offsets into view space.
glm::mat4 view_rotation(const CameraView& cam) {
  const glm::vec3 right = cam.rotation * glm::vec3(1, 0, 0);
  const glm::vec3 up = cam.up();
  const glm::vec3 back = -cam.forward();
  glm::mat4 v(1);
  for (int i = 0; i < 3; ++i) {
    v[i][0] = right[i];
    v[i][1] = up[i];
    v[i][2] = back[i];
  }
  return v;
}

Instance make_instance(const DrawItem& item, glm::vec3 eye, bool mesh_emissive) {
  Instance inst{};
  glm::mat4 m = item.model;
  m[3] -= glm::vec4(eye, 0);
  std::memcpy(inst.model, glm::value_ptr(m), sizeof inst.model);
  inst.tint_alpha[0] = item.tint.x;
  inst.tint_alpha[1] = item.tint.y;
  inst.tint_alpha[2] = item.tint.z;
  inst.tint_alpha[3] = std::clamp(item.alpha, 0.0f, 1.0f);
  inst.emissive = (item.emissive || mesh_emissive) ? 1.0f : 0.0f;
  return inst;
}

void bind_instances(std::size_t first) {
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  const std::size_t base = first * sizeof(Instance);
  for (GLuint col = 0; col < 4; ++col)
    glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + col * 16));
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 64));
  glVertexAttribPointer(8, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 80));
}

void set_blend(Blend blend) {
  if (blend == Blend::opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return;
  }
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  if (blend == Blend::additive)
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  else
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

struct Renderer::Impl {
  bool gles = false;
  GLuint mesh_no_fog_program = 0;
  GLuint mesh_program = 0, mesh_vertex_fog_program = 0, day_sky_program = 0, starry_sky_program = 0, sun_program = 0;
  GLuint sky_vao = 0, dome_vao = 0, dome_vbo = 0, dome_ebo = 0;
  GLuint instance_vbo = 0;
  std::size_t instance_capacity = 0;
  std::map<std::string, GpuMesh, std::less<>> meshes;
  std::vector<Instance> instances;
  std::vector<Batch> batches;
  std::vector<IndexRange> ranges;
  DepthSlice slices[kSlices];
  std::vector<Ground> grounds;
  std::vector<char> sky_corners, sky_hidden;
  bool trim_sky = true;
  int sky_cells = 0;
  int draw_calls = 0;
  long long triangles = 0;
  int skipped = 0;
  int culled = 0;

  ~Impl();
  const GpuMesh* mesh(std::string_view name);
  GpuMesh* upload(const std::string& key, const MeshData& data);
  // The mesh to draw an item with (null when it is unknown or out of view).
  Seen pick(const DrawItem& item, const ViewVolume& view);
  void build_batches(const RenderFrame& frame, const ViewVolume& view, bool frame_is_dark);
  void upload_instances();
  // Adds a batch per slice for a chunked mesh, its chunks in view nearest first.
  void add_chunked(const DrawItem& item, const GpuMesh& m, const ViewVolume& view, bool fog_per_pixel);
  void draw_range(IndexRange r, const GpuMesh& m, std::size_t instances);
  // Whether the fog reaches none of what a batch draws: its farthest corner, and in the near
  // slice no corner past `edge` (its longest triangle) beyond the slice's end, is nearer than
  // the fog's start, where the fog is nothing at all.
  float fog_start = 0, near_slice_reach = 0;
  bool fog_free(int slice, float farthest, float edge) const {
    if (slice == 0) farthest = std::min(farthest, near_slice_reach + edge);
    return farthest < fog_start;
  }
  void draw_world(const RenderFrame& frame, const SkyStyle& sky, bool transparent);
  void draw_sky(const RenderFrame& frame, const ViewVolume& view, const glm::mat4& sky_view_proj, const SkyStyle& sky,
                int height);
  // The sky's screen grid less the cells the ground certainly hides.
  void draw_sky_grid(const ViewVolume& view, float near_plane);
  void draw_sun(glm::vec3 sun, glm::vec3 sun_color, const glm::mat4& sky_view_proj, const SkyStyle& sky);
  void bake_sky(const SkyStyle& sky, glm::vec3 sun, int size);
  void make_dome();

  // What the sky cube map currently shows.
  struct SkyKey {
    std::string kind;
    glm::vec3 fog{-1};
    glm::vec3 sun{0};
    int size = 0;
    bool operator==(const SkyKey& o) const;
  };
  GLuint sky_bake_program = 0, starry_bake_program = 0, sky_cube = 0, bake_fbo = 0;
  SkyKey baked;
  int sky_bakes = 0;

  // Multisampling: the world is drawn into its own target, then resolved into the
  // framebuffer the caller had bound (the HUD goes on top of that, unsampled).
  int samples = 0;
  GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
  int msaa_w = 0, msaa_h = 0, msaa_made_with = 0;
  bool ensure_msaa(int width, int height);
  void drop_msaa();
};

void Renderer::Impl::drop_msaa() {
  if (msaa_fbo) glDeleteFramebuffers(1, &msaa_fbo);
  if (msaa_color) glDeleteRenderbuffers(1, &msaa_color);
  if (msaa_depth) glDeleteRenderbuffers(1, &msaa_depth);
  msaa_fbo = msaa_color = msaa_depth = 0;
  msaa_w = msaa_h = msaa_made_with = 0;
}

bool Renderer::Impl::ensure_msaa(int width, int height) {
#if defined(__EMSCRIPTEN__)
  // The page's canvas does its own anti-aliasing; the browser build links no multisampled
  // targets.
  (void)width;
  (void)height;
  samples = 0;
  return false;
#else
  if (msaa_fbo && msaa_w == width && msaa_h == height && msaa_made_with == samples) return true;
  drop_msaa();
  GLint old_fbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &old_fbo);
  glGenRenderbuffers(1, &msaa_color);
  glBindRenderbuffer(GL_RENDERBUFFER, msaa_color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &msaa_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &msaa_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaa_depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old_fbo));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!complete) {
    drop_msaa();
    samples = 0;  // this GPU cannot: draw without
    return false;
  }
  msaa_w = width;
  msaa_h = height;
  msaa_made_with = samples;
  return true;
#endif
}

Renderer::Impl::~Impl() {
  for (auto& [name, m] : meshes) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
    glDeleteVertexArrays(1, &m.vao);
  }
  if (instance_vbo) glDeleteBuffers(1, &instance_vbo);
  if (sky_vao) glDeleteVertexArrays(1, &sky_vao);
  if (dome_vao) glDeleteVertexArrays(1, &dome_vao);
  if (dome_vbo) glDeleteBuffers(1, &dome_vbo);
  if (dome_ebo) glDeleteBuffers(1, &dome_ebo);
  if (day_sky_program) glDeleteProgram(day_sky_program);
  if (starry_sky_program) glDeleteProgram(starry_sky_program);
  if (sun_program) glDeleteProgram(sun_program);
  if (mesh_program) glDeleteProgram(mesh_program);
  if (mesh_vertex_fog_program) glDeleteProgram(mesh_vertex_fog_program);
  if (mesh_no_fog_program) glDeleteProgram(mesh_no_fog_program);
  if (sky_bake_program) glDeleteProgram(sky_bake_program);
  if (starry_bake_program) glDeleteProgram(starry_bake_program);
  if (sky_cube) glDeleteTextures(1, &sky_cube);
  if (bake_fbo) glDeleteFramebuffers(1, &bake_fbo);
  drop_msaa();
}

const GpuMesh* Renderer::Impl::mesh(std::string_view name) {
  if (auto it = meshes.find(name); it != meshes.end()) return &it->second;
  const MeshData* data = find_mesh(name);
  if (!data) return nullptr;
  GpuMesh* fine = upload(std::string(name), *data);
  GpuMesh* finer = fine;
  for (int level = 1; level <= 2; ++level) {
    const MeshData* coarse = find_far_mesh(name, level);
    if (!coarse) break;
    finer->far = upload(std::string(name) + "#far" + std::to_string(level), *coarse);
    finer = finer->far;
  }
  return fine;
}

namespace {

void upload_indices(GpuMesh& gpu, const std::vector<std::uint32_t>& indices, std::size_t vertex_count) {
  glGenBuffers(1, &gpu.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
  gpu.index_count = static_cast<GLsizei>(indices.size());
  if (vertex_count <= 0xffff) {
    const std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
    gpu.index_type = GL_UNSIGNED_SHORT;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2), narrow.data(), GL_STATIC_DRAW);
  } else {
    gpu.index_type = GL_UNSIGNED_INT;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  }
}

}  // namespace

GpuMesh* Renderer::Impl::upload(const std::string& key, const MeshData& mesh_data) {
  const MeshData* data = &mesh_data;
  GpuMesh gpu;
  gpu.emissive = data->emissive;
  // Ground is seen from above only: its undersides face away from every eye over it.
  gpu.double_sided = !data->closed && !data->height_field;
  gpu.height_field = data->height_field;
  gpu.bounds_lo = data->bounds_min;
  gpu.bounds_hi = data->bounds_max;
  gpu.shine = data->shine;
  gpu.centre = (data->bounds_min + data->bounds_max) * 0.5f;
  for (const MeshVertex& v : data->vertices) gpu.radius = std::max(gpu.radius, glm::distance(v.position, gpu.centre));
  for (std::size_t t = 0; t + 2 < data->vertices.size(); t += 3)
    for (int k = 0; k < 3; ++k)
      gpu.longest_edge = std::max(gpu.longest_edge, glm::distance(data->vertices[t + k].position,
                                                                 data->vertices[t + (k + 1) % 3].position));

  const std::size_t triangles = data->vertices.size() / 3;
  // Where the chunks begin: as the mesh says, or every kChunkTriangles of a big one.
  std::vector<std::size_t> starts(data->chunk_starts.begin(), data->chunk_starts.end());
  if (starts.empty() && triangles >= kChunkedMeshTriangles)
    for (std::size_t first = 0; first < triangles; first += kChunkTriangles) starts.push_back(first);
  const bool chunked = !starts.empty();
  if (!chunked) starts.push_back(0);
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  FlatIndexer indexer(vertices);
  for (std::size_t c = 0; c < starts.size(); ++c) {
    indexer.start_chunk();
    const std::size_t first_index = indices.size();
    const std::size_t end = c + 1 < starts.size() ? std::min(triangles, starts[c + 1]) : triangles;
    for (std::size_t t = std::min(starts[c], triangles); t < end; ++t) indexer.add_triangle(&data->vertices[t * 3], indices);
    if (chunked) gpu.chunks.push_back(make_chunk(vertices, indices, first_index, indices.size() - first_index));
  }

  glGenVertexArrays(1, &gpu.vao);
  glBindVertexArray(gpu.vao);
  upload_indices(gpu, indices, vertices.size());
  glGenBuffers(1, &gpu.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(a * sizeof(glm::vec3)));
  }
  glEnableVertexAttribArray(9);
  glVertexAttribPointer(9, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(MeshVertex, glow)));
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  for (GLuint a = 3; a <= 8; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return &meshes.emplace(key, gpu).first->second;
}

Seen Renderer::Impl::pick(const DrawItem& item, const ViewVolume& view) {
  Seen seen;
  const GpuMesh* m = mesh(item.mesh);
  if (!m) {
    ++skipped;
    return seen;
  }
  seen.finest = m;
  seen.centre = glm::vec3(item.model * glm::vec4(m->centre, 1));
  seen.radius = m->radius * max_scale(item.model);
  const float pixels = view.screen_radius(seen.centre, seen.radius);
  if (pixels < 0) {
    ++culled;
    return seen;
  }
  for (float limit : kFarMeshPixels)
    if (m->far && pixels < limit) m = m->far;
  seen.mesh = m;
  return seen;
}

void Renderer::Impl::add_chunked(const DrawItem& item, const GpuMesh& m, const ViewVolume& view, bool fog_per_pixel) {
  const float scale = max_scale(item.model);
  // The coarse stand-ins that cut the mesh into the same chunks: chunk k of each covers
  // the same ground.
  const GpuMesh* levels[3] = {&m, nullptr, nullptr};
  int level_count = 1;
  for (const GpuMesh* f = m.far; f && level_count < 3 && f->chunks.size() == m.chunks.size(); f = f->far)
    levels[level_count++] = f;
  // A chunk this many of its finest triangles' lengths away is drawn at the next level.
  const float cell = m.longest_edge * scale;
  const float level_from[3] = {0, kChunkLevelCells[0] * cell, kChunkLevelCells[1] * cell};
  struct Visible {
    std::size_t chunk;
    float distance2, farthest;
  };
  std::vector<Visible> visible[3];
  for (int s = 0; s < kSlices; ++s) {
    for (auto& v : visible) v.clear();
    for (std::size_t k = 0; k < m.chunks.size(); ++k) {
      const MeshChunk& c = m.chunks[k];
      const glm::vec3 centre = glm::vec3(item.model * glm::vec4(c.centre, 1));
      const float radius = c.radius * scale;
      if (view.screen_radius(centre, radius) < 0 || !slices[s].holds(view.depth(centre), radius, true)) continue;
      const glm::vec3 d = centre - view.eye;
      const float nearest = std::max(0.0f, glm::length(d) - radius);
      int level = 0;
      while (level + 1 < level_count && nearest >= level_from[level + 1]) ++level;
      visible[level].push_back({k, glm::dot(d, d), glm::length(d) + radius});
    }
    for (int level = 0; level < level_count; ++level) {
      auto& seen = visible[level];
      if (seen.empty()) continue;
      const GpuMesh& lm = *levels[level];
      std::sort(seen.begin(), seen.end(), [](const Visible& a, const Visible& b) { return a.distance2 < b.distance2; });
      const std::size_t first_range = ranges.size();
      float farthest = 0;
      for (const Visible& v : seen) {
        farthest = std::max(farthest, v.farthest);
        const MeshChunk& c = lm.chunks[v.chunk];
        // Chunks that follow each other in the index buffer as well are one draw.
        if (ranges.size() > first_range && ranges.back().first + ranges.back().count == c.first_index)
          ranges.back().count += c.index_count;
        else
          ranges.push_back({c.first_index, c.index_count});
      }
      batches.push_back({&lm, instances.size(), 1, Blend::opaque, first_range, ranges.size() - first_range, s,
                         seen.front().distance2, fog_per_pixel, fog_free(s, farthest, lm.longest_edge * scale)});
      instances.push_back(make_instance(item, view.eye, lm.emissive));
    }
  }
}

void Renderer::Impl::draw_range(IndexRange r, const GpuMesh& m, std::size_t instance_count) {
  const std::size_t index_bytes = m.index_type == GL_UNSIGNED_SHORT ? 2 : 4;
  glDrawElementsInstanced(GL_TRIANGLES, r.count, m.index_type,
                          reinterpret_cast<const void*>(static_cast<std::size_t>(r.first) * index_bytes),
                          static_cast<GLsizei>(instance_count));
  ++draw_calls;
  triangles += static_cast<long long>(r.count / 3) * static_cast<long long>(instance_count);
}

void Renderer::Impl::build_batches(const RenderFrame& frame, const ViewVolume& view, bool frame_is_dark) {
  instances.clear();
  batches.clear();
  ranges.clear();
  grounds.clear();
  skipped = culled = 0;
  const glm::vec3 eye = frame.camera.position;

  struct Placed {
    const DrawItem* item;
    const GpuMesh* mesh;
    float distance2;
    int slice;
    bool fog_per_pixel, fog_free;
  };
  fog_start = frame.sky.fog_start;
  // A corner of a triangle drawn in the near slice is at most one triangle's length past the
  // slice's far end at the corner of the view.
  near_slice_reach = slices[0].far_plane * kSliceOverlap * std::sqrt(1 + view.tan_x * view.tan_x + view.tan_y * view.tan_y);
  // Fog at the corners of a triangle is fog everywhere on it while the triangle is short
  // beside the fog's range; a longer one has it worked out per pixel.
  const float fog_span = std::max(1.0f, frame.sky.fog_end - frame.sky.fog_start);
  auto fog_per_pixel = [&](const DrawItem& item, const GpuMesh& m) {
    return m.longest_edge * max_scale(item.model) > fog_span / 32;
  };
  std::vector<Placed> solid, see_through;
  for (const DrawItem& item : frame.items) {
    if (item.alpha <= 0.0f) continue;
    const Seen seen = pick(item, view);
    if (!seen.mesh) continue;
    const bool opaque = item.alpha >= kOpaqueAlpha;
    if (opaque && seen.finest->height_field) grounds.push_back({seen.finest, glm::inverse(item.model)});
    // Big meshes go one by one, each with the chunks its own placement leaves in view.
    if (opaque && !seen.mesh->chunks.empty()) {
      add_chunked(item, *seen.mesh, view, fog_per_pixel(item, *seen.mesh));
      continue;
    }
    const glm::vec3 d = seen.centre - eye;
    const float z = view.depth(seen.centre);
    const bool per_pixel = fog_per_pixel(item, *seen.mesh);
    const float farthest = glm::length(d) + seen.radius, edge = seen.mesh->longest_edge * max_scale(item.model);
    for (int s = 0; s < kSlices; ++s)
      if (slices[s].holds(z, seen.radius, opaque))
        (opaque ? solid : see_through).push_back({&item, seen.mesh, glm::dot(d, d), s, per_pixel, fog_free(s, farthest, edge)});
  }

  // Opaque: one batch per mesh and slice, whatever order the items came in, its
  // instances nearest first; then the batches nearest first, the near slice ahead.
  std::sort(solid.begin(), solid.end(), [](const Placed& a, const Placed& b) {
    if (a.slice != b.slice) return a.slice < b.slice;
    if (a.mesh != b.mesh) return std::less<>()(a.mesh, b.mesh);
    if (a.fog_per_pixel != b.fog_per_pixel) return b.fog_per_pixel;
    return a.distance2 < b.distance2;
  });
  for (const Placed& p : solid) {
    const bool same_mesh = !batches.empty() && batches.back().mesh == p.mesh && batches.back().slice == p.slice &&
                           batches.back().range_count == 0 && batches.back().fog_per_pixel == p.fog_per_pixel;
    // Instances of a mesh that the fog reaches and that it does not are two draws, kept
    // together where the one draw was: the same fragments in the same order.
    if (!same_mesh || batches.back().fog_free != p.fog_free) {
      const float nearest = same_mesh ? batches.back().distance2 : p.distance2;
      batches.push_back({p.mesh, instances.size(), 0, Blend::opaque, 0, 0, p.slice, nearest, p.fog_per_pixel, p.fog_free});
    }
    ++batches.back().count;
    instances.push_back(make_instance(*p.item, eye, p.mesh->emissive));
  }
  std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
    return a.slice != b.slice ? a.slice < b.slice : a.distance2 < b.distance2;
  });

  // See-through: strictly back to front, the far slice first; neighbours with the
  // same mesh and blend still share a draw, which is the common case of a cloud of
  // fading explosions.
  std::sort(see_through.begin(), see_through.end(), [](const Placed& a, const Placed& b) {
    return a.slice != b.slice ? a.slice > b.slice : a.distance2 > b.distance2;
  });
  const std::size_t first_see_through = batches.size();
  for (const Placed& p : see_through) {
    const GpuMesh* m = p.mesh;
    // Glowing things add light only where it is dark enough not to wash out to white.
    const Blend blend = (p.item->emissive || m->emissive) && frame_is_dark ? Blend::additive : Blend::alpha;
    if (batches.size() == first_see_through || batches.back().mesh != m || batches.back().blend != blend ||
        batches.back().slice != p.slice || batches.back().fog_per_pixel != p.fog_per_pixel ||
        batches.back().fog_free != p.fog_free)
      batches.push_back({m, instances.size(), 0, blend, 0, 0, p.slice, p.distance2, p.fog_per_pixel, p.fog_free});
    ++batches.back().count;
    instances.push_back(make_instance(*p.item, eye, m->emissive));
  }
}

void Renderer::Impl::upload_instances() {
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  const std::size_t bytes = std::max<std::size_t>(1, instances.size()) * sizeof(Instance);
  if (bytes > instance_capacity) {
    instance_capacity = bytes * 3 / 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan last frame's storage so the driver need not wait for it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr, GL_STREAM_DRAW);
  }
  if (!instances.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                    instances.data());
}

void Renderer::Impl::draw_world(const RenderFrame& frame, const SkyStyle& sky, bool transparent) {
  const glm::vec3 light = glm::normalize(frame.light_dir);
  const glm::vec3 sun_color = sky.starry ? glm::vec3(0.95f, 0.93f, 0.9f) : glm::vec3(0.85f, 0.8f, 0.7f);
  // Ambient comes from the sky above and the ground below; space is darker but still
  // lets the shadowed side of a ship read.
  const glm::vec3 sky_ambient = sky.starry ? glm::vec3(0.26f, 0.27f, 0.33f) : glm::mix(sky.zenith, glm::vec3(0.5f), 0.5f) * 0.9f;
  const glm::vec3 ground_ambient = sky.starry ? glm::vec3(0.14f, 0.14f, 0.18f) : glm::vec3(0.26f, 0.25f, 0.22f);
  struct Program {
    GLuint id;
    GLint shine, view_proj;
  } programs[3];  // fog at the corners, per pixel, none
  for (int p = 0; p < 3; ++p) {
    const GLuint id = p == 2 ? mesh_no_fog_program : p ? mesh_program : mesh_vertex_fog_program;
    glUseProgram(id);
    auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
    glUniform3fv(loc("u_light_dir"), 1, glm::value_ptr(light));
    glUniform3fv(loc("u_sun_color"), 1, glm::value_ptr(sun_color));
    glUniform3fv(loc("u_sky_ambient"), 1, glm::value_ptr(sky_ambient));
    glUniform3fv(loc("u_ground_ambient"), 1, glm::value_ptr(ground_ambient));
    glUniform3fv(loc("u_fog_color"), 1, glm::value_ptr(frame.sky.fog_color));
    glUniform2f(loc("u_fog_range"), frame.sky.fog_start, std::max(frame.sky.fog_end, frame.sky.fog_start + 1));
    programs[p] = {id, loc("u_shine"), loc("u_view_proj")};
  }

  int slice = -1, program = 1;
  for (const Batch& b : batches) {
    if ((b.blend != Blend::opaque) != transparent) continue;
    if (b.slice != slice) {
      slice = b.slice;
      const DepthSlice& ds = slices[slice];
      for (const Program& p : programs) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(transparent ? ds.view_proj_see_through : ds.view_proj));
      }
      glUseProgram(programs[program].id);
      glDepthRangef(ds.depth_lo, ds.depth_hi);
    }
    if (const int wanted = b.fog_free ? 2 : b.fog_per_pixel ? 1 : 0; wanted != program) {
      program = wanted;
      glUseProgram(programs[program].id);
    }
    set_blend(b.blend);
    if (b.mesh->double_sided)
      glDisable(GL_CULL_FACE);
    else
      glEnable(GL_CULL_FACE);
    glUniform1f(programs[program].shine, b.mesh->shine);
    glBindVertexArray(b.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    bind_instances(b.first);
    if (b.range_count == 0) {
      draw_range({0, b.mesh->index_count}, *b.mesh, b.count);
    } else {
      for (std::size_t i = b.first_range; i < b.first_range + b.range_count; ++i) draw_range(ranges[i], *b.mesh, b.count);
    }
  }
  glDepthRangef(0, 1);
  set_blend(Blend::opaque);
}

bool Renderer::Impl::SkyKey::operator==(const SkyKey& o) const {
  return kind == o.kind && fog == o.fog && sun == o.sun && size == o.size;
}

void Renderer::Impl::bake_sky(const SkyStyle& sky, glm::vec3 sun, int size) {
  GLint old_fbo = 0, old_viewport[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &old_fbo);
  glGetIntegerv(GL_VIEWPORT, old_viewport);
  if (sky_cube && size != baked.size) {
    glDeleteTextures(1, &sky_cube);
    sky_cube = 0;
  }
  if (!bake_fbo) glGenFramebuffers(1, &bake_fbo);
  if (!sky_cube) {
    glGenTextures(1, &sky_cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky_cube);
    for (GLenum face = 0; face < 6; ++face)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, size, size, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
      glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
  }
  const GLuint program = sky.starry ? starry_bake_program : sky_bake_program;
  glUseProgram(program);
  auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
  glUniform3fv(loc("u_zenith"), 1, glm::value_ptr(sky.zenith));
  glUniform3fv(loc("u_horizon"), 1, glm::value_ptr(sky.horizon));
  glUniform3fv(loc("u_nadir"), 1, glm::value_ptr(sky.nadir));
  glUniform3fv(loc("u_sun_in_sky"), 1, glm::value_ptr(sun));
  glUniform1f(loc("u_star_density"), sky.star_density);
  glUniform1f(loc("u_star_brightness"), sky.star_brightness);
  glUniform3fv(loc("u_nebula_a"), 1, glm::value_ptr(sky.nebula_a));
  glUniform3fv(loc("u_nebula_b"), 1, glm::value_ptr(sky.nebula_b));
  glUniform3fv(loc("u_nebula_axis"), 1, glm::value_ptr(sky.nebula_axis));
  glUniform1f(loc("u_nebula_strength"), sky.nebula_strength);
  glUniform1f(loc("u_nebula_width"), std::max(0.01f, sky.nebula_width));
  glm::vec4 dirs[2], colors[2];
  for (int i = 0; i < 2; ++i) {
    dirs[i] = glm::vec4(glm::normalize(sky.planets[i].direction), sky.planets[i].angular_radius);
    colors[i] = glm::vec4(sky.planets[i].color, sky.planets[i].ring);
  }
  glUniform4fv(loc("u_planet_dir"), 2, glm::value_ptr(dirs[0]));
  glUniform4fv(loc("u_planet_color"), 2, glm::value_ptr(colors[0]));
  glUniform1f(loc("u_pixel_angle"), 2.0f / static_cast<float>(size));

  // Per face, the sky direction of (ndc.x, ndc.y, 1), following GL's cube map layout.
  const glm::mat3 faces[6] = {
      {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
      {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
  };
  glBindFramebuffer(GL_FRAMEBUFFER, bake_fbo);
  glViewport(0, 0, size, size);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(sky_vao);
  for (GLenum face = 0; face < 6; ++face) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, sky_cube, 0);
    glUniformMatrix3fv(loc("u_face"), 1, GL_FALSE, glm::value_ptr(faces[face]));
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old_fbo));
  glViewport(old_viewport[0], old_viewport[1], old_viewport[2], old_viewport[3]);
  glEnable(GL_DEPTH_TEST);
  ++sky_bakes;
}

void Renderer::Impl::make_dome() {
  // A grid over the whole screen: the sky's colour is worked out at its corners, each
  // from the view ray through it, and blends straight across the screen between them.
  // Nothing of it is ever clipped, and a software renderer shades it at its cheapest.
  std::vector<glm::vec2> corners;
  for (int j = 0; j <= kSkyRows; ++j)
    for (int i = 0; i <= kSkyColumns; ++i)
      corners.emplace_back(2.0f * static_cast<float>(i) / kSkyColumns - 1, 2.0f * static_cast<float>(j) / kSkyRows - 1);
  std::vector<std::uint16_t> indices;
  for (int j = 0; j < kSkyRows; ++j)
    for (int i = 0; i < kSkyColumns; ++i) {
      const auto a = static_cast<std::uint16_t>(j * (kSkyColumns + 1) + i);
      const auto b = static_cast<std::uint16_t>(a + kSkyColumns + 1);
      indices.insert(indices.end(), {a, static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(a + 1),
                                     static_cast<std::uint16_t>(b + 1), b});
    }
  glGenVertexArrays(1, &dome_vao);
  glBindVertexArray(dome_vao);
  glGenBuffers(1, &dome_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, dome_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(glm::vec2)), corners.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glGenBuffers(1, &dome_ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dome_ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

void Renderer::Impl::draw_sky(const RenderFrame& frame, const ViewVolume& view, const glm::mat4& sky_view_proj,
                              const SkyStyle& sky, int height) {
  const glm::vec3 sun = -glm::normalize(frame.light_dir);
  if (sky.starry) {
    // Only starry skies light their planets by the sun, so only they are baked with it.
    const SkyKey key{frame.sky.kind, frame.sky.fog_color, glm::round(sun * 100.0f), sky_cube_size(frame.camera, height)};
    if (!(key == baked)) {
      bake_sky(sky, sun, key.size);
      baked = key;
    }
  }
  const glm::vec3 sun_color(1.0f, 0.9f, 0.7f);
  // The sky goes after the opaque world, at the very back (depth 1, which the world's
  // slices never reach), onto the pixels the world left: a software renderer skips the
  // covered ones before shading them. No depth written.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthRangef(1, 1);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  const GLuint program = sky.starry ? starry_sky_program : day_sky_program;
  glUseProgram(program);
  auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
  const glm::mat3 ray(view.right * view.tan_x, view.up * view.tan_y, view.forward);
  glUniformMatrix3fv(loc("u_ray"), 1, GL_FALSE, glm::value_ptr(ray));
  const float turn = glm::radians(frame.sky.rotation_deg);
  const float s = std::sin(turn), c = std::cos(turn);
  const glm::mat3 sky_turn({c, 0, s}, {0, 1, 0}, {-s, 0, c});
  glUniformMatrix3fv(loc("u_sky_turn"), 1, GL_FALSE, glm::value_ptr(sky_turn));
  glUniform3fv(loc("u_sun_dir"), 1, glm::value_ptr(sun));
  glUniform3fv(loc("u_sun_color"), 1, glm::value_ptr(sun_color));
  glUniform1f(loc("u_sun_glow"), sky.sun_glow);
  glUniform3fv(loc("u_zenith"), 1, glm::value_ptr(sky.zenith));
  glUniform3fv(loc("u_horizon"), 1, glm::value_ptr(sky.horizon));
  glUniform3fv(loc("u_nadir"), 1, glm::value_ptr(sky.nadir));
  if (sky.starry) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky_cube);
    glUniform1i(loc("u_sky"), 0);
  }
  glBindVertexArray(dome_vao);
  draw_sky_grid(view, frame.camera.near_plane);

  // The halo's tight part is below a 512th of its peak 21 degrees from the sun; it is
  // drawn only when that much of it can be in view.

  const float half_diagonal = std::atan(std::hypot(view.tan_x, view.tan_y));
  if (glm::dot(sun, view.forward) > std::cos(std::min(glm::pi<float>(), half_diagonal + glm::radians(kHaloDeg))))
    draw_sun(sun, sun_color, sky_view_proj, sky);
  glDepthRangef(0, 1);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::Impl::draw_sky_grid(const ViewVolume& view, float near_plane) {
  // A software renderer tests every pixel of the sky against the depth the world left, hidden
  // or not; the cells that look only at the ground are left out.
  constexpr int kCells = kSkyColumns * kSkyRows;
  sky_hidden.assign(kCells, 0);
  if (trim_sky)
    for (const Ground& g : grounds) {
      if (!mark_corners_over_ground(g, view, near_plane, sky_corners)) continue;
      auto marked = [&](int i, int j) { return sky_corners[static_cast<std::size_t>(j * (kSkyColumns + 1) + i)] != 0; };
      // What the marked corners see is one convex patch of the screen (a convex piece of a
      // plane in perspective), so a cell with its four corners in it lies wholly in it.
      for (int j = 0; j < kSkyRows; ++j)
        for (int i = 0; i < kSkyColumns; ++i)
          if (marked(i, j) && marked(i + 1, j) && marked(i, j + 1) && marked(i + 1, j + 1))
            sky_hidden[static_cast<std::size_t>(j * kSkyColumns + i)] = 1;
    }
  // Cells follow each other in the index buffer row by row: each run of drawn cells is one draw.
  sky_cells = 0;
  int start = -1;
  for (int c = 0; c <= kCells; ++c) {
    const bool drawn = c < kCells && !sky_hidden[static_cast<std::size_t>(c)];
    if (drawn && start < 0) start = c;
    if (drawn || start < 0) continue;
    glDrawElements(GL_TRIANGLES, (c - start) * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(start) * 6 * sizeof(std::uint16_t)));
    ++draw_calls;
    sky_cells += c - start;
    start = -1;
  }
}

void Renderer::Impl::draw_sun(glm::vec3 sun, glm::vec3 sun_color, const glm::mat4& sky_view_proj, const SkyStyle& sky) {
  glUseProgram(sun_program);
  auto sun_loc = [&](const char* n) { return glGetUniformLocation(sun_program, n); };
  glUniformMatrix4fv(sun_loc("u_view_proj"), 1, GL_FALSE, glm::value_ptr(sky_view_proj));
  glUniform3fv(sun_loc("u_sun_dir"), 1, glm::value_ptr(sun));
  glUniform3fv(sun_loc("u_sun_color"), 1, glm::value_ptr(sun_color));
  glUniform1f(sun_loc("u_sun_glow"), sky.sun_glow);
  glUniform1f(sun_loc("u_reach"), std::tan(glm::radians(kHaloDeg)));
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glBindVertexArray(sky_vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisable(GL_BLEND);
  ++draw_calls;
}

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

bool Renderer::init(std::string* error) {
  impl_ = std::make_unique<Impl>();
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) {
    if (error) *error = "no current OpenGL context";
    impl_.reset();
    return false;
  }
  impl_->gles = std::strstr(version, "OpenGL ES") != nullptr;
  impl_->mesh_program = link_program(impl_->gles, shaders::kMeshVertex, shaders::kMeshFragment, error);
  impl_->mesh_no_fog_program = link_program(impl_->gles, shaders::kMeshVertex, shaders::kMeshFragment, error, "#define NO_FOG 1\n");
  impl_->mesh_vertex_fog_program = link_program(impl_->gles, shaders::kMeshVertex, shaders::kMeshFragment, error,
                                                "#define FOG_PER_VERTEX 1\n");
  impl_->day_sky_program = link_program(impl_->gles, shaders::kSkyDomeVertex, shaders::kSkyDomeFragment, error);
  impl_->starry_sky_program =
      link_program(impl_->gles, shaders::kSkyDomeVertex, shaders::kSkyDomeFragment, error, "#define STARRY 1\n");
  impl_->sun_program = link_program(impl_->gles, shaders::kSunVertex, shaders::kSunFragment, error);
  impl_->sky_bake_program = link_program(impl_->gles, shaders::kSkyBakeVertex, shaders::kSkyBakeFragment, error);
  impl_->starry_bake_program =
      link_program(impl_->gles, shaders::kSkyBakeVertex, shaders::kSkyBakeFragment, error, "#define STARRY 1\n");
  if (!impl_->mesh_program || !impl_->mesh_vertex_fog_program || !impl_->mesh_no_fog_program || !impl_->day_sky_program || !impl_->starry_sky_program || !impl_->sun_program ||
      !impl_->sky_bake_program || !impl_->starry_bake_program) {
    impl_.reset();
    return false;
  }
  // Multisampling where the GPU does it in hardware: a software renderer pays for every
  // sample in full, and in a browser the page's own canvas settings decide.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                                     std::strstr(renderer, "SwiftShader"));
  set_multisample(software || impl_->gles ? 0 : 4);
  glGenVertexArrays(1, &impl_->sky_vao);
  impl_->make_dome();
  glGenBuffers(1, &impl_->instance_vbo);
  return true;
}

void Renderer::set_multisample(int samples) {
  if (!impl_) return;
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  impl_->samples = samples > 1 ? std::min(samples, static_cast<int>(most)) : 0;
  if (impl_->samples < 2) impl_->samples = 0;
}

int Renderer::multisample() const { return impl_ ? impl_->samples : 0; }

void Renderer::draw(const RenderFrame& frame, int width, int height) {
  if (!impl_ || width <= 0 || height <= 0) return;
  Impl& r = *impl_;
  r.draw_calls = 0;
  GLint target = 0;
  // Read only when a multisampled frame is blitted back to it: in a browser every GL read
  // waits for the GPU process to finish the frame.
  if (r.samples > 1) glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  const bool sampled = r.samples > 1 && r.ensure_msaa(width, height);
  if (sampled) glBindFramebuffer(GL_FRAMEBUFFER, r.msaa_fbo);
  r.triangles = 0;
  const SkyStyle sky = art::resolve_sky(frame.sky.kind, frame.sky.fog_color);

  const CameraView& cam = frame.camera;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float near_plane = std::max(0.01f, cam.near_plane);
  const float far_plane = std::max(cam.far_plane, near_plane * 64);
  const glm::mat4 view = view_rotation(cam);
  const float split = std::max(far_plane * kSplitOfFar, near_plane * 4);
  r.slices[0] = {near_plane, split, 0.0f, 0.5f, {}, {}};
  r.slices[1] = {split, far_plane, 0.5f, kFarSliceDepth, {}, {}};
  for (DepthSlice& s : r.slices) {
    const float opaque_far = s.depth_hi < kFarSliceDepth ? s.far_plane * kSliceOverlap : s.far_plane;
    s.view_proj = glm::perspective(glm::radians(cam.fov_deg), aspect, s.near_plane, opaque_far) * view;
    s.view_proj_see_through = glm::perspective(glm::radians(cam.fov_deg), aspect, s.near_plane, s.far_plane) * view;
  }

  glViewport(0, 0, width, height);
  glClearColor(sky.horizon.x, sky.horizon.y, sky.horizon.z, 1);
  glDepthMask(GL_TRUE);
  // The depth buffer shares its words with a stencil nothing uses: cleared together they are
  // one plain fill, where depth alone keeps each word's stencil byte (a software renderer
  // reads and writes every word; about 0.2 ms a frame at 1280x720 on one thread), and a
  // tiled GPU is told the whole buffer is new.
  glClearStencil(0);
  glStencilMask(0xff);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_SCISSOR_TEST);
  // The world is left-handed (+Z forward, +X right), so the view flips handedness and
  // outward faces arrive clockwise on screen.
  glFrontFace(glm::determinant(glm::mat3(view)) < 0 ? GL_CW : GL_CCW);
  glCullFace(GL_BACK);

  const ViewVolume volume = view_volume(cam, width, height);
  r.build_batches(frame, volume, sky.starry);
  r.upload_instances();
  // The sun's quad lies at distance 1 from the eye.
  const glm::mat4 sky_view_proj = glm::perspective(glm::radians(cam.fov_deg), aspect, 0.05f, 2.0f) * view;
  r.draw_world(frame, sky, false);
  r.draw_sky(frame, volume, sky_view_proj, sky, height);
  r.draw_world(frame, sky, true);

#if !defined(__EMSCRIPTEN__)
  if (sampled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  }
#endif
  glBindVertexArray(0);
  glUseProgram(0);
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

void Renderer::finish() {
#if !defined(__EMSCRIPTEN__)
  glFinish();
#endif
  // In a browser a finish stalls the page until the GPU process has drawn the frame, every
  // frame: the browser build's timings are the CPU's.
}

int Renderer::draw_calls() const { return impl_ ? impl_->draw_calls : 0; }
long long Renderer::triangles() const { return impl_ ? impl_->triangles : 0; }
int Renderer::skipped_items() const { return impl_ ? impl_->skipped : 0; }
int Renderer::culled_items() const { return impl_ ? impl_->culled : 0; }
int Renderer::sky_bakes() const { return impl_ ? impl_->sky_bakes : 0; }
int Renderer::sky_cells() const { return impl_ ? impl_->sky_cells : 0; }
void Renderer::set_sky_trimming(bool on) {
  if (impl_) impl_->trim_sky = on;
}

}  // namespace sf::platform
