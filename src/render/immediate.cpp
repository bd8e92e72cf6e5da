/*
 * Passes immediate-mode commands straight to GL, converting the uint32_t parameters to GL's own
 * types. Nothing is checked or recorded here, so errors stay in GL's error state, and a context
 * must be current.
 */
#include "render/immediate.h"

#include "render/gl.h"

namespace velm {

void EmitVertex(float x, float y) { glVertex2f(x, y); }
void EmitVertex(float x, float y, float z) { glVertex3f(x, y, z); }
void EmitTexCoord(float u, float v) { glTexCoord2f(u, v); }
void BeginPrimitive(uint32_t primitive) { glBegin(static_cast<GLenum>(primitive)); }
void EndPrimitive() { glEnd(); }
void ClearTargets(uint32_t mask) { glClear(static_cast<GLbitfield>(mask)); }

void MatrixMode(uint32_t mode) { glMatrixMode(static_cast<GLenum>(mode)); }
void MatrixIdentity() { glLoadIdentity(); }
void MatrixRotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }
void MatrixTranslate(float x, float y, float z) { glTranslatef(x, y, z); }
void MatrixScale(float x, float y, float z) { glScalef(x, y, z); }
void MatrixPush() { glPushMatrix(); }
void MatrixPop() { glPopMatrix(); }

// glColor3f sets alpha to 1; the alpha of an earlier four-component colour does not carry over.
void SetColor(float r, float g, float b) { glColor3f(r, g, b); }
void SetColor(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

}  // namespace velm
