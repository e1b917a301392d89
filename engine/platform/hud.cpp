#include "engine/platform/hud.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/gl.h"
#include "engine/platform/hud_layout.h"
#include "engine/platform/image_io.h"

namespace sf::platform {
namespace {

constexpr const char* kFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Sizes baked into the atlas; text in between is scaled from the next size up so
// it stays crisp on phones and desktops alike.
constexpr float kFontSizes[] = {16, 24, 36, 56, 84};
// Latin text plus arrows and triangles for pad captions.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0};

ImU32 to_color(glm::vec4 c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w));
}

ImVec2 im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// Splits `s` into lines no wider than `max_width` at `size`, breaking between words (a
// single word wider than the room stays whole).
std::vector<std::string_view> wrap_lines(ImFont* font, float size, std::string_view s, float max_width) {
  std::vector<std::string_view> lines;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  while (b < e) {
    const char* end = font->CalcWordWrapPositionA(size / font->FontSize, b, e, max_width);
    if (end == b) end = std::find(b, e, ' ');  // one word wider than the room
    const char* trimmed = end;
    while (trimmed > b && trimmed[-1] == ' ') --trimmed;
    lines.emplace_back(b, static_cast<std::size_t>(trimmed - b));
    b = end;
    while (b < e && (*b == ' ' || *b == '\n')) ++b;
  }
  return lines;
}

// A caption that starts with a symbol (not a letter, digit or Latin-1 sign) and a space
// shows the symbol as the button's icon: "▶ PLAY" is the icon ▶ and the word PLAY.
std::pair<std::string_view, std::string_view> split_icon(std::string_view caption) {
  const std::size_t space = caption.find(' ');
  if (space == std::string_view::npos || space == 0 || space > 4) return {{}, caption};
  const auto lead = static_cast<unsigned char>(caption[0]);
  if (lead < 0xE2) return {{}, caption};  // ASCII or Latin-1 (two bytes): words, not a symbol
  std::string_view words = caption.substr(space + 1);
  if (words.empty()) return {{}, caption};
  return {caption.substr(0, space), words};
}

float text_width(ImFont* font, float size, std::string_view s) {
  return font->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
}

// A thumb pad's translucent face and rim, brighter and warmer while held.
constexpr float kPadRounding = 0.28f;  // of the pad's shorter side
void thumb_pad_face(ImDrawList* dl, glm::vec2 p, glm::vec2 sz, bool held) {
  const float round = std::min(sz.x, sz.y) * kPadRounding;
  dl->AddRectFilled(im(p), im(p + sz), held ? IM_COL32(255, 255, 255, 100) : IM_COL32(255, 255, 255, 40), round);
  dl->AddRect(im(p), im(p + sz), held ? IM_COL32(255, 210, 90, 240) : IM_COL32(255, 255, 255, 130), round, 0,
              held ? 4.0f : 2.5f);
}

