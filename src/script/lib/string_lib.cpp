/*
 * Gives script strings an indexing operator, a path-joining operator and their methods, treating
 * text as bytes rather than characters. A method typically fetches the text of `this` through
 * GM_THIS_TEXT, reads its parameters, computes a piece or an edited copy, and pushes it. A bad
 * call returns GM_EXCEPTION, while GM_OK with nothing pushed means null. The two operators return
 * no status: they read operands 0 and 1 and leave the result in operand 0. No source text is
 * changed in place, and nothing is kept between calls.
 */
#include "script/lib/string_lib.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "script/api.h"
#include "script/lib/math_lib.h"

namespace {

// Only inserted separators are backslashes; those already in the text stay as they are, so "a/"
// joined with "b" gives "a/b".
constexpr char kSeparator = '\\';  // what the path methods insert
bool IsSeparator(char a_c) { return a_c == '\\' || a_c == '/'; }

// The text of `this`, or false when `this` is not a string (a method value
// called on another value or as a plain function).
struct Text {
  // A view that owns nothing: s points into the string object or a literal, and len, not a zero
  // byte, marks the end.
  const char* s = nullptr;
  int len = 0;
};
// Writes a_out only on success, so a caller must test the result before using the text.
bool ThisText(gmThread* a_thread, Text* a_out) {
  const gmVariable* self = a_thread->GetThis();
  if (self->m_type != GM_STRING) return false;
  a_out->s = self->GetStringObject()->GetString();
  a_out->len = self->GetStringObject()->GetLength();
  return true;
}

// Declares t in the calling function and may return from it, so it needs a parameter named
// a_thread and a function returning a status int.
#define GM_THIS_TEXT(t) \
  Text t;               \
  if (!ThisText(a_thread, &t)) return GM_EXCEPTION

// The bytes of a string argument (its length: it may hold zero bytes).
Text TextOf(const gmStringObject* a_s) { return Text{a_s->GetString(), a_s->GetLength()}; }

// An empty set contains no byte, so trimming with one removes nothing.
bool InSet(const Text& a_set, char a_c) {
  return a_set.len > 0 && std::memchr(a_set.s, a_c, size_t(a_set.len)) != nullptr;
}

// With a_lo 0 and a_hi the text's length, out-of-range counts become valid: for 6 bytes, -3 gives
// 0 and 99 gives 6.
int Clamp(int a_v, int a_lo, int a_hi) { return a_v < a_lo ? a_lo : a_v > a_hi ? a_hi : a_v; }

void PushBytes(gmThread* a_thread, const char* a_s, int a_len) { a_thread->PushNewString(a_s, a_len); }
void PushBytes(gmThread* a_thread, const std::string& a_s) {
  // The size is checked as size_t, before the cast below narrows it to int.
  gmCheckStringLength(a_thread->GetMachine(), a_s.size());
  a_thread->PushNewString(a_s.data(), int(a_s.size()));
}

// Position of the last separator, or -1.
int LastSeparator(const Text& a_t) {
  // Callers use the result plus one as the start of the file name; -1 then becomes 0, the whole
  // text.
  for (int i = a_t.len - 1; i >= 0; --i)
    if (IsSeparator(a_t.s[i])) return i;
  return -1;
}

int LastDot(const char* a_s, int a_len) {
  for (int i = a_len - 1; i >= 0; --i)
    if (a_s[i] == '.') return i;
  return -1;
}

// Position of a_what (a_whatLen bytes) in a_s at or after a_start, or -1.
int FindBytes(const char* a_s, int a_len, const char* a_what, int a_whatLen, int a_start) {
  // An empty a_what matches at once, at a_start, as long as a_start is not past a_len.
  for (int i = a_start; i + a_whatLen <= a_len; ++i)
    if (std::memcmp(a_s + i, a_what, size_t(a_whatLen)) == 0) return i;
  return -1;
}

// What Find and ReverseFind look for (a passed parameter): a character code
// or a string; another value gives false without a message.
bool Needle(gmThread* a_thread, int a_i, std::string* a_out) {
  if (a_thread->ParamType(a_i) == GM_INT) {
    // Only the low byte of the code is kept. Code 0 is still a needle of one byte, since the
    // length is given explicitly.
    a_out->assign(1, char(a_thread->Param(a_i).m_int));
    return true;
  }
  gmStringObject* what;
  // No default text is supplied; a value that cannot be read as a string makes the calling method
  // fail.
  if (!gmOptString(a_thread, a_i, &what, nullptr)) return false;
  a_out->assign(what->GetString(), size_t(what->GetLength()));
  return true;
}

// ----------------------------------------------------------- operators

// s[i]: the byte as a signed int; null for another index type or outside.
void String_GetInd(gmThread*, gmVariable* a_operands) {
  const gmVariable& index = a_operands[1];
  const gmStringObject* s = a_operands[0].m_type == GM_STRING ? a_operands[0].GetStringObject() : nullptr;
  // The type tests come first: m_int means something only when the index is an int. An index equal
  // to the length is already outside.
  if (!s || index.m_type != GM_INT || index.m_int < 0 || index.m_int >= s->GetLength()) {
    a_operands[0].SetNull();
    return;
  }
  // Bytes from 128 up come out negative: 0xE9 gives -23. The byte is read before SetInt overwrites
  // the operand that refers to the string.
  a_operands[0].SetInt(static_cast<signed char>(s->GetString()[index.m_int]));
}

// a ^ b: joins two path parts with one separator.
void String_BitXor(gmThread* a_thread, gmVariable* a_operands) {
  if (a_operands[0].m_type != GM_STRING || a_operands[1].m_type != GM_STRING) {
    a_operands[0].SetNull();
    return;
  }
  const gmStringObject* a = a_operands[0].GetStringObject();
  const gmStringObject* b = a_operands[1].GetStringObject();
  // An empty side adds no separator: the result is the other operand unchanged, even if that
  // starts or ends with one. Both lengths are therefore above zero when back() and bs[0] are read
  // below.
  if (a->GetLength() == 0) {
    a_operands[0] = a_operands[1];
    return;
  }
  if (b->GetLength() == 0) return;
  std::string r(a->GetString(), size_t(a->GetLength()));
  if (!IsSeparator(r.back())) r += kSeparator;
  const char* bs = b->GetString();
  int bl = b->GetLength();
  // At most one leading separator is dropped, so "a\" ^ "\b" gives "a\b", but "a" ^ "\\b" with two
  // of them keeps the second.
  if (IsSeparator(bs[0])) ++bs, --bl;
  r.append(bs, size_t(bl));
  gmCheckStringLength(a_thread->GetMachine(), r.size());
  a_operands[0] = gmVariable::String(gmNewString(a_thread->GetMachine(), r.data(), int(r.size())));
}

// ------------------------------------------------------------- methods

int Str_IsEmpty(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  a_thread->PushInt(t.len == 0 ? 1 : 0);
  return GM_OK;
}

// Counts bytes, including zero bytes inside the text; a multi-byte character counts once for each
// of its bytes.
int Str_Length(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  a_thread->PushInt(t.len);
  return GM_OK;
}

// The count and the number parameters are checked before `this`; a string
// parameter of another type fails without a message.

int Str_Left(gmThread* a_thread) {
  int n;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &n)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  PushBytes(a_thread, t.s, Clamp(n, 0, t.len));
  return GM_OK;
}

