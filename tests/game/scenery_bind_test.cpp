// The scenery as scripts see it: the two globals, Tree, TreeBud, Island and
// the sea and sky types' constructors — every argument form and message, and a few results
// through the script side.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arg_case.h"
#include "game/aurora_bind.h"
#include "game/interest_curve_bind.h"
#include "game/island_bind.h"
#include "game/lantern_bind.h"
#include "game/scenery_functions_bind.h"
#include "game/stars_bind.h"
#include "game/tree_bind.h"
#include "game/tree_bud_bind.h"
#include "game/water_ripples_bind.h"
#include "game/waves_bind.h"
#include "render/gl_env.h"
#include "render/particles2d_bind.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

// Runs short scripts against a machine that carries the scenery types and functions, then reads
// the joined log and the script globals to judge the outcome. SetUp registers the types in a fixed
// order, because ids are handed out in that order and some expected messages and results contain
// them. Run executes text and returns what was logged, and Global fetches values the script left
// behind. One test walks a table of calls with a fresh machine for each row; the others keep one
// machine, so globals set by one Run can be used by the next.
class SceneryBind : public ::testing::Test {
protected:
    void SetUp() override {
        velm_test::ResetState();
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());  // types 9 to 12
        // The id 13 appears in the particlesPushAway messages below ("expecting param 0 as user
        // type 13"), so registering another type ahead of this one would break those rows.
        RegisterParticles2dType(m.get());      // 13 on this machine
        RegisterSceneryFunctions(m.get());
        RegisterWavesType(m.get());
        // Island, Tree and TreeBud must keep this order right after Waves: the type id test
        // expects 15, 16 and 17. Types added at the end leave those numbers alone.
        RegisterIslandType(m.get());
        RegisterTreeType(m.get());
        RegisterTreeBudType(m.get());
        RegisterAuroraType(m.get());
        RegisterWaterRipplesType(m.get());
        RegisterStarsType(m.get());
        RegisterLanternType(m.get());
        RegisterInterestCurveType(m.get());
    }
    // Destroys the machine along with its script objects. A second call finds an empty pointer and
    // does nothing, which the argument test relies on, as it calls TearDown itself before the
    // framework does.
    void TearDown() override { m.reset(); }

    std::string Run(const std::string& text) {
        const std::string all = "global A = v2(1.0, 2.0); global B = v3(1.0, 2.0, 3.0);\n" + text;
        m->RunText(all.c_str());
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }
    // Sees only what a script declared with "global"; plain names such as t and b in the scripts
    // below are out of its reach.
    gmVariable Global(const char* name) { return m->GetGlobal(name); }

    std::unique_ptr<gmMachine> m;
};