// A picture holds premultiplied colours (drawn over a clear, transparent target with the
// HUD's own blending), so it goes over the screen with (1, 1 - alpha): the same pixels as
// drawing its shapes there one by one.
void blend_premultiplied(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
void blend_straight(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
constexpr std::uint64_t kPictureFrames = 120;       // a picture not asked for this long is let go
constexpr std::size_t kPicturePixels = 4u << 20;    // all pictures together (16 MB)

// Everything a piece of the HUD is drawn from, as bytes.
template <class... Values>
std::string picture_key(char kind, std::string_view text, const Values&... values) {
  std::string key(1, kind);
  (key.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
  key.append(text);
  return key;
}

void apply_game_style() {
  ImGui::StyleColorsDark();
  ImGuiStyle& s = ImGui::GetStyle();
  s.FrameRounding = 10;
  s.GrabRounding = 10;
  s.FrameBorderSize = 2;
  s.WindowBorderSize = 0;
  s.WindowPadding = ImVec2(0, 0);
  s.Colors[ImGuiCol_Button] = ImVec4(0.08f, 0.16f, 0.30f, 0.78f);
  s.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.16f, 0.32f, 0.58f, 0.88f);
  s.Colors[ImGuiCol_ButtonActive] = ImVec4(0.95f, 0.62f, 0.15f, 0.95f);
  s.Colors[ImGuiCol_Border] = ImVec4(1, 1, 1, 0.55f);
  s.Colors[ImGuiCol_FrameBg] = ImVec4(0.05f, 0.08f, 0.14f, 0.7f);
  s.Colors[ImGuiCol_SliderGrab] = ImVec4(0.95f, 0.62f, 0.15f, 1);
  s.Colors[ImGuiCol_SliderGrabActive] = ImVec4(1, 0.8f, 0.3f, 1);
}

}  // namespace

Hud::~Hud() {
  if (!initialised_) return;
  forget_pictures();
  for (auto& [name, t] : textures_) {
    if (t.owned) {
      const GLuint id = t.id;
      glDeleteTextures(1, &id);
    }
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}

bool Hud::init(SDL_Window* window, void* gl_context) {
  if (initialised_ || !window || !gl_context) return initialised_;
  window_ = window;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the HUD has no windows worth remembering
  apply_game_style();

  const char* font_path = nullptr;
  for (const char* p : kFontPaths)
    if (std::filesystem::exists(p)) {
      font_path = p;
      break;
    }
  for (float size : kFontSizes) {
    ImFont* f = nullptr;
    if (font_path) f = io.Fonts->AddFontFromFileTTF(font_path, size, nullptr, kGlyphRanges);
    if (!f) {
      ImFontConfig cfg;
      cfg.SizePixels = size;
      f = io.Fonts->AddFontDefault(&cfg);
    }
    fonts_[size] = f;
  }
  gui_font_ = fonts_[24];
  io.FontDefault = gui_font_;

  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const bool gles = version && std::string(version).find("OpenGL ES") != std::string::npos;
  if (!ImGui_ImplOpenGL3_Init(gles ? "#version 300 es" : "#version 330 core")) {
    ImGui::DestroyContext();
    return false;
  }
  last_ticks_ = SDL_GetTicks64();
  initialised_ = true;
  return true;
}

void Hud::begin_frame(const InputEvents& input) {
  if (!initialised_ || in_frame_) return;
  input_ = input;
  ImGuiIO& io = ImGui::GetIO();
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  int dw = input.width, dh = input.height;
  if (dw <= 0 || dh <= 0) SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Everything the HUD draws and every pointer it tests is in drawable pixels.
  const HudLayout layout = hud_layout({ww, wh}, {dw, dh});
  io.DisplaySize = im(layout.display);
  io.DisplayFramebufferScale = ImVec2(1, 1);
  screen_ = layout.display;
  // The window's own measure of its density, as the pads and fingers use it (a browser
  // caps its buffer's ratio; the offscreen test windows say 1).
  const glm::vec2 ratio = input.points_to_pixels.x > 0 && input.points_to_pixels.y > 0 ? input.points_to_pixels : layout.points_to_pixels;
  // GUI layouts are made for desktop windows; on a screen shorter than kLeastGuiHeight
  // points (a phone held sideways) a unit shrinks so the layout still fits, to a pixel at
  // the least (what it was before there were units at all).
  gui_scale_ = std::clamp(std::min(ratio.x, ratio.y), 0.25f, 8.0f);
  if (gui_scale_ > 1) gui_scale_ = std::min(gui_scale_, std::max(1.0f, layout.display.y / kLeastGuiHeight));

  const std::uint64_t now = SDL_GetTicks64();
  io.DeltaTime = std::max(1e-3f, static_cast<float>(now - last_ticks_) / 1000.0f);
  last_ticks_ = now;

  // Widgets follow the first pointer that is down (a finger or the mouse), or the
  // mouse for hovering.
  const InputEvents::Pointer* lead = nullptr;
  for (const auto& p : input.pointers)
    if (p.down || p.released) {
      lead = &p;
      break;
    }
  if (!lead && !input.pointers.empty()) lead = &input.pointers.front();
  ImVec2 pos = lead ? ImVec2(lead->x, lead->y) : ImVec2(-FLT_MAX, -FLT_MAX);
  bool down = lead && lead->down;
  // ImGui reads one button state a frame, so a tap that went down and up inside one frame
  // is shown held now and let go on the next frame where it was lifted: it still clicks once.
  if (tap_release_pending_) {
    tap_release_pending_ = false;
    if (!(lead && lead->pressed)) {
      pos = im(tap_at_);
      down = false;
    }
  } else if (lead && lead->pressed && lead->released && !lead->down) {
    tap_release_pending_ = true;
    tap_at_ = glm::vec2(lead->x, lead->y);
    down = true;
  }
  io.MousePos = pos;
  io.MouseDown[0] = down;

  ++frame_no_;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##skyfront_gui", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
  in_frame_ = true;
}

void Hud::end_frame() {
  if (!in_frame_) return;
  // Widgets only: a press on the GUI's empty background makes ImGui's window active too.
  gui_holds_pointer_ = gui_item_active_;
  gui_item_active_ = false;
  ImGui::End();
  in_frame_ = false;
  ImGui::Render();
  render_new_pictures();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (frame_no_ - it->second.last_frame <= kPictureFrames) {
      ++it;
      continue;
    }
    if (it->second.ready) {
      const GLuint id = it->second.texture;
      glDeleteTextures(1, &id);
      picture_pixels_ -= static_cast<std::size_t>(it->second.size.x) * it->second.size.y;
    }
    it = pictures_.erase(it);
  }
}

void Hud::DropList::operator()(ImDrawList* list) const { IM_DELETE(list); }

ImDrawList* Hud::shapes() const { return recording_ ? recording_ : ImGui::GetBackgroundDrawList(); }

// A software renderer pays for every triangle and every blended pixel, and a pad with its
// outlined caption is a hundred triangles and six layers of blended pixels; as one picture it
// is two triangles and one layer. A piece seen for the first time (or changing every frame)
// is drawn directly; seen again the next frame, it is drawn once into a picture.
template <class Draw>
void Hud::draw_once(const std::string& key, Draw&& draw) {
  if (recording_) return draw(recording_);  // a piece of a picture being drawn
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  auto [it, fresh] = pictures_.try_emplace(key);
  Picture& pic = it->second;
  const bool steady = !fresh && pic.last_frame + 1 >= frame_no_;
  pic.last_frame = frame_no_;
  if (!pic.ready) {
    if (!steady) return draw(dl);
    std::unique_ptr<ImDrawList, DropList> list(IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData()));
    list->_ResetForNewFrame();
    list->PushClipRectFullScreen();
    list->PushTextureID(ImGui::GetIO().Fonts->TexID);
    recording_ = list.get();
    draw(list.get());
    recording_ = nullptr;
    if (list->VtxBuffer.Size == 0) return;
    ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : list->VtxBuffer) {
      lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
      hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
    }
    const glm::ivec2 origin(static_cast<int>(std::floor(lo.x)) - 1, static_cast<int>(std::floor(lo.y)) - 1);
    const glm::ivec2 size = glm::ivec2(static_cast<int>(std::ceil(hi.x)) + 1, static_cast<int>(std::ceil(hi.y)) + 1) - origin;
    const std::size_t pixels = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    if (picture_pixels_ + pixels > kPicturePixels) return draw(dl);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    pic.texture = id;
    pic.origin = origin;
    pic.size = size;
    pic.ready = true;
    picture_pixels_ += pixels;
    to_render_.emplace_back(&pic, std::move(list));
  }
  // The picture's first row is the bottom of the piece (GL's rows run upwards).
  dl->AddCallback(blend_premultiplied, nullptr);
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(pic.texture)), ImVec2(pic.origin.x, pic.origin.y),
               ImVec2(pic.origin.x + pic.size.x, pic.origin.y + pic.size.y), ImVec2(0, 1), ImVec2(1, 0));
  dl->AddCallback(blend_straight, nullptr);
}