int Str_Right(gmThread* a_thread) {
  int count;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &count)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  const int n = Clamp(count, 0, t.len);
  // Starts n bytes before the end: Right(2) of "abcdef" starts at offset 4 and gives "ef".
  PushBytes(a_thread, t.s + t.len - n, n);
  return GM_OK;
}

// Takes a position where Right takes a count: RightAt(2) of "abcdef" gives "cdef". A negative
// position gives the whole text, one past the end the empty text.
int Str_RightAt(gmThread* a_thread) {
  int at;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &at)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  const int pos = Clamp(at, 0, t.len);
  PushBytes(a_thread, t.s + pos, t.len - pos);
  return GM_OK;
}

// Mid(start, count): ints as they are, floats truncated (saturating): each
// keeps its own form, as an int converted to float would lose digits.
int Str_Mid(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 2)) return GM_EXCEPTION;
  const gmVariable& first = a_thread->Param(0);
  const gmVariable& second = a_thread->Param(1);
  if (!gmIsNumber(first) || !gmIsNumber(second)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  auto toInt = [](const gmVariable& v) { return v.m_type == GM_INT ? v.m_int : gmFloatToIntSaturating(v.m_float); };
  int start = toInt(first);
  int count = toInt(second);
  // A negative start moves to 0 without shortening the count: Mid(-2, 3) of "abcdef" gives "abc".
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  if (start >= t.len) {
    PushBytes(a_thread, "", 0);
    return GM_OK;
  }
  // Compares with the bytes left instead of adding start and count, which could overflow for a
  // saturated count. Mid(2, 10) of "abcdef" is cut to 4 bytes, "cdef".
  if (count > t.len - start) count = t.len - start;
  PushBytes(a_thread, t.s + start, count);
  return GM_OK;
}

