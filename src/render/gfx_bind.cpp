#include "render/gfx_bind.h"

#include <string>

#include "host/bindings.h"
#include "host/virtual_machine.h"
#include "platform/window.h"
#include "render/gl.h"
#include "render/immediate.h"
#include "render/obj_loader.h"
#include "render/primitives.h"
#include "render/renderer.h"
#include "render/vbo.h"
#include "render/vec_bind.h"

namespace velm {

namespace {

// Checks parameters [from, to) as numbers, reporting the first that is not.
bool CheckNumbers(gmThread* t, int from, int to) {
    for (int i = from; i < to; ++i)
        if (!gmCheckParam(t, i, GM_FLOAT_OR_INT)) return false;
    return true;
}

// Checks parameters [from, to) against one type, reporting the first misfit.
bool CheckAll(gmThread* t, int from, int to, int type) {
    for (int i = from; i < to; ++i)
        if (!gmCheckParam(t, i, type)) return false;
    return true;
}

// An optional int parameter: absent gives the default; present, it must be an int.
bool ReadOptionalIntParam(gmThread* t, int index, int* out, int def) {
    if (t->GetNumParams() < index + 1) {
        *out = def;
        return true;
    }
    if (t->ParamType(index) != GM_INT) return false;
    *out = t->ParamInt(index);
    return true;
}

// One required int parameter, for the functions that hand an enumerant or a
// flag straight to GL.
bool ReadIntArg(gmThread* t, int* out) {
    if (!gmCheckNumParams(t, 1)) return false;
    if (!gmCheckParam(t, 0, GM_INT)) return false;
    *out = t->ParamInt(0);
    return true;
}

// One required number parameter.
bool ReadNumberArg(gmThread* t, float* out) {
    if (!gmCheckNumParams(t, 1)) return false;
    if (!gmCheckParam(t, 0, GM_FLOAT_OR_INT)) return false;
    *out = gmToFloat(t->Param(0));
    return true;
}

// (pos v2, size v2) or (x, y, w, h numbers), truncated to integers; other
// counts fail without a message.
bool ReadIntRect(gmThread* t, int out[4]) {
    const int n = t->GetNumParams();
    float f[4];
    if (n == 2) {
        if (!CheckAll(t, 0, 2, GM_VEC2)) return false;
        const Vec2 pos = V2Param(t, 0), size = V2Param(t, 1);
        f[0] = pos.x, f[1] = pos.y, f[2] = size.x, f[3] = size.y;
    } else if (n == 4) {
        if (!CheckNumbers(t, 0, 4)) return false;
        for (int i = 0; i < 4; ++i) f[i] = gmToFloat(t->Param(i));
    } else {
        return false;
    }
    for (int i = 0; i < 4; ++i) out[i] = gmFloatToIntOrZero(f[i]);
    return true;
}

// (rgb v3), (rgb v3, a), (r, g, b) or (r, g, b, a); alpha 1 when not given.
// *withAlpha tells the four-component forms apart.
bool ReadColor(gmThread* t, float c[4], bool* withAlpha) {
    const int n = t->GetNumParams();
    c[3] = 1.0f;
    if (n == 1 || n == 2) {
        if (!gmCheckParam(t, 0, GM_VEC3)) return false;
        if (n == 2 && !gmCheckParam(t, 1, GM_FLOAT_OR_INT)) return false;
        const Vec3 rgb = V3Param(t, 0);
        c[0] = rgb.x, c[1] = rgb.y, c[2] = rgb.z;
        if (n == 2) c[3] = gmToFloat(t->Param(1));
    } else if (n == 3 || n == 4) {
        if (!CheckNumbers(t, 0, n)) return false;
        for (int i = 0; i < n; ++i) c[i] = gmToFloat(t->Param(i));
    } else {
        return false;
    }
    *withAlpha = n == 2 || n == 4;
    return true;
}

// ---------------------------------------------------------------- shaders

int BeginDefaultShader(gmThread*) {
    g_renderer->BeginDefaultShader();
    return GM_OK;
}

int EndDefaultShader(gmThread*) {
    g_renderer->EndDefaultShader();
    return GM_OK;
}

// ------------------------------------------------------------- primitives

int GfxDrawLine(gmThread* t) {
    if (!gmCheckNumParams(t, 2)) return GM_EXCEPTION;
    switch (t->ParamType(0)) {
    case GM_VEC2:
        if (!gmCheckParam(t, 1, GM_VEC2)) return GM_EXCEPTION;
        DrawLine(V2Param(t, 0), V2Param(t, 1));
        return GM_OK;
    case GM_VEC3:
        if (!gmCheckParam(t, 1, GM_VEC3)) return GM_EXCEPTION;
        DrawLine(V3Param(t, 0), V3Param(t, 1));
        return GM_OK;
    default:
        return GM_EXCEPTION;
    }
}

int GfxDrawSpline(gmThread* t) {
    const int kind = t->ParamType(0);
    if (kind != GM_VEC2 && kind != GM_VEC3) return GM_EXCEPTION;
    if (!CheckAll(t, 1, 4, kind)) return GM_EXCEPTION;
    float tStart, tEnd;
    int segments;
    if (!ReadOptionalFloatParam(t, 4, &tStart, 0.0f)) return GM_EXCEPTION;
    if (!ReadOptionalFloatParam(t, 5, &tEnd, 1.0f)) return GM_EXCEPTION;
    if (!ReadOptionalIntParam(t, 6, &segments, kDefaultSegments)) return GM_EXCEPTION;
    if (kind == GM_VEC2)
        DrawSpline(V2Param(t, 0), V2Param(t, 1), V2Param(t, 2), V2Param(t, 3), tStart, tEnd, segments);
    else
        DrawSpline(V3Param(t, 0), V3Param(t, 1), V3Param(t, 2), V3Param(t, 3), tStart, tEnd, segments);
    return GM_OK;
}

int RectArgs(gmThread* t) {
    if (!gmCheckNumParams(t, 2)) return GM_EXCEPTION;
    if (!CheckAll(t, 0, 2, GM_VEC2)) return GM_EXCEPTION;
    return GM_OK;
}

int GfxDrawRect(gmThread* t) {
    if (RectArgs(t) != GM_OK) return GM_EXCEPTION;
    DrawRect(V2Param(t, 0), V2Param(t, 1));
    return GM_OK;
}

int GfxDrawRectWire(gmThread* t) {
    if (RectArgs(t) != GM_OK) return GM_EXCEPTION;
    DrawRectWire(V2Param(t, 0), V2Param(t, 1));
    return GM_OK;
}

int GfxDrawRectTexCoords(gmThread* t) {
    const int n = t->GetNumParams();
    if (n != 2 && n != 4) return GM_EXCEPTION;
    if (!CheckAll(t, 0, n, GM_VEC2)) return GM_EXCEPTION;
    if (n == 2)
        DrawRectTexCoords(V2Param(t, 0), V2Param(t, 1));
    else
        DrawRectTexCoords(V2Param(t, 0), V2Param(t, 1), V2Param(t, 2), V2Param(t, 3));
    return GM_OK;
}

// Centre v2, then `floats` float parameters, then an optional segment count.
bool RoundArgs(gmThread* t, int floats, float* f, int* segments) {
    if (!gmCheckParam(t, 0, GM_VEC2)) return false;
    if (!CheckAll(t, 1, 1 + floats, GM_FLOAT)) return false;
    for (int i = 0; i < floats; ++i) f[i] = t->Param(1 + i).m_float;
    return ReadOptionalIntParam(t, 1 + floats, segments, kDefaultSegments);
}

int GfxDrawCircle(gmThread* t) {
    float f[1];
    int segments;
    if (!RoundArgs(t, 1, f, &segments)) return GM_EXCEPTION;
    DrawCircle(V2Param(t, 0), f[0], segments);
    return GM_OK;
}

int GfxDrawCircleWire(gmThread* t) {
    float f[1];
    int segments;
    if (!RoundArgs(t, 1, f, &segments)) return GM_EXCEPTION;
    DrawCircleWire(V2Param(t, 0), f[0], segments);
    return GM_OK;
}

int GfxDrawDonut(gmThread* t) {
    float f[2];
    int segments;
    if (!RoundArgs(t, 2, f, &segments)) return GM_EXCEPTION;
    DrawDonut(V2Param(t, 0), f[0], f[1], segments);
    return GM_OK;
}

int GfxDrawArc(gmThread* t) {
    float f[3];
    int segments;
    if (!RoundArgs(t, 3, f, &segments)) return GM_EXCEPTION;
    DrawArc(V2Param(t, 0), f[0], f[1], f[2], segments);
    return GM_OK;
}

int GfxDrawTriangle(gmThread* t) {
    if (!gmCheckNumParams(t, 3)) return GM_EXCEPTION;
    const int kind = t->ParamType(0);
    if (kind != GM_VEC2 && kind != GM_VEC3) return GM_EXCEPTION;
    if (!CheckAll(t, 1, 3, kind)) return GM_EXCEPTION;
    if (kind == GM_VEC2)
        DrawTriangle(V2Param(t, 0), V2Param(t, 1), V2Param(t, 2));
    else
        DrawTriangle(V3Param(t, 0), V3Param(t, 1), V3Param(t, 2));
    return GM_OK;
}

int GfxDrawCube(gmThread* t) {
    if (!gmCheckNumParams(t, 1) || !gmCheckParam(t, 0, GM_VEC3)) return GM_EXCEPTION;
    DrawCube(V3Param(t, 0));
    return GM_OK;
}

int GfxDrawCubeWire(gmThread* t) {
    if (!gmCheckNumParams(t, 1) || !gmCheckParam(t, 0, GM_VEC3)) return GM_EXCEPTION;
    DrawCubeWire(V3Param(t, 0));
    return GM_OK;
}

int GfxDrawScreenUV(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 0) {
        DrawScreenUV();
        return GM_OK;
    }
    if (n != 2) return GM_EXCEPTION;
    if (!CheckAll(t, 0, 2, GM_VEC2)) return GM_EXCEPTION;
    DrawScreenUV(V2Param(t, 0), V2Param(t, 1));
    return GM_OK;
}

int GfxDrawMayaPlane(gmThread* t) {
    float cells;
    if (!ReadNumberArg(t, &cells)) return GM_EXCEPTION;
    DrawMayaPlane(gmFloatToIntOrZero(cells));
    return GM_OK;
}

// ---------------------------------------------------------------- state

int Scissor(gmThread* t) {
    int r[4];
    if (!ReadIntRect(t, r)) return GM_EXCEPTION;
    g_renderer->SetScissor(r[0], r[1], r[2], r[3]);
    return GM_OK;
}

int Viewport(gmThread* t) {
    int r[4];
    if (!ReadIntRect(t, r)) return GM_EXCEPTION;
    g_renderer->SetViewport(r[0], r[1], r[2], r[3]);
    return GM_OK;
}

int Present(gmThread*) {
    if (g_window) g_window->Present();
    return GM_OK;
}

int Vertex(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 1) {
        // Another type is accepted and emits nothing.
        if (t->ParamType(0) == GM_VEC3) {
            const Vec3 v = V3Param(t, 0);
            EmitVertex(v.x, v.y, v.z);
        } else if (t->ParamType(0) == GM_VEC2) {
            const Vec2 v = V2Param(t, 0);
            EmitVertex(v.x, v.y);
        }
        return GM_OK;
    }
    if (n != 2 && n != 3) return GM_EXCEPTION;
    if (!CheckNumbers(t, 0, n)) return GM_EXCEPTION;
    if (n == 2)
        EmitVertex(gmToFloat(t->Param(0)), gmToFloat(t->Param(1)));
    else
        EmitVertex(gmToFloat(t->Param(0)), gmToFloat(t->Param(1)), gmToFloat(t->Param(2)));
    return GM_OK;
}

