/*
 * Checks the parser from source text to its two results, the error log and the tree. Accepted and
 * rejected sources go through ParseLog, which flattens the log into one string to compare; the
 * last test calls Parse itself, because it walks the nodes from tree.root through the child, next
 * and parent links.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler_test_util.h"
#include "script/compiler/parser.h"

namespace velm {
namespace compiler {
namespace {

// Gives the log with a newline after each line, so an empty result means that nothing was logged.
// The tree is dropped on return; the error count is handed out only when errors is given.
std::string ParseLog(const std::string& source, int* errors = nullptr) {
  VectorLog log;
  ParseTree tree;
  int n = Parse(source, &log, &tree);
  if (errors != nullptr) *errors = n;
  std::string out;
  for (const std::string& l : log.lines) out += l + "\n";
  return out;
}

TEST(ParserTest, AcceptsTheLanguage) {
  const char* sources[] = {
      "",
      "// only a comment\n/* and another */",
      ";",
      "x = 1; y = x + 2 * 3;",
      "if (a) { b = 1; } else if (c) { b = 2; } else { b = 3; }",
      "while (a) { } dowhile (b) { } for (i = 0; i < 10; i += 1) { } for (;;) { break; }",
      "foreach (k and v in t) { } foreach (v in t) { continue; }",
      "fork id { x = 1; } fork { }",
      "function f(a, b = 2) { return a + b; } local function g() { return; }",
      "global x; member y = 2; local z = {1, 2, a = 3,}; w = table(1, b = 2);",
      "a.b.c(1)[2]:d(3, 4).e = f;",
      "t[] = 5; x = ?y; x = !~-+y;",
      "x = a and b or c && d || e;",
      "x = function() { };",
      "x = `raw` \"cooked\\n\" `more`;",
      "x = .m; .m = 2; .f();",
      "x = (((1)));",
  };
  for (const char* s : sources) {
    int errors = -1;
    EXPECT_EQ(ParseLog(s, &errors), "") << s;
    EXPECT_EQ(errors, 0) << s;
  }
}

TEST(ParserTest, ParseErrorMessages) {
  struct Case {
    const char* source;
    const char* log;
  } cases[] = {
      // Every body is a braced block.
      {"if (a) b = 1;", "error (1) parse error, expecting `'{''\n"},
      {"\n\nwhile (a) x();", "error (3) parse error, expecting `'{''\n"},
      {"local 5;", "error (1) parse error, expecting `KEYWORD_FUNCTION' or `IDENTIFIER'\n"},
      {"foreach (a b in t) {}", "error (1) parse error, expecting `KEYWORD_AND' or `KEYWORD_IN'\n"},
      {"fork 5 {}", "error (1) parse error, expecting `IDENTIFIER' or `'{''\n"},
      {"x = a. 5;", "error (1) parse error, expecting `IDENTIFIER'\n"},
      // ".5" is a float: after default reductions only ';' fits.
      {"x = a.5;", "error (1) parse error, expecting `';''\n"},
      {"function f(1) {}", "error (1) parse error, expecting `IDENTIFIER' or `')''\n"},
      {"x = {1,,};", "error (1) parse error\n"},
      // An assignment is a statement, never a value.
      {"x = (y = 1);", "error (1) parse error, expecting `')''\n"},
      {"x = 1", "error (1) parse error, expecting `';''\n"},
      {"x = @;", "error (1) parse error\n"},
      {"}", "error (1) parse error\n"},
      {"x = \"open;\n\n", "error (1) parse error\n"},
      {"x = 1;\n\ny = 2 3;", "error (3) parse error, expecting `';''\n"},
      {"return 1 2;", "error (1) parse error, expecting `';''\n"},
      {"x = 1 +;", "error (1) parse error\n"},
  };
  for (const Case& k : cases) {
    int errors = 0;
    EXPECT_EQ(ParseLog(k.source, &errors), k.log) << k.source;
    EXPECT_EQ(errors, 1) << k.source;
  }
}

TEST(ParserTest, StackOverflowIsReported) {
  std::string deep = "x = ";
  // No parenthesis can be reduced before its partner is read, so all 20000 pile up on the parser's
  // stack. The failure has to come back as an ordinary logged error.
  for (int i = 0; i < 20000; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 20000; ++i) deep += ")";
  deep += ";";
  int errors = 0;
  EXPECT_EQ(ParseLog(deep, &errors), "error (1) parser stack overflow\n");
  EXPECT_EQ(errors, 1);
}

TEST(ParserTest, TreeCarriesLinesAndFoldedConstants) {
  VectorLog log;
  ParseTree tree;
  ASSERT_EQ(Parse("\nx = 0x10 + 0b101 + 'A';\n\ny = 6 / 4.0;", &log, &tree), 0);
  const Node* s1 = tree.root;
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->line, 2);
  const Node* assign = s1->child[0];
  ASSERT_NE(assign, nullptr);
  EXPECT_EQ(assign->op, Op::Assign);
  ASSERT_TRUE(assign->child[1]->IsConstant(ConstType::Int));
  // The hex, binary and char constants fold to one int node: 16 + 5 + 65 = 86.
  EXPECT_EQ(assign->child[1]->intValue, 86);
  // The folded node stands where the additions were, so its parent must be the assignment itself.
  EXPECT_EQ(assign->child[1]->parent, assign);

  const Node* s2 = s1->next;
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s2->line, 4);
  ASSERT_TRUE(s2->child[0]->child[1]->IsConstant(ConstType::Float));
  // An int divided by a float folds to a float. 1.5 is exact in binary, so comparing with equality
  // is sound.
  EXPECT_EQ(s2->child[0]->child[1]->floatValue, 1.5f);
  EXPECT_EQ(s2->next, nullptr);
}

}  // namespace
}  // namespace compiler
}  // namespace velm
