// The drawing library and the rendering types as scripts see them: every
// argument form and message, run through script text on a real GL context,
// and what the calls do to GL state, to what GL draws and to the objects.
#include <gtest/gtest.h>

#include "arg_case.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gl_env.h"
#include "host/bindings.h"
#include "render/camera.h"
#include "render/camera_bind.h"
#include "render/font.h"
#include "render/font_bind.h"
#include "render/gfx_bind.h"
#include "render/line_graph.h"
#include "render/line_graph_bind.h"
#include "render/obj_loader.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/texture_bind.h"
#include "render/texture_cache.h"
#include "render/vbo.h"
#include "render/vbo_bind.h"
#include "script/machine.h"
#include "script/lib/standard_libs.h"
#include "script/string_object.h"
#include "script/user_object.h"

using namespace velm;
using namespace velm_test;

namespace {

// Scripts see this path as the global F. It serves both as a texture file and as the sheet for a
// font with 6 by 13 cells.
const char* const kFontSheet = "common/img/font/droid_6x13.png";

// A quad and a triangle with texture coordinates and normals.
const char* const kObjText =
    "v 1 2 3\nv 4 5 6\nv 7 9 8\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "vn 0 0 1\n"
    "f 1/1/1 2/2/1 3/3/1 4/1/1\n"
    "f 1 2 3\n";

// The process id in the name keeps two runs of the test program at the same time from writing or
// removing each other's file. Being static, the path is built once and is the same for the writer,
// the scripts and the clean-up.
std::string ObjPath() {
    static const std::string path = "/tmp/velm_script_bind_test_" + std::to_string(getpid()) + ".obj";
    return path;
}

// Scripts run on a machine only after this call: the prelude in Run already needs v2 and v3 from
// the standard libraries. A machine that has been reset goes through it again.
void RegisterRenderLibraries(gmMachine* m) {
    gmRegisterStandardLibraries(m);  // v2, v3, typeId's companions
    RegisterGfxLibrary(m);
    RegisterCam2dType(m);
    RegisterCam3dType(m);
    RegisterTextureType(m);
    RegisterVboType(m);
    RegisterLineGraphType(m);
    RegisterFontType(m);
}

// Holds one script machine per test and the GL state around it. The OBJ file is written once for
// the whole suite, while SetUp builds the machine and the state anew and is also called by hand
// between the rows of the table tests.
class ScriptBind : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // a script loads it.
        std::ofstream(ObjPath()) << kObjText;
    }
    static void TearDownTestSuite() { std::remove(ObjPath().c_str()); }

    // The table tests call this again for each row, so it must be safe to repeat and must undo
    // whatever a row can leave behind. State that a new row changes and that is not reset here or
    // in ResetState leaks into the rows after it.
    void SetUp() override {
        ResetState();
        // State the cases may leave changed that ResetState does not cover.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glLineWidth(1);
        glPointSize(1);
        glDepthMask(GL_TRUE);
        glCullFace(GL_BACK);
        glClearDepth(1);
        glBlendFunc(GL_ONE, GL_ZERO);
        // Unit 0 comes last on purpose: the loop leaves the last unit it visits active, and code
        // that binds a texture without choosing a unit then works on unit 0.
        for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
            glActiveTexture(unit);
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // While an array buffer is bound, GL reads vertex pointers as offsets into it, so a buffer
        // left bound would change what later array drawing means.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        NewMachine();
    }

    // A new machine starts without the globals of the old one. The argument table depends on that
    // to tell whether a row ran to its end.
    void NewMachine() {
        m = std::make_unique<gmMachine>();
        RegisterRenderLibraries(m.get());
    }

    // Runs script text after a prelude of handy values; returns everything
    // logged and clears the log.
    std::string Run(const std::string& text) {
        std::string all = std::string("global A = v2(1.0, 2.0); global B = v3(1.0, 2.0, 3.0);") +
                          "global F = \"" + kFontSheet + "\"; global OBJ = \"" + ObjPath() + "\";\n" + text;
        m->RunText(all.c_str());
        // The log entries are joined without a separator, so tests compare the exact text. An
        // empty result means that nothing was reported, and clearing the log keeps one Run's
        // messages out of the next.
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }

    // Returns the variable itself; callers check m_type before they read a value that depends on
    // it.
    gmVariable Global(const char* name) { return m->GetGlobal(name); }
    float GlobalFloat(const char* name) {
        gmVariable v = Global(name);
        return v.m_type == GM_INT ? float(v.m_int) : v.m_float;
    }
    // Gives the engine object behind a script global, or null when the global holds no user
    // object. The cast does not check T, so the caller has to name the right type. The raw pointer
    // adds no reference: if it must outlive the script's object, wrap it in a StrongHandle.
    template <class T>
    T* GlobalObject(const char* name) {
        gmVariable v = Global(name);
        return v.m_type >= GM_USER ? static_cast<T*>(v.GetUserObject()->m_user) : nullptr;
    }

    // Replaced by each SetUp, so pointers taken from an earlier machine's globals must not be used
    // after it.
    std::unique_ptr<gmMachine> m;
};

// ----------------------------------------------------------- argument table


