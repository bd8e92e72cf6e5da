/*
 * Checks how the script machine names operators, numbers its types and picks an operator for its
 * operands. The dispatch tests register operators or members in the machine's type registry, run
 * an operation on an operand array, and read the result from the returned status and from slot 0,
 * which the operation overwrites. Where a script operator is chosen, the call hands its object
 * back through the last argument and runs nothing, so a plain table can stand in for a function.
 */
#include <gtest/gtest.h>

#include "script_test_util.h"

namespace {

TEST(OperatorNames, LookupBothWays) {
  const char* names[] = {"getdot", "setdot", "getind", "setind", "add", "sub", "mul", "div", "mod",
                         "bitor", "bitxor", "bitand", "shiftleft", "shiftright", "bitinv", "lt", "gt",
                         "lte", "gte", "eq", "neq", "neg", "pos", "not", "bool"};
  // names must hold an entry for each operator in id order, since the loop bound comes from
  // GM_OP_COUNT and not from the array. Ids run from 0 (getdot) to 24 (bool).
  for (int i = 0; i < GM_OP_COUNT; ++i) {
    EXPECT_STREQ(gmOperatorName(i), names[i]);
    EXPECT_EQ(gmOperatorFromName(names[i]), i);
  }
  // Lookup by name ignores case. An unknown or empty name gives 25, one past the last id, and that
  // id, like a negative one, reads back as "undefined".
  EXPECT_EQ(gmOperatorFromName("ADD"), GM_OP_ADD);
  EXPECT_EQ(gmOperatorFromName("ShiftLeft"), GM_OP_BIT_SHIFTLEFT);
  EXPECT_EQ(gmOperatorFromName("plus"), 25);
  EXPECT_EQ(gmOperatorFromName(""), 25);
  EXPECT_STREQ(gmOperatorName(25), "undefined");
  EXPECT_STREQ(gmOperatorName(-1), "undefined");
}

class Types : public ::testing::Test, public ScriptFixtureBase {
 protected:
  // Base classes are constructed before members, so machine already exists when this reference is
  // bound.
  gmTypeRegistry& types = machine.GetTypes();
};

TEST_F(Types, BuiltinsInIdOrder) {
  const char* names[] = {"null", "int", "float", "v2", "v3", "string", "table", "function"};
  ASSERT_GE(types.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(types.TypeName(i), names[i]);
    EXPECT_TRUE(types.TypeNameObject(i)->IsPersistent());
    EXPECT_NE(types.Get(i).m_members, nullptr);
  }
  // Count() is one past the last registered id, so it is the first id without a name.
  EXPECT_STREQ(types.TypeName(types.Count()), "undefined");
}

TEST_F(Types, NewUserTypesHaveIdentityOperatorsOnly) {
  // Ids follow registration order from 8 (the machine may have taken some already).
  const int first = types.Count();
  ASSERT_GE(first, GM_USER);
  const int a = types.NewUserType("First");
  const int b = types.NewUserType("Thing");
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, first + 1);
  EXPECT_STREQ(types.TypeName(b), "Thing");
  // Both objects share a type and a null payload, so only object identity can tell u1 from u2 in
  // the comparisons below.
  gmVariable u1 = gmVariable::User(machine.AllocUserObject(nullptr, b));
  gmVariable u2 = gmVariable::User(machine.AllocUserObject(nullptr, b));
  gmObject* fn = nullptr;
  gmVariable o[2] = {u1, u1};
  ASSERT_EQ(gmDoBinary(&thread, GM_OP_EQ, o, &fn), GM_OP_OK);
  EXPECT_EQ(o[0].m_int, 1);
  gmVariable o2[2] = {u1, u2};
  gmDoBinary(&thread, GM_OP_NEQ, o2, &fn);
  EXPECT_EQ(o2[0].m_int, 1);
  gmVariable o3[1] = {u1};
  gmDoUnary(&thread, GM_OP_NOT, o3, &fn);
  EXPECT_EQ(o3[0].m_int, 0);
  // The larger type id decides whose operators are searched. That is Thing here, which has no add,
  // so the int's own add does not help; the log still names the types in operand order.
  gmVariable o4[2] = {I(1), u1};
  EXPECT_EQ(gmDoBinary(&thread, GM_OP_ADD, o4, &fn), GM_OP_FAILED);
  EXPECT_EQ(LastLog(), "operator add undefined for type int and Thing\r\n");
  // A user value with the default operators is true in conditions.
  gmVariable v = u1;
  EXPECT_EQ(gmApplyBool(&thread, &v, &fn), GM_OP_OK);
  EXPECT_TRUE(gmIsTrue(v));
}

