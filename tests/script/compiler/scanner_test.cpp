/*
 * Checks how the scanner cuts text into tokens and what each token carries: its kind, its int,
 * float or string value and its line. The tests mostly scan a whole text with ScanAll and compare
 * the list it returns; Kinds turns that list into a readable line of names. Warnings are seen
 * through a VectorLog passed in by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/compiler/scanner.h"

namespace velm {
namespace compiler {
namespace {

// Collects tokens up to TK_END, which is left out, so blank text gives an empty list. Error tokens
// are kept and scanning goes on after them, which lets a test see how the scanner recovers.
std::vector<Token> ScanAll(const std::string& text, VectorLog* log = nullptr) {
  Scanner s(text.data(), text.size(), log);
  std::vector<Token> out;
  for (;;) {
    Token t = s.Next();
    if (t.kind == TK_END) break;
    out.push_back(t);
    if (out.size() > 1000) break;  // guards the test against a scanner that stops advancing
  }
  return out;
}

std::string Kinds(const std::string& text) {
  std::string out;
  for (const Token& t : ScanAll(text)) {
    if (!out.empty()) out += " ";
    out += TokenName(t.kind);
  }
  return out;
}

// Where a longer form fails, the scanner falls back to the longest prefix that is a token and
// resumes right behind it: 0b102 gives the binary 0b10 and then the int 2, and 0x gives 0 and the
// identifier x. An unclosed comment runs to the end of the text without giving a token.
TEST(ScannerTest, TokenForms) {
  struct Case {
    const char* source;
    const char* kinds;
  } cases[] = {
      {"local global member and or if else while dowhile for foreach in",
       "KEYWORD_LOCAL KEYWORD_GLOBAL KEYWORD_MEMBER KEYWORD_AND KEYWORD_OR KEYWORD_IF "
       "KEYWORD_ELSE KEYWORD_WHILE KEYWORD_DOWHILE KEYWORD_FOR KEYWORD_FOREACH KEYWORD_IN"},
      {"break continue return fork null true false this function table",
       "KEYWORD_BREAK KEYWORD_CONTINUE KEYWORD_RETURN KEYWORD_FORK KEYWORD_NULL KEYWORD_TRUE "
       "KEYWORD_FALSE KEYWORD_THIS KEYWORD_FUNCTION KEYWORD_TABLE"},
      {"&& ||", "KEYWORD_AND KEYWORD_OR"},
      // Keywords are case-sensitive.
      {"AND Local _x9 x_1", "IDENTIFIER IDENTIFIER IDENTIFIER IDENTIFIER"},
      {">>= <<= += -= *= /= %= &= |= ^=",
       "SYMBOL_ASGN_BSR SYMBOL_ASGN_BSL SYMBOL_ASGN_ADD SYMBOL_ASGN_MINUS SYMBOL_ASGN_TIMES "
       "SYMBOL_ASGN_DIVIDE SYMBOL_ASGN_REM SYMBOL_ASGN_BAND SYMBOL_ASGN_BOR SYMBOL_ASGN_BXOR"},
      {">> << <= >= == !=",
       "SYMBOL_RIGHT_SHIFT SYMBOL_LEFT_SHIFT SYMBOL_LTE SYMBOL_GTE SYMBOL_EQ SYMBOL_NEQ"},
      {"{}();=|^&<>+-*/%~?![]:.,",
       "'{' '}' '(' ')' ';' '=' '|' '^' '&' '<' '>' '+' '-' '*' '/' '%' '~' '?' '!' '[' ']' "
       "':' '.' ','"},
      // Longest match.
      {">>==", "SYMBOL_ASGN_BSR '='"},
      {"a&&=b", "IDENTIFIER KEYWORD_AND '=' IDENTIFIER"},
      {"0x1F 0XaB 0b101 0B1 12 007", "CONSTANT_HEX CONSTANT_HEX CONSTANT_BINARY CONSTANT_BINARY "
                                     "CONSTANT_INT CONSTANT_INT"},
      {"0x", "CONSTANT_INT IDENTIFIER"},
      {"0b2", "CONSTANT_INT IDENTIFIER"},
      {"0b102", "CONSTANT_BINARY CONSTANT_INT"},
      {"1e5 5e-2f 1.5 .5 1.5E3 1. 1.e2 5.f 2E+3F",
       "CONSTANT_FLOAT CONSTANT_FLOAT CONSTANT_FLOAT CONSTANT_FLOAT CONSTANT_FLOAT CONSTANT_FLOAT "
       "CONSTANT_FLOAT CONSTANT_FLOAT CONSTANT_FLOAT"},
      {"1f", "CONSTANT_INT IDENTIFIER"},
      {"1e", "CONSTANT_INT IDENTIFIER"},
      {"a.b", "IDENTIFIER '.' IDENTIFIER"},
      {"'a' 'ab' '\\n' '\\''", "CONSTANT_CHAR CONSTANT_CHAR CONSTANT_CHAR CONSTANT_CHAR"},
      {"\"a\" `b` \"\"", "CONSTANT_STRING CONSTANT_STRING CONSTANT_STRING"},
      {"@ # $", "TOKEN_ERROR TOKEN_ERROR TOKEN_ERROR"},
      // Unterminated literals are not tokens: the quote is an error token.
      {"\"abc", "TOKEN_ERROR IDENTIFIER"},
      {"'' x", "TOKEN_ERROR TOKEN_ERROR IDENTIFIER"},
      {"a // comment ; b\nc", "IDENTIFIER IDENTIFIER"},
      {"a /* x \n y */ b /* open", "IDENTIFIER IDENTIFIER"},
      {"a/**/b", "IDENTIFIER IDENTIFIER"},
      {" \t\r\v\f\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Kinds(c.source), c.kinds) << c.source;
}