const ArgCase kArgCases[] = {
    // Functions that take nothing ignore what they are given.
    {"Gfx.BeginDefaultShader(1, \"x\"); Gfx.EndDefaultShader(A)", ""},
    {"Gfx.PushMatrix(1); Gfx.PopMatrix(\"x\"); Gfx.Identity(B)", ""},
    {"Gfx.BeginShape(1); Gfx.EndShape(7)", ""},
    {"Gfx.Present(\"any\", 1)", ""},

    {"Gfx.DrawLine()", "expecting 2 param(s)"},
    {"Gfx.DrawLine(A)", "expecting 2 param(s)"},
    {"Gfx.DrawLine(A, B)", "expecting param 1 as vec2"},
    {"Gfx.DrawLine(B, A)", "expecting param 1 as vec3"},
    {"Gfx.DrawLine(1, 2)", "-"},
    {"Gfx.DrawLine(A, A)", ""},
    {"Gfx.DrawLine(B, B)", ""},

    {"Gfx.DrawSpline()", "-"},
    {"Gfx.DrawSpline(1, A, A, A)", "-"},
    {"Gfx.DrawSpline(A, A, A, B)", "expecting param 3 as vec2"},
    {"Gfx.DrawSpline(A, 1, A, A)", "expecting param 1 as vec2"},
    {"Gfx.DrawSpline(B, B, A, B)", "expecting param 2 as vec3"},
    {"Gfx.DrawSpline(A, A)", "expecting param 2 as vec2"},
    {"Gfx.DrawSpline(A, A, A, A)", ""},
    {"Gfx.DrawSpline(B, B, B, B, 0.25, 0.5, 4)", ""},
    {"Gfx.DrawSpline(A, A, A, A, 0)", "-"},
    {"Gfx.DrawSpline(A, A, A, A, 0.0, 1)", "-"},
    {"Gfx.DrawSpline(A, A, A, A, 0.0, 1.0, 8.0)", "-"},

    {"Gfx.DrawRect(A)", "expecting 2 param(s)"},
    {"Gfx.DrawRect(1, A)", "expecting param 0 as vec2"},
    {"Gfx.DrawRect(A, B)", "expecting param 1 as vec2"},
    {"Gfx.DrawRect(A, A)", ""},
    {"Gfx.DrawRectWire()", "expecting 2 param(s)"},
    {"Gfx.DrawRectWire(A, 2)", "expecting param 1 as vec2"},
    {"Gfx.DrawRectWire(A, A)", ""},

    {"Gfx.DrawRectTexCoords(A)", "-"},
    {"Gfx.DrawRectTexCoords(A, A, A)", "-"},
    {"Gfx.DrawRectTexCoords(A, 1)", "expecting param 1 as vec2"},
    {"Gfx.DrawRectTexCoords(A, A, A, 1)", "expecting param 3 as vec2"},
    {"Gfx.DrawRectTexCoords(1, A)", "expecting param 0 as vec2"},
    {"Gfx.DrawRectTexCoords(A, B, A, A)", "expecting param 1 as vec2"},
    {"Gfx.DrawRectTexCoords(A, A)", ""},
    {"Gfx.DrawRectTexCoords(A, A, A, A)", ""},

    {"Gfx.DrawCircle()", "expecting param 0 as vec2"},
    {"Gfx.DrawCircle(B, 1.0)", "expecting param 0 as vec2"},
    {"Gfx.DrawCircle(A, 1)", "expecting param 1 as float"},
    {"Gfx.DrawCircle(A, 1.0, 8.0)", "-"},
    {"Gfx.DrawCircle(A, 1.0)", ""},
    {"Gfx.DrawCircle(A, 1.0, 8)", ""},
    {"Gfx.DrawCircleWire(A)", "expecting param 1 as float"},
    {"Gfx.DrawCircleWire(A, 1.0, \"x\")", "-"},
    {"Gfx.DrawCircleWire(A, 1.0, 8)", ""},

    {"Gfx.DrawDonut(1, 1.0, 0.5)", "expecting param 0 as vec2"},
    {"Gfx.DrawDonut(A, 1, 0.5)", "expecting param 1 as float"},
    {"Gfx.DrawDonut(A, 1.0, 2)", "expecting param 2 as float"},
    {"Gfx.DrawDonut(A, 1.0, 0.5, 4.0)", "-"},
    {"Gfx.DrawDonut(A, 1.0, 0.5)", ""},
    {"Gfx.DrawDonut(A, 1.0, 0.5, 4)", ""},

    {"Gfx.DrawArc(A, 1, 0.0, 1.0)", "expecting param 1 as float"},
    {"Gfx.DrawArc(A, 1.0, 0, 1.0)", "expecting param 2 as float"},
    {"Gfx.DrawArc(A, 1.0, 0.0, 1)", "expecting param 3 as float"},
    {"Gfx.DrawArc(A, 1.0, 0.0, 1.0, 4.0)", "-"},
    {"Gfx.DrawArc(A, 1.0, 0.0, 3.14)", ""},
    {"Gfx.DrawArc(A, 1.0, 0.0, 3.14, 4)", ""},

    {"Gfx.DrawTriangle(A, A)", "expecting 3 param(s)"},
    {"Gfx.DrawTriangle(A, A, B)", "expecting param 2 as vec2"},
    {"Gfx.DrawTriangle(B, A, B)", "expecting param 1 as vec3"},
    {"Gfx.DrawTriangle(1, 2, 3)", "-"},
    {"Gfx.DrawTriangle(A, A, A)", ""},
    {"Gfx.DrawTriangle(B, B, B)", ""},

    {"Gfx.DrawCube()", "expecting 1 param(s)"},
    {"Gfx.DrawCube(A)", "expecting param 0 as vec3"},
    {"Gfx.DrawCube(B)", ""},
    {"Gfx.DrawCubeWire()", "expecting 1 param(s)"},
    {"Gfx.DrawCubeWire(1)", "expecting param 0 as vec3"},
    {"Gfx.DrawCubeWire(B)", ""},

    {"Gfx.DrawScreenUV(A)", "-"},
    {"Gfx.DrawScreenUV(A, A, A)", "-"},
    {"Gfx.DrawScreenUV(1, A)", "expecting param 0 as vec2"},
    {"Gfx.DrawScreenUV(A, 1)", "expecting param 1 as vec2"},
    {"Gfx.DrawScreenUV()", ""},
    {"Gfx.DrawScreenUV(A, A)", ""},

    {"Gfx.DrawMayaPlane()", "expecting 1 param(s)"},
    {"Gfx.DrawMayaPlane(\"x\")", "expecting param 0 as float or int"},
    {"Gfx.DrawMayaPlane(2)", ""},
    {"Gfx.DrawMayaPlane(2.9)", ""},

    {"Gfx.Scissor(A)", "-"},
    {"Gfx.Scissor(1, 2, 3)", "-"},
    {"Gfx.Scissor(A, 1)", "expecting param 1 as vec2"},
    {"Gfx.Scissor(1, 2, 3, \"x\")", "expecting param 3 as float or int"},
    {"Gfx.Scissor(1, A, 3, 4)", "expecting param 1 as float or int"},
    {"Gfx.Scissor(A, A)", ""},
    {"Gfx.Scissor(0, 0.5, 10, 10)", ""},
    {"Gfx.Viewport()", "-"},
    {"Gfx.Viewport(B, A)", "expecting param 0 as vec2"},
    {"Gfx.Viewport(A, 1, 2, 3)", "expecting param 0 as float or int"},
    {"Gfx.Viewport(A, A)", ""},

    {"Gfx.Vertex()", "-"},
    {"Gfx.Vertex(1, 2, 3, 4)", "-"},
    {"Gfx.Vertex(1, \"x\")", "expecting param 1 as float or int"},
    {"Gfx.Vertex(1, 2, A)", "expecting param 2 as float or int"},
    {"Gfx.Vertex(\"x\", 2)", "expecting param 0 as float or int"},
    {"Gfx.Vertex(\"a\")", ""},
    {"Gfx.Vertex(A); Gfx.Vertex(B); Gfx.Vertex(1, 2.0); Gfx.Vertex(1, 2, 3)", ""},

    {"Gfx.TexCoord()", "-"},
    {"Gfx.TexCoord(\"a\")", "-"},
    {"Gfx.TexCoord(1, 2, 3)", "-"},
    {"Gfx.TexCoord(0.25, \"x\")", "expecting param 1 as float or int"},
    {"Gfx.TexCoord(A, 1)", "expecting param 0 as float or int"},
    {"Gfx.TexCoord(A); Gfx.TexCoord(1, 0.5)", ""},

    {"Gfx.BeginShape()", "expecting 1 param(s)"},
    {"Gfx.BeginShape(1.0)", "expecting param 0 as int"},
    {"Gfx.BeginShape(9); Gfx.EndShape()", ""},

    {"Gfx.Clear()", "expecting 1 param(s)"},
    {"Gfx.Clear(1.0)", "expecting param 0 as int"},
    {"Gfx.Clear(16384)", ""},
    {"Gfx.ClearDepth()", "expecting 1 param(s)"},
    {"Gfx.ClearDepth(\"x\")", "expecting param 0 as float or int"},
    {"Gfx.ClearDepth(1); Gfx.ClearDepth(0.5)", ""},

    {"Gfx.ClearColor()", "-"},
    {"Gfx.ClearColor(1, 2, 3, 4, 5)", "-"},
    {"Gfx.ClearColor(A)", "expecting param 0 as vec3"},
    {"Gfx.ClearColor(1, 0)", "expecting param 0 as vec3"},
    {"Gfx.ClearColor(B, \"x\")", "expecting param 1 as float or int"},
    {"Gfx.ClearColor(1, 2, \"x\")", "expecting param 2 as float or int"},
    {"Gfx.ClearColor(1, 2, 3, A)", "expecting param 3 as float or int"},
    {"Gfx.ClearColor(\"x\", 2, 3, 4)", "expecting param 0 as float or int"},
    {"Gfx.ClearColor(A, 1)", "expecting param 0 as vec3"},
    {"Gfx.ClearColor(B); Gfx.ClearColor(B, 1); Gfx.ClearColor(1, 0, 0); Gfx.ClearColor(1, 0, 0.5, 1)", ""},
    {"Gfx.Color()", "-"},
    {"Gfx.Color(A)", "expecting param 0 as vec3"},
    {"Gfx.Color(B, A)", "expecting param 1 as float or int"},
    {"Gfx.Color(1, \"x\", 0)", "expecting param 1 as float or int"},
    {"Gfx.Color(B); Gfx.Color(B, 0.5); Gfx.Color(1, 0, 0); Gfx.Color(1, 0, 0, 1)", ""},

    {"Gfx.SetMatrixMode()", "expecting 1 param(s)"},
    {"Gfx.SetMatrixMode(0.5)", "expecting param 0 as int"},
    {"Gfx.SetMatrixMode(5888)", ""},

    {"Gfx.Rotate(1)", "-"},
    {"Gfx.Rotate(1, 2, 3)", "-"},
    {"Gfx.Rotate(1, A)", "expecting param 1 as vec3"},
    {"Gfx.Rotate(\"x\", B)", "expecting param 0 as float or int"},
    {"Gfx.Rotate(1, 2, 3, \"x\")", "expecting param 3 as float or int"},
    {"Gfx.Rotate(A, 2, 3, 4)", "expecting param 0 as float or int"},
    {"Gfx.Rotate(1, \"x\", 3, 4)", "expecting param 1 as float or int"},
    {"Gfx.Rotate(1, 2, B, 4)", "expecting param 2 as float or int"},
    {"Gfx.Rotate(90, B); Gfx.Rotate(90.0, 0, 0, 1)", ""},

    {"Gfx.Translate()", "-"},
    {"Gfx.Translate(\"x\")", "-"},
    {"Gfx.Translate(1)", "-"},
    {"Gfx.Translate(1, 2, 3, 4)", "-"},
    {"Gfx.Translate(1, \"x\")", "expecting param 1 as float or int"},
    {"Gfx.Translate(1.5)", "-"},
    {"Gfx.Translate(A, B)", "expecting param 0 as float or int"},
    {"Gfx.Translate(1, 2, \"x\")", "expecting param 2 as float or int"},
    {"Gfx.Translate(A); Gfx.Translate(B); Gfx.Translate(1, 2); Gfx.Translate(1, 2, 3.0)", ""},
    {"Gfx.Scale()", "-"},
    {"Gfx.Scale(\"x\")", "-"},
    {"Gfx.Scale(1, 2, 3, 4)", "-"},
    {"Gfx.Scale(\"x\", 1, 1)", "expecting param 0 as float or int"},
    {"Gfx.Scale(1, A)", "expecting param 1 as float or int"},
    {"Gfx.Scale(1, 2, B)", "expecting param 2 as float or int"},
    {"Gfx.Scale(2.5)", ""},
    {"Gfx.Scale(2); Gfx.Scale(A); Gfx.Scale(B); Gfx.Scale(1, 2); Gfx.Scale(1, 2, 3)", ""},

    {"Gfx.SetLineWidth()", "expecting 1 param(s)"},
    {"Gfx.SetLineWidth(\"x\")", "expecting param 0 as float or int"},
    {"Gfx.SetLineWidth(0); Gfx.SetLineWidth(2.5)", ""},
    {"Gfx.SetPointSize()", "expecting 1 param(s)"},
    {"Gfx.SetPointSize(A)", "expecting param 0 as float or int"},
    {"Gfx.SetPointSize(2); Gfx.SetPointSize(1.5)", ""},

    {"Gfx.SetBlendFunc(1)", "expecting 2 param(s)"},
    {"Gfx.SetBlendFunc(1.0, 0)", "expecting param 0 as int"},
    {"Gfx.SetBlendFunc(1, 0.0)", "expecting param 1 as int"},
    {"Gfx.SetBlendFunc(770, 771)", ""},

    {"Gfx.SetWireFrame()", "expecting param 0 as int"},
    {"Gfx.SetWireFrame(1.0)", "expecting param 0 as int"},
    {"Gfx.SetWireFrame(1, 1028.0)", "-"},
    {"Gfx.SetWireFrame(0); Gfx.SetWireFrame(1, 1028)", ""},

    {"Gfx.DepthMask()", "expecting 1 param(s)"},
    {"Gfx.DepthMask(\"x\")", "expecting param 0 as int"},
    {"Gfx.DepthMask(1)", ""},
    {"Gfx.CullFace()", "expecting 1 param(s)"},
    {"Gfx.CullFace(1029.0)", "expecting param 0 as int"},
    {"Gfx.CullFace(1029)", ""},
    {"Gfx.Enable()", "expecting 1 param(s)"},
    {"Gfx.Enable(3042.0)", "expecting param 0 as int"},
    {"Gfx.Disable()", "expecting 1 param(s)"},
    {"Gfx.Disable(A)", "expecting param 0 as int"},
    {"Gfx.Enable(3042); Gfx.Disable(3042)", ""},

    {"Gfx.LoadObjVbo()", "expecting param 0 as string"},
    {"Gfx.LoadObjVbo(1)", "expecting param 0 as string"},
    {"Gfx.LoadObjVbo(OBJ, 1.0)", "-"},
    {"Gfx.LoadObjVbo(OBJ, 0, \"y\")", "-"},
    {"Gfx.LoadObjVbo(OBJ); Gfx.LoadObjVbo(OBJ, 1, 1); Gfx.LoadObjVbo(\"no/such/file.obj\")", ""},

    // Cameras: constructors ignore their arguments.
    {"c = Cam2d(1, \"x\"); c.Begin(); c.End(); c.InitScreenSpace(); c.GetPos()", ""},
    {"c = Cam2d(); c.InitScreenSpaceSize()", "expecting 1 param(s)"},
    {"c = Cam2d(); c.InitScreenSpaceSize(1)", "expecting param 0 as vec2"},
    {"c = Cam2d(); c.InitScreenSpaceSize(A)", ""},
    {"c = Cam2d(); c.SetBounds(A)", "expecting 2 param(s)"},
    {"c = Cam2d(); c.SetBounds(1, A)", "expecting param 0 as vec2"},
    {"c = Cam2d(); c.SetBounds(A, B)", "expecting param 1 as vec2"},
    {"c = Cam2d(); c.SetBounds(A, A)", ""},
    {"c = Cam2d(); c.SetPos()", "expecting 1 param(s)"},
    {"c = Cam2d(); c.SetPos(3)", "-"},
    {"c = Cam2d(); c.SetPos(A); c.SetPos(B)", ""},
    {"c = Cam2d(); c.SetPos(A, 1); c.SetPos(B, \"x\")", ""},
    {"c = Cam2d(); c.SetLookAt()", "expecting 1 param(s)"},
    {"c = Cam2d(); c.SetLookAt(A)", "expecting param 0 as vec3"},
    {"c = Cam2d(); c.SetLookAt(B)", ""},
    {"c = Cam2d(); c.SetNearFar()", "expecting 1 param(s)"},
    {"c = Cam2d(); c.SetNearFar(B)", "expecting param 0 as vec2"},
    {"c = Cam2d(); c.SetNearFar(A)", ""},
    {"c = Cam3d(7); c.Begin(); c.End(); c.GetPos()", ""},
    {"c = Cam3d(); c.SetPos()", "expecting 1 param(s)"},
    {"c = Cam3d(); c.SetPos(A)", "expecting param 0 as vec3"},
    {"c = Cam3d(); c.SetPos(B)", ""},
    {"c = Cam3d(); c.SetLookAt(1)", "expecting param 0 as vec3"},
    {"c = Cam3d(); c.SetNearFar(1)", "expecting param 0 as vec2"},
    {"c = Cam3d(); c.SetViewAngle(60.0)", "expecting 2 param(s)"},
    {"c = Cam3d(); c.SetViewAngle(60, 1.5)", "expecting param 0 as float"},
    {"c = Cam3d(); c.SetViewAngle(60.0, 1)", "expecting param 1 as float"},
    {"c = Cam3d(); c.SetViewAngle(60.0, 1.5)", ""},
    // A method called with a `this` of another type fails without a message.
    {"c = Cam2d(); f = c.Begin; d = Cam3d(); d:f()", "-"},
    {"c = Cam2d(); f = c.SetPos; x = 5; x:f(A)", "-"},

    {"t = Texture()", "expecting 1 param(s)"},
    {"t = Texture(5)", "-"},
    {"t = Texture(F, 1); u = Texture(A, \"x\")", ""},
    {"t = Texture(F); t.Bind()", "expecting 1 param(s)"},
    {"t = Texture(F); t.Bind(0.0)", "expecting param 0 as int"},
    {"t = Texture(F); t.Bind(0); t.GenMipMaps(); t.Unbind(); t.Dimen(); t.Width(); t.Height(); t.Id(); t.Filename()",
     ""},
    {"t = Texture(A); f = t.Width; c = Cam2d(); c:f()", "-"},

    {"v = Gfx.LoadObjVbo(OBJ); v.Bind()", "expecting 1 param(s)"},
    {"v = Gfx.LoadObjVbo(OBJ); v.Bind(\"0\")", "expecting param 0 as int"},
    {"v = Gfx.LoadObjVbo(OBJ); v.Bind(0); v.Unbind()", ""},

    // The count is not checked first.
    {"g = LineGraph()", "expecting param 0 as float"},
    {"g = LineGraph(0, 1.0, A)", "expecting param 0 as float"},
    {"g = LineGraph(0.0, 1, A)", "expecting param 1 as float"},
    {"g = LineGraph(0.0, 1.0)", "expecting param 2 as vec2"},
    {"g = LineGraph(0.0, 1.0, B)", "expecting param 2 as vec2"},
    {"g = LineGraph(0.0, 1.0, A, 4.0)", "-"},
    {"g = LineGraph(0.0, 1.0, A); g = LineGraph(0.0, 1.0, A, 4)", ""},
    {"g = LineGraph(0.0, 1.0, A); g.Draw()", "expecting 1 param(s)"},
    {"g = LineGraph(0.0, 1.0, A); g.Draw(1)", "expecting param 0 as vec2"},
    {"g = LineGraph(0.0, 1.0, A); g.DrawBG()", "expecting 1 param(s)"},
    {"g = LineGraph(0.0, 1.0, A); g.DrawBG(B)", "expecting param 0 as vec2"},
    {"g = LineGraph(0.0, 1.0, A); g.PushVal()", "expecting 1 param(s)"},
    {"g = LineGraph(0.0, 1.0, A); g.PushVal(3)", "expecting param 0 as float"},
    {"g = LineGraph(0.0, 1.0, A); g.SetMinVal()", "expecting 1 param(s)"},
    {"g = LineGraph(0.0, 1.0, A); g.SetMinVal(0)", "expecting param 0 as float"},
    {"g = LineGraph(0.0, 1.0, A); g.SetMaxVal(\"1\")", "expecting param 0 as float"},
    {"g = LineGraph(0.0, 1.0, A); g.PushVal(0.5); g.Draw(A); g.DrawBG(A); g.PopVal(); g.PopVal(); g.Clear();"
     "g.SetMinVal(-1.0); g.SetMaxVal(2.0); g.Dimen()",
     ""},

    {"f = Font(F, 6)", "expecting 3 param(s)"},
    {"f = Font(1, 6, 13)", "expecting param 0 as string"},
    {"f = Font(F, 6.0, 13)", "expecting param 1 as int"},
    {"f = Font(F, 6, 13.0)", "expecting param 2 as int"},
    {"f = Font(F, 6, 13); f.Print(\"a\")", "expecting 2 param(s)"},
    {"f = Font(F, 6, 13); f.Print(1, A)", "expecting param 0 as string"},
    {"f = Font(F, 6, 13); f.Print(\"a\", B)", "expecting param 1 as vec2"},
    {"f = Font(F, 6, 13); f.GetTextDimen()", "expecting 1 param(s)"},
    {"f = Font(F, 6, 13); f.GetTextDimen(5)", "expecting param 0 as string"},
    {"f = Font(F, 6, 13); f.Print(\"a\", A); f.GetTextDimen(\"ab\"); f.GetCharHeight(); f.GetCharWidth()", ""},
};

