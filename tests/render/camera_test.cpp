// Camera matrices, compared with matrices built here from their textbook
// definitions, and the matrix mode and stack each camera leaves behind.
#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gl_env.h"

using namespace velm;
using namespace velm_test;

namespace {

// The expected matrices are worked out in double and rounded to float at the end, so their own
// error stays well below the tolerance.
struct D3 {
    double x, y, z;
};
D3 Sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a vector of nonzero length.
D3 Norm(D3 a) {
    double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Elements are stored by column, as OpenGL does, so the translation sits in 12 to 14. For 1024 x
// 768 with planes -150 and 150, m[0] is 2/1024, m[12] is -1 and m[14] is 0.
Mat4 Ortho(double l, double r, double b, double t, double n, double f) {
    Mat4 m{};
    m.m[0] = static_cast<float>(2 / (r - l));
    m.m[5] = static_cast<float>(2 / (t - b));
    m.m[10] = static_cast<float>(-2 / (f - n));
    m.m[12] = static_cast<float>(-(r + l) / (r - l));
    m.m[13] = static_cast<float>(-(t + b) / (t - b));
    m.m[14] = static_cast<float>(-(f + n) / (f - n));
    m.m[15] = 1;
    return m;
}

Mat4 Perspective(double fovyDeg, double aspect, double n, double f) {
    // Dividing by 360 and not 180 takes half the angle: 45 degrees gives 1 / tan(22.5 degrees),
    // about 2.414.
    const double F = 1 / std::tan(fovyDeg * 3.14159265358979 / 360);
    Mat4 m{};
    m.m[0] = static_cast<float>(F / aspect);
    m.m[5] = static_cast<float>(F);
    m.m[10] = static_cast<float>((f + n) / (n - f));
    // Copies -z into w for the perspective divide. m[15] therefore has to stay 0, unlike in Ortho.
    m.m[11] = -1;
    m.m[14] = static_cast<float>(2 * f * n / (n - f));
    return m;
}

Mat4 LookAt(D3 eye, D3 centre) {
    const D3 f = Norm(Sub(centre, eye));
    // Up is fixed at +y, so the view must not be straight up or down: the cross product would be
    // zero and could not be normalised. u needs no Norm, being the product of two perpendicular
    // unit vectors.
    const D3 s = Norm(Cross(f, {0, 1, 0}));
    const D3 u = Cross(s, f);
    Mat4 m = Identity();
    m.m[0] = float(s.x), m.m[4] = float(s.y), m.m[8] = float(s.z);
    m.m[1] = float(u.x), m.m[5] = float(u.y), m.m[9] = float(u.z);
    m.m[2] = float(-f.x), m.m[6] = float(-f.y), m.m[10] = float(-f.z);
    m.m[12] = float(-Dot(s, eye)), m.m[13] = float(-Dot(u, eye)), m.m[14] = float(Dot(f, eye));
    return m;
}

::testing::AssertionResult SameMatrix(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) {
        // Absolute for elements up to 1 and relative above that, so near-zero elements are not
        // held to an impossible precision.
        const float tol = 1e-5f * std::max(1.0f, std::fabs(b.m[i]));
        if (std::fabs(a.m[i] - b.m[i]) > tol)
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i] << " expected " << b.m[i];
    }
    return ::testing::AssertionSuccess();
}

GLint MatrixMode() {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode;
}

GLint ProjectionDepth() {
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    return depth;
}

class Cameras : public ::testing::Test {
protected:
    // Starts each test from a known GL state. The "restored" check below counts on the projection
    // being the identity at this point.
    void SetUp() override { ResetState(); }
};

}  // namespace

TEST_F(Cameras, Defaults) {
    Cam2d c2;
    Cam3d c3;
    // The casts give both pointers one type, so the list can hold them and the shared defaults are
    // checked through the base.
    for (CamBase* c : {static_cast<CamBase*>(&c2), static_cast<CamBase*>(&c3)}) {
        EXPECT_FLOAT_EQ(c->m_nearPlane, 0.1f);
        EXPECT_FLOAT_EQ(c->m_farPlane, 100.0f);
        EXPECT_EQ(c->m_pos.z, 1.0f);
        EXPECT_EQ(c->m_dir.z, -1.0f);
    }
    EXPECT_EQ(c2.m_boundsMax.x, 0.0f);
    EXPECT_EQ(c3.m_viewAngle, 45.0f);
    EXPECT_EQ(c3.m_aspect, 1.0f);
}