// Orders by the common prefix, then by length: "ab" against "abc" ties on two bytes, the lengths
// differ by -1, and the result is -1.
int Str_Compare(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  gmStringObject* other;
  if (!gmOptString(a_thread, 0, &other, nullptr)) return GM_EXCEPTION;
  const Text o = TextOf(other);
  int c = std::memcmp(t.s, o.s, size_t(t.len < o.len ? t.len : o.len));  // unsigned bytes
  if (c == 0) c = t.len - o.len;
  a_thread->PushInt(c < 0 ? -1 : c > 0 ? 1 : 0);
  return GM_OK;
}

// Unlike Compare, this stops at the first zero byte and pushes the raw strcasecmp value, so only
// its sign carries meaning, not its size.
int Str_CompareNoCase(gmThread* a_thread) {
  const char* other;
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  if (!gmOptString(a_thread, 0, &other, nullptr)) return GM_EXCEPTION;
  a_thread->PushInt(strcasecmp(t.s, other));
  return GM_OK;
}

// Changes the 26 ASCII letters only, whatever the locale; other bytes, such as those of UTF-8
// sequences, pass through.
template <bool kUpper>
int ChangeCase(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  std::string r(t.s, size_t(t.len));
  for (char& c : r) {
    if (kUpper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (!kUpper && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  PushBytes(a_thread, r);
  return GM_OK;
}

// Returns the longest prefix whose bytes all are (true) or all are not (false) in the set. For
// "aabc", SpanIncluding("a") gives "aa" and SpanExcluding("c") gives "aab". With an empty set the
// first gives nothing, the second the whole text.
template <bool kIncluding>
int Span(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  gmStringObject* chars;
  if (!gmOptString(a_thread, 0, &chars, nullptr)) return GM_EXCEPTION;
  const Text set = TextOf(chars);
  int n = 0;
  while (n < t.len && InSet(set, t.s[n]) == kIncluding) ++n;
  PushBytes(a_thread, t.s, n);
  return GM_OK;
}

// Joins like the ^ operator, then settles the end of the result by the optional second parameter:
// "a" with "\b\" gives "a\b", or "a\b\" when that is nonzero.
int Str_AppendPath(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  // Without the path it fails without a message.
  gmStringObject* part;
  int trailing;
  if (a_thread->GetNumParams() < 1 || !gmOptString(a_thread, 0, &part, nullptr) ||
      !gmOptInt(a_thread, 1, &trailing, 0)) {
    return GM_EXCEPTION;
  }
  Text path = TextOf(part);
  std::string r(t.s, size_t(t.len));
  if (!r.empty() && !IsSeparator(r.back())) r += kSeparator;
  // Moves only the view past the separator; the argument's own bytes stay untouched.
  if (path.len > 0 && IsSeparator(path.s[0])) ++path.s, --path.len;
  r.append(path.s, size_t(path.len));
  // This applies to the joined text even if the part was empty. Two empty texts with the flag set
  // give a lone separator; without it, a text that is only a separator becomes empty.
  if (trailing != 0) {
    if (r.empty() || !IsSeparator(r.back())) r += kSeparator;
  } else if (!r.empty() && IsSeparator(r.back())) {
    r.pop_back();
  }
  PushBytes(a_thread, r);
  return GM_OK;
}

// The replacement code comes first and the set second, both optional: "a b/c" becomes "a_b_c" by
// default.
int Str_ReplaceCharsInSet(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  int ch;
  gmStringObject* chars;
  if (!gmOptInt(a_thread, 0, &ch, '_') || !gmOptString(a_thread, 1, &chars, nullptr)) return GM_EXCEPTION;
  const Text set = chars ? TextOf(chars) : Text{" \\/:-+", 6};
  // A replacement that is itself in the set fails the call, so a successful result holds no byte
  // of the set.
  if (InSet(set, char(ch))) return GM_EXCEPTION;
  std::string r(t.s, size_t(t.len));
  for (char& c : r)
    if (InSet(set, c)) c = char(ch);
  PushBytes(a_thread, r);
  return GM_OK;
}

// Find(what[, start]) gives an offset from the start of the text, not from start:
// "banana".Find("an", 2) is 3.
int Str_Find(gmThread* a_thread) {
  const int n = a_thread->GetNumParams();
  if (n < 1 || n > 2) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  std::string what;
  int start;
  if (!Needle(a_thread, 0, &what) || !gmOptInt(a_thread, 1, &start, 0)) return GM_EXCEPTION;
  // A start equal to the length is allowed, though only an empty needle can match there; in a
  // non-empty text it gives the length.
  if (t.len == 0 || start < 0 || start > t.len) {
    a_thread->PushInt(-1);
    return GM_OK;
  }
  a_thread->PushInt(FindBytes(t.s, t.len, what.data(), int(what.size()), start));
  return GM_OK;
}

// Swaps bytes from both ends inward, so multi-byte characters do not keep their byte order.
int Str_Reverse(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  if (t.len == 0) return GM_OK;  // null
  std::string r(t.s, size_t(t.len));
  for (int i = 0, j = t.len - 1; i < j; ++i, --j) std::swap(r[size_t(i)], r[size_t(j)]);
  PushBytes(a_thread, r);
  return GM_OK;
}

// Tries positions from the last one where the needle fits down to 0: "banana" with "an" starts at
// 4 and matches at 3. A needle longer than the text starts below 0, skips the loop and gives -1.
// An empty needle matches at the length of a non-empty text.
int Str_ReverseFind(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  std::string what;
  if (!Needle(a_thread, 0, &what)) return GM_EXCEPTION;
  int found = -1;
  // As with Find, an empty text contains nothing, not even the empty string.
  for (int i = t.len - int(what.size()); t.len > 0 && i >= 0; --i) {
    if (std::memcmp(t.s + i, what.data(), what.size()) == 0) {
      found = i;
      break;
    }
  }
  a_thread->PushInt(found);
  return GM_OK;
}

int Str_GetAt(gmThread* a_thread) {
  int i;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &i)) return GM_EXCEPTION;
  GM_THIS_TEXT(t);
  // Same signed byte as s[i]; outside the text nothing is pushed, which gives null.
  if (i >= 0 && i < t.len) a_thread->PushInt(static_cast<signed char>(t.s[i]));
  return GM_OK;
}

// SetAt(i, c): a count of one is enough to reach the check of c.
int Str_SetAt(gmThread* a_thread) {
  int i, c;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &i) || !gmCheckInt(a_thread, 1, &c)) {
    return GM_EXCEPTION;
  }
  GM_THIS_TEXT(t);
  // An index outside the text is no error: the string comes back unchanged.
  if (i < 0 || i >= t.len) {
    a_thread->Push(*a_thread->GetThis());
    return GM_OK;
  }
  std::string r(t.s, size_t(t.len));
  // Keeps the low byte, so 321 stores 65, and a negative value from GetAt, such as -23, restores
  // its byte 0xE9.
  r[size_t(i)] = char(c & 0xFF);
  PushBytes(a_thread, r);
  return GM_OK;
}