// Runs the table above. A row with an empty expectation must run silently, one with text must stop
// with that message, and one with "-" must stop without a message. The rows also fix the order of
// the checks: DrawLine(A) fails on the count, DrawLine(A, B) takes its form from the first
// argument and then asks for a vec2, and LineGraph() complains about parameter 0 because it does
// not check the count first.
TEST_F(ScriptBind, ArgumentFormsAndMessages) {
    // The table tells "float" from "float or int": DrawCircle(A, 1) is refused because 1 is an
    // int, while Scissor(0, 0.5, 10, 10) mixes both and passes. "As int" refuses a float in the
    // same way, as in Clear(1.0).
    for (const ArgCase& c : kArgCases) {
        // Rows change matrices, bindings and blending, and some stop halfway, so each one needs
        // its own state and machine.
        SetUp();
        // The marker is set behind the call, so it is reached only if the call did not stop the
        // script.
        const std::string log = Run(std::string(c.call) + ";\nglobal g_done = 1;");
        // The machine is new for this row, so g_done can be an int only because this row's script
        // set it.
        const bool done = Global("g_done").m_type == GM_INT;
        ExpectArgCase(c, log, done);
    }
}

// An unknown primitive is reported but does not stop the script. The value is still passed to
// glBegin, and then it depends on GL whether an error follows.
TEST_F(ScriptBind, BeginShapeReportsAnUnknownPrimitiveAndGoesOn) {
    const struct {
        // The rows that GL refuses have no EndShape: no primitive was opened, and a lone glEnd
        // would raise an error of its own. The accepted rows must close theirs, because glGetError
        // may not be called between glBegin and glEnd.
        const char* call;
        const char* message;
        bool refusedByGL;
    } cases[] = {
        // Newer GL knows 0xA to 0xD as primitives (adjacency): glBegin takes them.
        {"Gfx.BeginShape(12); Gfx.EndShape()", "Invalid draw primtive type: 0xC\r\n", false},
        {"Gfx.BeginShape(10); Gfx.EndShape()", "Invalid draw primtive type: 0xA\r\n", false},
        {"Gfx.BeginShape(32)", "Invalid draw primtive type: 0x20\r\n", true},
        {"Gfx.BeginShape(-1)", "Invalid draw primtive type: 0xFFFFFFFF\r\n", true},
    };
    for (const auto& c : cases) {
        SetUp();
        // The whole text is compared, with its line ending and the value in upper-case hex: 12
        // appears as 0xC, and -1 as its 32-bit pattern 0xFFFFFFFF.
        EXPECT_EQ(Run(std::string(c.call) + "; global g_done = 1;"), c.message) << c.call;
        // The marker shows that the script went on past the message.
        EXPECT_EQ(Global("g_done").m_type, GM_INT) << c.call;
        // glBegin was still called with the value.
        EXPECT_EQ(glGetError(), c.refusedByGL ? static_cast<GLenum>(GL_INVALID_ENUM) : GL_NO_ERROR) << c.call;
    }
}