// Pairs of script and expected message, empty for a call that must succeed. Parameters count from
// 0, and the first bad one is reported: Island(A, 5, 10) names param 1, not 2. Most calls check
// the number of arguments before their types, but hermiteCubicSolver doesn't, so leaving out its
// last argument reads "expecting param 4 as float". Extra arguments are accepted. A tree has nodes
// 0 to 1095 and constraints 0 to 1094, one fewer, and the rows test both edges of these ranges.
const ArgCase kArgCases[] = {
    {"hermiteCubicSolver(A, A, A, A, 0.5)", ""},
    {"hermiteCubicSolver()", "expecting param 0 as vec2"},
    {"hermiteCubicSolver(1.0, A, A, A, 0.5)", "expecting param 0 as vec2"},
    {"hermiteCubicSolver(A, B, A, A, 0.5)", "expecting param 1 as vec2"},
    {"hermiteCubicSolver(A, A, 1, A, 0.5)", "expecting param 2 as vec2"},
    {"hermiteCubicSolver(A, A, A, null, 0.5)", "expecting param 3 as vec2"},
    {"hermiteCubicSolver(A, A, A, A, 1)", "expecting param 4 as float"},
    {"hermiteCubicSolver(A, A, A, A)", "expecting param 4 as float"},
    {"hermiteCubicSolver(A, A, A, A, 0.5, 7)", ""},

    {"particlesPushAway(Particles2d(4), A, 1.0)", ""},
    {"particlesPushAway(Particles2d(4), A)", "expecting 3 param(s)"},
    {"particlesPushAway()", "expecting 3 param(s)"},
    {"particlesPushAway(1, A, 1.0)", "expecting param 0 as user type 13"},
    {"particlesPushAway(Tree(), A, 1.0)", "expecting param 0 as user type 13"},
    {"particlesPushAway(Particles2d(4), 1.0, 1.0)", "expecting param 1 as vec2"},
    {"particlesPushAway(Particles2d(4), A, 1)", "expecting param 2 as float"},

    {"t = Tree(); t = Tree(1, \"extra\")", ""},
    {"t = Tree(); t.Draw(); t.DrawDebug(); t.DrawLeaves(); t.DrawParticles(); t.DrawLeavesBoundingBox();"
     "t.ExplodeLeaveParticles(); t.RandomLeafNode()",
     ""},
    {"t = Tree(); t.Update(0.016)", ""},
    {"t = Tree(); t.Update()", "expecting 1 param(s)"},
    {"t = Tree(); t.Update(1)", "expecting param 0 as float"},
    {"t = Tree(); t.Touch(A, A, 0)", ""},
    {"t = Tree(); t.Touch(A, A)", "expecting 3 param(s)"},
    {"t = Tree(); t.Touch(1.0, A, 0)", "expecting param 0 as vec2"},
    {"t = Tree(); t.Touch(A, B, 0)", "expecting param 1 as vec2"},
    {"t = Tree(); t.Touch(A, A, 0.0)", "expecting param 2 as int"},
    {"t = Tree(); t.PulsateWind(2.0)", ""},
    {"t = Tree(); t.PulsateWind()", "expecting 1 param(s)"},
    {"t = Tree(); t.PulsateWind(2)", "expecting param 0 as float"},
    {"t = Tree(); t.GetNodePos(1095)", ""},
    {"t = Tree(); t.GetNodePos()", "expecting 1 param(s)"},
    {"t = Tree(); t.GetNodePos(1.0)", "expecting param 0 as int"},
    {"t = Tree(); t.GetNodePos(1096)", "node index 1096 is outside 0..1095"},
    {"t = Tree(); t.GetNodePos(-1)", "node index -1 is outside 0..1095"},
    {"t = Tree(); t.SetNodePos(5, A)", ""},
    {"t = Tree(); t.SetNodePos(5)", "expecting 2 param(s)"},
    {"t = Tree(); t.SetNodePos(5.0, A)", "expecting param 0 as int"},
    {"t = Tree(); t.SetNodePos(5, 1.0)", "expecting param 1 as vec2"},
    {"t = Tree(); t.SetNodePos(2000, A)", "node index 2000 is outside 0..1095"},
    {"t = Tree(); t.ConstraintActiveLength(0); t.ConstraintRestLength(1094)", ""},
    {"t = Tree(); t.ConstraintActiveLength()", "expecting 1 param(s)"},
    {"t = Tree(); t.ConstraintActiveLength(A)", "expecting param 0 as int"},
    {"t = Tree(); t.ConstraintActiveLength(1095)", "constraint index 1095 is outside 0..1094"},
    {"t = Tree(); t.ConstraintRestLength()", "expecting 1 param(s)"},
    {"t = Tree(); t.ConstraintRestLength(0.0)", "expecting param 0 as int"},
    {"t = Tree(); t.ConstraintRestLength(-3)", "constraint index -3 is outside 0..1094"},
    {"t = Tree(); t.SetParticlesColor(B)", ""},
    {"t = Tree(); t.SetParticlesColor()", "expecting 1 param(s)"},
    {"t = Tree(); t.SetParticlesColor(A)", "expecting param 0 as vec3"},
    // A method called without its object fails with the machine's words only.
    {"t = Tree(); f = t.Draw; f()", "-"},
    {"b = TreeBud(); f = b.Update; f(0.5)", "-"},

    {"b = TreeBud(); b = TreeBud(3)", ""},
    {"b = TreeBud(); b.Draw(); b.DrawDebug(); b.GetBudPos(); b.GetSeedRotation(); b.GetNodePos(13)", ""},
    {"b = TreeBud(); b.Update(0.016)", ""},
    {"b = TreeBud(); b.Update()", "expecting 1 param(s)"},
    {"b = TreeBud(); b.Update(1)", "expecting param 0 as float"},
    {"b = TreeBud(); b.Touch(A, A)", ""},
    {"b = TreeBud(); b.Touch(A)", "expecting 2 param(s)"},
    {"b = TreeBud(); b.Touch(B, A)", "expecting param 0 as vec2"},
    {"b = TreeBud(); b.Touch(A, 2)", "expecting param 1 as vec2"},
    {"b = TreeBud(); b.PulsateWind(1.0)", ""},
    {"b = TreeBud(); b.PulsateWind()", "expecting 1 param(s)"},
    {"b = TreeBud(); b.PulsateWind(A)", "expecting param 0 as float"},
    {"b = TreeBud(); b.GetNodePos()", "expecting 1 param(s)"},
    {"b = TreeBud(); b.GetNodePos(\"0\")", "expecting param 0 as int"},
    {"b = TreeBud(); b.GetNodePos(14)", "node index 14 is outside 0..13"},

    {"i = Island(v2(30.0, 20.0), 5.0, 10.0)", ""},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0, 1)", ""},
    {"i = Island(v2(30.0, 20.0), 5.0)", "expecting 3 param(s)"},
    {"i = Island()", "expecting 3 param(s)"},
    {"i = Island(30.0, 5.0, 10.0)", "expecting param 0 as vec2"},
    {"i = Island(A, 5, 10.0)", "expecting param 1 as float"},
    {"i = Island(A, 5.0, 10)", "expecting param 2 as float"},
    {"i = Island(A, 5, 10)", "expecting param 1 as float"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Draw(); i.DrawParticles(); i.DrawBoundingBox()", ""},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Update(0.016)", ""},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Update()", "expecting 1 param(s)"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Update(0)", "expecting param 0 as float"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Touch(A, A)", ""},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Touch(A)", "expecting 2 param(s)"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Touch(0, A)", "expecting param 0 as vec2"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.Touch(A, B)", "expecting param 1 as vec2"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.PulsateWind(1.0)", ""},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.PulsateWind()", "expecting 1 param(s)"},
    {"i = Island(v2(30.0, 20.0), 5.0, 10.0); i.PulsateWind(1)", "expecting param 0 as float"},
    // Islands too narrow for two blades: one blade in the middle, or none.
    {"i = Island(v2(2.0, 2.0), 1.0, 2.0); i.Update(0.016); i.Draw(); i.Touch(v2(0.0, 2.5), A)", ""},
    {"i = Island(v2(1.0, 2.0), 1.0, 2.0); i.Update(0.016); i.Draw(); i.PulsateWind(1.0)", ""},

    {"Waves()", ""},
    {"Aurora()", ""},
    {"WaterRipples(1, 2)", "expecting param 0 as float"},
    {"Stars()", "expecting 3 param(s)"},
    {"Lantern()", ""},
    {"InterestCurve()", ""},
};

