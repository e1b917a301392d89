#pragma once
// The 3D world renderer: the flat-shaded meshes the game registered by name, one sun
// plus ambient, distance fog that melts into the sky, and the registered skies.
//
// World axes: +X right, +Y up, +Z forward. The camera looks along rotation * (0,0,1)
// with rotation * (0,1,0) as up, the same convention the meshes are modelled in.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sf::platform {

struct DrawItem {
  std::string mesh;
  glm::mat4 model{1};
  glm::vec3 tint{1, 1, 1};
  float alpha = 1;        // below 1: drawn after the opaque world, back to front
  bool emissive = false;  // glows regardless of the mesh's own setting
  std::uint64_t source = 0;  // the world object it shows (its handle), 0 for none
};

struct CameraView {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  float fov_deg = 60;  // vertical
  float near_plane = 1;
  float far_plane = 120000;

  glm::vec3 forward() const { return rotation * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation * glm::vec3(0, 1, 0); }
};

struct SkyDesc {
  // A sky the game registered by name (engine/art/sky_style.h); empty or unknown: a
  // daylight gradient over the fog colour.
  std::string kind;
  float rotation_deg = 0;  // about the vertical
  glm::vec3 fog_color{0.62f, 0.74f, 0.86f};
  float fog_start = 8000, fog_end = 110000;
};

struct RenderFrame {
  CameraView camera;
  SkyDesc sky;
  std::vector<DrawItem> items;
  glm::vec3 light_dir{-0.4f, -1, 0.3f};  // the way sunlight travels
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Needs a current GL 3.3 core / ES 3.0 context.
  bool init(std::string* error);
  // Draws into the current framebuffer. Items are batched by mesh (one instanced draw
  // per mesh for the opaque world) so thousands of copies stay cheap.
  void draw(const RenderFrame& frame, int width, int height);
  // Waits until the GPU has carried out everything issued so far. A frame's timing
  // only means something after it; and SDL's offscreen swap never flushes, so without
  // it an offscreen run queues frame after frame of commands in memory.
  static void finish();
  // Multisampled anti-aliasing of the world: `samples` per pixel (0 or 1: none; clamped
  // to what the GPU allows). init() turns on 4 where the GPU does it in hardware, and
  // leaves it off on software renderers and on ES (the browser's canvas decides there).
  void set_multisample(int samples);
  int multisample() const;
  // Draw calls issued by the last draw(), the sky included.
  int draw_calls() const;
  // Triangles of the world's meshes sent by the last draw() (the sky's left out).
  long long triangles() const;
  // Items of the last draw() whose mesh name is unknown (they are skipped).
  int skipped_items() const;
  // Items of the last draw() left out because they were wholly out of view.
  int culled_items() const;
  // How often the sky was painted into its cube map (once per change of sky or sun).
  int sky_bakes() const;
  // Cells of the sky's screen grid drawn by the last draw(): 192 cover the screen; those that
  // look only at ground (a height field the eye is over) are left out.
  int sky_cells() const;
  // On (the default): leave out the sky the ground certainly hides. Off: draw the whole grid
  // (the picture is the same; tests compare the two).
  void set_sky_trimming(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sf::platform
