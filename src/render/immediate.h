#pragma once
// Immediate-mode commands of the "Gfx" library: vertices, texture
// coordinates, shapes, clearing, the matrix stack and the current colour.
// Each is exactly its one GL call; state that outlives a call (blending,
// viewport, programs, ...) goes through the renderer instead.
#include <cstdint>

namespace velm {

void EmitVertex(float x, float y);
void EmitVertex(float x, float y, float z);
void EmitTexCoord(float u, float v);
void BeginPrimitive(uint32_t primitive);
void EndPrimitive();
void ClearTargets(uint32_t mask);

void MatrixMode(uint32_t mode);
void MatrixIdentity();
void MatrixRotate(float degrees, float x, float y, float z);
void MatrixTranslate(float x, float y, float z);
void MatrixScale(float x, float y, float z);
void MatrixPush();
void MatrixPop();

void SetColor(float r, float g, float b);
void SetColor(float r, float g, float b, float a);

}  // namespace velm