TEST_F(SceneryBind, ArgumentChecks) {
    for (const ArgCase& c : kArgCases) {
        // A fresh machine for each row keeps the rows apart: a g_done left by an earlier row would
        // make a failed call look finished. For the first row this replaces the machine the
        // framework has just set up.
        SetUp();
        // The added semicolon closes the row's last statement, and the marker is set on the line
        // after it. It becomes an int only if the script got past the call, so a script that
        // stopped early shows even when the log alone wouldn't tell.
        const std::string log = Run(std::string(c.call) + ";\nglobal g_done = 1;");
        const bool done = Global("g_done").m_type == GM_INT;
        // Takes both signs of the outcome, the log text and whether the script reached its end,
        // and judges them against the row.
        ExpectArgCase(c, log, done);
        TearDown();
    }
}

TEST_F(SceneryBind, TypeIdsFollowTheRegistrationOrder) {
    // Packing the three ids into one vec3 brings them back in a single global. Small whole numbers
    // are exact as floats, so they can be compared for equality.
    ASSERT_EQ(Run("global ids = v3(typeId(Island(v2(30.0, 20.0), 5.0, 10.0)), typeId(Tree()), typeId(TreeBud()));"),
              "");
    const gmVariable ids = Global("ids");
    // Particles2d is 13 here, then Waves 14: Island, Tree, TreeBud follow.
    EXPECT_EQ(ids.m_float, 15.0f);
    EXPECT_EQ(ids.m_y, 16.0f);
    EXPECT_EQ(ids.m_z, 17.0f);
}