int TexCoord(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 1) {
        if (t->ParamType(0) != GM_VEC2) return GM_EXCEPTION;
        const Vec2 uv = V2Param(t, 0);
        EmitTexCoord(uv.x, uv.y);
        return GM_OK;
    }
    if (n != 2) return GM_EXCEPTION;
    if (!CheckNumbers(t, 0, 2)) return GM_EXCEPTION;
    EmitTexCoord(gmToFloat(t->Param(0)), gmToFloat(t->Param(1)));
    return GM_OK;
}

int BeginShape(gmThread* t) {
    int primitive;
    if (!ReadIntArg(t, &primitive)) return GM_EXCEPTION;
    // Reported, but the call goes on: GL itself refuses the value.
    if (primitive < GL_POINTS || primitive > GL_POLYGON)
        gmLog(t->GetMachine(), "Invalid draw primtive type: 0x%X", static_cast<unsigned>(primitive));
    BeginPrimitive(static_cast<uint32_t>(primitive));
    return GM_OK;
}

int EndShape(gmThread*) {
    EndPrimitive();
    return GM_OK;
}

int Clear(gmThread* t) {
    int mask;
    if (!ReadIntArg(t, &mask)) return GM_EXCEPTION;
    ClearTargets(static_cast<uint32_t>(mask));
    return GM_OK;
}

