/*
 * Turns script text into tokens on demand and formats and re-reads the compiler's error lines.
 * Next skips space and comments, then lets the first character choose between a name, a number, a
 * quoted literal and an operator. The quoted-literal scanners move the position only on success,
 * so a failed one leaves the text for the operator code. They share the position and the line
 * count, and whatever may step over a newline has to go through Advance to keep that count right.
 * Literal values are converted here as well, so the token already carries its number or decoded
 * text.
 */
#include "script/compiler/scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velm {
namespace compiler {

std::string ErrorLine(int line, const std::string& message) {
  return "error (" + std::to_string(line) + ") " + message;
}

// Reads back the shape ErrorLine produces: with path "a.gm", "error (12) bad" becomes "a.gm:12:
// bad". The two have to change together.
std::string ErrorAt(const std::string& path, const std::string& entry) {
  static const char kPrefix[] = "error (";
  const size_t prefix = sizeof(kPrefix) - 1;
  size_t at = prefix;
  long value = 0;
  if (entry.compare(0, prefix, kPrefix) == 0) {
    while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && value < 1000000000L)
      value = value * 10 + (entry[at++] - '0');
  }
  // Without a digit after the prefix, or without ") " right behind the digits, the entry is kept
  // whole behind the path.
  if (at == prefix || entry.compare(at, 2, ") ") != 0) return path + ": " + entry;
  return path + ":" + std::to_string(value) + ": " + entry.substr(at + 2);
}

namespace {

// Indexed by kind minus TK_KEYWORD_LOCAL, so the order must match TokenKind exactly. A kind added
// there without a name here shifts the later names or leaves a null entry at the end.
const char* const kTokenNames[TK_LAST - TK_KEYWORD_LOCAL] = {
    "KEYWORD_LOCAL",       "KEYWORD_GLOBAL",       "KEYWORD_MEMBER",      "KEYWORD_AND",
    "KEYWORD_OR",          "KEYWORD_IF",           "KEYWORD_ELSE",        "KEYWORD_WHILE",
    "KEYWORD_DOWHILE",     "KEYWORD_FOR",          "KEYWORD_FOREACH",     "KEYWORD_IN",
    "KEYWORD_BREAK",       "KEYWORD_CONTINUE",     "KEYWORD_RETURN",      "KEYWORD_FORK",
    "KEYWORD_NULL",        "KEYWORD_TRUE",         "KEYWORD_FALSE",       "KEYWORD_THIS",
    "KEYWORD_FUNCTION",    "KEYWORD_TABLE",        "IDENTIFIER",          "CONSTANT_HEX",
    "CONSTANT_BINARY",     "CONSTANT_INT",         "CONSTANT_CHAR",       "CONSTANT_FLOAT",
    "CONSTANT_STRING",     "SYMBOL_ASGN_BSR",      "SYMBOL_ASGN_BSL",     "SYMBOL_ASGN_ADD",
    "SYMBOL_ASGN_MINUS",   "SYMBOL_ASGN_TIMES",    "SYMBOL_ASGN_DIVIDE",  "SYMBOL_ASGN_REM",
    "SYMBOL_ASGN_BAND",    "SYMBOL_ASGN_BOR",      "SYMBOL_ASGN_BXOR",    "SYMBOL_RIGHT_SHIFT",
    "SYMBOL_LEFT_SHIFT",   "SYMBOL_LTE",           "SYMBOL_GTE",          "SYMBOL_EQ",
    "SYMBOL_NEQ",          "TOKEN_ERROR",
};

struct Keyword {
  const char* text;
  int kind;
};
// Matched by exact, case-sensitive text. "and" and "or" yield the same kinds as "&&" and "||" in
// the operator table.
const Keyword kKeywords[] = {
    {"local", TK_KEYWORD_LOCAL},       {"global", TK_KEYWORD_GLOBAL},
    {"member", TK_KEYWORD_MEMBER},     {"and", TK_KEYWORD_AND},
    {"or", TK_KEYWORD_OR},             {"if", TK_KEYWORD_IF},
    {"else", TK_KEYWORD_ELSE},         {"while", TK_KEYWORD_WHILE},
    {"dowhile", TK_KEYWORD_DOWHILE},   {"for", TK_KEYWORD_FOR},
    {"foreach", TK_KEYWORD_FOREACH},   {"in", TK_KEYWORD_IN},
    {"break", TK_KEYWORD_BREAK},       {"continue", TK_KEYWORD_CONTINUE},
    {"return", TK_KEYWORD_RETURN},     {"fork", TK_KEYWORD_FORK},
    {"null", TK_KEYWORD_NULL},         {"true", TK_KEYWORD_TRUE},
    {"false", TK_KEYWORD_FALSE},       {"this", TK_KEYWORD_THIS},
    {"function", TK_KEYWORD_FUNCTION}, {"table", TK_KEYWORD_TABLE},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The byte a simple escape stands for; any other character stands for itself.
char EscapeChar(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;
  }
}

}  // namespace

