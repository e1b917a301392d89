// Compiles ImGui's OpenGL3 backend against our GL header instead of its own loader.
//
// The backend reads back a dozen pieces of GL state every frame (glGetIntegerv, glIsEnabled)
// so that it can put them back after drawing. The renderer sets every piece of state it uses
// at the start of each frame, so nothing needs putting back; and in a browser each read-back
// waits for the GPU process to finish the frame so far (most of the main thread's time).
// The backend's questions are answered here, without asking GL, with the state the HUD
// leaves behind: no program, buffer, vertex array or texture bound, texture unit 0, the
// HUD's own blend function, blending, culling, depth, stencil and scissor tests off, and the
// viewport over the whole drawable. Start-up questions (version, extensions) still go to GL.
#include "engine/platform/gl.h"

#include <imgui.h>

#include <cstring>
#include <string>

namespace {

void hud_rest_viewport(GLint* v) {
  const ImDrawData* d = ImGui::GetDrawData();
  v[0] = v[1] = 0;
  v[2] = d ? static_cast<GLint>(d->DisplaySize.x * d->FramebufferScale.x) : 0;
  v[3] = d ? static_cast<GLint>(d->DisplaySize.y * d->FramebufferScale.y) : 0;
}

void hud_get_integerv(GLenum name, GLint* v) {
  switch (name) {
    case GL_ACTIVE_TEXTURE: *v = GL_TEXTURE0; return;
    case GL_CURRENT_PROGRAM:
    case GL_TEXTURE_BINDING_2D:
    case GL_SAMPLER_BINDING:
    case GL_ARRAY_BUFFER_BINDING:
    case GL_VERTEX_ARRAY_BINDING: *v = 0; return;
#ifdef GL_POLYGON_MODE
    case GL_POLYGON_MODE: v[0] = v[1] = GL_FILL; return;
#endif
#ifdef GL_CLIP_ORIGIN
    case GL_CLIP_ORIGIN: *v = GL_LOWER_LEFT; return;
#endif
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX: hud_rest_viewport(v); return;
    case GL_BLEND_SRC_RGB: *v = GL_SRC_ALPHA; return;
    case GL_BLEND_DST_RGB:
    case GL_BLEND_DST_ALPHA: *v = GL_ONE_MINUS_SRC_ALPHA; return;
    case GL_BLEND_SRC_ALPHA: *v = GL_ONE; return;
    case GL_BLEND_EQUATION_RGB:
    case GL_BLEND_EQUATION_ALPHA: *v = GL_FUNC_ADD; return;
    default: glGetIntegerv(name, v);  // start-up only: versions, extension count
  }
}

GLboolean hud_is_enabled(GLenum) { return GL_FALSE; }

// The HUD is flat on the screen (every corner at w = 1), so its colours and texture
// coordinates are the same interpolated straight across the screen as perspective-correct;
// desktop GL is told so, which a software renderer shades at a fraction of the cost. (ES
// 3.0 has no such qualifier; its shaders go through unchanged.)
void hud_shader_source(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  std::string source;
  for (GLsizei i = 0; i < count; ++i)
    source.append(strings[i], lengths && lengths[i] >= 0 ? static_cast<std::size_t>(lengths[i]) : std::strlen(strings[i]));
  if (source.find(" es") == std::string::npos && source.find("#version") != std::string::npos) {
    for (const char* varying : {"vec2 Frag_UV;", "vec4 Frag_Color;"})
      for (const char* way : {"out ", "in "}) {
        const std::string plain = std::string(way) + varying;
        if (const auto at = source.find(plain); at != std::string::npos && (at == 0 || source[at - 1] == '\n'))
          source.insert(at, "noperspective ");
      }
  }
  const GLchar* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
}

}  // namespace

#define glGetIntegerv hud_get_integerv
#define glShaderSource hud_shader_source
#define glIsEnabled hud_is_enabled
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include "imgui_impl_opengl3.cpp"
