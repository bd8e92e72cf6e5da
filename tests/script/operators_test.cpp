/*
 * Checks the operator functions of the script machine directly, without compiling any script. Each
 * test places operands in a small array, calls a gmDo... function and reads the result from slot
 * 0, which the call overwrites. The fixture turns status and result into one text such as "int: 3"
 * or "error: ...", so long tables of cases can be compared as strings. Failures are read from the
 * machine's log, which the tests share with the operators, so the checks depend on what was logged
 * last. Later tests cover member and index access, truth and display texts.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <functional>

#include "script_test_util.h"

namespace {

// The helpers take their operands by value, so the overwriting of slot 0 never reaches the
// caller's variables.
class Operators : public ::testing::Test, public ScriptFixtureBase {
 protected:
  // "type: display text" of the result, or "error: <log entry>" when the operator failed.
  std::string Describe(gmOpStatus st, const gmVariable& v) {
    // The status says only that the operator failed; the reason is the newest log entry, so it
    // must be read before anything else logs.
    if (st == GM_OP_FAILED) {
      std::string e = LastLog();
      if (e.size() >= 2) e.resize(e.size() - 2);  // "\r\n"
      return "error: " + e;
    }
    // The operator belongs to a script function, which these helpers do not run, so there is no
    // result to describe.
    if (st == GM_OP_SCRIPT) return "script";
    // The returned text may lie in buf, so it is copied into the std::string result before buf
    // goes out of scope.
    char buf[256];
    return gmDisplayTextWithType(&machine, v, buf, sizeof(buf));
  }
  // fn is there to receive a script function; the cases expect native results, so it is not looked
  // at.
  std::string Bin(int op, gmVariable a, gmVariable b) {
    gmVariable o[2] = {a, b};
    gmObject* fn = nullptr;
    gmOpStatus st = gmDoBinary(&thread, op, o, &fn);
    return Describe(st, o[0]);
  }
  std::string Un(int op, gmVariable a) {
    gmVariable o[1] = {a};
    gmObject* fn = nullptr;
    gmOpStatus st = gmDoUnary(&thread, op, o, &fn);
    return Describe(st, o[0]);
  }
  // The member name is itself an operand, a string value in slot 1.
  std::string GetDot(gmVariable obj, const char* name) {
    gmVariable o[2] = {obj, S(name)};
    gmOpStatus st = gmDoGetDot(&thread, o);
    return Describe(st, o[0]);
  }
  std::string GetInd(gmVariable obj, gmVariable index) {
    gmVariable o[2] = {obj, index};
    gmObject* fn = nullptr;
    gmOpStatus st = gmDoGetInd(&thread, o, &fn);
    return Describe(st, o[0]);
  }
  // gmApplyBool replaces v by its truth value in place, and gmIsTrue then reads that. The status
  // is checked too, so a type without a usable bool operator fails the test.
  bool Truth(gmVariable v) {
    gmObject* fn = nullptr;
    EXPECT_EQ(gmApplyBool(&thread, &v, &fn), GM_OP_OK);
    return gmIsTrue(v);
  }
};

// One row of the binary table: the operator, two operand makers and the exact text that Describe
// must give.
struct BinCase {
  int op;
  // Functions rather than values: strings and tables can be made only through a live fixture, and
  // this way they are made when their row runs.
  std::function<gmVariable(ScriptFixtureBase&)> a, b;
  const char* expected;
};

// Wraps an expression in a function that takes the fixture as f, so strings are written f.S("a").
// Plain numbers do not use f, and the cast to void keeps the compiler from warning about that.
#define VAL(expr) [](ScriptFixtureBase & f) -> gmVariable { (void)f; return expr; }

TEST_F(Operators, BinaryTable) {
  // Some rows by hand: -7 / 2 is cut toward zero to -3, which leaves the remainder -1. A shift by
  // 33 uses 33 & 31 = 1, so 1 << 33 is 2. 65536 * 65536 is 2 to the 32nd, whose low 32 bits are 0.
  // "10" sorts before "9" because the first bytes decide. Unsupported vector mixes such as v2 + 1
  // give null, whereas v2 < v2 is an error.
  const BinCase cases[] = {
      // int: wrap, truncating division, sign of dividend, shifts by the low 5 bits
      {GM_OP_ADD, VAL(I(1)), VAL(F(2.5f)), "float: 3.5"},
      {GM_OP_DIV, VAL(I(7)), VAL(I(2)), "int: 3"},
      {GM_OP_DIV, VAL(I(-7)), VAL(I(2)), "int: -3"},
      {GM_OP_MOD, VAL(I(-7)), VAL(I(2)), "int: -1"},
      {GM_OP_MOD, VAL(I(7)), VAL(I(-2)), "int: 1"},
      {GM_OP_BIT_SHIFTRIGHT, VAL(I(-8)), VAL(I(1)), "int: -4"},
      {GM_OP_BIT_SHIFTLEFT, VAL(I(1)), VAL(I(33)), "int: 2"},
      {GM_OP_BIT_SHIFTLEFT, VAL(I(1)), VAL(I(31)), "int: -2147483648"},
      {GM_OP_BIT_SHIFTRIGHT, VAL(I(-1)), VAL(I(40)), "int: -1"},
      {GM_OP_BIT_SHIFTRIGHT, VAL(I(256)), VAL(I(-28)), "int: 16"},  // -28 & 31 = 4
      {GM_OP_ADD, VAL(I(INT_MAX)), VAL(I(1)), "int: -2147483648"},
      {GM_OP_SUB, VAL(I(INT_MIN)), VAL(I(1)), "int: 2147483647"},
      {GM_OP_MUL, VAL(I(65536)), VAL(I(65536)), "int: 0"},
      {GM_OP_MUL, VAL(I(-3)), VAL(I(5)), "int: -15"},
      {GM_OP_BIT_OR, VAL(I(12)), VAL(I(3)), "int: 15"},
      {GM_OP_BIT_XOR, VAL(I(12)), VAL(I(10)), "int: 6"},
      {GM_OP_BIT_AND, VAL(I(12)), VAL(I(10)), "int: 8"},
      {GM_OP_LT, VAL(I(-1)), VAL(I(0)), "int: 1"},
      {GM_OP_GT, VAL(I(-1)), VAL(I(0)), "int: 0"},
      {GM_OP_LTE, VAL(I(2)), VAL(I(2)), "int: 1"},
      {GM_OP_GTE, VAL(I(1)), VAL(I(2)), "int: 0"},
      {GM_OP_NEQ, VAL(I(1)), VAL(I(2)), "int: 1"},
      // chosen: division by zero gives 0, INT_MIN / -1 wraps, INT_MIN % -1 is 0
      {GM_OP_DIV, VAL(I(5)), VAL(I(0)), "int: 0"},
      {GM_OP_MOD, VAL(I(5)), VAL(I(0)), "int: 0"},
      {GM_OP_DIV, VAL(I(INT_MIN)), VAL(I(-1)), "int: -2147483648"},
      {GM_OP_MOD, VAL(I(INT_MIN)), VAL(I(-1)), "int: 0"},
      // null reaches the int or float operators with word 1 = 0
      {GM_OP_ADD, VAL(N()), VAL(F(1.5f)), "float: 1.5"},
      {GM_OP_ADD, VAL(N()), VAL(I(4)), "int: 4"},
      {GM_OP_EQ, VAL(N()), VAL(I(0)), "int: 1"},
      {GM_OP_EQ, VAL(N()), VAL(N()), "int: 1"},
      {GM_OP_NEQ, VAL(N()), VAL(N()), "int: 0"},
      {GM_OP_LT, VAL(N()), VAL(I(1)), "int: 1"},
      {GM_OP_ADD, VAL(N()), VAL(N()), "error: operator add undefined for type null and null"},
      // float: single precision, ints converted, fmod, IEEE division
      {GM_OP_SUB, VAL(F(1.0f)), VAL(I(3)), "float: -2"},
      {GM_OP_MUL, VAL(I(3)), VAL(F(0.5f)), "float: 1.5"},
      {GM_OP_DIV, VAL(F(1.0f)), VAL(I(4)), "float: 0.25"},
      {GM_OP_DIV, VAL(F(1.0f)), VAL(F(0.0f)), "float: inf"},
      {GM_OP_DIV, VAL(F(-1.0f)), VAL(I(0)), "float: -inf"},
      {GM_OP_MOD, VAL(F(7.5f)), VAL(I(2)), "float: 1.5"},
      {GM_OP_MOD, VAL(F(-7.5f)), VAL(I(2)), "float: -1.5"},
      {GM_OP_ADD, VAL(F(16777216.0f)), VAL(I(1)), "float: 1.67772e+07"},  // single precision
      {GM_OP_LT, VAL(I(1)), VAL(F(1.5f)), "int: 1"},
      {GM_OP_GTE, VAL(F(2.0f)), VAL(I(2)), "int: 1"},
      {GM_OP_EQ, VAL(F(2.0f)), VAL(I(2)), "int: 1"},
      {GM_OP_NEQ, VAL(F(0.0f)), VAL(N()), "int: 0"},
      {GM_OP_BIT_OR, VAL(F(1.0f)), VAL(I(2)), "error: operator bitor undefined for type float and int"},
      // strings: concatenation text, byte order
      {GM_OP_ADD, VAL(f.S("n=")), VAL(I(3)), "string: n=3"},
      {GM_OP_ADD, VAL(f.S("x")), VAL(F(0.5f)), "string: x0.500000"},
      {GM_OP_ADD, VAL(F(1.5f)), VAL(f.S("b")), "string: 1.500000b"},
      {GM_OP_ADD, VAL(f.S("a")), VAL(I(1)), "string: a1"},
      {GM_OP_ADD, VAL(f.S("v")), VAL(V2(1, 2)), "string: vv2(1.000000, 2.000000)"},
      {GM_OP_ADD, VAL(f.S("w")), VAL(V3(1, 2, 3)), "string: wv3(1.000000, 2.000000, 3.000000)"},
      {GM_OP_ADD, VAL(f.S("t")), VAL(N()), "string: tnull"},
      {GM_OP_ADD, VAL(f.S("t")), VAL(f.NewTable()), "error: operator add undefined for type string and table"},
      {GM_OP_LT, VAL(f.S("abc")), VAL(f.S("abd")), "int: 1"},
      {GM_OP_LT, VAL(f.S("10")), VAL(f.S("9")), "int: 1"},
      {GM_OP_GT, VAL(f.S("b")), VAL(f.S("abc")), "int: 1"},
      {GM_OP_LTE, VAL(f.S("ab")), VAL(f.S("ab")), "int: 1"},
      {GM_OP_GTE, VAL(f.S("ab")), VAL(f.S("abc")), "int: 0"},
      {GM_OP_LT, VAL(f.S("\x7f")), VAL(f.S("\x80")), "int: 1"},  // unsigned bytes
      {GM_OP_EQ, VAL(I(5)), VAL(f.S("5")), "int: 1"},
      {GM_OP_EQ, VAL(f.S("null")), VAL(N()), "int: 1"},
      {GM_OP_EQ, VAL(f.S("a")), VAL(f.S("a")), "int: 1"},
      {GM_OP_NEQ, VAL(f.S("a")), VAL(f.S("b")), "int: 1"},
      {GM_OP_EQ, VAL(f.S("1.5")), VAL(F(1.5f)), "int: 0"},  // "1.500000"
      {GM_OP_EQ, VAL(f.S("t")), VAL(f.NewTable()), "int: 0"},
      {GM_OP_SUB, VAL(f.S("a")), VAL(I(1)), "error: operator sub undefined for type string and int"},
      // vectors
      {GM_OP_MUL, VAL(V2(1, 2)), VAL(I(2)), "v2: v2(2.000000, 4.000000)"},
      {GM_OP_MUL, VAL(V2(1, 2)), VAL(V2(3, 4)), "v2: v2(3.000000, 8.000000)"},
      {GM_OP_DIV, VAL(V2(2, 4)), VAL(I(2)), "v2: v2(1.000000, 2.000000)"},
      {GM_OP_DIV, VAL(V2(3, 8)), VAL(V2(3, 4)), "v2: v2(1.000000, 2.000000)"},
      {GM_OP_MUL, VAL(V2(1, 2)), VAL(N()), "null: null"},
      {GM_OP_DIV, VAL(V2(1, 2)), VAL(N()), "null: null"},
      {GM_OP_ADD, VAL(V2(1, 2)), VAL(V2(10, 20)), "v2: v2(11.000000, 22.000000)"},
      {GM_OP_SUB, VAL(V2(1, 2)), VAL(V2(10, 20)), "v2: v2(-9.000000, -18.000000)"},
      {GM_OP_EQ, VAL(V2(1, 2)), VAL(V2(1, 2)), "int: 1"},
      {GM_OP_EQ, VAL(V2(1, 2)), VAL(V2(1, 3)), "int: 0"},
      {GM_OP_NEQ, VAL(V2(1, 2)), VAL(V2(1, 3)), "int: 1"},
      {GM_OP_MUL, VAL(V3(1, 2, 3)), VAL(F(0.5f)), "v3: v3(0.500000, 1.000000, 1.500000)"},
      {GM_OP_MUL, VAL(V3(1, 2, 3)), VAL(V3(2, 2, 2)), "v3: v3(2.000000, 4.000000, 6.000000)"},
      {GM_OP_DIV, VAL(V3(2, 4, 8)), VAL(I(2)), "v3: v3(1.000000, 2.000000, 4.000000)"},
      {GM_OP_DIV, VAL(V3(2, 4, 8)), VAL(V3(2, 4, 8)), "v3: v3(1.000000, 1.000000, 1.000000)"},
      {GM_OP_MUL, VAL(V3(1, 2, 3)), VAL(V2(1, 1)), "null: null"},
      {GM_OP_MUL, VAL(V3(1, 2, 3)), VAL(N()), "null: null"},
      {GM_OP_ADD, VAL(V3(1, 2, 3)), VAL(V3(1, 1, 1)), "v3: v3(2.000000, 3.000000, 4.000000)"},
      {GM_OP_SUB, VAL(V3(1, 2, 3)), VAL(V3(1, 1, 1)), "v3: v3(0.000000, 1.000000, 2.000000)"},
      {GM_OP_EQ, VAL(V3(1, 2, 3)), VAL(V3(1, 2, 3)), "int: 1"},
      {GM_OP_EQ, VAL(V3(1, 2, 3)), VAL(V3(9, 2, 3)), "int: 0"},
      {GM_OP_EQ, VAL(V3(1, 2, 3)), VAL(V3(1, 9, 3)), "int: 0"},
      {GM_OP_EQ, VAL(V3(1, 2, 3)), VAL(V3(1, 2, 9)), "int: 0"},
      {GM_OP_NEQ, VAL(V3(1, 2, 3)), VAL(V3(1, 2, 9)), "int: 1"},
      {GM_OP_LT, VAL(V2(1, 2)), VAL(V2(1, 2)), "error: operator lt undefined for type v2 and v2"},
      // chosen results for mixed vector operands
      {GM_OP_MUL, VAL(I(2)), VAL(V2(1, 2)), "v2: v2(2.000000, 4.000000)"},
      {GM_OP_MUL, VAL(F(2)), VAL(V3(1, 2, 3)), "v3: v3(2.000000, 4.000000, 6.000000)"},
      {GM_OP_DIV, VAL(I(2)), VAL(V2(1, 2)), "null: null"},
      {GM_OP_MUL, VAL(V2(1, 2)), VAL(V3(1, 2, 3)), "null: null"},
      {GM_OP_ADD, VAL(V2(1, 2)), VAL(I(1)), "null: null"},
      {GM_OP_ADD, VAL(V2(1, 2)), VAL(V3(1, 2, 3)), "null: null"},
      {GM_OP_SUB, VAL(N()), VAL(V3(1, 2, 3)), "null: null"},
      {GM_OP_EQ, VAL(V2(1, 2)), VAL(V3(1, 2, 0)), "int: 0"},
      {GM_OP_NEQ, VAL(F(1)), VAL(V2(1, 2)), "int: 1"},
      // identity types
      {GM_OP_ADD, VAL(f.NewTable()), VAL(I(1)), "error: operator add undefined for type table and int"},
      {GM_OP_EQ, VAL(f.NewTable()), VAL(f.NewTable()), "int: 0"},
      {GM_OP_NEQ, VAL(f.NewTable()), VAL(I(1)), "int: 1"},
  };
  // Many rows share an operator, so the message needs the row number to point at one of them.
  int i = 0;
  for (const BinCase& c : cases) {
    // Each maker runs separately, so a row with two NewTable() operands compares two different
    // tables and expects them to be unequal.
    gmVariable a = c.a(*this), b = c.b(*this);
    EXPECT_EQ(Bin(c.op, a, b), c.expected) << "case " << i << " (" << gmOperatorName(c.op) << ")";
    ++i;
  }
}

// The counterpart of the table row above: here both operands refer to one table, so identity makes
// them equal.
TEST_F(Operators, SameTableIsEqual) {
  gmVariable t = NewTable();
  EXPECT_EQ(Bin(GM_OP_EQ, t, t), "int: 1");
  EXPECT_EQ(Bin(GM_OP_NEQ, t, t), "int: 0");
}

TEST_F(Operators, UnaryTable) {
  // Negating INT_MIN wraps back to INT_MIN. "not" compares floats by value, so -0.0 gives 1 like
  // 0.0; the truth rule tested further down treats -0.0 differently. Unlike negation, "not" is
  // defined for null but not for vectors.
  struct Case {
    int op;
    gmVariable a;
    const char* expected;
  } cases[] = {
      {GM_OP_NEG, I(5), "int: -5"},
      {GM_OP_NEG, I(INT_MIN), "int: -2147483648"},
      {GM_OP_POS, I(5), "int: 5"},
      {GM_OP_BIT_INV, I(0), "int: -1"},
      {GM_OP_NOT, I(0), "int: 1"},
      {GM_OP_NOT, I(7), "int: 0"},
      {GM_OP_NEG, F(1.5f), "float: -1.5"},
      {GM_OP_POS, F(1.5f), "float: 1.5"},
      {GM_OP_NOT, F(0.0f), "int: 1"},
      {GM_OP_NOT, F(-0.0f), "int: 1"},
      {GM_OP_NOT, F(0.1f), "int: 0"},
      {GM_OP_BIT_INV, F(1.0f), "error: unary operator bitinv undefined for type float"},
      {GM_OP_NOT, N(), "int: 1"},
      {GM_OP_NEG, N(), "error: unary operator neg undefined for type null"},
      {GM_OP_NEG, V2(1, -2), "v2: v2(-1.000000, 2.000000)"},
      {GM_OP_POS, V2(1, -2), "v2: v2(1.000000, -2.000000)"},
      {GM_OP_NEG, V3(1, -2, 3), "v3: v3(-1.000000, 2.000000, -3.000000)"},
      {GM_OP_NOT, V2(0, 0), "error: unary operator not undefined for type v2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Un(c.op, c.a), c.expected) << gmOperatorName(c.op);
  // Negation has no meaning for a string, and the error names the single operand type.
  EXPECT_EQ(Un(GM_OP_NEG, S("text")), "error: unary operator neg undefined for type string");
  EXPECT_EQ(Un(GM_OP_NOT, S("")), "int: 0");
  // An empty table still counts as true, so "not" gives 0.
  EXPECT_EQ(Un(GM_OP_NOT, NewTable()), "int: 0");
}

TEST_F(Operators, Swizzles) {
  // The number of letters picks the result type: one gives a float, two a v2, three a v3. Case
  // does not matter and letters may repeat, so "xX" on v2(1, 2) gives v2(1, 1). Any letter the
  // vector lacks makes the whole result null, and so does a name longer than the vector has
  // components, such as "xyx" on a v2.
  struct Case {
    gmVariable v;
    const char* name;
    const char* expected;
  } cases[] = {
      {V2(1, 2), "x", "float: 1"},
      {V2(1, 2), "X", "float: 1"},
      {V2(1, 2), "y", "float: 2"},
      {V2(1, 2), "yx", "v2: v2(2.000000, 1.000000)"},
      {V2(1, 2), "xX", "v2: v2(1.000000, 1.000000)"},
      {V2(1, 2), "z", "null: null"},
      {V2(1, 2), "ab", "null: null"},
      {V2(1, 2), "xyx", "null: null"},
      {V2(1, 2), "", "null: null"},
      {V3(1, 2, 3), "zyx", "v3: v3(3.000000, 2.000000, 1.000000)"},
      {V3(1, 2, 3), "xz", "v2: v2(1.000000, 3.000000)"},
      {V3(1, 2, 3), "Z", "float: 3"},
      {V3(1, 2, 3), "zzz", "v3: v3(3.000000, 3.000000, 3.000000)"},
      {V3(1, 2, 3), "xyzx", "null: null"},
      {V3(1, 2, 3), "w", "null: null"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDot(c.v, c.name), c.expected) << c.name;

  // Every two- and three-letter combination of x, y, z reads the named components.
  const char* letters = "xyz";
  // Three different values, so a swizzle that reads the wrong component cannot give the right
  // text.
  const float comps[3] = {1, 2, 3};
  // Goes through all 9 pairs and 27 triples. For a = 2 and b = 0 the name is "zx" and the expected
  // text is "v2: v2(3.000000, 1.000000)".
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      // The last element is the terminating zero, which the name needs to be a C string.
      char n2[3] = {letters[a], letters[b], 0};
      char want2[64];
      std::snprintf(want2, sizeof want2, "v2: v2(%f, %f)", comps[a], comps[b]);
      EXPECT_EQ(GetDot(V3(1, 2, 3), n2), want2);
      for (int c = 0; c < 3; ++c) {
        char n3[4] = {letters[a], letters[b], letters[c], 0};
        char want3[80];
        std::snprintf(want3, sizeof want3, "v3: v3(%f, %f, %f)", comps[a], comps[b], comps[c]);
        EXPECT_EQ(GetDot(V3(1, 2, 3), n3), want3);
      }
    }
}

TEST_F(Operators, VectorMemberTableIsConsultedWhenSwizzleGivesNull) {
  // The member belongs to the type, so it applies to every v2. "len" is no swizzle and falls
  // through to it, while "x" is still answered by the component and "other" is found in neither
  // place.
  machine.GetTypes().SetMember(GM_VEC2, "len", I(42));
  EXPECT_EQ(GetDot(V2(1, 2), "len"), "int: 42");
  EXPECT_EQ(GetDot(V2(1, 2), "x"), "float: 1");
  EXPECT_EQ(GetDot(V2(1, 2), "other"), "null: null");
}

TEST_F(Operators, VectorMemberWrites) {
  // For a dot write the order is object, value, name; the index write used further down takes
  // object, index, value.
  gmVariable o[3] = {V2(1, 2), F(5), S("Y")};
  ASSERT_EQ(gmDoSetDot(&thread, o), GM_OP_OK);
  // The changed vector comes back in slot 0, so a caller must store it again for the write to
  // last.
  EXPECT_EQ(Text(o[0]), "v2(1.000000, 5.000000)");
  EXPECT_TRUE(machine.GetLog().empty());

  // An int is accepted and converted: 7 is stored as 7.000000.
  gmVariable o2[3] = {V2(1, 2), I(7), S("x")};
  gmDoSetDot(&thread, o2);
  EXPECT_EQ(Text(o2[0]), "v2(7.000000, 2.000000)");

  // A value of the wrong type still counts as a write: the component becomes 0, the other keeps
  // its 2, and the only sign is the log entry.
  gmVariable o3[3] = {V2(1, 2), S("bad"), S("x")};
  EXPECT_EQ(gmDoSetDot(&thread, o3), GM_OP_OK);  // only logged
  EXPECT_EQ(LastLog(), "Setting v2 property 'x' as invalid type\r\n");
  EXPECT_EQ(Text(o3[0]), "v2(0.000000, 2.000000)");

  // An unknown component name is logged as well, but it leaves the vector as it was.
  gmVariable o4[3] = {V2(1, 2), F(3), S("z")};
  gmDoSetDot(&thread, o4);
  EXPECT_EQ(LastLog(), "Setting invalid property 'z'\r\n");
  EXPECT_EQ(Text(o4[0]), "v2(1.000000, 2.000000)");

  gmVariable o5[3] = {V3(1, 2, 3), F(9), S("Z")};
  gmDoSetDot(&thread, o5);
  EXPECT_EQ(Text(o5[0]), "v3(1.000000, 2.000000, 9.000000)");

  // The entries of the writes above are still in the log and would spoil the count below.
  machine.ClearLog();
  // Both the value and the name are unusable, so two entries appear, the value's first. Reading
  // "xy" gives a v2, but writing takes one component at a time, so the v3 stays unchanged.
  gmVariable o6[3] = {V3(1, 2, 3), N(), S("xy")};
  gmDoSetDot(&thread, o6);
  ASSERT_EQ(machine.GetLog().size(), 2u);
  EXPECT_EQ(machine.GetLog()[0], "Setting v2 property 'xy' as invalid type\r\n");
  EXPECT_EQ(machine.GetLog()[1], "Setting invalid property xy\r\n");
  EXPECT_EQ(Text(o6[0]), "v3(1.000000, 2.000000, 3.000000)");
}

TEST_F(Operators, MemberAndIndexDispatchErrors) {
  // v2 has no index operator, so even an index within its two components fails.
  EXPECT_EQ(GetInd(V2(1, 2), I(0)), "error: operator getind undefined for type v2 and int");
  EXPECT_EQ(GetDot(N(), "x"), "error: getdot failed.");
  {
    gmVariable o[2] = {N(), S("x")};
    // The last argument marks an access through "this", which changes only the wording of the
    // error here: a plain dot access on null logs "getdot failed." instead.
    EXPECT_EQ(gmDoGetDot(&thread, o, true), GM_OP_FAILED);
    EXPECT_EQ(LastLog(), "getthis failed. this is null\r\n");
  }
  {
    gmVariable o[3] = {I(1), I(2), S("x")};
    EXPECT_EQ(gmDoSetDot(&thread, o), GM_OP_FAILED);
    EXPECT_EQ(LastLog(), "setdot failed.\r\n");
    // The same operands are used again, so the two messages differ only because of the flag.
    EXPECT_EQ(gmDoSetDot(&thread, o, true), GM_OP_FAILED);
    EXPECT_EQ(LastLog(), "setthis failed.\r\n");
  }
  {
    gmVariable o[3] = {S("s"), I(0), I(1)};
    gmObject* fn = nullptr;
    // A string can be neither indexed for writing nor changed in place this way, and the operator
    // reports failure instead of ignoring the write.
    EXPECT_EQ(gmDoSetInd(&thread, o, &fn), GM_OP_FAILED);
    EXPECT_EQ(LastLog(), "setind failed.\r\n");
  }
}

TEST_F(Operators, TableMembersAndIndexes) {
  gmVariable t = NewTable();
  // Stores 5 under the name "a". The index read with the string "a" below finds the same entry, so
  // dot and index access share one set of keys.
  gmVariable o[3] = {t, I(5), S("a")};
  ASSERT_EQ(gmDoSetDot(&thread, o), GM_OP_OK);
  EXPECT_EQ(GetDot(t, "a"), "int: 5");
  gmVariable si[3] = {t, I(3), S("three")};
  gmObject* fn = nullptr;
  ASSERT_EQ(gmDoSetInd(&thread, si, &fn), GM_OP_OK);
  EXPECT_EQ(GetInd(t, I(3)), "string: three");
  EXPECT_EQ(GetInd(t, S("a")), "int: 5");
  EXPECT_EQ(GetInd(t, I(4)), "null: null");
  // A null value removes the entry.
  gmVariable rm[3] = {t, N(), S("a")};
  gmDoSetDot(&thread, rm);
  // Two entries were written, "a" and 3; after the null write to "a" only 3 is left.
  EXPECT_EQ(t.GetTableObject()->Count(), 1);
  // Absent members fall back to the table type's member table.
  machine.GetTypes().SetMember(GM_TABLE, "shared", I(9));
  // Nothing was stored in t under this name, so the 9 comes from the type. An entry in the table
  // itself would be found first.
  EXPECT_EQ(GetDot(t, "shared"), "int: 9");
}

// Only the first word of a value decides: v2(0, 5) is false because its x is 0, although y is not,
// and v2(1, 0) is true. The word is compared as bits, and -0.0 has its sign bit set, so it counts
// as true.
TEST_F(Operators, TruthRule) {
  EXPECT_FALSE(Truth(N()));
  EXPECT_FALSE(Truth(I(0)));
  EXPECT_TRUE(Truth(I(-1)));
  EXPECT_FALSE(Truth(F(0.0f)));
  EXPECT_TRUE(Truth(F(-0.0f)));  // only +0.0 has the bit pattern 0
  EXPECT_FALSE(Truth(V2(0, 5)));
  EXPECT_TRUE(Truth(V2(1, 0)));
  EXPECT_FALSE(Truth(V3(0, 1, 1)));
  EXPECT_TRUE(Truth(S("")));
  // Objects are true whatever they hold, even a table without entries.
  EXPECT_TRUE(Truth(NewTable()));
}

TEST_F(Operators, ConcatTextOfHugeValuesIsComplete) {
  // FLT_MAX has 39 digits before the point and is written with six decimals, so each component
  // takes 46 characters and the whole vector text 147.
  gmVariable o[2] = {S(""), V3(FLT_MAX, -FLT_MAX, FLT_MAX)};
  gmObject* fn = nullptr;
  ASSERT_EQ(gmDoBinary(&thread, GM_OP_ADD, o, &fn), GM_OP_OK);
  char want[512];
  int n = std::snprintf(want, sizeof want, "v3(%f, %f, %f)", double(FLT_MAX), double(-FLT_MAX), double(FLT_MAX));
  // Makes sure the case is worth running: the text must be longer than 64 characters, a common
  // size for a small number buffer.
  ASSERT_GT(n, 64);
  EXPECT_EQ(std::string(o[0].GetStringObject()->GetString()), want);
  // The text comparison stops at the first zero byte, so the stored length is checked on its own.
  EXPECT_EQ(o[0].GetStringObject()->GetLength(), n);
}

TEST_F(Operators, DisplayTexts) {
  char buf[64];
  EXPECT_EQ(Text(N()), "null");
  EXPECT_EQ(Text(I(-3)), "-3");
  // A lone float is shown with up to six significant digits, while floats inside vectors, and
  // floats joined to strings, get six decimals.
  EXPECT_EQ(Text(F(0.1f)), "0.1");
  EXPECT_EQ(Text(F(1e20f)), "1e+20");
  EXPECT_EQ(Text(V2(1, 2)), "v2(1.000000, 2.000000)");
  gmVariable s = S("hello");
  // Both sides are C string pointers, so this compares addresses: the text must be the string
  // object's own, and buf stays unused.
  EXPECT_EQ(gmDisplayText(&machine, s, buf, sizeof buf), s.GetStringObject()->GetString());  // not copied
  EXPECT_EQ(std::string(gmDisplayTextWithType(&machine, I(4), buf, sizeof buf)), "int: 4");
  EXPECT_EQ(std::string(gmDisplayTextWithType(&machine, s, buf, sizeof buf)), "string: hello");
  // Twelve bytes leave room for eleven characters and the terminating zero, so the text ends after
  // "1.00".
  EXPECT_EQ(std::string(gmDisplayTextWithType(&machine, V3(1, 2, 3), buf, 12)), "v3: v3(1.00");  // truncated
  gmVariable t = NewTable();
  char want[64];
  // A table is shown by its reference in hexadecimal, which changes from object to object, so the
  // expected text is built from this table.
  std::snprintf(want, sizeof want, "table:0x%x", t.m_ref);
  EXPECT_EQ(Text(t), want);
}

}  // namespace
