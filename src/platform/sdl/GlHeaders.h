// The OpenGL declarations for the platform at hand: libepoxy on the desktop (it finds the
// driver's entry points for desktop GL and ES alike), the OpenGL ES 3.0 headers in the
// browser, where WebGL 2 is ES 3.0 and emscripten links the calls directly.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
