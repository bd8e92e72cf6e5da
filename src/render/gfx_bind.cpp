/*
 * Turns script calls into drawing and GL state changes. A native function reads its parameters
 * from the gmThread, forwards them to a primitive, an immediate-mode wrapper or g_renderer, and
 * returns GM_OK, or GM_EXCEPTION when the parameters do not fit. ReadIntRect, ReadColor, ReadRound
 * and ReadXyz reduce several parameter forms to one, so the functions behind them need no cases of
 * their own. The renderer must exist before a script calls a function that uses it.
 */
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
#include "render/vec.h"

namespace velm {

namespace {

// (pos v2, size v2) or (x, y, w, h numbers), truncated to integers; other
// counts fail without a message. Scissor and Viewport.
bool ReadIntRect(gmThread* t, int out[4]) {
    const int n = t->GetNumParams();
    float f[4];
    if (n == 2) {
        Vec2 pos, size;
        if (!gmCheckV2(t, 0, &pos) || !gmCheckV2(t, 1, &size)) return false;
        f[0] = pos.x, f[1] = pos.y, f[2] = size.x, f[3] = size.y;
    } else if (n == 4) {
        for (int i = 0; i < 4; ++i)
            if (!gmCheckNumber(t, i, &f[i])) return false;
    } else {
        return false;
    }
    // Position and size are truncated separately, so the far edge can lose a pixel: x 10.9 with
    // width 99.5 ends at 10 + 99 = 109, not 110.
    for (int i = 0; i < 4; ++i) out[i] = gmFloatToIntOrZero(f[i]);
    return true;
}

// (rgb v3), (rgb v3, a), (r, g, b) or (r, g, b, a); alpha 1 when not given.
// *withAlpha tells the four-component forms apart. Color and ClearColor.
bool ReadColor(gmThread* t, float c[4], bool* withAlpha) {
    const int n = t->GetNumParams();
    // Stored before the parameters are read, so the forms without alpha keep it and the others
    // overwrite it. On a false return neither c nor *withAlpha may be used.
    c[3] = 1.0f;
    if (n == 1 || n == 2) {
        Vec3 rgb;
        if (!gmCheckV3(t, 0, &rgb)) return false;
        if (n == 2 && !gmCheckNumber(t, 1, &c[3])) return false;
        c[0] = rgb.x, c[1] = rgb.y, c[2] = rgb.z;
    } else if (n == 3 || n == 4) {
        for (int i = 0; i < n; ++i)
            if (!gmCheckNumber(t, i, &c[i])) return false;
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

// The v2 and v3 forms of DrawLine, DrawSpline and DrawTriangle, chosen by
// parameter 0: V is the vector and CheckV the family's check for it.
template <class V, bool (*CheckV)(gmThread*, int, V*)>
int DrawLineOf(gmThread* t) {
    V a, b;
    if (!CheckV(t, 0, &a) || !CheckV(t, 1, &b)) return GM_EXCEPTION;
    DrawLine(a, b);
    return GM_OK;
}

int GfxDrawLine(gmThread* t) {
    if (!gmCheckNumParams(t, 2)) return GM_EXCEPTION;
    switch (t->ParamType(0)) {
    case GM_VEC2: return DrawLineOf<Vec2, gmCheckV2<Vec2>>(t);
    case GM_VEC3: return DrawLineOf<Vec3, gmCheckV3<Vec3>>(t);
    default: return GM_EXCEPTION;
    }
}

// Four control points, then an optional start, end and segment count. With the points alone the
// curve runs from 0 to 1 in kDefaultSegments pieces. The count is not fixed because the last three
// may be absent.
template <class V, bool (*CheckV)(gmThread*, int, V*)>
int DrawSplineOf(gmThread* t) {
    V p[4];
    for (int i = 0; i < 4; ++i)
        if (!CheckV(t, i, &p[i])) return GM_EXCEPTION;
    float tStart, tEnd;
    int segments;
    if (!gmOptFloat(t, 4, &tStart, 0.0f) || !gmOptFloat(t, 5, &tEnd, 1.0f) ||
        !gmOptInt(t, 6, &segments, kDefaultSegments))
        return GM_EXCEPTION;
    DrawSpline(p[0], p[1], p[2], p[3], tStart, tEnd, segments);
    return GM_OK;
}

int GfxDrawSpline(gmThread* t) {
    switch (t->ParamType(0)) {
    case GM_VEC2: return DrawSplineOf<Vec2, gmCheckV2<Vec2>>(t);
    case GM_VEC3: return DrawSplineOf<Vec3, gmCheckV3<Vec3>>(t);
    default: return GM_EXCEPTION;
    }
}

int GfxDrawRect(gmThread* t) {
    Vec2 pos, size;
    if (!gmCheckNumParams(t, 2) || !gmCheckV2(t, 0, &pos) || !gmCheckV2(t, 1, &size)) return GM_EXCEPTION;
    DrawRect(pos, size);
    return GM_OK;
}

int GfxDrawRectWire(gmThread* t) {
    Vec2 pos, size;
    if (!gmCheckNumParams(t, 2) || !gmCheckV2(t, 0, &pos) || !gmCheckV2(t, 1, &size)) return GM_EXCEPTION;
    DrawRectWire(pos, size);
    return GM_OK;
}

int GfxDrawRectTexCoords(gmThread* t) {
    const int n = t->GetNumParams();
    // This test also bounds the loop below: n is 2 or 4 and cannot run past the four slots of v.
    if (n != 2 && n != 4) return GM_EXCEPTION;
    Vec2 v[4];
    for (int i = 0; i < n; ++i)
        if (!gmCheckV2(t, i, &v[i])) return GM_EXCEPTION;
    if (n == 2)
        DrawRectTexCoords(v[0], v[1]);
    else
        DrawRectTexCoords(v[0], v[1], v[2], v[3]);
    return GM_OK;
}

// The round shapes' form: centre v2, then `floats` float parameters, then an
// optional segment count.
bool ReadRound(gmThread* t, int floats, Vec2* centre, float* f, int* segments) {
    // The caller's f must have room for `floats` values. The segment count follows directly after
    // them: DrawArc asks for 3 floats, so they are parameters 1 to 3 and the count is parameter 4,
    // while DrawCircle finds its count at parameter 2.
    if (!gmCheckV2(t, 0, centre)) return false;
    for (int i = 0; i < floats; ++i)
        if (!gmCheckFloat(t, 1 + i, &f[i])) return false;
    return gmOptInt(t, 1 + floats, segments, kDefaultSegments);
}

int GfxDrawCircle(gmThread* t) {
    Vec2 centre;
    float f[1];
    int segments;
    if (!ReadRound(t, 1, &centre, f, &segments)) return GM_EXCEPTION;
    DrawCircle(centre, f[0], segments);
    return GM_OK;
}

int GfxDrawCircleWire(gmThread* t) {
    Vec2 centre;
    float f[1];
    int segments;
    if (!ReadRound(t, 1, &centre, f, &segments)) return GM_EXCEPTION;
    DrawCircleWire(centre, f[0], segments);
    return GM_OK;
}

int GfxDrawDonut(gmThread* t) {
    Vec2 centre;
    float f[2];
    int segments;
    if (!ReadRound(t, 2, &centre, f, &segments)) return GM_EXCEPTION;
    DrawDonut(centre, f[0], f[1], segments);
    return GM_OK;
}

int GfxDrawArc(gmThread* t) {
    Vec2 centre;
    float f[3];
    int segments;
    if (!ReadRound(t, 3, &centre, f, &segments)) return GM_EXCEPTION;
    DrawArc(centre, f[0], f[1], f[2], segments);
    return GM_OK;
}

template <class V, bool (*CheckV)(gmThread*, int, V*)>
int DrawTriangleOf(gmThread* t) {
    V a, b, c;
    if (!CheckV(t, 0, &a) || !CheckV(t, 1, &b) || !CheckV(t, 2, &c)) return GM_EXCEPTION;
    DrawTriangle(a, b, c);
    return GM_OK;
}

int GfxDrawTriangle(gmThread* t) {
    if (!gmCheckNumParams(t, 3)) return GM_EXCEPTION;
    switch (t->ParamType(0)) {
    case GM_VEC2: return DrawTriangleOf<Vec2, gmCheckV2<Vec2>>(t);
    case GM_VEC3: return DrawTriangleOf<Vec3, gmCheckV3<Vec3>>(t);
    default: return GM_EXCEPTION;
    }
}

int GfxDrawCube(gmThread* t) {
    Vec3 size;
    if (!gmCheckNumParams(t, 1) || !gmCheckV3(t, 0, &size)) return GM_EXCEPTION;
    DrawCube(size);
    return GM_OK;
}

int GfxDrawCubeWire(gmThread* t) {
    Vec3 size;
    if (!gmCheckNumParams(t, 1) || !gmCheckV3(t, 0, &size)) return GM_EXCEPTION;
    DrawCubeWire(size);
    return GM_OK;
}

int GfxDrawScreenUV(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 0) {
        DrawScreenUV();
        return GM_OK;
    }
    if (n != 2) return GM_EXCEPTION;
    Vec2 uvMin, uvMax;
    if (!gmCheckV2(t, 0, &uvMin) || !gmCheckV2(t, 1, &uvMax)) return GM_EXCEPTION;
    DrawScreenUV(uvMin, uvMax);
    return GM_OK;
}

int GfxDrawMayaPlane(gmThread* t) {
    // Read as a number rather than an integer, so a script may pass a float: 10.7 gives 10 cells.
    float cells;
    if (!gmCheckNumParams(t, 1) || !gmCheckNumber(t, 0, &cells)) return GM_EXCEPTION;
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
    // Without a window the call still succeeds and simply shows nothing.
    if (g_window) g_window->Present();
    return GM_OK;
}

// One parameter is chosen by its type, two or three numbers by their count. The two-component
// forms end in glVertex2f, which places the vertex at z = 0.
int Vertex(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 1) {
        // Another type is accepted and emits nothing.
        if (t->ParamType(0) == GM_VEC3) {
            Vec3 v;
            if (!gmCheckV3(t, 0, &v)) return GM_EXCEPTION;
            EmitVertex(v.x, v.y, v.z);
        } else if (t->ParamType(0) == GM_VEC2) {
            Vec2 v;
            if (!gmCheckV2(t, 0, &v)) return GM_EXCEPTION;
            EmitVertex(v.x, v.y);
        }
        return GM_OK;
    }
    if (n != 2 && n != 3) return GM_EXCEPTION;
    float f[3];
    for (int i = 0; i < n; ++i)
        if (!gmCheckNumber(t, i, &f[i])) return GM_EXCEPTION;
    if (n == 2)
        EmitVertex(f[0], f[1]);
    else
        EmitVertex(f[0], f[1], f[2]);
    return GM_OK;
}

int TexCoord(gmThread* t) {
    const int n = t->GetNumParams();
    if (n == 1) {
        // Stricter than Vertex: a single parameter that is not a v2 raises an exception instead of
        // being passed over.
        if (t->ParamType(0) != GM_VEC2) return GM_EXCEPTION;
        Vec2 uv;
        if (!gmCheckV2(t, 0, &uv)) return GM_EXCEPTION;
        EmitTexCoord(uv.x, uv.y);
        return GM_OK;
    }
    if (n != 2) return GM_EXCEPTION;
    float u, v;
    if (!gmCheckNumber(t, 0, &u) || !gmCheckNumber(t, 1, &v)) return GM_EXCEPTION;
    EmitTexCoord(u, v);
    return GM_OK;
}

// Must be paired with EndShape. Between the two GL accepts only per-vertex calls such as Vertex,
// TexCoord and Color; matrix changes and state setters there fail with GL_INVALID_OPERATION.
int BeginShape(gmThread* t) {
    int primitive;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &primitive)) return GM_EXCEPTION;
    // Reported, but the call goes on: GL itself refuses the value.
    if (primitive < GL_POINTS || primitive > GL_POLYGON)
        gmLog(t->GetMachine(), "Invalid draw primtive type: 0x%X", static_cast<unsigned>(primitive));
    // For a value outside the range glBegin records GL_INVALID_ENUM and opens no shape, so the
    // matching EndShape then records an error as well.
    BeginPrimitive(static_cast<uint32_t>(primitive));
    return GM_OK;
}