// Draws this frame's new pictures into their textures, before the HUD that shows them.
void Hud::render_new_pictures() {
  if (to_render_.empty()) return;
  GLint target = 0;  // asked only on a frame that makes pictures
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  if (!picture_fbo_) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    picture_fbo_ = fbo;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
  for (auto& [pic, list] : to_render_) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pic->texture, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, pic->size.x, pic->size.y);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ImDrawList* lists[] = {list.get()};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list->VtxBuffer.Size;
    data.TotalIdxCount = list->IdxBuffer.Size;
    data.DisplayPos = ImVec2(static_cast<float>(pic->origin.x), static_cast<float>(pic->origin.y));
    data.DisplaySize = ImVec2(static_cast<float>(pic->size.x), static_cast<float>(pic->size.y));
    data.FramebufferScale = ImVec2(1, 1);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  to_render_.clear();
}

std::size_t Hud::kept_pictures() const {
  return static_cast<std::size_t>(std::count_if(pictures_.begin(), pictures_.end(), [](const auto& kv) { return kv.second.ready; }));
}

void Hud::forget_pictures() {
  to_render_.clear();
  for (auto& [key, pic] : pictures_)
    if (pic.ready) {
      const GLuint id = pic.texture;
      glDeleteTextures(1, &id);
    }
  pictures_.clear();
  picture_pixels_ = 0;
  if (picture_fbo_) {
    const GLuint fbo = picture_fbo_;
    glDeleteFramebuffers(1, &fbo);
    picture_fbo_ = 0;
  }
}

