/*
 * Compiles small scripts and compares the generated instructions, debug names, line tables, stack
 * depths and error messages with exact expected values. In the tests of generated code, the source
 * text usually goes through the Compile helper, whose result holds the error count, the log and
 * the finished functions, with the root function at index 0. The hook tests further down call
 * Parse and Generate directly, with hooks and logs that re-enter the compiler while it is running.
 * Expected code is written as text, so a change to instruction choice, slot numbering or
 * instruction size shows up as a changed string.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler_test_util.h"
#include "script/bytecode/opcodes.h"
#include "script/compiler/parser.h"

namespace velm {
namespace compiler {
namespace {

using testing_util::Compile;

// One source text and the listing it must produce. Branch operands are byte offsets from the start
// of the function, where an instruction takes 4 bytes, or 8 with an operand word. For "for (; a;)
// { }" the load fills bytes 0 to 7, branch_if_zero 8 to 15 and the closing branch 16 to 23, so the
// exit target is 24, the return_null.
struct ShapeCase {
  const char* source;
  const char* code;  // code of the root function
};

// Compiles each source separately, so local slots start again at 0 in each row. The checks do not
// stop the loop, and the source is printed with a failure to tell the rows apart.
void CheckShapes(const ShapeCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    auto c = Compile(cases[i].source);
    EXPECT_EQ(c.errors, 0) << cases[i].source << "\n" << c.Log();
    EXPECT_EQ(c.Code(), cases[i].code) << cases[i].source;
  }
}

// Pins how a name's kind picks its instruction: a local slot, a global or a member of this. In "x
// += 2;" the read comes before the write that makes x a local, so the listing loads global x and
// then stores local 0.
TEST(CompilerCodeShapeTest, AssignmentsAndNames) {
  const ShapeCase cases[] = {
      {"x = 1;", "push_int1; set_local 0; return_null"},
      {"global x = 5;", "push_int 5; set_global x; return_null"},
      {"member x = 5;", "push_int 5; set_this_member x; return_null"},
      {"local x = 5;", "push_int 5; set_local 0; return_null"},
      {"local x;", "return_null"},
      {".x = 1;", "push_int1; set_this_member x; return_null"},
      {"member x; x = 1; y = x;",
       "push_int1; set_this_member x; get_this_member x; set_local 0; return_null"},
      {"global g; g = 1; y = g;", "push_int1; set_global g; get_global g; set_local 0; return_null"},
      // An undeclared name is read from the globals, written as a new local.
      {"y = x; x = 2; z = x;",
       "get_global x; set_local 0; push_int 2; set_local 1; get_local 1; set_local 2; return_null"},
      {"a.b = c;", "get_global a; get_global c; setdot b; return_null"},
      {"a[i] = e;", "get_global a; get_global i; get_global e; setind; return_null"},
      {"a[] = e;", "get_global a; push_length; get_global e; setind; return_null"},
      {"(a) = 1;", "push_int1; set_local 0; return_null"},
      // Compound assignment generates the target twice.
      {"x += 2;", "get_global x; push_int 2; add; set_local 0; return_null"},
      {"local x; x -= 2;", "get_local 0; push_int 2; sub; set_local 0; return_null"},
      {"a.b *= 3;", "get_global a; get_global a; getdot b; push_int 3; mul; setdot b; return_null"},
      {"a[f()] /= 2;",
       "get_global a; push_null; get_global f; call 0; get_global a; push_null; get_global f; "
       "call 0; getind; push_int 2; div; setind; return_null"},
      {"global g; g %= 2;", "get_global g; push_int 2; mod; set_global g; return_null"},
      {"x >>= 1;", "get_global x; push_int1; shiftright; set_local 0; return_null"},
      {"x <<= 1;", "get_global x; push_int1; shiftleft; set_local 0; return_null"},
      {"x &= 1;", "get_global x; push_int1; bitand; set_local 0; return_null"},
      {"x |= 1;", "get_global x; push_int1; bitor; set_local 0; return_null"},
      {"x ^= 1;", "get_global x; push_int1; bitxor; set_local 0; return_null"},
      {"x = this;", "push_this; set_local 0; return_null"},
      {"x = a.b;", "get_global a; getdot b; set_local 0; return_null"},
      {"x = a[1];", "get_global a; push_int1; getind; set_local 0; return_null"},
      {"x = .m;", "get_this_member m; set_local 0; return_null"},
  };
  // The division yields the number of rows only because cases is still an array here; inside
  // CheckShapes it has become a pointer, which is why the count is passed along.
  CheckShapes(cases, sizeof cases / sizeof cases[0]);
}

// The constants 0 and 1 have operandless forms, push_int0 and push_int1, shared by false and true,
// while other integers carry an operand word. In "y = a or b && c;" both keep-branches go to 48,
// the set_local after the last operand: whichever operand decides is left on the stack for that
// store, and the pop after each branch drops it when the next operand must be evaluated instead.
TEST(CompilerCodeShapeTest, ConstantsAndOperators) {
  const ShapeCase cases[] = {
      {"x = null;", "push_null; set_local 0; return_null"},
      {"x = 0;", "push_int0; set_local 0; return_null"},
      {"x = true;", "push_int1; set_local 0; return_null"},
      {"x = false;", "push_int0; set_local 0; return_null"},
      {"x = -1;", "push_int -1; set_local 0; return_null"},
      {"x = 2.5;", "push_float 2.5; set_local 0; return_null"},
      {"x = \"ab\" \"cd\";", "push_string \"abcd\"; set_local 0; return_null"},
      {"x = \"a\\tb\" `c\\d`;", "push_string \"a\\tbc\\\\d\"; set_local 0; return_null"},
      {"x = -a;", "get_global a; neg; set_local 0; return_null"},
      {"x = +a;", "get_global a; pos; set_local 0; return_null"},
      {"x = ~a;", "get_global a; bitinv; set_local 0; return_null"},
      {"x = !a;", "get_global a; not; set_local 0; return_null"},
      {"x = ?a;", "get_global a; test_not_null; set_local 0; return_null"},
      {"x = a * b;", "get_global a; get_global b; mul; set_local 0; return_null"},
      {"x = a / b;", "get_global a; get_global b; div; set_local 0; return_null"},
      {"x = a % b;", "get_global a; get_global b; mod; set_local 0; return_null"},
      {"x = a + b;", "get_global a; get_global b; add; set_local 0; return_null"},
      {"x = a - b;", "get_global a; get_global b; sub; set_local 0; return_null"},
      {"x = a < b;", "get_global a; get_global b; lt; set_local 0; return_null"},
      {"x = a > b;", "get_global a; get_global b; gt; set_local 0; return_null"},
      {"x = a <= b;", "get_global a; get_global b; lte; set_local 0; return_null"},
      {"x = a >= b;", "get_global a; get_global b; gte; set_local 0; return_null"},
      {"x = a == b;", "get_global a; get_global b; eq; set_local 0; return_null"},
      {"x = a != b;", "get_global a; get_global b; neq; set_local 0; return_null"},
      {"x = a | b;", "get_global a; get_global b; bitor; set_local 0; return_null"},
      {"x = a ^ b;", "get_global a; get_global b; bitxor; set_local 0; return_null"},
      {"x = a & b;", "get_global a; get_global b; bitand; set_local 0; return_null"},
      {"x = a << b;", "get_global a; get_global b; shiftleft; set_local 0; return_null"},
      {"x = a >> b;", "get_global a; get_global b; shiftright; set_local 0; return_null"},
      // Precedence: * before +, + before <<, and so on.
      {"x = a + b * c;",
       "get_global a; get_global b; get_global c; mul; add; set_local 0; return_null"},
      {"x = a | b & c == d;",
       "get_global a; get_global b; get_global c; get_global d; eq; bitand; bitor; set_local 0; "
       "return_null"},
      {"x = -a.b;", "get_global a; getdot b; neg; set_local 0; return_null"},
      // The deciding operand is kept: no 0/1 conversion.
      {"y = a and b;",
       "get_global a; branch_if_zero_keep 28; pop; get_global b; set_local 0; return_null"},
      {"y = a || b;",
       "get_global a; branch_if_not_zero_keep 28; pop; get_global b; set_local 0; return_null"},
      {"y = a or b && c;",
       "get_global a; branch_if_not_zero_keep 48; pop; get_global b; branch_if_zero_keep 48; "
       "pop; get_global c; set_local 0; return_null"},
      {"a;", "get_global a; pop; return_null"},
      {";", "return_null"},
      {"{};", "push_new_table; pop; return_null"},
  };
  CheckShapes(cases, sizeof cases / sizeof cases[0]);
}

// Jump targets here depend on the size of everything before them. In the counting for loop the
// condition starts at 12, the body at 40 and the step at 56, so continue becomes "branch 56",
// break becomes "branch 88" past the loop, and the step ends with "branch 12". A foreach has no
// step, so its continue returns to foreach_next at 16; its exit at 48 runs pop2 to drop the
// container and iterator. For fork the operand is where the other path resumes, and both paths
// store or pop the value that fork leaves.
TEST(CompilerCodeShapeTest, ControlFlow) {
  const ShapeCase cases[] = {
      {"if (a) { b(); }",
       "get_global a; branch_if_zero 40; push_null; get_global b; call 0; pop; return_null"},
      {"if (a) { b = 1; } else { b = 2; }",
       "get_global a; branch_if_zero 36; push_int1; set_local 0; branch 52; push_int 2; "
       "set_local 0; return_null"},
      {"if (a) { } else if (b) { } else { }",
       "get_global a; branch_if_zero 24; branch 48; get_global b; branch_if_zero 48; branch 48; "
       "return_null"},
      {"while (a) { break; continue; }",
       "get_global a; branch_if_zero 40; branch 40; branch 0; branch 0; return_null"},
      {"dowhile (a) { break; continue; }",
       "branch 32; branch 16; get_global a; branch_if_not_zero 0; return_null"},
      {"for (i = 0; i < 3; i += 1) { continue; break; }",
       "push_int0; set_local 0; get_local 0; push_int 3; lt; branch_if_zero 88; branch 56; "
       "branch 88; get_local 0; push_int1; add; set_local 0; branch 12; return_null"},
      {"for (;;) { break; }", "branch 16; branch 0; return_null"},
      {"for (; a;) { }", "get_global a; branch_if_zero 24; branch 0; return_null"},
      {"for (; ; f()) { }",
       "push_null; get_global f; call 0; pop; branch 0; return_null"},
      {"foreach (k and v in t) { continue; }",
       "get_global t; push_int -2; foreach_next 0 1; branch_if_zero 48; branch 16; branch 16; "
       "pop2; return_null"},
      {"foreach (v in {5, 6}) { s += v; }",
       "push_new_table; dup; push_int 0; push_int 5; setind; dup; push_int 1; push_int 6; "
       "setind; push_int -2; foreach_next 0 1; branch_if_zero 112; get_global s; get_local 1; "
       "add; set_local 2; branch 60; pop2; return_null"},
      {"while (a) { while (b) { break; } continue; }",
       "get_global a; branch_if_zero 64; get_global b; branch_if_zero 48; branch 48; branch 16; "
       "branch 0; branch 0; return_null"},
      {"return;", "return_null; return_null"},
      {"return 5;", "push_int 5; return_value; return_null"},
      {"fork id { }", "fork 20; set_local 0; return_null; set_local 0; return_null"},
      {"fork { a(); }",
       "fork 40; pop; push_null; get_global a; call 0; pop; return_null; pop; return_null"},
      {"global id; fork id { }", "fork 20; set_global id; return_null; set_global id; return_null"},
  };
  CheckShapes(cases, sizeof cases / sizeof cases[0]);
}

// A call's stack holds the this value, then the function, then the arguments, and the operand
// counts only the arguments. The this value is null for a plain call, this for a member, and the
// object itself for "a.f(1)", where dup leaves one copy for getdot to consume. In "f()()" the
// outer call's null is pushed before the inner call runs, so the inner result lands in the
// function's place. Table items need the same dup, since setind and setdot consume the table.
TEST(CompilerCodeShapeTest, CallsTablesAndFunctions) {
  const ShapeCase cases[] = {
      {"f(1, 2);", "push_null; get_global f; push_int1; push_int 2; call 2; pop; return_null"},
      {".f(1);", "push_this; get_this_member f; push_int1; call 1; pop; return_null"},
      {"member f; f();", "push_this; get_this_member f; call 0; pop; return_null"},
      {"local f; f();", "push_null; get_local 0; call 0; pop; return_null"},
      {"a.f(1);", "get_global a; dup; getdot f; push_int1; call 1; pop; return_null"},
      {"a.b.f();", "get_global a; getdot b; dup; getdot f; call 0; pop; return_null"},
      {"a:f(1);", "get_global a; get_global f; push_int1; call 1; pop; return_null"},
      {"f()();", "push_null; push_null; get_global f; call 0; call 0; pop; return_null"},
      {"t[1](2);", "push_null; get_global t; push_int1; getind; push_int 2; call 1; pop; return_null"},
      {"t = {10, 20, x = 5};",
       "push_new_table; dup; push_int 0; push_int 10; setind; dup; push_int 1; push_int 20; "
       "setind; dup; push_int 5; setdot x; set_local 0; return_null"},
      {"t = {1,};", "push_new_table; dup; push_int 0; push_int1; setind; set_local 0; return_null"},
      {"t = table();", "push_new_table; set_local 0; return_null"},
      {"t = table(a = 1);", "push_new_table; dup; push_int1; setdot a; set_local 0; return_null"},
      {"f = function(a) { };", "push_function 1; set_local 0; return_null"},
      {"function f(a) { }", "push_function 1; set_local 0; return_null"},
      {"local function f() { }", "push_function 1; set_local 0; return_null"},
      {"global function g() { }", "push_function 1; set_global g; return_null"},
      {"member function h() { }", "push_function 1; set_this_member h; return_null"},
  };
  CheckShapes(cases, sizeof cases / sizeof cases[0]);
}

// Covers functions inside functions: how they are indexed, which names they can see and how their
// slots are numbered.
TEST(CompilerCodeShapeTest, NestedFunctions) {
  auto c = Compile("f = function(a, b) { return a + b; };");
  ASSERT_EQ(c.errors, 0) << c.Log();
  // Stops the test if the inner function is absent, because the lines below index element 1 of the
  // vector.
  ASSERT_EQ(c.unit.functions.size(), 2u);
  EXPECT_EQ(c.Code(1), "get_local 0; get_local 1; add; return_value; return_null");
  EXPECT_EQ(c.unit.functions[1].numParams, 2);
  // Parameters are not included in numLocals, so two parameters with no other names give 0.
  EXPECT_EQ(c.unit.functions[1].numLocals, 0);
  EXPECT_FALSE(c.unit.functions[1].root);
  EXPECT_TRUE(c.unit.functions[0].root);

  // No closures: the outer local is a global inside.
  c = Compile("local a = 1; f = function() { return a; };");
  ASSERT_EQ(c.errors, 0);
  EXPECT_EQ(c.Code(1), "get_global a; return_value; return_null");

  // Parameters are locals 0..n-1; an assigned name becomes the next local.
  c = Compile("f = function(a) { a = 2; b = a; };");
  ASSERT_EQ(c.errors, 0);
  EXPECT_EQ(c.Code(1), "push_int 2; set_local 0; get_local 0; set_local 1; return_null");
  EXPECT_EQ(c.unit.functions[1].numParams, 1);
  // Slot 0 is the parameter a, which the assignment reuses, so only b counts as a local;
  // localNames still lists both, in slot order.
  EXPECT_EQ(c.unit.functions[1].numLocals, 1);
  EXPECT_EQ(c.unit.functions[1].localNames, (std::vector<std::string>{"a", "b"}));

  // A default parameter value generates no code.
  c = Compile("f = function(a = g()) { };");
  ASSERT_EQ(c.errors, 0);
  EXPECT_EQ(c.Code(1), "return_null");
  EXPECT_EQ(c.Code(0), "push_function 1; set_local 0; return_null");

  // Functions are numbered in the order they start; operands follow that.
  c = Compile("a = function() { b = function() {}; }; c = function() {};");
  ASSERT_EQ(c.errors, 0);
  // The root is 0, the function stored in a is 1 and the one inside that is 2, so the function
  // stored in c is 3 although it is only the second one the root refers to.
  EXPECT_EQ(c.Code(0), "push_function 1; set_local 0; push_function 3; set_local 1; return_null");
  EXPECT_EQ(c.Code(1), "push_function 2; set_local 0; return_null");
}

// A function takes its debug name from the variable, member or table key it is stored under,
// without the path before it, so "t.g" gives "g". Where there is no such name, as with an index, a
// call argument or an unkeyed table item, the name is empty.
TEST(CompilerDebugInfoTest, DebugNames) {
  struct Case {
    const char* source;
    const char* name;
  } cases[] = {
      {"f = function() { return 1; };", "f"},
      {"t.g = function() {};", "g"},
      {"t = {h = function() {}};", "h"},
      {"t[0] = function() {};", ""},
      {"x = g(function() {});", ""},
      {"local k = function() {};", "k"},
      {"global function m() {}", "m"},
      {".n = function() {};", "n"},
      {"t = {function() {}};", ""},
  };
  for (const Case& c : cases) {
    // The second argument turns debug information on.
    auto r = Compile(c.source, true);
    ASSERT_EQ(r.errors, 0) << c.source << r.Log();
    ASSERT_EQ(r.unit.functions.size(), 2u) << c.source;
    EXPECT_EQ(r.unit.functions[1].debugName, c.name) << c.source;
    EXPECT_EQ(r.unit.functions[0].debugName, "__main");
  }
}

// Each table entry pairs a byte offset with the source line that starts there, and an entry is
// added only where the line changes.
TEST(CompilerDebugInfoTest, LineInstructionsAndTable) {
  auto c = Compile("x = 1;\ny = 2;", true);
  ASSERT_EQ(c.errors, 0);
  EXPECT_EQ(c.Code(), "line; push_int1; set_local 0; line; push_int 2; set_local 1; return_null");
  // The first statement takes 4 bytes for line, 4 for push_int1 and 8 for set_local, so the second
  // statement's marker sits at 16.
  EXPECT_EQ(c.unit.functions[0].lines, (std::vector<LineEntry>{{0, 1}, {16, 2}}));

  // Without debug information there are no line markers and no line table.
  c = Compile("x = 1;\ny = 2;", false);
  EXPECT_EQ(c.Code(), "push_int1; set_local 0; push_int 2; set_local 1; return_null");
  EXPECT_TRUE(c.unit.functions[0].lines.empty());

  // A node on a later line inside a statement gets its own marker; the
  // parent's own instruction goes back to the parent's line.
  c = Compile("x = a +\n b;", true);
  ASSERT_EQ(c.errors, 0);
  EXPECT_EQ(c.Code(), "line; get_global a; line; get_global b; add; set_local 0; return_null");
  EXPECT_EQ(c.unit.functions[0].lines, (std::vector<LineEntry>{{0, 1}, {12, 2}, {24, 1}}));

  // A nested function has its own lines.
  c = Compile("\nf = function()\n{\n  return 1;\n};", true);
  ASSERT_EQ(c.errors, 0);
  EXPECT_EQ(c.Code(1), "line; push_int1; return_value; return_null");
  EXPECT_EQ(c.unit.functions[1].lines, (std::vector<LineEntry>{{0, 4}}));
}

// Slots and stack depth are worked out at compile time. Hidden slots count as well: a foreach
// without a key variable still takes one, named __t1 here, ahead of its value variable.
TEST(CompilerDebugInfoTest, LocalsAndStackDepth) {
  auto c = Compile("function f(a, b) { local c; foreach (v in a) { } }");
  ASSERT_EQ(c.errors, 0);
  const FunctionInfo& f = c.unit.functions[1];
  EXPECT_EQ(f.numParams, 2);
  // The three are c, __t1 and v; the two parameters are counted separately.
  EXPECT_EQ(f.numLocals, 3);
  EXPECT_EQ(f.localNames, (std::vector<std::string>{"a", "b", "c", "__t1", "v"}));
  // container + iterator + the flag foreach_next pushes
  EXPECT_EQ(f.maxStack, 3);

  // The depth is the highest point reached, not the final one. "f(g(1));" holds null, f, null, g
  // and 1 together, which makes 5. "a[i] += 1;" generates its target twice, so a, i, a and i reach
  // 4 before getind. "x = a and b;" needs only 1, because a is popped before b is loaded.
  struct Case {
    const char* source;
    int maxStack;
  } cases[] = {
      {"x = 1;", 1},
      {";", 0},
      {"f(1, 2, 3);", 5},
      {"f(g(1));", 5},
      {"x = a and b;", 1},
      {"fork { }", 2},
      {"t = {1};", 4},
      {"a[i] += 1;", 4},
  };
  for (const Case& k : cases) {
    auto r = Compile(k.source);
    ASSERT_EQ(r.errors, 0) << k.source;
    EXPECT_EQ(r.unit.functions[0].maxStack, k.maxStack) << k.source;
  }
}

// Folding works on 32-bit integers that wrap, so 0x7FFFFFFF + 1 becomes -2147483648, and a shift
// count keeps its low five bits, so 1 << 33 shifts by 1 and gives 2. Integer division drops the
// fraction, and a remainder takes the sign of its left operand. Operators group from the left: "1
// + 2 + a" folds its first pair, while "a + 1 + 2" is (a + 1) + 2 and has no constant pair. The
// last division stays in the code because its quotient, 2147483648, does not fit.
TEST(CompilerFoldingTest, FoldedConstants) {
  struct Case {
    const char* expr;
    const char* code;  // what "x = <expr>;" pushes
  } cases[] = {
      {"0x10 + 0b101 + 'A'", "push_int 86"},
      {"6 / 4", "push_int1"},
      {"6 / 4.0", "push_float 1.5"},
      {"7 % 3", "push_int1"},
      {"-7 % 2", "push_int -1"},
      {"7.5 % 2", "push_float 1.5"},
      {"1 << 33", "push_int 2"},
      {"-8 >> 1", "push_int -4"},
      {"-1 >> 31", "push_int -1"},
      {"0xFFFFFFFF", "push_int -1"},
      {"0x7FFFFFFF + 1", "push_int -2147483648"},
      {"~0", "push_int -1"},
      {"!0", "push_int1"},
      {"!5", "push_int0"},
      {"- -3", "push_int 3"},
      {"+2.5", "push_float 2.5"},
      {"-2.5", "push_float -2.5"},
      {"2 * 3.0", "push_float 6"},
      {"1 - 0.5", "push_float 0.5"},
      {"5 | 2", "push_int 7"},
      {"6 & 3", "push_int 2"},
      {"6 ^ 3", "push_int 5"},
      {"1 + 2 + a", "push_int 3; get_global a; add"},
      {"a + 1 + 2", "get_global a; push_int1; add; push_int 2; add"},
      {"(1 + 2) * 3", "push_int 9"},
      {"true + 1", "push_int 2"},
      // Not folded: division by a zero constant, strings, comparisons,
      // logic, float bit operations, ! on a float, INT_MIN / -1.
      {"1 / 0", "push_int1; push_int0; div"},
      {"1 % 0", "push_int1; push_int0; mod"},
      {"1.0 / 0.0", "push_float 1; push_float 0; div"},
      {"1.0 % 0", "push_float 1; push_int0; mod"},
      {"\"a\" + \"b\"", "push_string \"a\"; push_string \"b\"; add"},
      {"1 < 2", "push_int1; push_int 2; lt"},
      {"1 and 2", "push_int1; branch_if_zero_keep 24; pop; push_int 2"},
      {"1.5 | 1", "push_float 1.5; push_int1; bitor"},
      {"!1.0", "push_float 1; not"},
      {"~1.0", "push_float 1; bitinv"},
      {"-\"s\"", "push_string \"s\"; neg"},
      {"?1", "push_int1; test_not_null"},
      {"(-2147483647 - 1) / -1", "push_int -2147483648; push_int -1; div"},
      {"null + 1", "push_null; push_int1; add"},
  };
  for (const Case& k : cases) {
    // The expression is wrapped in an assignment to x, which accounts for the fixed ending added
    // to each expected listing.
    const std::string source = std::string("x = ") + k.expr + ";";
    auto r = Compile(source);
    ASSERT_EQ(r.errors, 0) << source << r.Log();
    EXPECT_EQ(r.Code(), std::string(k.code) + "; set_local 0; return_null") << source;
  }
}

TEST(CompilerErrorTest, MessagesWithLines) {
  struct Case {
    const char* source;
    const char* log;
  } cases[] = {
      {"break;", "error (1) illegal break statement\n"},
      {"\ncontinue;", "error (2) illegal continue statement\n"},
      {"function f(a, a) {}", "error (1) parameter a already declared\n"},
      {"f = function(a,\n b,\n a) {};", "error (3) parameter a already declared\n"},
      {"1 = 2;", "error (1) illegal l-value for '=' operator\n"},
      {"\n\nf() = 2;", "error (3) illegal l-value for '=' operator\n"},
      {"this += 1;", "error (1) illegal l-value for '=' operator\n"},
      {"break;\nx = 1;\ncontinue;",
       "error (1) illegal break statement\nerror (3) illegal continue statement\n"},
      // Loops count per function.
      {"while (1) { f = function() { break; }; }", "error (1) illegal break statement\n"},
      {"for (;;) {\n g = function() { continue; };\n}", "error (2) illegal continue statement\n"},
      // "t[]" has no value to read.
      {"x = t[];", "error (1) '[]' can only be the target of '='\n"},
      {"t[] += 1;", "error (1) '[]' can only be the target of '='\n"},
  };
  for (const Case& k : cases) {
    auto r = Compile(k.source);
    EXPECT_EQ(r.Log(), k.log) << k.source;
    // Holds because these sources log nothing but errors; a message such as the one for a
    // truncated char adds a line without being counted.
    EXPECT_EQ(r.errors, static_cast<int>(r.log.lines.size())) << k.source;
    EXPECT_TRUE(r.unit.functions.empty()) << "a failed compile keeps nothing: " << k.source;
  }
}

// Characters are packed into one 32-bit integer with the first in the highest byte. With five of
// them the 'a' is pushed out and 0x62636465 remains, which is 1650680933. Compilation goes on, so
// code is still produced.
TEST(CompilerErrorTest, TruncatedCharIsLoggedNotCounted) {
  auto r = Compile("x = 'abcde';");
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.Log(), "truncated char, line 1\n");
  EXPECT_EQ(r.Code(), "push_int 1650680933; set_local 0; return_null");  // 'bcde'
}

// The nesting limit lies somewhere between the 300 levels that must compile and the 3000 that must
// fail.
TEST(CompilerErrorTest, DeepNestingIsAnErrorNotACrash) {
  // Nesting deeper than the generator follows is an error, not a crash.
  std::string deep = "x = ";
  // The operand is a name and not a number, so none of the minus signs can be folded into a
  // constant.
  for (int i = 0; i < 3000; ++i) deep += "-";
  deep += "a;";
  auto r = Compile(deep);
  // The exact match also checks that the error is reported once, and not again for each level on
  // the way out.
  EXPECT_EQ(r.Log(), "error (1) expression too deeply nested\n");
  EXPECT_EQ(r.errors, 1);

  std::string nested = "x = ";
  for (int i = 0; i < 300; ++i) nested += "-";
  nested += "a;";
  EXPECT_EQ(Compile(nested).errors, 0);

  // Long left-associative chains are fine at any length.
  std::string chain = "x = a";
  // The text runs "a + a and a * a + a and a * a" and so on, so the "and" operators join short
  // arithmetic groups into a tree that is deep only on its left side. That side must not count
  // toward the nesting limit.
  for (int i = 0; i < 20000; ++i) chain += (i % 3 == 0) ? " + a" : (i % 3 == 1 ? " and a" : " * a");
  chain += ";";
  r = Compile(chain);
  EXPECT_EQ(r.errors, 0) << r.Log();
  std::string small = "x = a + b * c and d or e - f;";
  // Pins the exact code of a short chain, since the long one is only checked for errors. It groups
  // as ((a + b * c) and d) or (e - f): the first branch goes to 52, where the "or" test examines
  // whatever the "and" left, and the second goes to 84, the final store.
  auto s = Compile(small);
  EXPECT_EQ(s.Code(),
            "get_global a; get_global b; get_global c; mul; add; branch_if_zero_keep 52; pop; "
            "get_global d; branch_if_not_zero_keep 84; pop; get_global e; get_global f; sub; "
            "set_local 0; return_null");
}

TEST(CompilerErrorTest, TooManyLocals) {
  std::string text = "f = function() {\n";
  for (int i = 0; i <= 0x10000; ++i) text += "local v" + std::to_string(i) + ";";
  text += "\n};";
  auto r = Compile(text);
  EXPECT_EQ(r.Log(), "error (1) too many locals in function\n");
}

// CheckText returns the error count. Both calls share one log, so the final size of 1 relies on
// the first call having written nothing.
TEST(CompilerErrorTest, CheckTextUsesNullHooks) {
  VectorLog log;
  EXPECT_EQ(CheckText("x = 1; f = function(a) { return a; };", &log), 0);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(CheckText("break;", &log), 1);
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace compiler
}  // namespace velm

namespace velm {
namespace compiler {
namespace {

// Deep nesting of every kind ends in a parse or generate error or compiles;
// it never exhausts the stack (this test runs under the sanitizer build too).
TEST(CompilerErrorTest, PathologicalNestingNeverCrashes) {
  // The script is the prefix, then open repeated depth times, the middle, close repeated equally
  // often, and the suffix. With open "f(" and depth 2 this gives "x = f(f(1));".
  struct Shape {
    const char* prefix;
    const char* open;  // repeated
    const char* middle;
    const char* close;  // repeated
    const char* suffix;
  } shapes[] = {
      {"x = ", "{", "1", "}", ";"},
      {"x = ", "f(", "1", ")", ";"},
      {"x = ", "a[", "1", "]", ";"},
      {"x = ", "(", "1", ")", ";"},
      {"x = ", "-(", "a", ")", ";"},
      {"x = ", "!", "a", "", ";"},
      {"x = ", "function() { return ", "1", "; }", ";"},
      {"", "if (a) { ", "x = 1;", " }", ""},
      {"", "while (a) { ", "break;", " }", ""},
      {"", "f = function() { ", "x = 1;", " };", ""},
  };
  for (const Shape& s : shapes) {
    // Ten levels must compile cleanly. At 900 and 5000 either outcome is accepted, as long as the
    // error count agrees with the log.
    for (int depth : {10, 900, 5000}) {
      std::string text = s.prefix;
      for (int i = 0; i < depth; ++i) text += s.open;
      text += s.middle;
      for (int i = 0; i < depth; ++i) text += s.close;
      text += s.suffix;
      auto r = testing_util::Compile(text);
      EXPECT_EQ(r.errors, static_cast<int>(r.log.lines.size())) << s.open << " " << depth;
      if (depth == 10) {
        EXPECT_EQ(r.errors, 0) << s.open << r.Log();
      }
    }
  }
}

}  // namespace
}  // namespace compiler
}  // namespace velm

namespace velm {
namespace compiler {
namespace {

// Hooks that record what the generator hands over, optionally byte-swapped,
// and try a nested Generate into themselves from inside the compile.
class RecordingHooks : public CodeGenHooksNull {
 public:
  // Runs while the outer Generate is in progress, and passes the same hooks in again. The inner
  // call has to be refused before it reaches Begin, or the two would call each other without end.
  bool Begin(bool) override {
    nestedResult = Generate(nullptr, this, false, nullptr);
    return true;
  }
  // Stores a copy, so the test can examine the function after Generate has returned.
  bool AddFunction(const FunctionInfo& info) override {
    added.push_back(info);
    return true;
  }
  bool End(int errors) override {
    endErrors = errors;
    return true;
  }
  // Ids start at 100, well away from the functions' positions 0 and 1, so an operand of 101 shows
  // that the generator used the hook's id and not its own count.
  uint32_t NewFunctionId() override { return 100 + nextId++; }
  // Fixed numbers make the operands predictable: 7 for x and 8 for other names, with 9 for strings
  // below.
  uint32_t GetSymbol(const std::string& name) override { return name == "x" ? 7 : 8; }
  uint32_t GetString(const std::string&) override { return 9; }
  bool SwapEndian() const override { return swap; }

  bool swap = false;
  // The starting -1 is neither success nor an error count, so a hook that was never called fails
  // the test.
  int nestedResult = -1;
  int endErrors = -1;
  uint32_t nextId = 0;
  std::vector<FunctionInfo> added;
};

// Generates twice from the same tree, once in normal byte order and once swapped, so the first
// pass must leave the tree usable.
TEST(CompilerHooksTest, GeneratorUsesTheHooksOperands) {
  ParseTree tree;
  VectorLog log;
  ASSERT_EQ(Parse("global x = \"s\"; f = function() { };", &log, &tree), 0);
  RecordingHooks hooks;
  EXPECT_EQ(Generate(tree.root, &hooks, false, &log), 0);
  EXPECT_EQ(hooks.nestedResult, 1);  // hooks take one generation at a time
  EXPECT_EQ(hooks.endErrors, 0);
  ASSERT_EQ(hooks.added.size(), 2u);
  // The nested function is finished (and handed over) first.
  EXPECT_EQ(hooks.added[0].id, 101u);
  EXPECT_FALSE(hooks.added[0].root);
  EXPECT_EQ(hooks.added[1].id, 100u);
  EXPECT_TRUE(hooks.added[1].root);
  using namespace bytecode;
  // x is declared global and so takes symbol 7, while f becomes local slot 0 and asks for no
  // symbol. The string operand is the hook's 9.
  EXPECT_EQ(hooks.added[1].code,
            (std::vector<uint32_t>{OP_PUSH_STRING, 9, OP_SET_GLOBAL, 7, OP_PUSH_FUNCTION, 101,
                                   OP_SET_LOCAL, 0, OP_RETURN_NULL}));

  // New hooks restart the id counter, so the functions get 100 and 101 again and can be compared
  // with the first run.
  RecordingHooks swapped;
  swapped.swap = true;
  EXPECT_EQ(Generate(tree.root, &swapped, false, &log), 0);
  ASSERT_EQ(swapped.added.size(), 2u);
  // Reversing the bytes of a word below 256 moves its only nonzero byte to the top, which is a
  // shift by 24. Instruction and operand words are both swapped.
  EXPECT_EQ(swapped.added[1].code[0], uint32_t(OP_PUSH_STRING) << 24);
  EXPECT_EQ(swapped.added[1].code[5], 101u << 24);
  // The depth has to come out the same, so it cannot be worked out from words that are already
  // swapped.
  EXPECT_EQ(swapped.added[1].maxStack, hooks.added[1].maxStack);
}

// A log that starts a second parse while the first is still running.
class ReentrantLog : public CompileLog {
 public:
  // Called from inside the outer parse as it reports an error. The nested parse gets its own log
  // and tree; the tree ends with this call, so only whether it had a root is kept.
  void Write(const std::string& line) override {
    lines.push_back(line);
    ParseTree tree;
    VectorLog inner;
    nested = Parse("x = 1;", &inner, &tree);
    nestedHasTree = tree.root != nullptr;
  }
  std::vector<std::string> lines;
  int nested = -1;
  bool nestedHasTree = false;
};

TEST(CompilerHooksTest, ParsesMayNest) {
  ReentrantLog log;
  ParseTree tree;
  // The body of an if needs braces here, so this text fails and makes the parser write to the log,
  // which starts the nested parse.
  EXPECT_EQ(Parse("if (a) b = 1;", &log, &tree), 1);
  // The nested parse succeeds on its own and leaves the outer one's error alone.
  EXPECT_EQ(log.nested, 0);
  EXPECT_TRUE(log.nestedHasTree);
  ASSERT_EQ(log.lines.size(), 1u);
  // Finding the prefix at position 0 means the line starts with it; the rest of the message is
  // left open.
  EXPECT_EQ(log.lines[0].rfind("error (1) parse error", 0), 0u) << log.lines[0];
  // After the outer parse, parsing works again.
  VectorLog again;
  // The tree from the failed parse is passed in again, so a new parse must be able to reuse it.
  EXPECT_EQ(Parse("x = 1;", &again, &tree), 0);
}

// Debug information is on, yet no line marker appears, because there is no statement to mark. The
// root function still exists and ends with return_null.
TEST(CompilerHooksTest, EmptyTextIsAnEmptyProgram) {
  for (const char* text : {"", "  \n", "// note\n/* block */"}) {
    auto r = testing_util::Compile(text, true);
    EXPECT_EQ(r.errors, 0) << text;
    EXPECT_EQ(r.Code(), "return_null") << text;
  }
}

}  // namespace
}  // namespace compiler
}  // namespace velm
