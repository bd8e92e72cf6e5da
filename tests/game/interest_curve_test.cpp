// The interest curve: a fresh object per call, calls that run and change
// nothing, the one argument check, and the object going with its last
// script reference.
#include "script_fixture.h"
#include "game/interest_curve.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "arg_case.h"
#include "game/interest_curve_bind.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

using namespace velm;

namespace {

class InterestCurveScript : public scenery_test::ScriptFixture {
protected:
    void RegisterTypes(gmMachine* machine) override { RegisterInterestCurveType(machine); }
};

// The constructor and Draw take whatever they are given, while Update needs a float first: the
// integer 1, null and a vector are each refused, and a surplus second argument is let through.
const ArgCase kArgCases[] = {
    {"c = InterestCurve()", ""},
    {"c = InterestCurve(1, 2.0, \"three\", v2(4.0, 5.0))", ""},
    {"c = InterestCurve(); c.Draw(); c.Draw(1, 2)", ""},
    {"c = InterestCurve(); c.Update(0.016); c.Update(-1.0); c.Update(0.016, 9)", ""},
    {"c = InterestCurve(); c.Update()", "expecting 1 param(s)"},
    {"c = InterestCurve(); c.Update(1)", "expecting param 0 as float"},
    {"c = InterestCurve(); c.Update(null)", "expecting param 0 as float"},
    {"c = InterestCurve(); c.Update(v3(1.0, 2.0, 3.0))", "expecting param 0 as float"},
    {"c = InterestCurve(); f = c.Update; f(0.016)", "-"},
    {"c = InterestCurve(); f = c.Draw; f()", "-"},
};

TEST_F(InterestCurveScript, ArgumentChecks) {
    RunArgCases(kArgCases);
}

TEST_F(InterestCurveScript, EachCallMakesAFreshObjectThatHoldsOneReference) {
    // Two calls must give two objects that the script sees as unequal (same is 0), while one
    // object equals itself (self is 1).
    ASSERT_EQ(Run("global a = InterestCurve(); global b = InterestCurve();"
                  "a.Draw(); a.Update(0.016); global same = a == b; global self = a == a;"),
              "");
    const int type = gmTypeId<InterestCurve>(m.get());
    ASSERT_GE(type, GM_USER);
    ASSERT_EQ(Global("a").m_type, type);
    ASSERT_EQ(Global("b").m_type, type);
    // static_cast checks nothing, so the type comparisons above have to pass before m_user is read
    // as an InterestCurve.
    const auto* a = static_cast<const InterestCurve*>(Global("a").GetUserObject()->m_user);
    const auto* b = static_cast<const InterestCurve*>(Global("b").GetUserObject()->m_user);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->m_refCount, 1);
    EXPECT_EQ(b->m_refCount, 1);
    EXPECT_EQ(Global("same").m_int, 0);
    EXPECT_EQ(Global("self").m_int, 1);
    // Nothing native is held.
    EXPECT_EQ(gmNativeMemory(m.get()), 0u);
}

TEST_F(InterestCurveScript, TheObjectGoesWithItsLastReference) {
    ASSERT_EQ(Run("global a = InterestCurve();"), "");
    // The script's object holds one reference and this handle adds a second, hence 2. The handle
    // also keeps the native object alive through the collection, so its count can still be read at
    // the end; a raw pointer would be left dangling.
    StrongHandle<InterestCurve> kept(static_cast<InterestCurve*>(Global("a").GetUserObject()->m_user));
    EXPECT_EQ(kept->m_refCount, 2);
    ASSERT_EQ(Run("global a = null;"), "");
    // The collection is forced so that the unreachable script object gives up its reference now,
    // taking the count from 2 to 1.
    m->FullCollect();
    EXPECT_EQ(kept->m_refCount, 1) << "the script's reference was dropped";
}

}  // namespace