// -------------------------------------------------------------- GL state

struct StateCase {
    // Script text without its last semicolon, which the loop adds.
    const char* call;
    // Read back with glGetFloatv, so flags, enums and matrices can share one table.
    GLenum query;
    // Its length decides how many components are compared: one for a line width, four for a box or
    // colour, sixteen for a matrix.
    std::vector<float> want;
};

// A quarter turn about z in GL's column order. The first four numbers are where the x axis goes,
// here (0, 1, 0), and the next four send y to (-1, 0, 0).
const float kRot90[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// GL stores matrices by column, so the offsets stand in elements 12 to 14 and not at the end of
// each row.
std::vector<float> Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
// The factors sit on the diagonal, in elements 0, 5 and 10. The two-number script form leaves z at
// 1, while Scale(2) scales z too.
std::vector<float> Scaling(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// Checks what each setter leaves in GL. Besides the plain values, the rows pin down conversions:
// line widths of 0 and -4 both become 0.01, and box coordinates lose their fraction toward zero,
// so 30.7 gives 30 and -1.5 gives -1, not -2. SetWireFrame(1) sets both faces to lines, while a
// second argument of 1028 changes the front face alone.
TEST_F(ScriptBind, StateSettersReachGL) {
    // Some rows make a change first so that the second call has something to undo: Color with
    // alpha 0.5 before the vec3 form, DepthMask(0) before DepthMask(7), Enable before Disable.
    // DrawScreenUV appears here for its side effect of leaving the depth test off.
    const StateCase cases[] = {
        {"Gfx.Color(1, 0, 0)", GL_CURRENT_COLOR, {1, 0, 0, 1}},
        {"Gfx.Color(v3(0.0, 1.0, 0.0), 0.5)", GL_CURRENT_COLOR, {0, 1, 0, 0.5f}},
        {"Gfx.Color(0.25, 0.5, 0.75, 0.125)", GL_CURRENT_COLOR, {0.25f, 0.5f, 0.75f, 0.125f}},
        // The three-component forms are glColor3f: alpha becomes 1.
        {"Gfx.Color(0, 0, 0, 0.5); Gfx.Color(v3(0.25, 0.5, 0.75))", GL_CURRENT_COLOR, {0.25f, 0.5f, 0.75f, 1}},
        {"Gfx.ClearColor(v3(1.0, 0.0, 0.0))", GL_COLOR_CLEAR_VALUE, {1, 0, 0, 1}},
        {"Gfx.ClearColor(v3(1.0, 0.0, 0.0), 0.5)", GL_COLOR_CLEAR_VALUE, {1, 0, 0, 0.5f}},
        {"Gfx.ClearColor(0, 1, 0)", GL_COLOR_CLEAR_VALUE, {0, 1, 0, 1}},
        {"Gfx.ClearColor(0, 0, 1, 0.25)", GL_COLOR_CLEAR_VALUE, {0, 0, 1, 0.25f}},
        {"Gfx.ClearDepth(0.25)", GL_DEPTH_CLEAR_VALUE, {0.25f}},
        {"Gfx.ClearDepth(0)", GL_DEPTH_CLEAR_VALUE, {0}},
        {"Gfx.TexCoord(0.25, 0.75)", GL_CURRENT_TEXTURE_COORDS, {0.25f, 0.75f, 0, 1}},
        {"Gfx.TexCoord(v2(0.5, 1.0))", GL_CURRENT_TEXTURE_COORDS, {0.5f, 1, 0, 1}},
        {"Gfx.SetLineWidth(0)", GL_LINE_WIDTH, {0.01f}},
        {"Gfx.SetLineWidth(-4)", GL_LINE_WIDTH, {0.01f}},
        {"Gfx.SetLineWidth(2.5)", GL_LINE_WIDTH, {2.5f}},
        {"Gfx.SetPointSize(4)", GL_POINT_SIZE, {4}},
        {"Gfx.SetPointSize(0.5)", GL_POINT_SIZE, {0.5f}},
        {"Gfx.Scissor(v2(1.9, 2.2), v2(30.7, 40.0))", GL_SCISSOR_BOX, {1, 2, 30, 40}},
        {"Gfx.Scissor(3, 2.99, 10, 20.5)", GL_SCISSOR_BOX, {3, 2, 10, 20}},
        {"Gfx.Viewport(-1.5, 20.9, 300, 200)", GL_VIEWPORT, {-1, 20, 300, 200}},
        {"Gfx.Viewport(v2(0, 0), v2(64.5, 32.0))", GL_VIEWPORT, {0, 0, 64, 32}},
        {"Gfx.SetBlendFunc(770, 771)", GL_BLEND_SRC_RGB, {770}},
        {"Gfx.SetBlendFunc(770, 771)", GL_BLEND_DST_RGB, {771}},
        {"Gfx.SetWireFrame(1)", GL_POLYGON_MODE, {GL_LINE, GL_LINE}},
        {"Gfx.SetWireFrame(1, 1028)", GL_POLYGON_MODE, {GL_LINE, GL_FILL}},
        {"Gfx.SetWireFrame(5); Gfx.SetWireFrame(0)", GL_POLYGON_MODE, {GL_FILL, GL_FILL}},
        {"Gfx.DepthMask(0)", GL_DEPTH_WRITEMASK, {0}},
        {"Gfx.DepthMask(0); Gfx.DepthMask(7)", GL_DEPTH_WRITEMASK, {1}},
        {"Gfx.CullFace(1028)", GL_CULL_FACE_MODE, {1028}},
        {"Gfx.SetMatrixMode(5889)", GL_MATRIX_MODE, {5889}},
        {"Gfx.Enable(3042)", GL_BLEND, {1}},
        {"Gfx.Enable(3042); Gfx.Disable(3042)", GL_BLEND, {0}},
        {"Gfx.Enable(2929); Gfx.DrawScreenUV(v2(0.5, 0.5), v2(0.1, 0.1))", GL_DEPTH_TEST, {0}},
        {"Gfx.Translate(2, 3)", GL_MODELVIEW_MATRIX, Translation(2, 3, 0)},
        {"Gfx.Translate(v2(2, 3))", GL_MODELVIEW_MATRIX, Translation(2, 3, 0)},
        {"Gfx.Translate(v3(2, 3, 4))", GL_MODELVIEW_MATRIX, Translation(2, 3, 4)},
        {"Gfx.Translate(2, 3.5, 4)", GL_MODELVIEW_MATRIX, Translation(2, 3.5f, 4)},
        {"Gfx.Scale(2)", GL_MODELVIEW_MATRIX, Scaling(2, 2, 2)},
        {"Gfx.Scale(2, 3)", GL_MODELVIEW_MATRIX, Scaling(2, 3, 1)},
        {"Gfx.Scale(v2(2, 3))", GL_MODELVIEW_MATRIX, Scaling(2, 3, 1)},
        {"Gfx.Scale(v3(2, 3, 4))", GL_MODELVIEW_MATRIX, Scaling(2, 3, 4)},
        {"Gfx.Scale(2, 3, 4.5)", GL_MODELVIEW_MATRIX, Scaling(2, 3, 4.5f)},
        {"Gfx.Rotate(90, v3(0, 0, 1))", GL_MODELVIEW_MATRIX, std::vector<float>(kRot90, kRot90 + 16)},
        {"Gfx.Rotate(90.0, 0, 0, 1)", GL_MODELVIEW_MATRIX, std::vector<float>(kRot90, kRot90 + 16)},
        {"Gfx.Translate(5, 5); Gfx.Identity()", GL_MODELVIEW_MATRIX, Translation(0, 0, 0)},
        {"Gfx.PushMatrix(); Gfx.Translate(5, 5); Gfx.PopMatrix()", GL_MODELVIEW_MATRIX, Translation(0, 0, 0)},
    };
    for (const StateCase& c : cases) {
        // The matrix rows expect their result on top of an identity matrix, so the transforms of
        // one row must not reach the next.
        SetUp();
        // A message here ends the whole test and not just this row, since the values read
        // afterwards would mean nothing.
        ASSERT_EQ(Run(std::string(c.call) + ";"), "") << c.call;
        // Sixteen floats hold the largest answer in the table, a matrix. glGetFloatv writes as
        // many values as the query has, whatever the row lists.
        float got[16] = {};
        glGetFloatv(c.query, got);
        // The tolerance is for the rotation rows, where the cosine of 90 degrees need not come out
        // as exactly 0.
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-5f) << c.call << " component " << i;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.call;
    }
}

// The drawing library's state setters go through the renderer, so what a
// script set can be saved and restored (render targets, error recovery).
TEST_F(ScriptBind, StateSettersAreRecordedByTheRenderer) {
    // The calls cover the vec2 and the number forms, because both have to go through the renderer
    // and not straight to GL.
    ASSERT_EQ(Run("Gfx.Viewport(1, 2, 30, 40); Gfx.Scissor(v2(3, 4), v2(5, 6)); Gfx.Enable(3042);"
                  "Gfx.SetBlendFunc(770, 771); Gfx.SetLineWidth(2.5); Gfx.ClearColor(0, 0.5, 1);"
                  "Gfx.DepthMask(0); Gfx.CullFace(1028); Gfx.SetWireFrame(1); Gfx.BeginDefaultShader();"),
              "");
    const GraphicsState& s = g_renderer->State();
    // The first and last elements are enough to show that position and size landed in their
    // places: the Scissor call passes (3, 4) and (5, 6), so element 3 is 6.
    EXPECT_EQ(s.m_viewport[0], 1);
    EXPECT_EQ(s.m_viewport[3], 40);
    EXPECT_EQ(s.m_scissor[0], 3);
    EXPECT_EQ(s.m_scissor[3], 6);
    EXPECT_TRUE(s.IsEnabled(3042));
    EXPECT_EQ(s.m_blendSrc, 770u);
    EXPECT_EQ(s.m_blendDst, 771u);
    EXPECT_EQ(s.m_lineWidth, 2.5f);
    EXPECT_EQ(s.m_clearColor[1], 0.5f);
    // The script gave three components, so the recorded alpha must be the 1 that GL received.
    EXPECT_EQ(s.m_clearColor[3], 1.0f);
    EXPECT_FALSE(s.m_depthMask);
    EXPECT_EQ(s.m_cullFace, 1028u);
    EXPECT_EQ(s.m_polygonMode, static_cast<uint32_t>(GL_LINE));
    // BeginDefaultShader switches to program 0, and the record has to agree with that.
    EXPECT_EQ(s.m_program, 0u);
    ASSERT_EQ(Run("Gfx.Disable(3042); Gfx.EndDefaultShader();"), "");
    EXPECT_FALSE(g_renderer->State().IsEnabled(3042));
    // Put back through the renderer because its record lasts beyond this test. The direct GL calls
    // in SetUp would reset GL but leave these values in the record.
    g_renderer->SetViewport(0, 0, WindowWidth(), WindowHeight());
    g_renderer->SetPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    g_renderer->SetDepthMask(true);
    g_renderer->SetCullFace(GL_BACK);
    g_renderer->SetBlendFunc(GL_ONE, GL_ZERO);
    g_renderer->SetLineWidth(1.0f);
}

TEST_F(ScriptBind, ClearUsesTheClearColour) {
    // Clear takes GL's buffer mask as a plain number. The colour set just before it must be what
    // fills the window, so one pixel is enough to tell.
    ASSERT_EQ(Run("Gfx.ClearColor(0, 1, 0); Gfx.Clear(16384);"), "");
    const Rgba p = ReadPixel(5, 5);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
}

TEST_F(ScriptBind, DefaultShaderBracket) {
    ASSERT_NE(g_renderer, nullptr);
    // Cleared first, so that a true value afterwards can only come from the script's call.
    g_renderer->m_defaultShaderActive = false;
    ASSERT_EQ(Run("Gfx.BeginDefaultShader();"), "");
    EXPECT_TRUE(g_renderer->m_defaultShaderActive);
    // Starts at -1 so that a failed query cannot pass for program 0.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    ASSERT_EQ(Run("Gfx.EndDefaultShader();"), "");
    EXPECT_FALSE(g_renderer->m_defaultShaderActive);
}

// ------------------------------------------------------------ what GL draws

bool Near(float a, float b) { return std::fabs(a - b) < 2e-3f; }

// Every vertex of the primitives, in order.
std::vector<FbVertex> Vertices(const std::vector<FbPrimitive>& prims) {
    std::vector<FbVertex> all;
    for (const auto& p : prims) all.insert(all.end(), p.v.begin(), p.v.end());
    return all;
}

// Counts what reaches GL for each form. Curves use 32 segments unless told otherwise, and a donut
// gives two triangles per segment, so 8 segments make 16. A cube is 6 faces of two triangles or 12
// edges, and DrawMayaPlane drops the fraction: 2.9 gives the 10 lines of size 2, while 3 gives 20.
TEST_F(ScriptBind, PrimitivesEmitWhatTheirFormsAskFor) {
    const struct {
        const char* call;
        GLenum kind;
        // Counted after GL has split shapes into triangles and single lines, so a filled rectangle
        // counts as 2 and its outline as 4.
        int count;
    } cases[] = {
        {"Gfx.DrawCircle(v2(400, 300), 100.0)", GL_POLYGON_TOKEN, 32},
        {"Gfx.DrawCircle(v2(400, 300), 100.0, 8)", GL_POLYGON_TOKEN, 8},
        {"Gfx.DrawCircleWire(v2(400, 300), 100.0)", GL_LINE_TOKEN, 32},
        {"Gfx.DrawCircleWire(v2(400, 300), 100.0, 5)", GL_LINE_TOKEN, 5},
        {"Gfx.DrawDonut(v2(400, 300), 100.0, 20.0)", GL_POLYGON_TOKEN, 64},
        {"Gfx.DrawDonut(v2(400, 300), 100.0, 20.0, 8)", GL_POLYGON_TOKEN, 16},
        {"Gfx.DrawArc(v2(400, 300), 100.0, 0.0, 3.1415927)", GL_LINE_TOKEN, 32},
        {"Gfx.DrawArc(v2(400, 300), 100.0, 0.0, 3.1415927, 4)", GL_LINE_TOKEN, 4},
        {"Gfx.DrawLine(v2(10, 20), v2(30, 40))", GL_LINE_TOKEN, 1},
        {"Gfx.DrawLine(v3(10, 20, 0), v3(30, 40, 0))", GL_LINE_TOKEN, 1},
        {"Gfx.DrawRect(v2(10, 20), v2(30, 40))", GL_POLYGON_TOKEN, 2},
        {"Gfx.DrawRectWire(v2(10, 20), v2(30, 40))", GL_LINE_TOKEN, 4},
        {"Gfx.DrawTriangle(v2(10, 20), v2(30, 40), v2(50, 20))", GL_POLYGON_TOKEN, 1},
        {"Gfx.DrawTriangle(v3(10, 20, 0), v3(30, 40, 0), v3(50, 20, 0))", GL_POLYGON_TOKEN, 1},
        {"Gfx.Translate(400, 300); Gfx.DrawCube(v3(10, 10, 10))", GL_POLYGON_TOKEN, 12},
        {"Gfx.Translate(400, 300); Gfx.DrawCubeWire(v3(10, 10, 10))", GL_LINE_TOKEN, 12},
        {"Gfx.Translate(400, 300); Gfx.Scale(50); Gfx.DrawMayaPlane(2.9)", GL_LINE_TOKEN, 10},
        {"Gfx.Translate(400, 300); Gfx.Scale(50); Gfx.DrawMayaPlane(3)", GL_LINE_TOKEN, 20},
        {"Gfx.DrawSpline(v2(0, 0), v2(100, 0), v2(100, 100), v2(0, 100))", GL_LINE_TOKEN, 32},
        {"Gfx.DrawSpline(v2(0, 0), v2(100, 0), v2(100, 100), v2(0, 100), 0.0, 1.0, 6)", GL_LINE_TOKEN, 6},
        {"Gfx.DrawSpline(v3(0, 0, 0), v3(100, 0, 0), v3(100, 100, 0), v3(0, 100, 0), 0.0, 0.5, 3)",
         GL_LINE_TOKEN, 3},
        {"Gfx.BeginShape(4); Gfx.Vertex(10, 10); Gfx.Vertex(v2(50, 10)); Gfx.Vertex(v3(30, 40, 0)); "
         "Gfx.EndShape()",
         GL_POLYGON_TOKEN, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        // Set up after SetUp, which resets the state, and once per row. The coordinates in the
        // rows are then pixels.
        ScreenSpace screen;
        std::string log;
        // The log is carried out of the lambda and checked afterwards, so a row with a message
        // still names its call and the loop goes on.
        auto prims = Capture([&] { log = Run(std::string(c.call) + ";"); });
        EXPECT_EQ(log, "") << c.call;
        // The total and the count of the expected kind must both match, so that a stray primitive
        // of another kind is noticed as well.
        EXPECT_EQ(static_cast<int>(prims.size()), c.count) << c.call;
        EXPECT_EQ(CountOf(prims, c.kind), c.count) << c.call;
    }
}

TEST_F(ScriptBind, PrimitivesPutTheirVerticesWhereAsked) {
    ScreenSpace screen;
    // The arc ends exactly at its end angle.
    auto arc = Vertices(Capture([&] { ASSERT_EQ(Run("Gfx.DrawArc(v2(400, 300), 100.0, 0.0, 3.1415927, 4);"), ""); }));
    // Four segments with two ends each. The size is asserted before front() and back() are used,
    // because an ASSERT inside the lambda leaves only the lambda and the test would go on with an
    // empty list.
    ASSERT_EQ(arc.size(), 8u);
    // Angle 0 lies at the centre plus the radius along x, 400 + 100 = 500. Half a turn later the
    // arc ends at 400 - 100 = 300, at the same height.
    EXPECT_TRUE(Near(arc.front().x, 500) && Near(arc.front().y, 300));
    EXPECT_TRUE(Near(arc.back().x, 300) && Near(arc.back().y, 300)) << arc.back().x << ", " << arc.back().y;

    // The spline runs from p0 to p1 (arguments p0, m0, p1, m1).
    auto spline = Vertices(Capture([&] {
        ASSERT_EQ(Run("Gfx.DrawSpline(v2(10, 20), v2(100, 0), v2(110, 120), v2(0, 100));"), "");
    }));
    // The default 32 segments, two vertices each.
    ASSERT_EQ(spline.size(), 64u);
    EXPECT_TRUE(Near(spline.front().x, 10) && Near(spline.front().y, 20));
    EXPECT_TRUE(Near(spline.back().x, 110) && Near(spline.back().y, 120));

    // Every Vertex form, and TexCoord before a vertex.
    auto points = Vertices(Capture([&] {
        // Shape 0 draws points, so each accepted vertex comes back as one primitive of its own.
        // Five Vertex calls give four points because the string form emits nothing.
        ASSERT_EQ(Run("Gfx.BeginShape(0); Gfx.Vertex(v2(1, 2)); Gfx.Vertex(v3(3, 4, 0)); Gfx.Vertex(5, 6);"
                      "Gfx.Vertex(\"skipped\"); Gfx.TexCoord(0.25, 0.75); Gfx.Vertex(7.5, 8, 0); Gfx.EndShape();"),
                  "");
    }));
    ASSERT_EQ(points.size(), 4u);
    const float want[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7.5f, 8}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(points[i].x, want[i][0]) && Near(points[i].y, want[i][1])) << i;
    // The texture coordinate is set after the first three vertices and applies from then on, so it
    // is checked on the last point only.
    EXPECT_TRUE(Near(points[3].s, 0.25f) && Near(points[3].t, 0.75f));

    // Texture coordinates of both rectangle forms: row v1 along y, v0 along y + h.
    for (bool explicitUv : {false, true}) {
        const char* call = explicitUv ? "Gfx.DrawRectTexCoords(v2(10, 20), v2(30, 40), v2(0.25, 0.5), v2(0.75, 1.0));"
                                      : "Gfx.DrawRectTexCoords(v2(10, 20), v2(30, 40));";
        // Without explicit coordinates the corners run from 0 to 1. The explicit call also passes
        // 1.0 as its last value, which is why v1 is 1 in both forms.
        const float u0 = explicitUv ? 0.25f : 0, v0 = explicitUv ? 0.5f : 0, u1 = explicitUv ? 0.75f : 1, v1 = 1;
        auto quad = Vertices(Capture([&] { ASSERT_EQ(Run(call), ""); }));
        // The quad arrives as two triangles, so two corners appear twice and their order is up to
        // GL. The corners are therefore found by position and not by index.
        ASSERT_EQ(quad.size(), 6u) << call;
        // Collects one bit per corner found: 1 for the lower right at (10 + 30, 20) and 2 for the
        // upper left at (10, 20 + 40).
        int seen = 0;
        for (const FbVertex& v : quad) {
            if (Near(v.x, 40) && Near(v.y, 20)) {
                seen |= 1;
                EXPECT_TRUE(Near(v.s, u1) && Near(v.t, v1)) << call;
            }
            if (Near(v.x, 10) && Near(v.y, 60)) {
                seen |= 2;
                EXPECT_TRUE(Near(v.s, u0) && Near(v.t, v0)) << call;
            }
        }
        // 3 means both corners turned up. Without this, the checks inside the loop could pass by
        // not running at all.
        EXPECT_EQ(seen, 3) << call;
    }
}

TEST_F(ScriptBind, ScreenQuadAndGridCoverTheirAreas) {
    // With identity matrices the screen quad covers the whole viewport.
    auto quad = Vertices(Capture([&] { ASSERT_EQ(Run("Gfx.DrawScreenUV();"), ""); }));
    // This part relies on the identity matrices from SetUp, so it has to come before ScreenSpace
    // is created below.
    ASSERT_EQ(quad.size(), 6u);
    // The limits start the wrong way round, far outside the window, so the first vertex replaces
    // each of them.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const FbVertex& v : quad) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    EXPECT_TRUE(Near(minX, 0) && Near(minY, 0));
    EXPECT_TRUE(Near(maxX, float(WindowWidth())) && Near(maxY, float(WindowHeight())));

    // DrawMayaPlane(2.9) is a 2 x 2 grid from -1 to 1, seen from above here.
    ScreenSpace screen;
    auto grid = Vertices(Capture([&] {
        // GL applies these to a vertex from last to first: the grid is tipped up to face the
        // viewer, enlarged 50 times and then moved to (400, 300).
        ASSERT_EQ(Run("Gfx.Translate(400, 300); Gfx.Scale(50); Gfx.Rotate(90, 1, 0, 0); Gfx.DrawMayaPlane(2.9);"), "");
    }));
    // Ten lines with two ends each.
    ASSERT_EQ(grid.size(), 20u);
    minX = 1e9f, maxX = -1e9f;
    for (const FbVertex& v : grid) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    // A grid from -1 to 1, scaled by 50 around x = 400, must reach from 350 to 450.
    EXPECT_TRUE(Near(minX, 350) && Near(maxX, 450)) << minX << " .. " << maxX;
}

TEST_F(ScriptBind, FilledRectangleLandsOnItsPixels) {
    ScreenSpace screen;
    // The second argument is a size, so the rectangle covers x from 100 to 140 and y from 50 to
    // 80.
    ASSERT_EQ(Run("Gfx.Color(1, 0, 0); Gfx.DrawRect(v2(100, 50), v2(40, 30));"), "");
    // (120, 65) is the middle of the rectangle, while (150, 65) lies 10 pixels beyond its right
    // edge. Were the size read as a corner, the first pixel would stay empty.
    const Rgba in = ReadPixel(120, 65);
    EXPECT_EQ(in.r, 255);
    EXPECT_EQ(in.g, 0);
    const Rgba out = ReadPixel(150, 65);
    EXPECT_EQ(out.r, 0);
}

// ------------------------------------------------------------------ cameras

TEST_F(ScriptBind, Cam2dScreenSpaceProjection) {
    ASSERT_EQ(Run("global c = Cam2d(); c.InitScreenSpace(); c.Begin();"), "");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The 2D camera's Begin leaves the modelview stack current, so a script can move and draw at
    // once. The 3D camera ends on the projection stack.
    EXPECT_EQ(mode, GL_MODELVIEW);
    const Mat4 got = GetMatrix(GL_PROJECTION_MATRIX);
    // The expected matrix is built by GL itself on a pushed copy. The pop puts the camera's
    // projection back, so that End still finds what Begin left.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, WindowWidth(), 0, WindowHeight(), -150, 150);
    const Mat4 want = GetMatrix(GL_PROJECTION_MATRIX);
    glPopMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-6f) << i;

    ASSERT_EQ(Run("c.End();"), "");
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // End finishes on the projection stack with an identity matrix there. A script that wants to
    // transform objects next has to choose the modelview stack itself.
    EXPECT_EQ(mode, GL_PROJECTION);
    const Mat4 after = GetMatrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.m[i], Identity().m[i]) << i;

    // Sized screen space and explicit bounds.
    ASSERT_EQ(Run("global d = Cam2d(); d.InitScreenSpaceSize(v2(200, 100)); global e = Cam2d();"
                  "e.SetBounds(v2(-1, -2), v2(3, 4)); e.SetNearFar(v2(-5, 5));"),
              "");
    const Cam2d* d = GlobalObject<Cam2d>("d");
    const Cam2d* e = GlobalObject<Cam2d>("e");
    // GlobalObject gives null if a script global is missing or holds no object, so both are
    // checked before any member is read.
    ASSERT_TRUE(d && e);
    EXPECT_EQ(d->m_boundsMax.x, 200);
    EXPECT_EQ(d->m_boundsMax.y, 100);
    // The sized screen space sets the depth range as well, to the same -150 that the full-window
    // form uses.
    EXPECT_EQ(d->m_nearPlane, -150);
    EXPECT_EQ(e->m_boundsMin.x, -1);
    EXPECT_EQ(e->m_boundsMin.y, -2);
    EXPECT_EQ(e->m_boundsMax.x, 3);
    EXPECT_EQ(e->m_boundsMax.y, 4);
    // SetNearFar takes its vec2 as near first and far second.
    EXPECT_EQ(e->m_nearPlane, -5);
    EXPECT_EQ(e->m_farPlane, 5);
}