// Values are kept in 32 bits, so 4294967295 becomes -1 and 2147483648 becomes INT32_MIN. A char
// literal packs its bytes with the first one highest: 'ab' is 97 * 256 + 98 = 24930. An escape
// with no meaning of its own stands for the character after the backslash.
TEST(ScannerTest, IntegerValues) {
  struct Case {
    const char* source;
    int32_t value;
  } cases[] = {
      {"0x10", 16},         {"0xFFFFFFFF", -1},   {"0b101", 5},        {"123", 123},
      {"007", 7},           {"4294967295", -1},   {"2147483648", INT32_MIN},
      {"'A'", 65},          {"'ab'", 97 * 256 + 98}, {"'\\n'", 10},    {"'\\''", 39},
      {"'\\\"'", 34},       {"'\\\\'", 92},       {"'\\a'", 7},        {"'\\b'", 8},
      {"'\\f'", 12},        {"'\\r'", 13},        {"'\\t'", 9},        {"'\\v'", 11},
      {"'\\z'", 'z'},       {"'\\65'", '6' * 256 + '5'},  // no decimal escapes in chars
      {"'abcd'", 0x61626364}, {"'\xff'", 255},   // bytes are placed unsigned
  };
  for (const Case& c : cases) {
    auto toks = ScanAll(c.source);
    ASSERT_EQ(toks.size(), 1u) << c.source;
    EXPECT_EQ(toks[0].intValue, c.value) << c.source;
  }
}

TEST(ScannerTest, TruncatedCharKeepsLastFourBytesAndLogs) {
  VectorLog log;
  auto toks = ScanAll("\n'abcde'", &log);
  ASSERT_EQ(toks.size(), 1u);
  EXPECT_EQ(toks[0].kind, TK_CONSTANT_CHAR);
  // Each further byte pushes the earlier ones up by eight bits, so the fifth drives 'a' out of the
  // 32-bit value.
  EXPECT_EQ(toks[0].intValue, 0x62636465);  // 'bcde'
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "truncated char, line 2");

  // Four bytes just fit, so nothing may be logged.
  VectorLog quiet;
  ScanAll("'abcd'", &quiet);
  EXPECT_TRUE(quiet.lines.empty());
}

TEST(ScannerTest, FloatValues) {
  struct Case {
    const char* source;
    float value;
  } cases[] = {
      {"1e5", 1e5f}, {"5e-2f", 5e-2f}, {"1.5", 1.5f}, {".5", 0.5f}, {"1.5E3", 1500.0f},
      {"1.", 1.0f},  {"1.e2", 100.0f}, {"5.f", 5.0f}, {"0.1", 0.1f},
  };
  for (const Case& c : cases) {
    auto toks = ScanAll(c.source);
    ASSERT_EQ(toks.size(), 1u) << c.source;
    EXPECT_EQ(toks[0].kind, TK_CONSTANT_FLOAT) << c.source;
    // The comparison is exact on purpose: 0.1 has no exact binary form, so the scanner must round
    // to the same float as the C++ literal.
    EXPECT_EQ(toks[0].floatValue, c.value) << c.source;
  }
}

// Double quotes decode escapes, backquotes keep every character as written. Numeric escapes are
// decimal: \65 is 'A', and \1234 is character 123, '{', followed by a plain 4.
TEST(ScannerTest, StringDecoding) {
  struct Case {
    const char* source;
    std::string text;
  } cases[] = {
      {"\"a\\tb\"", "a\tb"},
      {"\"\\65\"", "A"},
      {"`\\65`", "\\65"},
      {"\"\\1234\"", "{4"},  // at most three digits
      {"\"\\q\\\"\\\\\"", "q\"\\"},
      {"\"a\\nb\\'\"", "a\nb'"},
      {"\"line1\nline2\"", "line1\nline2"},
      {"`a\"b'c\\n`", "a\"b'c\\n"},
      {"\"ab\\0cd\"", "ab"},  // the runtime's strings end at a zero byte
  };
  for (const Case& c : cases) {
    auto toks = ScanAll(c.source);
    ASSERT_EQ(toks.size(), 1u) << c.source;
    EXPECT_EQ(toks[0].kind, TK_CONSTANT_STRING) << c.source;
    EXPECT_EQ(toks[0].text, c.text) << c.source;
  }
}

TEST(ScannerTest, LinesCountEveryNewline) {
  auto toks = ScanAll("a\n\"x\ny\" b /* \n\n */ c // z\n d `\n` e\r\nf");
  std::vector<int> lines;
  for (const Token& t : toks) lines.push_back(t.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 5, 6, 6, 7, 8}));
}

// The number is the last byte of the array, so looking ahead for more digits, a point or an
// exponent has to stop at the given size.
TEST(ScannerTest, TextNeedNotBeTerminated) {
  const char text[] = {'a', 'b', ' ', '1'};  // no zero byte after the text
  Scanner s(text, sizeof text, nullptr);
  Token a = s.Next();
  Token b = s.Next();
  EXPECT_EQ(a.text, "ab");
  EXPECT_EQ(b.intValue, 1);
  EXPECT_EQ(s.Next().kind, TK_END);
}

}  // namespace
}  // namespace compiler
}  // namespace velm