int EndShape(gmThread*) {
    EndPrimitive();
    return GM_OK;
}

// The mask goes to glClear unchanged. ClearColor and ClearDepth must come first, since they only
// set the values that this call writes. GL also applies the scissor box, when its test is enabled,
// and the depth mask: with depth writes off, the depth buffer keeps its contents.
int Clear(gmThread* t) {
    int mask;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &mask)) return GM_EXCEPTION;
    ClearTargets(static_cast<uint32_t>(mask));
    return GM_OK;
}

int ClearDepth(gmThread* t) {
    float depth;
    if (!gmCheckNumParams(t, 1) || !gmCheckNumber(t, 0, &depth)) return GM_EXCEPTION;
    g_renderer->SetClearDepth(depth);
    return GM_OK;
}

int ClearColor(gmThread* t) {
    float c[4];
    bool withAlpha;
    if (!ReadColor(t, c, &withAlpha)) return GM_EXCEPTION;
    // withAlpha is not consulted, because c[3] already holds 1 for the forms without alpha.
    g_renderer->SetClearColor(c[0], c[1], c[2], c[3]);
    return GM_OK;
}

// Selects the stack that Identity, Rotate, Translate, Scale, PushMatrix and PopMatrix work on
// until the next mode change.
int SetMatrixMode(gmThread* t) {
    int mode;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &mode)) return GM_EXCEPTION;
    MatrixMode(static_cast<uint32_t>(mode));
    return GM_OK;
}