int ClearDepth(gmThread* t) {
    float depth;
    if (!ReadNumberArg(t, &depth)) return GM_EXCEPTION;
    g_renderer->SetClearDepth(depth);
    return GM_OK;
}

int ClearColor(gmThread* t) {
    float c[4];
    bool withAlpha;
    if (!ReadColor(t, c, &withAlpha)) return GM_EXCEPTION;
    g_renderer->SetClearColor(c[0], c[1], c[2], c[3]);
    return GM_OK;
}

int SetMatrixMode(gmThread* t) {
    int mode;
    if (!ReadIntArg(t, &mode)) return GM_EXCEPTION;
    MatrixMode(static_cast<uint32_t>(mode));
    return GM_OK;
}

int Identity(gmThread*) {
    MatrixIdentity();
    return GM_OK;
}

int Rotate(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 2) {
        if (!gmCheckParam(t, 0, GM_FLOAT_OR_INT) || !gmCheckParam(t, 1, GM_VEC3)) return GM_EXCEPTION;
        const Vec3 axis = V3Param(t, 1);
        MatrixRotate(gmToFloat(t->Param(0)), axis.x, axis.y, axis.z);
        return GM_OK;
    }
    if (n != 4) return GM_EXCEPTION;
    if (!CheckNumbers(t, 0, 4)) return GM_EXCEPTION;
    MatrixRotate(gmToFloat(t->Param(0)), gmToFloat(t->Param(1)), gmToFloat(t->Param(2)), gmToFloat(t->Param(3)));
    return GM_OK;
}