TEST_F(ScriptBind, CameraPositionsAndDirections) {
    // The script stores each position in its own global, so one run can check a sequence. The
    // look-at call is placed between two moves to show what a move does to the direction.
    ASSERT_EQ(Run("global c = Cam2d(); global p0 = c.GetPos(); c.SetPos(v2(5, 6)); global p1 = c.GetPos();"
                  "c.SetPos(v3(0, 0, 0)); c.SetLookAt(v3(0, 0, -10)); c.SetPos(v3(1, 2, 3)); global p2 = c.GetPos();"
                  "global k = Cam3d(); k.SetPos(v3(7, 8, 9)); global p3 = k.GetPos(); k.SetLookAt(v3(7, 8, 9));"),
              "");
    // p0 is where a new Cam2d starts, at (0, 0, 1). The vec2 form gives p1 a z of 0 and does not
    // keep the earlier 1.
    const struct {
        const char* name;
        float x, y, z;
    } want[] = {{"p0", 0, 0, 1}, {"p1", 5, 6, 0}, {"p2", 1, 2, 3}, {"p3", 7, 8, 9}};
    for (const auto& w : want) {
        const gmVariable v = Global(w.name);
        // A vector keeps its x in m_float and the rest in m_y and m_z, which mean something only
        // for the vector types, hence the ASSERT on the type.
        ASSERT_EQ(v.m_type, GM_VEC3) << w.name;
        EXPECT_EQ(v.m_float, w.x) << w.name;
        EXPECT_EQ(v.m_y, w.y) << w.name;
        EXPECT_EQ(v.m_z, w.z) << w.name;
    }
    const Cam2d* c = GlobalObject<Cam2d>("c");
    ASSERT_TRUE(c);
    // Looking from the origin to (0, 0, -10) gives (0, 0, -1), so the direction is stored at unit
    // length. It was not worked out again when the camera moved to (1, 2, 3) afterwards.
    EXPECT_EQ(c->m_dir.x, 0);
    EXPECT_EQ(c->m_dir.y, 0);
    EXPECT_EQ(c->m_dir.z, -1);
    // Looking at its own position leaves the direction finite.
    const Cam3d* k = GlobalObject<Cam3d>("k");
    ASSERT_TRUE(k);
    // The camera at (7, 8, 9) looks at that very point, a direction of length zero. Dividing by
    // that length would put NaN into the view matrix.
    EXPECT_TRUE(std::isfinite(k->m_dir.x) && std::isfinite(k->m_dir.y) && std::isfinite(k->m_dir.z));
}

