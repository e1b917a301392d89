#pragma once
// The 2D layer over the world, on Dear ImGui: big outlined HUD text, gauges, touch
// pads, the frame-time overlay, and the sf::Gui the behaviours draw their menus with.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/gui.h"
#include "engine/platform/window.h"

struct SDL_Window;
struct ImFont;
struct ImDrawList;

namespace sf::platform {

// How an on-screen control looks this frame.
struct ControlLook {
  bool held = false;     // a pad in use, or a button with a press on it
  bool focused = false;  // the keyboard / gamepad focus
  bool button = false;   // a button (solid) rather than a thumb pad (translucent)
  bool disabled = false; // can do nothing now: dimmed, never lit
};

class Hud : public sf::Gui {
 public:
  Hud() = default;
  Hud(const Hud&) = delete;
  Hud& operator=(const Hud&) = delete;
  ~Hud() override;

  // Creates the ImGui context and its OpenGL3 renderer, and loads the fonts
  // (DejaVu Sans Bold when installed, ImGui's built-in font otherwise).
  bool init(SDL_Window* window, void* gl_context);
  void begin_frame(const InputEvents& input);
  void end_frame();

  // Text anchored at a point given in 0..1 of the screen, with a dark outline. Text too
  // wide for the room around its anchor wraps onto more lines.
  void text(std::string_view s, glm::vec2 anchor, float size_px, glm::vec4 color, bool centered = true,
            float wrap01 = 0);
  // A gauge; fill is clamped to 0..1 for drawing.
  void bar(glm::vec2 pos01, glm::vec2 size01, float fill, glm::vec4 color, std::string_view caption);
  // The size of a gauge's caption, in pixels, for a bar this many pixels high.
  static float bar_caption_pixels(float bar_height) { return std::clamp(bar_height * 0.72f, 14.0f, 48.0f); }
  // A translucent thumb pad; true while any pointer holds it this frame.
  bool touch_pad(std::string_view id, glm::vec2 pos01, glm::vec2 size01, std::string_view caption);
  // Draws an on-screen control; its caption shrinks or takes two lines to fit inside.
  void control(glm::vec2 pos01, glm::vec2 size01, std::string_view caption, const ControlLook& look);
  // How a caption fits a box of `size` pixels: the font size chosen, its lines, the
  // widest line against the room it had. fit_control is a control's caption as control()
  // lays it out (an icon button's words beside its badge).
  struct TextFit {
    float size = 0;
    std::vector<std::string> lines;
    float widest = 0, room = 0, height = 0;
  };
  TextFit fit_caption(glm::vec2 size, std::string_view caption, float wanted_size) const;
  TextFit fit_control(glm::vec2 size, std::string_view caption, bool button) const;
  // A label as text() lays it out on the current screen: its lines and their extent.
  TextFit fit_text(std::string_view s, glm::vec2 anchor, float size_px, float wrap01) const;
  // A GUI label's text as label() lays it out in a rect of `size` pixels.
  TextFit fit_label(glm::vec2 size, std::string_view text) const;
  void set_screen_for_layout(glm::vec2 screen) { screen_ = screen; }

  // A flat rounded panel (corner in 0..1 of the screen's height).
  void panel(glm::vec2 pos01, glm::vec2 size01, glm::vec4 color, float corner01);
  // A veil of the given colour over everything drawn this frame (fades between scenes).
  void veil(glm::vec4 color);
  void overlay(float frame_ms, float sim_ms, float draw_ms, int physics_ticks, int live_objects,
               int draw_calls);

  // Textures for draw_texture(): a GL texture the caller owns, or a PNG we load.
  void set_texture(const std::string& name, unsigned gl_texture, glm::vec2 size);
  bool load_texture(const std::string& name, const std::string& png_path);

  // sf::Gui. Its units are window points (CSS pixels in a browser), not drawable pixels: a
  // GUI rect is as big to the eye and the finger on a 2x or 3x screen as on a plain one. On
  // a high-density screen less than kLeastGuiHeight points tall a unit is less than a point
  // (never less than a pixel), so that the screen still measures that many units high.
  static constexpr float kLeastGuiHeight = 640;
  bool button(Rect r, std::string_view caption) override;
  void label(Rect r, std::string_view text) override;
  float horizontal_slider(Rect r, float value, float lo, float hi) override;
  void draw_texture(Rect r, std::string_view texture) override;
  glm::vec2 screen_size() const override;  // in GUI units
  // The drawable in pixels: what the HUD (labels, gauges, controls) is laid out in.
  glm::vec2 display_size() const { return screen_; }
  // Drawable pixels to a GUI unit on the current frame's screen.
  float gui_scale() const { return gui_scale_; }
  // A GUI widget was being pressed or dragged (a button held, a slider's grab) at the end
  // of the last frame.
  bool gui_holds_pointer() const { return gui_holds_pointer_; }

  // 1 on a 720-pixel-tall screen; multiply HUD sizes by it to keep proportions from
  // phones to desktops.
  float ui_scale() const { return (screen_.x < screen_.y ? screen_.x : screen_.y) / 720.0f; }
  bool in_frame() const { return in_frame_; }
  // Pictures of controls and outlined text kept from earlier frames (see draw_once).
  std::size_t kept_pictures() const;

 private:
  struct Texture {
    unsigned id;
    glm::vec2 size;
    bool owned;
  };
  ImFont* font_for(float size_px) const;
  void caption_in(glm::vec2 p, glm::vec2 sz, std::string_view caption, float wanted_size, unsigned color);
  void outlined_text(ImFont* font, float size, glm::vec2 at, unsigned color, std::string_view s);
  // Where HUD shapes go: the background list, or the picture being drawn.
  ImDrawList* shapes() const;
  // Draws what `draw` puts in a draw list once into a picture of its own and reuses it for
  // as long as `key` (everything the drawing depends on) comes back every frame.
  template <class Draw>
  void draw_once(const std::string& key, Draw&& draw);
  void render_new_pictures();
  void forget_pictures();

  // A picture: premultiplied colours of a piece of the HUD, exactly on the screen's pixel grid.
  struct Picture {
    unsigned texture = 0;
    glm::ivec2 origin{0, 0}, size{0, 0};
    std::uint64_t last_frame = 0;   // the frame that last asked for it
    bool ready = false;             // drawn (or to be drawn this frame)
  };
  std::unordered_map<std::string, Picture> pictures_;
  struct DropList {
    void operator()(ImDrawList* list) const;
  };
  std::vector<std::pair<Picture*, std::unique_ptr<ImDrawList, DropList>>> to_render_;  // drawn at end_frame
  ImDrawList* recording_ = nullptr;
  std::uint64_t frame_no_ = 0;
  std::size_t picture_pixels_ = 0;
  unsigned picture_fbo_ = 0;

  SDL_Window* window_ = nullptr;
  bool initialised_ = false;
  bool in_frame_ = false;
  std::map<float, ImFont*> fonts_;  // by pixel size
  ImFont* gui_font_ = nullptr;
  std::uint64_t last_ticks_ = 0;
  glm::vec2 screen_{0, 0};
  float gui_scale_ = 1;
  bool gui_holds_pointer_ = false;
  bool gui_item_active_ = false;  // this frame's widgets so far
  Rect gui_pixels(Rect r) const { return {r.x * gui_scale_, r.y * gui_scale_, r.w * gui_scale_, r.h * gui_scale_}; }
  InputEvents input_;
  bool tap_release_pending_ = false;  // a tap of last frame is let go this frame
  glm::vec2 tap_at_{0, 0};
  std::map<std::string, Texture, std::less<>> textures_;
};

}  // namespace sf::platform