// The one-vector and two- or three-number forms of Translate and Scale; the
// third component defaults to `z`. A single number is Scale's alone.
bool ReadXyz(gmThread* t, float z, bool singleNumber, Vec3* out) {
    const int n = t->GetNumParams();
    if (n == 1) {
        switch (t->ParamType(0)) {
        case GM_VEC3:
            *out = V3Param(t, 0);
            return true;
        case GM_VEC2:
            *out = {V2Param(t, 0).x, V2Param(t, 0).y, z};
            return true;
        case GM_INT:
        case GM_FLOAT:
            if (!singleNumber) return false;
            out->x = out->y = out->z = gmToFloat(t->Param(0));
            return true;
        default:
            return false;
        }
    }
    if (n != 2 && n != 3) return false;
    if (!CheckNumbers(t, 0, n)) return false;
    *out = {gmToFloat(t->Param(0)), gmToFloat(t->Param(1)), n == 3 ? gmToFloat(t->Param(2)) : z};
    return true;
}

int Translate(gmThread* t) {
    Vec3 v;
    if (!ReadXyz(t, 0.0f, false, &v)) return GM_EXCEPTION;
    MatrixTranslate(v.x, v.y, v.z);
    return GM_OK;
}

int Scale(gmThread* t) {
    Vec3 v;
    if (!ReadXyz(t, 1.0f, true, &v)) return GM_EXCEPTION;
    MatrixScale(v.x, v.y, v.z);
    return GM_OK;
}

int PushMatrix(gmThread*) {
    MatrixPush();
    return GM_OK;
}

int PopMatrix(gmThread*) {
    MatrixPop();
    return GM_OK;
}

int SetLineWidth(gmThread* t) {
    float width;
    if (!ReadNumberArg(t, &width)) return GM_EXCEPTION;
    // Written so that NaN also becomes the smallest width.
    g_renderer->SetLineWidth(width > 0.01f ? width : 0.01f);
    return GM_OK;
}

int SetPointSize(gmThread* t) {
    float size;
    if (!ReadNumberArg(t, &size)) return GM_EXCEPTION;
    g_renderer->SetPointSize(size);
    return GM_OK;
}

int SetBlendFunc(gmThread* t) {
    if (!gmCheckNumParams(t, 2)) return GM_EXCEPTION;
    if (!CheckAll(t, 0, 2, GM_INT)) return GM_EXCEPTION;
    g_renderer->SetBlendFunc(static_cast<uint32_t>(t->ParamInt(0)), static_cast<uint32_t>(t->ParamInt(1)));
    return GM_OK;
}