TEST_F(ScriptBind, Cam3dPerspectiveProjection) {
    ASSERT_EQ(Run("global c = Cam3d(); c.SetViewAngle(60.0, 1.5); c.SetNearFar(v2(0.5, 50)); c.Begin();"), "");
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Unlike the 2D camera, this Begin leaves the projection stack current.
    EXPECT_EQ(mode, GL_PROJECTION);
    const Mat4 got = GetMatrix(GL_PROJECTION_MATRIX);
    // The matrix was read first, as End is free to change it. The expected one is then built on
    // the same stack.
    ASSERT_EQ(Run("c.End();"), "");
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 1.5, 0.5, 50);
    // The view is multiplied onto the projection matrix and not the modelview matrix, so both
    // calls go on one stack here. The eye at (0, 0, 1) facing the origin is the camera's starting
    // pose.
    gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
    const Mat4 want = GetMatrix(GL_PROJECTION_MATRIX);
    // Leaves an identity projection behind, because this test built its matrix without a push.
    glLoadIdentity();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-5f) << i;
}

// ----------------------------------------------------------------- textures

TEST_F(ScriptBind, TexturesFromFilesAreShared) {
    // Loads one file twice under the same name. The second call must find the first texture and
    // not make another.
    ASSERT_EQ(Run("global t1 = Texture(F); global t2 = Texture(F); global same = t1.Id() == t2.Id();"
                  "global w = t1.Width(); global h = t1.Height(); global d = t1.Dimen(); global fn = t1.Filename();"
                  "global ty = typeId(t1);"),
              "");
    const Texture* t1 = GlobalObject<Texture>("t1");
    ASSERT_TRUE(t1);
    // Comparing the engine pointers is stricter than comparing the GL ids: both script objects
    // stand for one Texture.
    EXPECT_EQ(t1, GlobalObject<Texture>("t2"));
    EXPECT_EQ(Global("same").m_int, 1);
    EXPECT_EQ(Global("ty").m_int, gmTypeId<Texture>(m.get()));
    EXPECT_GT(t1->m_width, 0);
    EXPECT_EQ(Global("w").m_int, t1->m_width);
    EXPECT_EQ(Global("h").m_int, t1->m_height);
    EXPECT_EQ(Global("d").m_type, GM_VEC2);
    EXPECT_EQ(Global("d").m_float, float(t1->m_width));
    EXPECT_EQ(Global("d").m_y, float(t1->m_height));
    ASSERT_EQ(Global("fn").m_type, GM_STRING);
    // The name comes back exactly as the script gave it, with no path added.
    EXPECT_STREQ(Global("fn").GetStringObject()->GetString(), kFontSheet);
    // Two user objects, two references.
    EXPECT_EQ(t1->m_refCount, 2);
}

