// OpenGL through GLEW's multi-context build: one extension table per thread and context.
#pragma once

#ifndef GLEW_MX
    #define GLEW_MX
#endif
#include <GL/glew.h>

// The calling thread's extension table; every capability flag (GLEW_ARB_sync, ...) reads it.
GLEWContext* glewGetContext();

// Sets up the calling thread's table for its current context, applies the entry-point
// fallbacks and flag adjustments, and warns about missing requirements. Fatal when GLEW fails.
void InitOpenGL();

// Bumped whenever a buffer or texture is deleted on any thread. Each thread's bind caches keep
// the value they last saw and forget their entries when it moved, since a deleted name may be
// handed out again for a new object while another context still has the old one bound.
unsigned coreGLDeleteEpoch();
void coreGLNotifyDelete();

// Numbers the set-ups of the calling thread's contexts. A per-thread record of a GL object
// compares it with the value it was made under: a new context shares nothing with the old one.
unsigned coreGLSetupSerial();