int Identity(gmThread*) {
    MatrixIdentity();
    return GM_OK;
}

// The angle comes first, in degrees, then the axis as one v3 or as three numbers; the count tells
// the forms apart. The axis need not have length 1, since glRotatef normalizes it.
int Rotate(gmThread* t) {
    const int n = t->GetNumParams();
    float angle;
    Vec3 axis;
    if (n == 2) {
        if (!gmCheckNumber(t, 0, &angle) || !gmCheckV3(t, 1, &axis)) return GM_EXCEPTION;
    } else if (n == 4) {
        if (!gmCheckNumber(t, 0, &angle) || !gmCheckNumber(t, 1, &axis.x) || !gmCheckNumber(t, 2, &axis.y) ||
            !gmCheckNumber(t, 3, &axis.z))
            return GM_EXCEPTION;
    } else {
        return GM_EXCEPTION;
    }
    MatrixRotate(angle, axis.x, axis.y, axis.z);
    return GM_OK;
}

// The one-vector and two- or three-number forms of Translate and Scale; the
// third component defaults to `z`. A single number is Scale's alone.
bool ReadXyz(gmThread* t, float z, bool singleNumber, Vec3* out) {
    const int n = t->GetNumParams();
    if (n == 1) {
        switch (t->ParamType(0)) {
        case GM_VEC3:
            return gmCheckV3(t, 0, out);
        case GM_VEC2: {
            Vec2 xy;
            if (!gmCheckV2(t, 0, &xy)) return false;
            *out = {xy.x, xy.y, z};
            return true;
        }
        case GM_INT:
        case GM_FLOAT:
            // Scale(2) becomes (2, 2, 2), so `z` plays no part here. Translate passes singleNumber
            // as false and so refuses a lone number.
            if (!singleNumber || !gmCheckNumber(t, 0, &out->x)) return false;
            out->y = out->z = out->x;
            return true;
        default:
            return false;
        }
    }
    if (n != 2 && n != 3) return false;
    // Stored first so that the two-number form keeps it: Translate(3, 4) moves by (3, 4, 0) and
    // Scale(3, 4) scales by (3, 4, 1). A third number overwrites it below.
    out->z = z;
    if (!gmCheckNumber(t, 0, &out->x) || !gmCheckNumber(t, 1, &out->y)) return false;
    return n == 2 || gmCheckNumber(t, 2, &out->z);
}