std::string TokenName(int kind) {
  if (kind == TK_END) return "$end";
  if (kind > 0 && kind < 256) return std::string("'") + static_cast<char>(kind) + "'";
  if (kind >= TK_KEYWORD_LOCAL && kind < TK_LAST) return kTokenNames[kind - TK_KEYWORD_LOCAL];
  return "$undefined";
}

// Literals wrap modulo 2^32, so 0xFFFFFFFF and 4294967295 are both -1.
int32_t ConvertHex(const std::string& digits) {
  uint32_t v = 0;
  for (char c : digits) {
    // Setting bit 0x20 folds a letter to lower case, so 'F' and 'f' both give 15.
    uint32_t d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    v = v * 16u + d;
  }
  return static_cast<int32_t>(v);
}

// Same wrapping through unsigned arithmetic: "101" gives 5, and digits beyond the last 32 fall off
// the top.
int32_t ConvertBinary(const std::string& digits) {
  uint32_t v = 0;
  for (char c : digits) v = v * 2u + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(v);
}

int32_t ConvertDecimal(const std::string& digits) {
  uint32_t v = 0;
  for (char c : digits) v = v * 10u + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(v);
}

Scanner::Scanner(const char* text, size_t length, CompileLog* log)
    : text_(text), len_(length), log_(log) {}

// Stops at the end of the text, so callers may ask for more than is left.
void Scanner::Advance(size_t n) {
  for (size_t i = 0; i < n && pos_ < len_; ++i, ++pos_) {
    if (text_[pos_] == '\n') ++line_;
  }
}