TEST_F(ScriptBind, EmptyTextureOfASize) {
    // Compared as a difference, so entries left by other tests do not matter.
    const size_t cached = g_textureCache->Size();
    ASSERT_EQ(Run("global e = Texture(v2(100.7, 50.2)); global w = e.Width(); global h = e.Height();"
                  "global fn = e.Filename(); global id = e.Id();"),
              "");
    // The size arrives as floats and loses its fraction, 100.7 to 100 and 50.2 to 50.
    EXPECT_EQ(Global("w").m_int, 100);
    EXPECT_EQ(Global("h").m_int, 50);
    ASSERT_EQ(Global("fn").m_type, GM_STRING);
    // A texture without a file reports an empty string and not null, so scripts can use the result
    // as text either way.
    EXPECT_STREQ(Global("fn").GetStringObject()->GetString(), "");
    EXPECT_NE(Global("id").m_int, 0);
    // Textures made from a size are not shared and do not enter the cache.
    EXPECT_EQ(g_textureCache->Size(), cached);
}

TEST_F(ScriptBind, TextureBindUnbindAndMipmaps) {
    // Bind takes the texture unit and leaves it active. GenMipMaps has to follow, since it sets a
    // parameter on the texture bound there.
    ASSERT_EQ(Run("global t = Texture(F); t.Bind(2); t.GenMipMaps();"), "");
    const Texture* t = GlobalObject<Texture>("t");
    ASSERT_TRUE(t);
    GLint active = 0, bound = 0, mip = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), t->m_glId);
    // Enabling is kept per unit, so this query speaks for unit 2, which the check above found
    // active.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &mip);
    EXPECT_EQ(mip, GL_TRUE);
    ASSERT_EQ(Run("t.Unbind();"), "");
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // Unbind leaves the active unit as it is. The two checks after this one therefore look at unit
    // 2 and not at unit 0.
    EXPECT_EQ(active, GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Back to unit 0 for whatever runs next, since Unbind does not do it.
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ScriptBind, CollectedObjectsReleaseTheirReference) {
    // A path no other test uses, so the cache entry is this test's alone.
    const std::string path = std::string("./") + kFontSheet;
    const size_t cached = g_textureCache->Size();
    ASSERT_EQ(Run("global t = Texture(\"" + path + "\"); global c = Cam2d();"), "");
    // The cache goes by the text of the path, so the "./" form gets an entry of its own.
    EXPECT_EQ(g_textureCache->Size(), cached + 1);
    // A handle made from a raw pointer adds its own reference, so with the script's one the count
    // is 2. It also keeps the object readable after the script has let go.
    StrongHandle<Texture> texture(GlobalObject<Texture>("t"));
    StrongHandle<Cam2d> cam(GlobalObject<Cam2d>("c"));
    ASSERT_TRUE(texture && cam);
    EXPECT_EQ(texture->m_refCount, 2);
    EXPECT_EQ(cam->m_refCount, 2);
    // Setting the globals to null only makes the script objects unreachable. Their references are
    // given back when the collector runs, which is why FullCollect follows.
    ASSERT_EQ(Run("global t = null; global c = null;"), "");
    m->FullCollect();
    // The engine's handles keep both alive; the script's references are gone.
    EXPECT_EQ(texture->m_refCount, 1);
    EXPECT_EQ(cam->m_refCount, 1);
    // The texture is still in use by the handle, so its cache entry has to stay.
    EXPECT_EQ(g_textureCache->Size(), cached + 1);
    // Drops the last reference, and with it the cache entry must go too.
    texture.Reset();
    EXPECT_EQ(g_textureCache->Size(), cached);

    // A texture only the script held goes with its object; loading it again
    // makes a new one.
    ASSERT_EQ(Run("global u = Texture(\"" + path + "\");"), "");
    EXPECT_EQ(g_textureCache->Size(), cached + 1);
    ASSERT_EQ(Run("global u = null;"), "");
    m->FullCollect();
    // No engine handle was taken this time, so the collection alone has to destroy the texture and
    // remove its entry.
    EXPECT_EQ(g_textureCache->Size(), cached);
}