TEST_F(Cameras, Cam2dProjectionIsLookAtTimesOrtho) {
    struct Case {
        const char* name;
        Vec2 bmin, bmax;
        Vec3 pos, target;
        float nearP, farP;
        bool screen;
    } cases[] = {
        {"screen space 1024x768", {0, 0}, {1024, 768}, {}, {}, -150, 150, true},
        {"moved and turned", {-10, -5}, {10, 5}, {3, 2, 10}, {0, 0, 0}, 0.5f, 50, false},
    };
    for (const Case& c : cases) {
        Cam2d cam;
        if (c.screen) {
            cam.InitScreenSpace(1024, 768);
        } else {
            cam.m_boundsMin = c.bmin;
            cam.m_boundsMax = c.bmax;
            cam.m_pos = c.pos;
            cam.SetLookAt(c.target);
            cam.m_nearPlane = c.nearP;
            cam.m_farPlane = c.farP;
        }
        const Mat4 ortho = Ortho(c.bmin.x, c.bmax.x, c.bmin.y, c.bmax.y, c.nearP, c.farP);
        const D3 eye{c.pos.x, c.pos.y, c.pos.z};
        // Taken from the camera, so this test judges the matrix and leaves SetLookAt to its own
        // test. The eye comes from the table: the screen space row expects the origin, so
        // InitScreenSpace has to move the camera off its default z of 1.
        const D3 dir{cam.m_dir.x, cam.m_dir.y, cam.m_dir.z};
        const Mat4 look = LookAt(eye, {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z});

        const GLint depth = ProjectionDepth();
        cam.Begin();
        // The look-at is on the left here, the reverse of the Cam3d test. In screen space it is
        // the identity and either order would pass, so the moved and turned row is the one that
        // pins the order.
        EXPECT_TRUE(SameMatrix(GetMatrix(GL_PROJECTION_MATRIX), Multiply(look, ortho))) << c.name;
        if (c.screen) {
            EXPECT_TRUE(SameMatrix(look, Identity())) << "screen space looks straight ahead";
        }
        // Begin pushes the projection and then switches to the modelview, so a caller can place
        // things at once. End pops and leaves the projection mode selected.
        EXPECT_EQ(MatrixMode(), GL_MODELVIEW) << c.name;
        EXPECT_EQ(ProjectionDepth(), depth + 1);
        cam.End();
        EXPECT_EQ(MatrixMode(), GL_PROJECTION) << c.name;
        EXPECT_EQ(ProjectionDepth(), depth);
        EXPECT_TRUE(SameMatrix(GetMatrix(GL_PROJECTION_MATRIX), Identity())) << "restored";
    }
}

TEST_F(Cameras, Cam3dProjectionIsPerspectiveTimesLookAt) {
    struct Case {
        float angle, aspect;
        Vec3 pos, target;
        // Marks the row that leaves the camera untouched. Its angle, aspect and position repeat
        // the Cam3d defaults, so the expected matrix can be built from the table either way.
        bool defaults;
    } cases[] = {{45, 1, {0, 0, 1}, {0, 0, 0}, true}, {60, 1.5f, {3, 2, 5}, {0, 0.5f, 0}, false}};
    for (const Case& c : cases) {
        Cam3d cam;
        if (!c.defaults) {
            cam.m_viewAngle = c.angle;
            cam.m_aspect = c.aspect;
            cam.m_pos = c.pos;
            cam.SetLookAt(c.target);
        }
        const D3 eye{c.pos.x, c.pos.y, c.pos.z};
        const D3 dir{cam.m_dir.x, cam.m_dir.y, cam.m_dir.z};
        const Mat4 expect = Multiply(Perspective(c.angle, c.aspect, 0.1, 100),
                                     LookAt(eye, {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z}));
        // Something else on the projection first: Begin must not build on it.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // If Begin multiplied onto the current matrix, this factor of 3 would show in the result.
        // End has to bring it back.
        glScalef(3, 3, 3);
        const Mat4 before = GetMatrix(GL_PROJECTION_MATRIX);
        glMatrixMode(GL_MODELVIEW);
        cam.Begin();
        EXPECT_TRUE(SameMatrix(GetMatrix(GL_PROJECTION_MATRIX), expect)) << c.angle;
        // Unlike Cam2d, Begin leaves the projection mode selected here, so a caller has to switch
        // to the modelview itself before placing things.
        EXPECT_EQ(MatrixMode(), GL_PROJECTION);
        cam.End();
        EXPECT_EQ(MatrixMode(), GL_PROJECTION);
        EXPECT_TRUE(SameMatrix(GetMatrix(GL_PROJECTION_MATRIX), before));
    }
}