Token Scanner::Next() {
  // Skip space and comments.
  for (;;) {
    if (pos_ >= len_) {
      Token t;
      t.kind = TK_END;
      t.line = line_;
      return t;
    }
    // A line comment is skipped up to its newline but not over it. The newline then comes round as
    // space and is counted by Advance.
    char c = text_[pos_];
    if (IsSpace(c)) {
      Advance(1);
    } else if (c == '/' && pos_ + 1 < len_ && text_[pos_ + 1] == '/') {
      while (pos_ < len_ && text_[pos_] != '\n') ++pos_;
    } else if (c == '/' && pos_ + 1 < len_ && text_[pos_ + 1] == '*') {
      Advance(2);
      while (pos_ < len_ && !(text_[pos_] == '*' && pos_ + 1 < len_ && text_[pos_ + 1] == '/'))
        Advance(1);
      Advance(2);  // the closing "*/", or nothing at the end of the text
    } else {
      break;
    }
  }

  Token tok;
  // Taken before the literal is consumed, so a string spanning several lines reports the line it
  // starts on.
  tok.line = line_;
  const size_t start = pos_;
  const char c = text_[pos_];
  // Reads past the end as '\0', since the text need not be zero-terminated.
  auto peek = [&](size_t k) -> char { return pos_ + k < len_ ? text_[pos_ + k] : '\0'; };

  if (IsAlpha(c)) {
    size_t e = pos_ + 1;
    while (e < len_ && (IsAlpha(text_[e]) || IsDigit(text_[e]))) ++e;
    tok.text.assign(text_ + pos_, e - pos_);
    tok.kind = TK_IDENTIFIER;
    for (const Keyword& k : kKeywords) {
      if (tok.text == k.text) {
        tok.kind = k.kind;
        break;
      }
    }
    pos_ = e;
    return tok;
  }
  // A sign is never part of the number: "-5" is '-' followed by 5. A dot starts a number only when
  // a digit follows.
  if (IsDigit(c) || (c == '.' && IsDigit(peek(1)))) {
    ScanNumber(tok);
    return tok;
  }
  // When a quoted literal is unterminated its scanner returns false with the position unchanged.
  // The quote is in neither operator list below, so it becomes a one-character TK_TOKEN_ERROR and
  // scanning goes on right behind it.
  if (c == '"' && ScanString(tok)) return tok;
  if (c == '`' && ScanBacktick(tok)) return tok;
  if (c == '\'' && ScanChar(tok)) return tok;

  struct Op {
    const char* text;
    int kind;
  };
  // The first match wins, so longer operators must precede their own prefixes: with ">>" ahead of
  // ">>=", the text ">>=" would split into ">>" and '='.
  static const Op kOps[] = {
      {">>=", TK_SYMBOL_ASGN_BSR},   {"<<=", TK_SYMBOL_ASGN_BSL},   {"+=", TK_SYMBOL_ASGN_ADD},
      {"-=", TK_SYMBOL_ASGN_MINUS},  {"*=", TK_SYMBOL_ASGN_TIMES},  {"/=", TK_SYMBOL_ASGN_DIVIDE},
      {"%=", TK_SYMBOL_ASGN_REM},    {"&=", TK_SYMBOL_ASGN_BAND},   {"|=", TK_SYMBOL_ASGN_BOR},
      {"^=", TK_SYMBOL_ASGN_BXOR},   {">>", TK_SYMBOL_RIGHT_SHIFT}, {"<<", TK_SYMBOL_LEFT_SHIFT},
      {"<=", TK_SYMBOL_LTE},         {">=", TK_SYMBOL_GTE},         {"==", TK_SYMBOL_EQ},
      {"!=", TK_SYMBOL_NEQ},         {"&&", TK_KEYWORD_AND},        {"||", TK_KEYWORD_OR},
  };
  for (const Op& op : kOps) {
    size_t n = std::strlen(op.text);
    if (pos_ + n <= len_ && std::memcmp(text_ + pos_, op.text, n) == 0) {
      tok.kind = op.kind;
      tok.text = op.text;
      pos_ += n;
      return tok;
    }
  }
  // strchr also finds the terminator of its list, so a zero byte in the text has to be excluded
  // explicitly; it ends up as an error token.
  if (std::strchr("{}();=|^&<>+-*/%~?![]:.,", c) != nullptr && c != '\0') {
    tok.kind = static_cast<unsigned char>(c);
  } else {
    tok.kind = TK_TOKEN_ERROR;
  }
  tok.text.assign(1, c);
  pos_ = start + 1;
  return tok;
}

void Scanner::ScanNumber(Token& tok) {
  const size_t start = pos_;
  auto at = [&](size_t i) -> char { return i < len_ ? text_[i] : '\0'; };
  // The prefix counts only with a digit behind it. "0xg" is therefore the integer 0 followed by
  // the name "xg", and "0b2" is 0 followed by "b2".
  if (at(start) == '0' && (at(start + 1) == 'x' || at(start + 1) == 'X') && IsHex(at(start + 2))) {
    size_t e = start + 2;
    while (IsHex(at(e))) ++e;
    tok.kind = TK_CONSTANT_HEX;
    tok.text.assign(text_ + start, e - start);
    tok.intValue = ConvertHex(tok.text.substr(2));
    pos_ = e;
    return;
  }
  if (at(start) == '0' && (at(start + 1) == 'b' || at(start + 1) == 'B') &&
      (at(start + 2) == '0' || at(start + 2) == '1')) {
    size_t e = start + 2;
    while (at(e) == '0' || at(e) == '1') ++e;
    tok.kind = TK_CONSTANT_BINARY;
    tok.text.assign(text_ + start, e - start);
    tok.intValue = ConvertBinary(tok.text.substr(2));
    pos_ = e;
    return;
  }
  size_t e = start;
  while (IsDigit(at(e))) ++e;
  bool isFloat = false;
  if (at(e) == '.') {
    // "1." and ".5" are floats; a lone "." never reaches here.
    ++e;
    while (IsDigit(at(e))) ++e;
    isFloat = true;
  }
  // An exponent counts only when it is complete.
  if (at(e) == 'e' || at(e) == 'E') {
    // Looks ahead with its own index and commits only once a digit is found. "2e3" is the float
    // 2000, while "2e+" stays the integer 2 and leaves "e" and '+' for later tokens.
    size_t x = e + 1;
    if (at(x) == '+' || at(x) == '-') ++x;
    if (IsDigit(at(x))) {
      while (IsDigit(at(x))) ++x;
      e = x;
      isFloat = true;
    }
  }
  if (isFloat) {
    // Copied before the suffix is taken, which gives strtof a terminated string without the 'f'.
    // The suffix belongs to floats only: "1.5f" is one token, "1f" is 1 and then the name "f".
    std::string body(text_ + start, e - start);
    if (at(e) == 'f' || at(e) == 'F') ++e;
    tok.kind = TK_CONSTANT_FLOAT;
    tok.text.assign(text_ + start, e - start);
    tok.floatValue = std::strtof(body.c_str(), nullptr);
  } else {
    tok.kind = TK_CONSTANT_INT;
    tok.text.assign(text_ + start, e - start);
    tok.intValue = ConvertDecimal(tok.text);
  }
  pos_ = e;
}