int Translate(gmThread* t) {
    Vec3 v;
    if (!ReadXyz(t, 0.0f, false, &v)) return GM_EXCEPTION;
    MatrixTranslate(v.x, v.y, v.z);
    return GM_OK;
}

int Scale(gmThread* t) {
    Vec3 v;
    // The default for z is the neutral factor 1; the 0 that suits Translate would flatten
    // everything onto z = 0.
    if (!ReadXyz(t, 1.0f, true, &v)) return GM_EXCEPTION;
    MatrixScale(v.x, v.y, v.z);
    return GM_OK;
}

// Each push needs its PopMatrix under the same matrix mode. GL's stacks have a limited depth, so a
// push left open in a loop ends in GL_STACK_OVERFLOW, and a pop too many gives GL_STACK_UNDERFLOW.
int PushMatrix(gmThread*) {
    MatrixPush();
    return GM_OK;
}

int PopMatrix(gmThread*) {
    MatrixPop();
    return GM_OK;
}

// Zero and negative widths are raised to 0.01 as well; glLineWidth refuses them with
// GL_INVALID_VALUE and would keep the old width.
int SetLineWidth(gmThread* t) {
    float width;
    if (!gmCheckNumParams(t, 1) || !gmCheckNumber(t, 0, &width)) return GM_EXCEPTION;
    // Written so that NaN also becomes the smallest width.
    g_renderer->SetLineWidth(width > 0.01f ? width : 0.01f);
    return GM_OK;
}