// One body for both ends; the optional parameter replaces the default whitespace set. Text made up
// entirely of set bytes shrinks until from equals to, giving the empty text.
template <bool kLeft>
int Trim(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  gmStringObject* chars;
  if (!gmOptString(a_thread, 0, &chars, nullptr)) return GM_EXCEPTION;
  const Text set = chars ? TextOf(chars) : Text{" \t\v\r\n", 5};
  int from = 0, to = t.len;
  if (kLeft) {
    while (from < to && InSet(set, t.s[from])) ++from;
  } else {
    while (to > from && InSet(set, t.s[to - 1])) --to;
  }
  PushBytes(a_thread, t.s + from, to - from);
  return GM_OK;
}

int Str_GetFilenameNoExt(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  const int start = LastSeparator(t) + 1;
  const char* name = t.s + start;
  int len = t.len - start;
  // Searches the name alone, so a dot in a folder is ignored: "a.b\c" gives "c". The last dot
  // counts even in front, so ".cfg" gives the empty text.
  const int dot = LastDot(name, len);
  if (dot >= 0) len = dot;
  PushBytes(a_thread, name, len);
  return GM_OK;
}

int Str_GetFilename(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  const int start = LastSeparator(t) + 1;
  PushBytes(a_thread, t.s + start, t.len - start);
  return GM_OK;
}