// Works in two passes, finding the end and then decoding, so that nothing is changed when the
// string turns out to be unterminated.
bool Scanner::ScanString(Token& tok) {
  // Find the closing quote first: an unterminated string is not a token.
  size_t e = pos_ + 1;
  while (e < len_ && text_[e] != '"') {
    // An escape is skipped as a pair, which keeps \" from closing the string. A backslash as the
    // last byte of the text has no partner and means unterminated.
    if (text_[e] == '\\') {
      if (e + 1 >= len_) return false;
      e += 2;
    } else {
      ++e;
    }
  }
  if (e >= len_) return false;
  std::string out;
  for (size_t i = pos_ + 1; i < e; ++i) {
    char c = text_[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // Always inside the literal, because the first pass stepped over the same pairs.
    char n = text_[++i];
    if (IsDigit(n)) {
      // One to three decimal digits give the byte with that code.
      unsigned v = 0;
      int k = 0;
      // At most three digits are taken: "\0651" is byte 65 ('A') followed by the character '1'.
      // Values above 255 keep their low eight bits, so "\300" gives 44.
      while (k < 3 && i < e && IsDigit(text_[i])) {
        v = v * 10 + static_cast<unsigned>(text_[i] - '0');
        ++i;
        ++k;
      }
      // The loop's own increment would otherwise skip the character after the digits.
      --i;
      out.push_back(static_cast<char>(v & 0xFF));
    } else {
      out.push_back(EscapeChar(n));
    }
  }
  // Strings are zero-terminated everywhere in the runtime; "\0" ends the text.
  size_t nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  tok.kind = TK_CONSTANT_STRING;
  tok.text = out;
  Advance(e + 1 - pos_);
  return true;
}

// No escapes here: backslashes, double quotes and newlines are kept as written up to the next
// backtick.
bool Scanner::ScanBacktick(Token& tok) {
  size_t e = pos_ + 1;
  while (e < len_ && text_[e] != '`') ++e;
  if (e >= len_) return false;
  tok.kind = TK_CONSTANT_STRING;
  tok.text.assign(text_ + pos_ + 1, e - pos_ - 1);
  size_t nul = tok.text.find('\0');
  if (nul != std::string::npos) tok.text.resize(nul);
  Advance(e + 1 - pos_);
  return true;
}

bool Scanner::ScanChar(Token& tok) {
  size_t e = pos_ + 1;
  while (e < len_ && text_[e] != '\'') {
    if (text_[e] == '\\') {
      if (e + 1 >= len_) return false;
      e += 2;
    } else {
      ++e;
    }
  }
  if (e >= len_ || e == pos_ + 1) return false;  // unterminated, or ''
  uint32_t v = 0;
  int count = 0;
  for (size_t i = pos_ + 1; i < e; ++i) {
    char c = text_[i];
    if (c == '\\') c = EscapeChar(text_[++i]);
    // Packs the characters with the first one highest: 'ab' gives 0x6162, which is 24930.
    v = (v << 8) | static_cast<unsigned char>(c);
    ++count;
  }
  tok.kind = TK_CONSTANT_CHAR;
  tok.text.assign(text_ + pos_, e + 1 - pos_);
  tok.intValue = static_cast<int32_t>(v);
  Advance(e + 1 - pos_);
  // With more than four characters the earliest are shifted out, so 'abcde' keeps the value of
  // "bcde". That is only a message; the token is still returned. The line written is the one the
  // literal ends on.
  if (count > 4 && log_ != nullptr) {
    log_->Write("truncated char, line " + std::to_string(line_));
  }
  return true;
}

}  // namespace compiler
}  // namespace velm
