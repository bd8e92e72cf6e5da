// CubicSpline2d from scripts: past the bound, AddControlPt adds nothing and
// says so once; sorting a full list by script finishes.
#include "render/cubic_spline2d_bind.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/cubic_spline2d.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using velm::CubicSpline2d;

// Runs a script on a fresh machine that tries to add three points more than kMaxControlPts, then
// reads the results back through script globals. The refusal is expected on stdout and not in the
// machine's log, so the two are collected and checked separately. The y values cycle through 0 to
// 6, which gives the sort a full list with many equal keys.
TEST(CubicSpline2dBind, AddingPastTheBoundAddsNothingAndSaysSoOnce) {
    auto m = std::make_unique<gmMachine>();
    gmRegisterStandardLibraries(m.get());
    velm::RegisterCubicSpline2dType(m.get());
    const std::string max = std::to_string(CubicSpline2d::kMaxControlPts);
    testing::internal::CaptureStdout();
    m->RunText(("s = CubicSpline2d(); for (i = 0; i < " + max +
                " + 3; i += 1) { s.AddControlPt(v2(0.0, 1.0 * (i % 7))); }"
                "global n = s.NumControlPts(); s.SortControlPtsByY(); global last = s.GetControlPt(" +
                max + " - 1); global beyond = s.GetControlPt(" + max + ");")
                   .c_str());
    const std::string said = testing::internal::GetCapturedStdout();
    std::string log;
    for (const std::string& e : m->GetLog()) log += e;
    EXPECT_EQ(log, "");
    EXPECT_EQ(m->GetGlobal("n").m_int, CubicSpline2d::kMaxControlPts);
    EXPECT_EQ(said, "CubicSpline2d: AddControlPt: the spline holds " + max +
                        " control points, the most it can; the point is not added (nor are further ones, "
                        "without another message)\n");
    ASSERT_EQ(m->GetGlobal("last").m_type, GM_VEC2);
    // The greatest value of i % 7 is 6, so after sorting by y the last place, max - 1, must hold
    // it.
    EXPECT_EQ(m->GetGlobal("last").m_y, 6.0f);
    EXPECT_EQ(m->GetGlobal("beyond").m_type, GM_NULL);
}