// The matrices are kept on the GL stack, so the cameras must end in the reverse of the order they
// began.
TEST_F(Cameras, CamerasNestOneStackLevelEach) {
    const GLint depth = ProjectionDepth();
    Cam3d outer;
    Cam2d inner;
    inner.InitScreenSpace(640, 480);
    outer.Begin();
    const Mat4 outerMatrix = GetMatrix(GL_PROJECTION_MATRIX);
    inner.Begin();
    EXPECT_EQ(ProjectionDepth(), depth + 2);
    inner.End();
    // The inner camera replaced the projection completely, yet ending it gives back the outer one
    // and not the matrix from before both.
    EXPECT_TRUE(SameMatrix(GetMatrix(GL_PROJECTION_MATRIX), outerMatrix));
    outer.End();
    EXPECT_EQ(ProjectionDepth(), depth);
}

TEST_F(Cameras, ScreenSpaceMapsPixelsOneToOne) {
    Cam2d cam;
    cam.InitScreenSpace(static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()));
    EXPECT_EQ(cam.m_nearPlane, -150.0f);
    EXPECT_EQ(cam.m_farPlane, 150.0f);
    cam.Begin();
    glColor3f(0, 1, 0);
    glBegin(GL_QUADS);
    // A quad one unit wide with its corners on whole numbers covers the centre of pixel (10, 20),
    // at (10.5, 20.5), and no other centre. An offset of a full pixel would light a neighbour
    // instead.
    glVertex2f(10, 20);
    glVertex2f(11, 20);
    glVertex2f(11, 21);
    glVertex2f(10, 21);
    glEnd();
    cam.End();
    EXPECT_EQ(ReadPixel(10, 20).g, 255);
    EXPECT_EQ(ReadPixel(11, 20).g, 0);
    EXPECT_EQ(ReadPixel(10, 21).g, 0);
}

// The second row is the plain case: (4, 6, 3) - (1, 2, 3) is (3, 4, 0), of length 5, giving (0.6,
// 0.8, 0). In the underflow row 1e-30 squared is 1e-60, below the smallest float, while 1e-18
// squared is 1e-36 and still fits.
TEST_F(Cameras, SetLookAtMakesAUnitDirectionAndSurvivesItsOwnPosition) {
    struct Case {
        Vec3 pos, target, dirBefore, dir;
    } cases[] = {
        {{0, 0, 0}, {0, 0, -10}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 6, 3}, {0, 0, -1}, {0.6f, 0.8f, 0}},
        // No direction from a point to itself: the old one stays.
        {{1, 2, 3}, {1, 2, 3}, {0, 1, 0}, {0, 1, 0}},
        // A difference whose square underflows to zero is no direction either.
        {{0, 0, 0}, {1e-30f, 0, 0}, {0, 0, -1}, {0, 0, -1}},
        // A tiny but representable one still normalises.
        {{0, 0, 0}, {0, 1e-18f, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Cam3d cam;
        // Both are set before SetLookAt, which measures from m_pos and leaves m_dir as it was when
        // the target gives no direction.
        cam.m_pos = c.pos;
        cam.m_dir = c.dirBefore;
        cam.SetLookAt(c.target);
        EXPECT_NEAR(cam.m_dir.x, c.dir.x, 1e-6);
        EXPECT_NEAR(cam.m_dir.y, c.dir.y, 1e-6);
        EXPECT_NEAR(cam.m_dir.z, c.dir.z, 1e-6);
        EXPECT_TRUE(std::isfinite(cam.m_dir.x) && std::isfinite(cam.m_dir.y) && std::isfinite(cam.m_dir.z));
    }
}
