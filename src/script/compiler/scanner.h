// Splits script source text into tokens and converts literal values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/compiler/compile_log.h"

namespace velm {
namespace compiler {

// Single-character tokens are their character code; the rest follow.
enum TokenKind : int {
  TK_END = 0,
  TK_KEYWORD_LOCAL = 256,
  TK_KEYWORD_GLOBAL,
  TK_KEYWORD_MEMBER,
  TK_KEYWORD_AND,
  TK_KEYWORD_OR,
  TK_KEYWORD_IF,
  TK_KEYWORD_ELSE,
  TK_KEYWORD_WHILE,
  TK_KEYWORD_DOWHILE,
  TK_KEYWORD_FOR,
  TK_KEYWORD_FOREACH,
  TK_KEYWORD_IN,
  TK_KEYWORD_BREAK,
  TK_KEYWORD_CONTINUE,
  TK_KEYWORD_RETURN,
  TK_KEYWORD_FORK,
  TK_KEYWORD_NULL,
  TK_KEYWORD_TRUE,
  TK_KEYWORD_FALSE,
  TK_KEYWORD_THIS,
  TK_KEYWORD_FUNCTION,
  TK_KEYWORD_TABLE,
  TK_IDENTIFIER,
  TK_CONSTANT_HEX,
  TK_CONSTANT_BINARY,
  TK_CONSTANT_INT,
  TK_CONSTANT_CHAR,
  TK_CONSTANT_FLOAT,
  TK_CONSTANT_STRING,
  TK_SYMBOL_ASGN_BSR,
  TK_SYMBOL_ASGN_BSL,
  TK_SYMBOL_ASGN_ADD,
  TK_SYMBOL_ASGN_MINUS,
  TK_SYMBOL_ASGN_TIMES,
  TK_SYMBOL_ASGN_DIVIDE,
  TK_SYMBOL_ASGN_REM,
  TK_SYMBOL_ASGN_BAND,
  TK_SYMBOL_ASGN_BOR,
  TK_SYMBOL_ASGN_BXOR,
  TK_SYMBOL_RIGHT_SHIFT,
  TK_SYMBOL_LEFT_SHIFT,
  TK_SYMBOL_LTE,
  TK_SYMBOL_GTE,
  TK_SYMBOL_EQ,
  TK_SYMBOL_NEQ,
  TK_TOKEN_ERROR,
  TK_LAST
};

// The name the parser uses for a token kind ("IDENTIFIER", "'{'").
std::string TokenName(int kind);

struct Token {
  int kind = TK_END;
  int line = 1;          // line the token starts on
  int32_t intValue = 0;  // HEX, BINARY, INT, CHAR
  float floatValue = 0;  // FLOAT
  std::string text;      // IDENTIFIER name; STRING decoded text; raw text otherwise
};

class Scanner {
 public:
  // `text` must stay alive while scanning; `log` takes "truncated char".
  Scanner(const char* text, size_t length, CompileLog* log);
  Token Next();
  // The line the scanner has reached (counts newlines consumed so far).
  int line() const { return line_; }

 private:
  bool ScanString(Token& tok);
  bool ScanBacktick(Token& tok);
  bool ScanChar(Token& tok);
  void ScanNumber(Token& tok);
  void Advance(size_t n);

  const char* text_;
  size_t len_;
  size_t pos_ = 0;
  int line_ = 1;
  CompileLog* log_;
};

// Literal conversions, also used by tests.
int32_t ConvertHex(const std::string& digits);     // after "0x"
int32_t ConvertBinary(const std::string& digits);  // after "0b"
int32_t ConvertDecimal(const std::string& digits);

}  // namespace compiler
}  // namespace velm