ImFont* Hud::font_for(float size_px) const {
  for (const auto& [size, font] : fonts_)
    if (size >= size_px) return font;
  return fonts_.empty() ? nullptr : fonts_.rbegin()->second;
}

void Hud::outlined_text(ImFont* font, float size, glm::vec2 at, unsigned color, std::string_view s) {
  draw_once(picture_key('t', s, font, size, at.x, at.y, color), [&](ImDrawList* dl) {
    const float alpha = static_cast<float>((color >> IM_COL32_A_SHIFT) & 0xff) / 255.0f;
    const ImU32 outline = ImGui::ColorConvertFloat4ToU32(ImVec4(0.02f, 0.03f, 0.06f, 0.85f * alpha));
    const float w = std::max(1.0f, std::round(size / 16.0f));
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // Four diagonal copies make an outline that reads over bright sky and dark ground (the
    // straight offsets add next to nothing to them, and every copy is a layer of blended
    // pixels the size of the text).
    for (int dx = -1; dx <= 1; dx += 2)
      for (int dy = -1; dy <= 1; dy += 2) dl->AddText(font, size, ImVec2(at.x + dx * w, at.y + dy * w), outline, b, e);
    dl->AddText(font, size, im(at), color, b, e);
  });
}

Hud::TextFit Hud::fit_text(std::string_view s, glm::vec2 anchor, float size_px, float wrap01) const {
  TextFit fit;
  fit.size = size_px;
  ImFont* font = font_for(size_px);
  const glm::vec2 at = anchor * screen_;
  // The room a line has: both ways from the anchor, within a margin of the edges.
  const float margin = screen_.x * 0.04f;
  fit.room = 2.0f * std::min(at.x, screen_.x - at.x) - 2.0f * margin;
  if (wrap01 > 0) fit.room = std::min(fit.room, wrap01 * screen_.x);
  const auto lines = wrap_lines(font, size_px, s, std::max(fit.room, size_px * 4));
  fit.lines.assign(lines.begin(), lines.end());
  for (std::string_view l : lines) fit.widest = std::max(fit.widest, text_width(font, size_px, l));
  fit.height = size_px * 1.15f * static_cast<float>(lines.size());
  return fit;
}

void Hud::text(std::string_view s, glm::vec2 anchor, float size_px, glm::vec4 color, bool centered, float wrap01) {
  if (!in_frame_ || s.empty()) return;
  ImFont* font = font_for(size_px);
  const glm::vec2 at = anchor * screen_;
  if (!centered) {
    // Left-aligned at the anchor, the room running to the right edge.
    const float room = screen_.x - at.x - screen_.x * 0.04f;
    float y = at.y;
    for (std::string_view line : wrap_lines(font, size_px, s, std::max(wrap01 > 0 ? std::min(room, wrap01 * screen_.x) : room, size_px * 4))) {
      outlined_text(font, size_px, glm::round(glm::vec2(at.x, y)), to_color(color), line);
      y += size_px * 1.15f;
    }
    return;
  }
  const TextFit fit = fit_text(s, anchor, size_px, wrap01);
  float y = at.y - fit.height * 0.5f;
  for (const std::string& line : fit.lines) {
    outlined_text(font, size_px, glm::round(glm::vec2(at.x - text_width(font, size_px, line) * 0.5f, y)), to_color(color), line);
    y += size_px * 1.15f;
  }
}

