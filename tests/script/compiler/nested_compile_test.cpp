// Compiles that start while another one runs (from its hooks or from its
// log) keep their state apart: each gives exactly what it gives on its own.
#include <gtest/gtest.h>

#include <string>

#include "compiler_test_util.h"
#include "script/compiler/parser.h"

namespace velm {
namespace compiler {
namespace {

using testing_util::Compile;
using testing_util::Compiled;

void ExpectSameUnit(const CompiledUnit& a_got, const CompiledUnit& a_want) {
  EXPECT_EQ(a_got.strings, a_want.strings);
  EXPECT_EQ(a_got.debug, a_want.debug);
  ASSERT_EQ(a_got.functions.size(), a_want.functions.size());
  for (size_t i = 0; i < a_want.functions.size(); ++i) {
    const FunctionInfo& g = a_got.functions[i];
    const FunctionInfo& w = a_want.functions[i];
    EXPECT_EQ(g.code, w.code) << i;
    EXPECT_EQ(g.root, w.root) << i;
    EXPECT_EQ(g.numParams, w.numParams) << i;
    EXPECT_EQ(g.numLocals, w.numLocals) << i;
    EXPECT_EQ(g.maxStack, w.maxStack) << i;
    EXPECT_EQ(g.debugName, w.debugName) << i;
    EXPECT_EQ(g.localNames, w.localNames) << i;
    EXPECT_EQ(g.lines, w.lines) << i;
  }
}

const char* const kOuter =
    "global f = function(a, b) {\n"
    "  local t = { x = a, 2 };\n"
    "  for (i = 0; i < b; i += 1) { t[i] = \"s\" + i; }\n"
    "  return t;\n"
    "};\n"
    "y = f(1, 3);\n";
const char* const kInner =
    "g = function(n) {\n"
    "  if (n < 2) { return n; }\n"
    "  return g(n - 1) + g(n - 2);\n"
    "};\n"
    "print(\"inner\", g(5));\n";

// Unit hooks that compile another text (with debug information) each time
// the outer generation hands over a function.
class CompilingHooks : public UnitHooks {
 public:
  explicit CompilingHooks(CompiledUnit* a_unit) : UnitHooks(a_unit) {}
  bool AddFunction(const FunctionInfo& a_info) override {
    inner.push_back(Compile(kInner, true));
    return UnitHooks::AddFunction(a_info);
  }
  std::vector<Compiled> inner;
};

TEST(NestedCompileTest, ACompileInsideAGenerationIsIndependent) {
  const Compiled outerAlone = Compile(kOuter);
  const Compiled innerAlone = Compile(kInner, true);
  ASSERT_EQ(outerAlone.errors, 0) << outerAlone.Log();
  ASSERT_EQ(innerAlone.errors, 0) << innerAlone.Log();

  ParseTree tree;
  VectorLog log;
  ASSERT_EQ(Parse(kOuter, &log, &tree), 0);
  CompiledUnit unit;
  CompilingHooks hooks(&unit);
  EXPECT_EQ(Generate(tree.root, &hooks, false, &log), 0);
  EXPECT_TRUE(log.lines.empty());
  ExpectSameUnit(unit, outerAlone.unit);
  ASSERT_EQ(hooks.inner.size(), outerAlone.unit.functions.size());
  for (const Compiled& c : hooks.inner) {
    EXPECT_EQ(c.errors, 0) << c.Log();
    ExpectSameUnit(c.unit, innerAlone.unit);
  }
}

// A log that compiles a text of its own for every line written to it.
class CompilingLog : public CompileLog {
 public:
  explicit CompilingLog(const char* a_text) : text_(a_text) {}
  void Write(const std::string& a_line) override {
    lines.push_back(a_line);
    nested.push_back(Compile(text_));
  }
  std::vector<std::string> lines;
  std::vector<Compiled> nested;

 private:
  const char* text_;
};

TEST(NestedCompileTest, CompilesStartedFromALogKeepTheirOwnResultsAndErrors) {
  // Errors of the outer text come from the parser and from the generator;
  // the nested texts compile cleanly or fail with their own errors.
  struct Case {
    const char* outer;
    const char* nested;
  } cases[] = {
      {"if (a) b = 1;", kInner},
      {"break; x = 1; continue;", kInner},
      {"break;", "if (a) b = 1;"},
      {"function f(a, a) { }", "continue;"},
  };
  for (const Case& c : cases) {
    const Compiled outerAlone = Compile(c.outer);
    const Compiled nestedAlone = Compile(c.nested);
    ASSERT_GT(outerAlone.errors, 0) << c.outer;

    CompilingLog log(c.nested);
    CompiledUnit unit;
    EXPECT_EQ(CompileText(c.outer, false, &log, &unit), outerAlone.errors) << c.outer;
    EXPECT_EQ(log.lines, outerAlone.log.lines) << c.outer;
    ASSERT_EQ(log.nested.size(), log.lines.size()) << c.outer;
    for (const Compiled& n : log.nested) {
      EXPECT_EQ(n.errors, nestedAlone.errors) << c.nested;
      EXPECT_EQ(n.log.lines, nestedAlone.log.lines) << c.nested;
      ExpectSameUnit(n.unit, nestedAlone.unit);
    }
  }
}

TEST(NestedCompileTest, HooksInUseRefuseASecondGeneration) {
  ParseTree tree;
  VectorLog log;
  ASSERT_EQ(Parse("x = 1;", &log, &tree), 0);
  // Hooks that try to generate into themselves while filled, and into fresh
  // hooks of their own.
  class SelfNesting : public CodeGenHooksNull {
   public:
    const Node* root = nullptr;
    bool AddFunction(const FunctionInfo&) override {
      intoSelf = Generate(root, this, false, nullptr);
      CodeGenHooksNull other;
      intoOther = Generate(root, &other, false, nullptr);
      return true;
    }
    int intoSelf = -1;
    int intoOther = -1;
  } hooks;
  hooks.root = tree.root;
  EXPECT_EQ(Generate(tree.root, &hooks, false, &log), 0);
  EXPECT_EQ(hooks.intoSelf, 1);
  EXPECT_EQ(hooks.intoOther, 0);
  // Once the generation is over the hooks take a new one.
  EXPECT_EQ(Generate(tree.root, &hooks, false, &log), 0);
  EXPECT_EQ(hooks.intoSelf, 1);
}

}  // namespace
}  // namespace compiler
}  // namespace velm