TEST_F(SceneryBind, ResultsThroughScripts) {
    // One script gathers all the values, and the checks follow in C++. The order inside it
    // matters: the root and trunk are read from a tree nothing has moved yet, and node 5 is set
    // before it is read back. The tree is never updated, so no simulation step shifts the
    // positions.
    ASSERT_EQ(Run("t = Tree();"
                  "global root = t.GetNodePos(0); global trunk = t.GetNodePos(3);"
                  "global touched = t.Touch(v2(-1000.0, 0.0), A, 0);"
                  "t.SetNodePos(5, v2(7.0, 8.0)); global moved = t.GetNodePos(5);"
                  "global leaf = t.RandomLeafNode();"
                  "global leafPos = t.GetNodePos(leaf.nodeIndex);"
                  "global rest = t.ConstraintRestLength(0);"
                  "global hermite = hermiteCubicSolver(v2(0.0, 0.0), v2(1.0, 1.0), v2(1.0, 1.0), v2(1.0, 1.0), 0.5);"
                  "global below = hermiteCubicSolver(v2(0.0, 0.0), v2(1.0, 1.0), v2(1.0, 1.0), v2(1.0, 1.0), -0.5);"
                  "b = TreeBud(); global seed = b.GetSeedRotation();"),
              "");
    EXPECT_EQ(Global("root").m_type, GM_VEC2);
    // A vector's x is kept in m_float, the same field a plain float uses, with y in m_y.
    EXPECT_EQ(Global("root").m_float, 0.0f);
    EXPECT_EQ(Global("root").m_y, 0.0f);
    EXPECT_NEAR(Global("trunk").m_y, 136.0f, 1e-4);
    EXPECT_EQ(Global("touched").m_type, GM_INT);
    // The touch at x = -1000 is far from the tree, and the call answers with the int 0 rather than
    // null.
    EXPECT_EQ(Global("touched").m_int, 0);
    EXPECT_EQ(Global("moved").m_float, 7.0f);
    EXPECT_EQ(Global("moved").m_y, 8.0f);
    const gmVariable leaf = Global("leaf");
    ASSERT_EQ(leaf.m_type, GM_TABLE);
    // Feeding the table's nodeIndex back into GetNodePos shows that it is an int within the range
    // that method accepts.
    EXPECT_EQ(Global("leafPos").m_type, GM_VEC2);
    // Agrees with the trunk height above: node 3 stands at 136, three segments up, and 136 / 3 =
    // 45.3333. The tolerance allows for float rounding.
    EXPECT_NEAR(Global("rest").m_float, 45.333332f, 1e-4);
    // Halfway along, the Hermite weights are 0.5 for each end point and 0.125 and -0.125 for the
    // tangents. With the first vector 0 and the others 1, the tangents cancel and 0.5 remains.
    EXPECT_FLOAT_EQ(Global("hermite").m_float, 0.5f);
    // A parameter below 0 gives the starting point. Carried on past its start, the same curve
    // would give -0.5 here, so the exact 0 shows that the parameter is held at the lower end.
    EXPECT_EQ(Global("below").m_float, 0.0f);
    EXPECT_NEAR(Global("seed").m_float, 90.0f, 1e-3);
    // The table's fields are ints naming a tip node (the first is node 8,
    // five levels down the first branch) and the constraint that made it,
    // which is always the one before it.
    ASSERT_EQ(Run("global n = leaf.nodeIndex; global c = leaf.constraintIndex;"), "");
    // The table came from the first Run and is still there because both scripts ran on the same
    // machine. The types are checked first, since m_int means something only for an int.
    ASSERT_EQ(Global("n").m_type, GM_INT);
    ASSERT_EQ(Global("c").m_type, GM_INT);
    EXPECT_EQ(Global("c").m_int, Global("n").m_int - 1);
    // The leaf is picked at random, so the test can check only the relation between the two fields
    // and the range: 8 is the lowest tip and 1095 the last node.
    EXPECT_GE(Global("n").m_int, 8);
    EXPECT_LT(Global("n").m_int, 1096);
}

}  // namespace