TEST_F(Types, ScriptOperatorsAreUsedWhenNoNativeOneExists) {
  gmObject* f = machine.AllocTableObject();  // any object stands in for a function here
  ASSERT_TRUE(types.SetScriptOperator(GM_TABLE, GM_OP_ADD, f));
  // An operator id of 25 or an unregistered type id is refused with false.
  EXPECT_FALSE(types.SetScriptOperator(GM_TABLE, 25, f));
  EXPECT_FALSE(types.SetScriptOperator(42, GM_OP_ADD, f));
  gmObject* got = nullptr;
  // int is id 1 and table id 6, so the search goes to the table's operators although the table is
  // the right operand.
  gmVariable o[2] = {I(1), NewTable()};  // larger id: table
  EXPECT_EQ(gmDoBinary(&thread, GM_OP_ADD, o, &got), GM_OP_SCRIPT);
  EXPECT_EQ(got, f);
  // A native operator wins over a script one.
  types.SetScriptOperator(GM_INT, GM_OP_ADD, f);
  got = nullptr;
  gmVariable o2[2] = {I(1), I(2)};
  EXPECT_EQ(gmDoBinary(&thread, GM_OP_ADD, o2, &got), GM_OP_OK);
  EXPECT_EQ(o2[0].m_int, 3);
  // Unary, getind and setind reach script operators of the operand's / container's type.
  types.SetScriptOperator(GM_VEC2, GM_OP_NOT, f);
  gmVariable u[1] = {V2(0, 0)};
  EXPECT_EQ(gmDoUnary(&thread, GM_OP_NOT, u, &got), GM_OP_SCRIPT);
  types.SetScriptOperator(GM_VEC2, GM_OP_GETIND, f);
  // v2 is id 3 and table id 6: under the binary rule the table would be searched, but indexing
  // looks only at the container in slot 0.
  gmVariable gi[2] = {V2(1, 2), NewTable()};  // the index's larger id does not matter
  EXPECT_EQ(gmDoGetInd(&thread, gi, &got), GM_OP_SCRIPT);
  types.SetScriptOperator(GM_VEC2, GM_OP_SETIND, f);
  gmVariable si[3] = {V2(1, 2), I(0), I(1)};
  EXPECT_EQ(gmDoSetInd(&thread, si, &got), GM_OP_SCRIPT);
}

TEST_F(Types, ScriptGetdotAndSetdotAreNeverConsulted) {
  gmObject* f = machine.AllocTableObject();
  types.SetScriptOperator(GM_INT, GM_OP_GETDOT, f);
  types.SetScriptOperator(GM_INT, GM_OP_SETDOT, f);
  types.SetMember(GM_INT, "half", F(0.5f));
  // gmDoGetDot has no argument through which to return a function. A known member replaces slot 0
  // with its value; an unknown one gives null and still GM_OP_OK.
  gmVariable g[2] = {I(3), S("half")};
  EXPECT_EQ(gmDoGetDot(&thread, g), GM_OP_OK);
  EXPECT_EQ(g[0].m_type, GM_FLOAT);
  gmVariable g2[2] = {I(3), S("other")};
  EXPECT_EQ(gmDoGetDot(&thread, g2), GM_OP_OK);
  EXPECT_EQ(g2[0].m_type, GM_NULL);
  // The operands are the target, the value, then the member name. Unlike a read of an unknown
  // member, this write fails.
  gmVariable s[3] = {I(3), I(1), S("x")};
  EXPECT_EQ(gmDoSetDot(&thread, s), GM_OP_FAILED);
  EXPECT_EQ(types.GetMember(GM_INT, S("half")).m_float, 0.5f);
  EXPECT_EQ(types.GetMember(GM_INT, S("nothing")).m_type, GM_NULL);
}

void BoolFalse(gmThread*, gmVariable* o) { o[0].SetInt(0); }

TEST_F(Types, BoolOperatorOnlyAboveTheStateType) {
  // Id 8 is the machine's "gmState" type; create it when the machine has not.
  const int state = types.Count() > GM_USER ? GM_USER : types.NewUserType("gmState");
  ASSERT_EQ(state, GM_USER);
  const int thing = types.NewUserType("Thing");
  // Both types get the same operator, so a different outcome below can come only from the type id.
  types.SetNativeOperator(state, GM_OP_BOOL, BoolFalse);
  types.SetNativeOperator(thing, GM_OP_BOOL, BoolFalse);
  gmObject* fn = nullptr;
  gmVariable s = gmVariable::User(machine.AllocUserObject(nullptr, state));
  EXPECT_EQ(gmApplyBool(&thread, &s, &fn), GM_OP_OK);
  EXPECT_TRUE(gmIsTrue(s)) << "id 8 ignores bool";
  gmVariable t = gmVariable::User(machine.AllocUserObject(nullptr, thing));
  EXPECT_EQ(gmApplyBool(&thread, &t, &fn), GM_OP_OK);
  EXPECT_FALSE(gmIsTrue(t));
  EXPECT_EQ(t.m_type, GM_INT) << "the operator's result replaces the value";
  const int other = types.NewUserType("Other");
  gmObject* f = machine.AllocTableObject();
  types.SetScriptOperator(other, GM_OP_BOOL, f);
  gmVariable o = gmVariable::User(machine.AllocUserObject(nullptr, other));
  // A script bool operator is only reported here: fn receives the object and the call is left to
  // the caller.
  EXPECT_EQ(gmApplyBool(&thread, &o, &fn), GM_OP_SCRIPT);
  EXPECT_EQ(fn, f);
}

void WriteName(gmUserObject*, char* buffer, int size) { std::snprintf(buffer, size_t(size), "a thing"); }

TEST_F(Types, AsStringCallbackGivesTheDisplayText) {
  const int thing = types.NewUserType("Thing");
  gmVariable u = gmVariable::User(machine.AllocUserObject(nullptr, thing));
  char want[64];
  // Without a callback the text is the type name, a colon and the reference word in hex.
  std::snprintf(want, sizeof want, "Thing:0x%x", u.m_ref);
  EXPECT_EQ(Text(u), want);
  // The callback is looked up when the text is made, so u, created earlier, changes its text too.
  types.SetCallbacks(thing, nullptr, nullptr, WriteName);
  EXPECT_EQ(Text(u), "a thing");
  char buf[64];
  EXPECT_STREQ(gmDisplayTextWithType(&machine, u, buf, sizeof buf), "Thing: a thing");
}

}  // namespace