int SetPointSize(gmThread* t) {
    float size;
    if (!gmCheckNumParams(t, 1) || !gmCheckNumber(t, 0, &size)) return GM_EXCEPTION;
    g_renderer->SetPointSize(size);
    return GM_OK;
}

int SetBlendFunc(gmThread* t) {
    int src, dst;
    if (!gmCheckNumParams(t, 2) || !gmCheckInt(t, 0, &src) || !gmCheckInt(t, 1, &dst)) return GM_EXCEPTION;
    g_renderer->SetBlendFunc(static_cast<uint32_t>(src), static_cast<uint32_t>(dst));
    return GM_OK;
}

// Nonzero draws polygons as lines, zero fills them. The face is optional and defaults to both
// sides. A call that switches lines off must cover the face they were switched on for: lines set
// for GL_BACK stay if only GL_FRONT is set back to fill.
int SetWireFrame(gmThread* t) {
    int on, face;
    if (!gmCheckInt(t, 0, &on) || !gmOptInt(t, 1, &face, GL_FRONT_AND_BACK)) return GM_EXCEPTION;
    g_renderer->SetPolygonMode(static_cast<uint32_t>(face), on != 0 ? GL_LINE : GL_FILL);
    return GM_OK;
}

int DepthMask(gmThread* t) {
    int on;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &on)) return GM_EXCEPTION;
    g_renderer->SetDepthMask(on != 0);
    return GM_OK;
}

// Only chooses which side is dropped; culling takes effect once GL_CULL_FACE is switched on
// through Enable.
int CullFace(gmThread* t) {
    int face;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &face)) return GM_EXCEPTION;
    g_renderer->SetCullFace(static_cast<uint32_t>(face));
    return GM_OK;
}

int Color(gmThread* t) {
    float c[4];
    bool withAlpha;
    if (!ReadColor(t, c, &withAlpha)) return GM_EXCEPTION;
    // Without alpha the call ends in glColor3f, which sets alpha to 1 itself, so the colour equals
    // the four-component form with alpha 1.
    if (withAlpha)
        SetColor(c[0], c[1], c[2], c[3]);
    else
        SetColor(c[0], c[1], c[2]);
    return GM_OK;
}

// Goes through the renderer rather than straight to glEnable, so the setting is on record when
// state is saved and restored. Disable does the same.
int Enable(gmThread* t) {
    int cap;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &cap)) return GM_EXCEPTION;
    g_renderer->SetEnabled(static_cast<uint32_t>(cap), true);
    return GM_OK;
}

int Disable(gmThread* t) {
    int cap;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &cap)) return GM_EXCEPTION;
    g_renderer->SetEnabled(static_cast<uint32_t>(cap), false);
    return GM_OK;
}

int LoadObjVbo(gmThread* t) {
    const char* path;
    int swapYZ, flatNormals;
    if (!gmCheckString(t, 0, &path) || !gmOptInt(t, 1, &swapYZ, 0) || !gmOptInt(t, 2, &flatNormals, 0))
        return GM_EXCEPTION;
    // A file that cannot be read or holds no triangles gives null, and a
    // console line that says why.
    std::string why;
    Vbo* vbo = LoadObj(path, swapYZ != 0, flatNormals != 0, &why);
    // A failed load is an ordinary result for the script: the call returns GM_OK with null, which
    // the script must test before using the buffer. Only parameters of the wrong type raise an
    // exception.
    if (!vbo) {
        ConsoleNotice("LoadObjVbo: cannot load '%s': %s", path, why.c_str());
        t->PushNull();
        return GM_OK;
    }
    PushEngineObject(t, vbo);
    return GM_OK;
}

// The script name comes first, then the function behind it. The drawing rows point to the
// Gfx-prefixed wrappers, because the plain names, such as DrawLine, are the C++ primitives those
// wrappers call.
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
// Stops the build when a row is added or lost without this number being changed too.
static_assert(gmCountOf(kGfxLibrary) == 43, "Gfx has 43 functions");

}  // namespace

void RegisterGfxLibrary(gmMachine* machine) {
    gmAddLibrary(machine, "Gfx", kGfxLibrary);
}

}  // namespace velm
