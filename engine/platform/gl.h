#pragma once
// One place that pulls in the OpenGL API. We link the vendor-neutral libOpenGL, which
// exports every core entry point and dispatches to whichever context (GLX or EGL) is
// current, so no function loader is needed.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