int SetWireFrame(gmThread* t) {
    if (!gmCheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    int face;
    if (!ReadOptionalIntParam(t, 1, &face, GL_FRONT_AND_BACK)) return GM_EXCEPTION;
    g_renderer->SetPolygonMode(static_cast<uint32_t>(face), t->ParamInt(0) != 0 ? GL_LINE : GL_FILL);
    return GM_OK;
}

int DepthMask(gmThread* t) {
    int on;
    if (!ReadIntArg(t, &on)) return GM_EXCEPTION;
    g_renderer->SetDepthMask(on != 0);
    return GM_OK;
}

int CullFace(gmThread* t) {
    int face;
    if (!ReadIntArg(t, &face)) return GM_EXCEPTION;
    g_renderer->SetCullFace(static_cast<uint32_t>(face));
    return GM_OK;
}

int Color(gmThread* t) {
    float c[4];
    bool withAlpha;
    if (!ReadColor(t, c, &withAlpha)) return GM_EXCEPTION;
    if (withAlpha)
        SetColor(c[0], c[1], c[2], c[3]);
    else
        SetColor(c[0], c[1], c[2]);
    return GM_OK;
}

int Enable(gmThread* t) {
    int cap;
    if (!ReadIntArg(t, &cap)) return GM_EXCEPTION;
    g_renderer->SetEnabled(static_cast<uint32_t>(cap), true);
    return GM_OK;
}

int Disable(gmThread* t) {
    int cap;
    if (!ReadIntArg(t, &cap)) return GM_EXCEPTION;
    g_renderer->SetEnabled(static_cast<uint32_t>(cap), false);
    return GM_OK;
}

int LoadObjVbo(gmThread* t) {
    if (!gmCheckParam(t, 0, GM_STRING)) return GM_EXCEPTION;
    int swapYZ, flatNormals;
    if (!ReadOptionalIntParam(t, 1, &swapYZ, 0)) return GM_EXCEPTION;
    if (!ReadOptionalIntParam(t, 2, &flatNormals, 0)) return GM_EXCEPTION;
    // A file that cannot be read or holds no triangles gives null, and a
    // console line that says why.
    std::string why;
    Vbo* vbo = LoadObj(t->ParamString(0), swapYZ != 0, flatNormals != 0, &why);
    if (!vbo) {
        ConsoleNotice("LoadObjVbo: cannot load '%s': %s", t->ParamString(0), why.c_str());
        t->PushNull();
        return GM_OK;
    }
    PushEngineObject(t, vbo);
    return GM_OK;
}

const gmFunctionEntry kGfxLibrary[] = {
    {"BeginDefaultShader", BeginDefaultShader, nullptr},
    {"EndDefaultShader", EndDefaultShader, nullptr},
    {"DrawLine", GfxDrawLine, nullptr},
    {"DrawSpline", GfxDrawSpline, nullptr},
    {"DrawRect", GfxDrawRect, nullptr},
    {"DrawRectWire", GfxDrawRectWire, nullptr},
    {"DrawRectTexCoords", GfxDrawRectTexCoords, nullptr},
    {"DrawCircle", GfxDrawCircle, nullptr},
    {"DrawCircleWire", GfxDrawCircleWire, nullptr},
    {"DrawDonut", GfxDrawDonut, nullptr},
    {"DrawArc", GfxDrawArc, nullptr},
    {"DrawTriangle", GfxDrawTriangle, nullptr},
    {"DrawCube", GfxDrawCube, nullptr},
    {"DrawCubeWire", GfxDrawCubeWire, nullptr},
    {"DrawScreenUV", GfxDrawScreenUV, nullptr},
    {"DrawMayaPlane", GfxDrawMayaPlane, nullptr},
    {"Scissor", Scissor, nullptr},
    {"Viewport", Viewport, nullptr},
    {"Present", Present, nullptr},
    {"Vertex", Vertex, nullptr},
    {"TexCoord", TexCoord, nullptr},
    {"BeginShape", BeginShape, nullptr},
    {"EndShape", EndShape, nullptr},
    {"Clear", Clear, nullptr},
    {"ClearDepth", ClearDepth, nullptr},
    {"ClearColor", ClearColor, nullptr},
    {"SetMatrixMode", SetMatrixMode, nullptr},
    {"Identity", Identity, nullptr},
    {"Rotate", Rotate, nullptr},
    {"Translate", Translate, nullptr},
    {"Scale", Scale, nullptr},
    {"PushMatrix", PushMatrix, nullptr},
    {"PopMatrix", PopMatrix, nullptr},
    {"SetLineWidth", SetLineWidth, nullptr},
    {"SetPointSize", SetPointSize, nullptr},
    {"SetBlendFunc", SetBlendFunc, nullptr},
    {"SetWireFrame", SetWireFrame, nullptr},
    {"DepthMask", DepthMask, nullptr},
    {"CullFace", CullFace, nullptr},
    {"Color", Color, nullptr},
    {"Enable", Enable, nullptr},
    {"Disable", Disable, nullptr},
    {"LoadObjVbo", LoadObjVbo, nullptr},
};
static_assert(gmCountOf(kGfxLibrary) == 43, "Gfx has 43 functions");

}  // namespace

void RegisterGfxLibrary(gmMachine* machine) {
    gmAddLibrary(machine, "Gfx", kGfxLibrary);
}

}  // namespace velm