Hud::TextFit Hud::fit_caption(glm::vec2 sz, std::string_view caption, float wanted_size) const {
  // The largest size up to the wanted one at which the caption fits the box's inner
  // width, on one line or, for captions of several words, on two.
  TextFit fit;
  fit.room = sz.x * 0.88f;
  const float inner_h = sz.y * 0.9f;
  float size = wanted_size;
  std::vector<std::string_view> lines;
  for (int attempt = 0; attempt < 24; ++attempt, size *= 0.92f) {
    ImFont* font = font_for(size);
    lines = wrap_lines(font, size, caption, fit.room);
    fit.widest = 0;
    for (std::string_view l : lines) fit.widest = std::max(fit.widest, text_width(font, size, l));
    // Two lines only between words: a word too wide ("FIRE" in a narrow pad) shrinks
    // instead of breaking.
    bool between_words = true;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::size_t end = static_cast<std::size_t>(lines[i].data() + lines[i].size() - caption.data());
      between_words = between_words && end < caption.size() && caption[end] == ' ';
    }
    if (fit.widest <= fit.room && (lines.size() == 1 || (lines.size() == 2 && between_words && size * 2.3f <= inner_h))) break;
    if (size <= 9) break;
  }
  fit.size = size;
  fit.lines.assign(lines.begin(), lines.end());
  fit.height = size * 1.1f * static_cast<float>(lines.size());
  return fit;
}

void Hud::caption_in(glm::vec2 p, glm::vec2 sz, std::string_view caption, float wanted_size, unsigned color) {
  const TextFit fit = fit_caption(sz, caption, wanted_size);
  ImFont* font = font_for(fit.size);
  const float line_height = fit.size * 1.1f;
  float y = p.y + (sz.y - fit.height) * 0.5f;
  for (const std::string& line : fit.lines) {
    const float x = p.x + (sz.x - text_width(font, fit.size, line)) * 0.5f;
    outlined_text(font, fit.size, glm::round(glm::vec2(x, y)), color, line);
    y += line_height;
  }
}

Hud::TextFit Hud::fit_control(glm::vec2 sz, std::string_view caption, bool button) const {
  const float wanted = std::clamp(std::min(sz.x, sz.y) * (button ? 0.46f : 0.42f), 12.0f, 84.0f);
  const auto [icon, words] = split_icon(caption);
  if (!button || icon.empty() || sz.x < sz.y * 2.2f) return fit_caption(sz, caption, wanted);
  return fit_caption(sz - glm::vec2(sz.y * 1.1f, 0), words, wanted);
}

