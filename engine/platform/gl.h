#pragma once
// One place that pulls in the OpenGL API. We link the vendor-neutral libOpenGL, which
// exports every core entry point and dispatches to whichever context (GLX or EGL) is
// current, so no function loader is needed. The browser build has WebGL 2 (OpenGL ES 3.0).
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
