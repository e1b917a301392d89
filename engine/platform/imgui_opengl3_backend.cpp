// Compiles ImGui's OpenGL3 backend against our GL header instead of its own loader.
#include "engine/platform/gl.h"
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include "imgui_impl_opengl3.cpp"