void Hud::control(glm::vec2 pos01, glm::vec2 size01, std::string_view caption, const ControlLook& look) {
  if (!in_frame_) return;
  const PixelRect rect = hud_rect(pos01, size01, screen_);
  const glm::vec2 p = rect.min, sz = rect.size;
  draw_once(picture_key('c', caption, p, sz, look.held, look.focused, look.button, look.disabled), [&](ImDrawList* dl) {
    const float round = std::min(sz.x, sz.y) * (look.button ? 0.22f : kPadRounding);
    if (look.button) {
      // Pressed: the face darkens to orange and sinks a little.
      const glm::vec2 sink = look.held ? glm::vec2(0, std::max(1.0f, sz.y * 0.04f)) : glm::vec2(0);
      // Disabled: a flat grey face with a faint rim, sitting on the card without a shadow.
      if (!look.disabled)
        dl->AddRectFilled(im(p + glm::vec2(0, sz.y * 0.06f)), im(p + sz + glm::vec2(0, sz.y * 0.06f)),
                          IM_COL32(0, 0, 0, 90), round);
      dl->AddRectFilled(im(p + sink), im(p + sz + sink),
                        look.disabled ? IM_COL32(44, 50, 62, 150)
                        : look.held   ? IM_COL32(242, 158, 38, 245)
                                      : IM_COL32(22, 44, 82, 215),
                        round);
      dl->AddRect(im(p + sink), im(p + sz + sink), IM_COL32(255, 255, 255, look.disabled ? 55 : 150), round, 0, 2.0f);
    } else {
      thumb_pad_face(dl, p, sz, look.held);
    }
    if (look.focused) {
      const float grow = std::max(3.0f, sz.y * 0.07f);
      dl->AddRect(im(p - glm::vec2(grow)), im(p + sz + glm::vec2(grow)), IM_COL32(255, 226, 90, 255), round + grow, 0,
                  std::max(3.0f, sz.y * 0.05f));
    }
    if (caption.empty()) return;
    // Keep in step with fit_control, which the layout tests measure.
    const float wanted = std::clamp(std::min(sz.x, sz.y) * (look.button ? 0.46f : 0.42f), 12.0f, 84.0f);
    const unsigned color = look.disabled               ? IM_COL32(255, 255, 255, 80)
                           : look.held && !look.button ? IM_COL32(255, 225, 120, 255)
                                                       : IM_COL32(255, 255, 255, 235);
    const auto [icon, words] = split_icon(caption);
    if (!look.button || icon.empty() || sz.x < sz.y * 2.2f) {
      caption_in(p, sz, caption, wanted, color);
      return;
    }
    // An icon button: the symbol in a round badge at the left end, the words in the rest.
    const glm::vec2 sink = look.held ? glm::vec2(0, std::max(1.0f, sz.y * 0.04f)) : glm::vec2(0);
    const float badge = sz.y * 0.36f;
    const glm::vec2 centre = p + sink + glm::vec2(sz.y * 0.5f, sz.y * 0.5f);
    dl->AddCircleFilled(im(centre), badge,
                        look.disabled ? IM_COL32(110, 110, 110, 120)
                        : look.held   ? IM_COL32(120, 60, 10, 230)
                                      : IM_COL32(255, 196, 64, 235),
                        28);
    const float icon_size = badge * 1.15f;
    ImFont* font = font_for(icon_size);
    const glm::vec2 icon_at = centre - glm::vec2(text_width(font, icon_size, icon), icon_size) * 0.5f;
    dl->AddText(font, icon_size, im(glm::round(icon_at)), look.held ? IM_COL32(255, 230, 170, 255) : IM_COL32(22, 34, 60, 255),
                icon.data(), icon.data() + icon.size());
    const float left = sz.y * 0.95f;
    caption_in(p + sink + glm::vec2(left, 0), sz - glm::vec2(left + sz.y * 0.15f, 0), words, wanted, color);
  });
}

void Hud::panel(glm::vec2 pos01, glm::vec2 size01, glm::vec4 color, float corner01) {
  if (!in_frame_ || color.w <= 0) return;
  const PixelRect rect = hud_rect(pos01, size01, screen_);
  shapes()->AddRectFilled(im(rect.min), im(rect.min + rect.size), to_color(color), corner01 * screen_.y);
}

void Hud::veil(glm::vec4 color) {
  if (!in_frame_ || color.w <= 0) return;
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), im(screen_), to_color(color));
}