TEST_F(ScriptBind, RestartedMachineReleasesObjectsAndKeepsTypeIds) {
    ASSERT_EQ(Run("global c = Cam2d(); global ty = typeId(c);"), "");
    const int before = Global("ty").m_int;
    // The handle keeps the camera alive through the reset, so that its count can still be read
    // afterwards.
    StrongHandle<Cam2d> cam(GlobalObject<Cam2d>("c"));
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->m_refCount, 2);
    // No collection is asked for here: Reset itself has to give back what the script objects held.
    m->Reset();
    EXPECT_EQ(cam->m_refCount, 1);
    // The same types are registered a second time on this machine before a script uses them again.
    RegisterRenderLibraries(m.get());
    ASSERT_EQ(Run("global ty = typeId(Cam2d());"), "");
    // The id has to survive the reset, so that an id the engine looked up earlier still names the
    // same type.
    EXPECT_EQ(Global("ty").m_int, before);
}

// ------------------------------------------------------ fonts, graphs, vbos

TEST_F(ScriptBind, FontPrintsAndMeasures) {
    ASSERT_EQ(Run("global f = Font(F, 6, 13); global d = f.GetTextDimen(\"hello\"); global w = f.GetCharWidth();"
                  "global h = f.GetCharHeight(); global z = f.GetTextDimen(\"\");"),
              "");
    EXPECT_EQ(Global("d").m_type, GM_VEC2);
    // Five characters of 6 pixels make 30, and one line is 13 high. The empty text has width 0.
    EXPECT_EQ(Global("d").m_float, 30);
    EXPECT_EQ(Global("d").m_y, 13);
    EXPECT_EQ(Global("z").m_float, 0);
    EXPECT_EQ(Global("w").m_int, 6);
    EXPECT_EQ(Global("h").m_int, 13);

    ScreenSpace screen;
    auto quads = Vertices(Capture([&] { ASSERT_EQ(Run("f.Print(\"AB\", v2(10, 100));"), ""); }));
    ASSERT_EQ(quads.size(), 12u);  // two quads, two triangles each
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const FbVertex& v : quads) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    // Two characters reach from 10 to 10 + 2 * 6 = 22. The given y is the top of the text, which
    // extends down to 100 - 13 = 87.
    EXPECT_TRUE(Near(minX, 10) && Near(maxX, 22) && Near(minY, 87) && Near(maxY, 100))
        << minX << " " << maxX << " " << minY << " " << maxY;
    // Print must switch texturing off when it is done, or shapes drawn later would be textured
    // with the font sheet.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(ScriptBind, LineGraphDrawsItsRingOldestFirst) {
    // PushVal takes floats only, hence i.Float(). Five values go into four places, so the last one
    // has to overwrite the first.
    ASSERT_EQ(Run("global g = LineGraph(0.0, 10.0, v2(100.9, 50.5), 4);"
                  "for (i = 1; i <= 5; i += 1) { g.PushVal(i.Float()); } global d = g.Dimen();"),
              "");
    // The size is cut to whole numbers as well, from 100.9 by 50.5 to 100 by 50.
    EXPECT_EQ(Global("d").m_float, 100);
    EXPECT_EQ(Global("d").m_y, 50);
    const LineGraph* g = GlobalObject<LineGraph>("g");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->m_maxValues, 4);
    // The ring holds 5, 2, 3, 4 after the fifth push, and the head stands on the oldest value, the
    // 2 at index 1.
    EXPECT_EQ(g->m_head, 1);

    ScreenSpace screen;
    auto line = Vertices(Capture([&] { ASSERT_EQ(Run("g.Draw(v2(0, 100));"), ""); }));
    ASSERT_EQ(line.size(), 6u);  // three segments through 2, 3, 4, 5
    // The x step is the width divided by the capacity, 100 / 4 = 25, so the last point lies at 75.
    // The panel hangs from y = 100 down to 50, and a value between 0 and 10 is placed at 50 +
    // value / 10 * 50: 2 gives 60 and 5 gives 75.
    const float want[4][2] = {{0, 60}, {25, 65}, {50, 70}, {75, 75}};
    // Each segment brings both of its ends, so the inner points occur twice: segment i has
    // vertices 2i and 2i + 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Near(line[2 * i].x, want[i][0]) && Near(line[2 * i].y, want[i][1])) << i;
        EXPECT_TRUE(Near(line[2 * i + 1].x, want[i + 1][0]) && Near(line[2 * i + 1].y, want[i + 1][1])) << i;
    }
    EXPECT_TRUE(Near(line[0].r, 1) && Near(line[0].g, 1) && Near(line[0].b, 0));  // yellow

    // New limits move the line; the panel draws a quad and ten lines.
    ASSERT_EQ(Run("g.SetMinVal(2.0); g.SetMaxVal(6.0);"), "");
    auto moved = Vertices(Capture([&] { ASSERT_EQ(Run("g.Draw(v2(0, 100));"), ""); }));
    ASSERT_EQ(moved.size(), 6u);
    // The stored values stay and only the scale changes. With limits 2 and 6, the value 2 sits at
    // the bottom, 50, and 5 at 50 + 3 / 4 * 50 = 87.5.
    EXPECT_TRUE(Near(moved[0].y, 50) && Near(moved[5].y, 87.5f)) << moved[0].y << " " << moved[5].y;
    auto panel = Capture([&] { ASSERT_EQ(Run("g.DrawBG(v2(0, 100));"), ""); });
    // The filled quad counts as two triangles.
    EXPECT_EQ(CountOf(panel, GL_POLYGON_TOKEN), 2);
    EXPECT_EQ(CountOf(panel, GL_LINE_TOKEN), 10);

    // PopVal on an empty graph must do nothing, and Draw without values must emit no line.
    ASSERT_EQ(Run("g.Clear(); g.PopVal();"), "");
    EXPECT_TRUE(g->m_values.empty());
    EXPECT_TRUE(Capture([&] { ASSERT_EQ(Run("g.Draw(v2(0, 100));"), ""); }).empty());
    // Clear also has to set the ring back to its start, because these values must land from index
    // 0 on. PopVal then takes the newest value, 2, and leaves the 1.
    ASSERT_EQ(Run("g.PushVal(1.0); g.PushVal(2.0); g.PopVal();"), "");
    ASSERT_EQ(g->m_values.size(), 1u);
    EXPECT_EQ(g->m_values[0], 1.0f);
    ASSERT_EQ(Run("h = LineGraph(0.0, 1.0, v2(10, 10)); global cap = h;"), "");
    // The capacity when the script names none. The graph is copied to a global because h is local
    // to the script text and could not be looked up from here.
    EXPECT_EQ(GlobalObject<LineGraph>("cap")->m_maxValues, 128);
}

TEST_F(ScriptBind, LoadObjVboMakesABufferScriptsCanBind) {
    // v is loaded with the file's own data and s with both flags set, so the two can be checked
    // against each other's rules.
    ASSERT_EQ(Run("global v = Gfx.LoadObjVbo(OBJ); global ty = typeId(v); global s = Gfx.LoadObjVbo(OBJ, 1, 1);"
                  "global none = Gfx.LoadObjVbo(\"no/such/file.obj\");"),
              "");
    EXPECT_EQ(Global("ty").m_int, gmTypeId<Vbo>(m.get()));
    // A file that cannot be read gives null without a message and without stopping the script, so
    // the script has to test the result before using it.
    EXPECT_EQ(Global("none").m_type, GM_NULL);
    Vbo* v = GlobalObject<Vbo>("v");
    Vbo* s = GlobalObject<Vbo>("s");
    ASSERT_TRUE(v && s);
    EXPECT_EQ(v->m_vertexCount, 9);  // a quad as two triangles, then a triangle
    // The script object holds the only reference; the loader keeps none.
    EXPECT_EQ(v->m_refCount, 1);

    // The flags reach the loader: swapped y and z, flat normals.
    MeshVertex first{};
    // Reads the first vertex back from GL, which shows what was uploaded and not just what was
    // parsed. The buffer is unbound again so that the Bind check below starts from nothing.
    glBindBuffer(GL_ARRAY_BUFFER, s->m_glId);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof first, &first);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(first.pos[0], 1);
    // The file's first vertex is 1 2 3; with y and z exchanged it becomes 1, 3, 2.
    EXPECT_EQ(first.pos[1], 3);
    EXPECT_EQ(first.pos[2], 2);
    const float len = std::sqrt(first.normal[0] * first.normal[0] + first.normal[1] * first.normal[1] +
                                first.normal[2] * first.normal[2]);
    EXPECT_NEAR(len, 1.0f, 1e-4f);
    // The file gives (0, 0, 1). A normal worked out from the swapped corners (1, 3, 2), (4, 6, 5)
    // and (7, 8, 9) is along (6, -3, -3), whose z has a size of about 0.41 at unit length.
    EXPECT_NE(first.normal[2], 1.0f);  // not the file's normal

    ASSERT_EQ(Run("v.Bind(0);"), "");
    GLint buffer = 0, stride = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(static_cast<GLuint>(buffer), v->m_glId);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    // The buffer interleaves its vertex data, so each array must skip 32 bytes from one vertex to
    // the next.
    EXPECT_EQ(stride, 32);
    // The object keeps its own bound flag, which has to follow GL in both directions: true after
    // Bind, false after Unbind.
    EXPECT_TRUE(v->m_bound);
    ASSERT_EQ(Run("v.Unbind();"), "");
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    // Arrays left on without their buffer would make later array drawing read from stale pointers.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(v->m_bound);
}

}  // namespace