int Str_GetExtension(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  int withDot;
  if (!gmOptInt(a_thread, 0, &withDot, 0)) return GM_EXCEPTION;
  const int dot = LastDot(t.s, t.len);
  if (dot < 0) {
    PushBytes(a_thread, "", 0);
    return GM_OK;
  }
  // For "a.tar.gz" the last dot is at 5: the result is "gz", or ".gz" when the flag is nonzero.
  const int from = withDot ? dot : dot + 1;
  PushBytes(a_thread, t.s + from, t.len - from);
  return GM_OK;
}

// Cuts the text at its last dot, then adds the new extension; a missing or empty one just removes
// the old.
int Str_SetExtension(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  gmStringObject* extension;
  if (!gmOptString(a_thread, 0, &extension, nullptr)) return GM_EXCEPTION;
  Text ext = extension ? TextOf(extension) : Text{"", 0};
  const int dot = LastDot(t.s, t.len);
  std::string r(t.s, size_t(dot >= 0 ? dot : t.len));
  if (ext.len > 0) {
    // The dot is optional in the argument: "bak" and ".bak" both turn "a.txt" into "a.bak". A lone
    // "." leaves a final dot with nothing after it.
    if (ext.s[0] == '.') ++ext.s, --ext.len;
    r += '.';
    r.append(ext.s, size_t(ext.len));
  }
  PushBytes(a_thread, r);
  return GM_OK;
}

int Str_GetPath(gmThread* a_thread) {
  GM_THIS_TEXT(t);
  int withSeparator;
  if (!gmOptInt(a_thread, 0, &withSeparator, 0)) return GM_EXCEPTION;
  const int sep = LastSeparator(t);
  if (sep < 0) {
    PushBytes(a_thread, "", 0);
    return GM_OK;
  }
  // The position of the separator is also the length before it: "a\b.txt" gives "a", or "a\" with
  // the flag.
  PushBytes(a_thread, t.s, withSeparator ? sep + 1 : sep);
  return GM_OK;
}

// Maps script names to functions. The paired names share one template, and "Int", "Float" and
// "String" use the conversions also registered for numbers.
const gmFunctionEntry kStringMethods[] = {
    {"IsEmpty", Str_IsEmpty, nullptr},
    {"Length", Str_Length, nullptr},
    {"Left", Str_Left, nullptr},
    {"Right", Str_Right, nullptr},
    {"RightAt", Str_RightAt, nullptr},
    {"Mid", Str_Mid, nullptr},
    {"Compare", Str_Compare, nullptr},
    {"CompareNoCase", Str_CompareNoCase, nullptr},
    {"Int", gmConvertToInt, nullptr},
    {"Float", gmConvertToFloat, nullptr},
    {"String", gmConvertToString, nullptr},
    {"Upper", ChangeCase<true>, nullptr},
    {"Lower", ChangeCase<false>, nullptr},
    {"SpanIncluding", Span<true>, nullptr},
    {"SpanExcluding", Span<false>, nullptr},
    {"AppendPath", Str_AppendPath, nullptr},
    {"ReplaceCharsInSet", Str_ReplaceCharsInSet, nullptr},
    {"Find", Str_Find, nullptr},
    {"Reverse", Str_Reverse, nullptr},
    {"ReverseFind", Str_ReverseFind, nullptr},
    {"GetAt", Str_GetAt, nullptr},
    {"SetAt", Str_SetAt, nullptr},
    {"TrimLeft", Trim<true>, nullptr},
    {"TrimRight", Trim<false>, nullptr},
    {"GetFilenameNoExt", Str_GetFilenameNoExt, nullptr},
    {"GetFilename", Str_GetFilename, nullptr},
    {"GetExtension", Str_GetExtension, nullptr},
    {"SetExtension", Str_SetExtension, nullptr},
    {"GetPath", Str_GetPath, nullptr},
};
// Adding or removing a method means changing this count too, or the build stops here.
static_assert(sizeof(kStringMethods) / sizeof(kStringMethods[0]) == 29, "strings have 29 methods");

}  // namespace

// GM_STRING is a built-in type, so the operators and methods are attached to it and no user type
// is registered.
void gmRegisterStringLibrary(gmMachine* a_machine) {
  gmSetTypeNativeOperator(a_machine, GM_STRING, GM_OP_GETIND, String_GetInd);
  gmSetTypeNativeOperator(a_machine, GM_STRING, GM_OP_BIT_XOR, String_BitXor);
  gmAddTypeMethods(a_machine, GM_STRING, kStringMethods);
}