void Hud::bar(glm::vec2 pos01, glm::vec2 size01, float fill, glm::vec4 color, std::string_view caption) {
  if (!in_frame_) return;
  const glm::vec2 p = pos01 * screen_, sz = size01 * screen_;
  const float clamped = std::isfinite(fill) ? std::clamp(fill, 0.0f, 1.0f) : 0.0f;
  // The fill ends on a whole pixel: a draining gauge (fuel) moves its end a fraction of a
  // pixel a frame, and so holds still between the frames where the end moves a pixel.
  const float f = sz.x >= 1 ? std::round(clamped * sz.x) / sz.x : clamped;
  // A gauge that holds still (ammunition between shots, the exit before it opens, fuel
  // between two pixels) is a picture; one whose end moves every frame is drawn afresh.
  draw_once(picture_key('b', caption, p, sz, f, color), [&](ImDrawList* dl) {
    const float round = std::min(sz.y * 0.5f, 8.0f);
    dl->AddRectFilled(im(p), im(p + sz), IM_COL32(0, 0, 0, 115), round);
    if (f > 0) {
      dl->AddRectFilled(im(p), ImVec2(p.x + sz.x * f, p.y + sz.y), to_color(color), round);
      // A lighter strip on top gives the fill some body.
      dl->AddRectFilled(im(p + glm::vec2(2, 2)), ImVec2(p.x + std::max(2.0f, sz.x * f - 2), p.y + sz.y * 0.35f),
                        IM_COL32(255, 255, 255, 50), round);
    }
    dl->AddRect(im(p), im(p + sz), IM_COL32(255, 255, 255, 170), round, 0, 2.0f);
    if (!caption.empty()) {
      const float size = bar_caption_pixels(sz.y);
      ImFont* font = font_for(size);
      const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, caption.data(), caption.data() + caption.size());
      outlined_text(font, size, glm::round(glm::vec2(p.x + size * 0.4f, p.y + (sz.y - extent.y) * 0.5f)),
                    IM_COL32_WHITE, caption);
    }
  });
}

bool Hud::touch_pad(std::string_view id, glm::vec2 pos01, glm::vec2 size01, std::string_view caption) {
  (void)id;  // pads are stateless: a pad is held exactly while a pointer rests on it
  const PixelRect rect = hud_rect(pos01, size01, screen_);
  const glm::vec2 p = rect.min, sz = rect.size;
  bool held = false;
  // A tap that went down and up between two frames holds the pad for this one frame.
  for (const auto& ptr : input_.pointers)
    if ((ptr.down || (ptr.pressed && ptr.released)) && rect.contains({ptr.x, ptr.y})) held = true;
  if (!in_frame_) return held;
  draw_once(picture_key('p', caption, p, sz, held), [&](ImDrawList* dl) {
    thumb_pad_face(dl, p, sz, held);
    if (!caption.empty())
      caption_in(p, sz, caption, std::clamp(std::min(sz.x, sz.y) * 0.42f, 12.0f, 84.0f),
                 held ? IM_COL32(255, 225, 120, 255) : IM_COL32(255, 255, 255, 220));
  });
  return held;
}

void Hud::overlay(float frame_ms, float sim_ms, float draw_ms, int physics_ticks, int live_objects,
                  int draw_calls) {
  if (!in_frame_) return;
  char lines[4][64];
  std::snprintf(lines[0], sizeof lines[0], "frame %5.1f ms  %4.0f fps", frame_ms,
                frame_ms > 0 ? 1000.0f / frame_ms : 0.0f);
  std::snprintf(lines[1], sizeof lines[1], "sim   %5.1f ms  draw %5.1f ms", sim_ms, draw_ms);
  std::snprintf(lines[2], sizeof lines[2], "physics ticks %d", physics_ticks);
  std::snprintf(lines[3], sizeof lines[3], "objects %d  draw calls %d", live_objects, draw_calls);
  const float size = std::clamp(screen_.y / 45.0f, 13.0f, 22.0f);
  ImFont* font = font_for(size);
  float width = 0;
  for (const auto& l : lines) width = std::max(width, font->CalcTextSizeA(size, FLT_MAX, 0, l).x);
  const float pad = size * 0.5f, line = size * 1.2f;
  const glm::vec2 box(width + pad * 2, line * 4 + pad * 2);
  const glm::vec2 at(screen_.x - box.x - pad, pad);
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  dl->AddRectFilled(im(at), im(at + box), IM_COL32(0, 0, 0, 150), 6);
  const ImU32 warn = frame_ms > 33.4f ? IM_COL32(255, 120, 90, 255) : IM_COL32(160, 255, 160, 255);
  for (int i = 0; i < 4; ++i)
    dl->AddText(font, size, ImVec2(at.x + pad, at.y + pad + line * i), i == 0 ? warn : IM_COL32(230, 230, 230, 255),
                lines[i]);
}

void Hud::set_texture(const std::string& name, unsigned gl_texture, glm::vec2 size) {
  textures_[name] = {gl_texture, size, false};
}

bool Hud::load_texture(const std::string& name, const std::string& png_path) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!read_png(png_path, rgba, w, h)) return false;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  textures_[name] = {id, glm::vec2(w, h), true};
  return true;
}

bool Hud::button(Rect r, std::string_view caption) {
  if (!in_frame_) return false;
  r = gui_pixels(r);
  ImGui::PushID(static_cast<int>(r.x) * 7919 + static_cast<int>(r.y));
  ImFont* font = font_for(std::clamp(r.h * 0.42f, 14.0f, 48.0f));
  ImGui::PushFont(font);
  ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
  const std::string label(caption);
  const bool pressed = ImGui::Button(label.c_str(), ImVec2(r.w, r.h));
  gui_item_active_ = gui_item_active_ || ImGui::IsItemActive();
  ImGui::PopFont();
  ImGui::PopID();
  return pressed;
}

Hud::TextFit Hud::fit_label(glm::vec2 sz, std::string_view text) const {
  // GUI rects were laid out for one line of text each: the font goes with the rect's
  // height and shrinks until the text fits its width on that line (down to 12 px; only a
  // text too long even then wraps).
  TextFit fit;
  fit.room = sz.x;
  float size = std::clamp(sz.y * 0.62f, 14.0f, 56.0f);
  std::vector<std::string_view> lines;
  for (int attempt = 0; attempt < 24; ++attempt, size = std::max(12.0f, size * 0.94f)) {
    ImFont* font = font_for(size);
    lines = wrap_lines(font, size, text, sz.x);
    fit.widest = 0;
    for (std::string_view l : lines) fit.widest = std::max(fit.widest, text_width(font, size, l));
    if ((lines.size() == 1 && fit.widest <= sz.x) || size <= 12.0f) break;
  }
  fit.size = size;
  fit.lines.assign(lines.begin(), lines.end());
  fit.height = size + size * 1.15f * static_cast<float>(lines.size() - 1);
  return fit;
}

void Hud::label(Rect r, std::string_view text) {
  if (!in_frame_ || text.empty()) return;
  r = gui_pixels(r);
  const TextFit fit = fit_label({r.w, r.h}, text);
  ImFont* font = font_for(fit.size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
  float y = r.y + std::max(0.0f, (r.h - fit.height) * 0.5f);  // level with a slider or button beside it
  for (const std::string& line : fit.lines) {
    dl->AddText(font, fit.size, ImVec2(r.x, y), ImGui::GetColorU32(ImGuiCol_Text), line.data(), line.data() + line.size());
    y += fit.size * 1.15f;
  }
  dl->PopClipRect();
}

float Hud::horizontal_slider(Rect r, float value, float lo, float hi) {
  if (!in_frame_) return value;
  r = gui_pixels(r);
  ImGui::PushID(static_cast<int>(r.x) * 7919 + static_cast<int>(r.y) + 1);
  const float font_size = ImGui::GetFontSize();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, std::max(2.0f, (r.h - font_size) * 0.5f)));
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, std::max(18.0f, r.h * 0.6f));
  ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
  ImGui::SetNextItemWidth(r.w);
  float v = value;
  ImGui::SliderFloat("##slider", &v, lo, hi, "");
  gui_item_active_ = gui_item_active_ || ImGui::IsItemActive();
  ImGui::PopStyleVar(2);
  ImGui::PopID();
  return v;
}

void Hud::draw_texture(Rect r, std::string_view texture) {
  if (!in_frame_) return;
  r = gui_pixels(r);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const auto it = textures_.find(texture);
  if (it == textures_.end()) {
    dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), IM_COL32(255, 255, 255, 60), 4);
    return;
  }
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(it->second.id)), ImVec2(r.x, r.y),
               ImVec2(r.x + r.w, r.y + r.h));
}

glm::vec2 Hud::screen_size() const { return screen_ / gui_scale_; }

}  // namespace sf::platform
