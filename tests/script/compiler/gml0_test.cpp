/*
 * Checks the binary library form of compiled programs: what WriteLibrary lays down, what
 * LoadLibrary restores and what it refuses. A source is compiled and written to bytes; the tests
 * then find their way with WordAt, patch words with SetWord and load the result. Positions are
 * derived step by step from the header, the function table and the code size of each record
 * passed, so a change of layout has to be followed in that arithmetic.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler_test_util.h"
#include "script/bytecode/gml0.h"
#include "script/bytecode/opcodes.h"

namespace velm {
namespace compiler {
namespace {

using bytecode::LoadLibrary;
using bytecode::WriteLibrary;
using testing_util::Compile;

const char* const kProgram =
    "global count = 0;\n"
    "function add(a, b) {\n"
    "  local s = a + b;\n"
    "  return s;\n"
    "}\n"
    "t = {1, \"two\", name = \"velm\", f = function(x) { return x * 2.5; }};\n"
    "foreach (k and v in t) { count += 1; }\n"
    "while (count < 10) { if (count == 5) { break; } count = count + 1; }\n"
    "fork id { .m = add(1, 2); }\n"
    "s = \"two\" + t.name;\n";

// Reads a little-endian word whatever the host's byte order or the alignment. Each byte is widened
// before its shift, since a top byte of 0x80 or more shifted by 24 would overflow an int. Nothing
// checks bounds: b must hold at + 4 bytes.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
// Inverse of WordAt: 0x20000 is stored as 00 00 02 00. It overwrites in place, so the word must
// already lie inside the vector.
void SetWord(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The checks are EXPECT because ASSERT can't be used in a function that returns a value; after a
// failure the caller still gets whatever bytes were made.
std::vector<uint8_t> Build(const std::string& source, bool debug) {
  auto c = Compile(source, debug);
  EXPECT_EQ(c.errors, 0) << c.Log();
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(WriteLibrary(c.unit, debug, debug ? source : std::string(), &bytes));
  return bytes;
}

bool Loads(const std::vector<uint8_t>& bytes) {
  CompiledUnit unit;
  return LoadLibrary(bytes.data(), bytes.size(), &unit, nullptr);
}

TEST(Gml0Test, RoundTripKeepsCodeCountsAndDebugInfo) {
  for (bool debug : {false, true}) {
    auto c = Compile(kProgram, debug);
    ASSERT_EQ(c.errors, 0) << c.Log();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteLibrary(c.unit, debug, debug ? kProgram : "", &bytes));
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(std::memcmp(bytes.data(), "gml0", 4), 0);
    EXPECT_EQ(WordAt(bytes, 4), debug ? 1u : 0u);

    CompiledUnit loaded;
    std::string source;
    ASSERT_TRUE(LoadLibrary(bytes.data(), bytes.size(), &loaded, &source)) << debug;
    EXPECT_EQ(loaded.debug, debug);
    EXPECT_EQ(source, debug ? kProgram : "");
    ASSERT_EQ(loaded.functions.size(), c.unit.functions.size());
    ASSERT_NE(loaded.root(), nullptr);
    EXPECT_EQ(loaded.root()->id, 0u);
    for (size_t i = 0; i < loaded.functions.size(); ++i) {
      const FunctionInfo& a = c.unit.functions[i];
      // Raw code isn't compared: a string operand is an index into the strings in a compiled unit
      // but a byte offset in the file.
      const FunctionInfo& b = loaded.functions[i];
      // Operands resolve to the same names, strings and functions.
      EXPECT_EQ(bytecode::CodeText(b, loaded), bytecode::CodeText(a, c.unit)) << i;
      EXPECT_EQ(b.numParams, a.numParams);
      EXPECT_EQ(b.numLocals, a.numLocals);
      EXPECT_EQ(b.maxStack, a.maxStack);
      EXPECT_EQ(b.root, a.root);
      if (debug) {
        EXPECT_EQ(b.debugName, a.debugName);
        EXPECT_EQ(b.localNames, a.localNames);
        EXPECT_EQ(b.lines, a.lines);
      } else {
        EXPECT_EQ(b.debugName, "");
        EXPECT_TRUE(b.localNames.empty());
        EXPECT_TRUE(b.lines.empty());
      }
    }
    // Writing the loaded unit again gives the same bytes.
    std::vector<uint8_t> again;
    // Here source is the text LoadLibrary gave back, so equal bytes also need the text to survive
    // the trip.
    ASSERT_TRUE(WriteLibrary(loaded, debug, source, &again));
    EXPECT_EQ(again, bytes);
  }
}

TEST(Gml0Test, OperandsAreStringOffsetsAndFunctionIndicesInTheFile) {
  auto c = Compile("y = x; f = function() {}; g = function() {};");
  ASSERT_EQ(c.errors, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteLibrary(c.unit, false, "", &bytes));
  const uint32_t strings = WordAt(bytes, 8);
  const uint32_t functions = WordAt(bytes, 16);
  // Root code starts after the count and the 28-byte record header.
  const size_t code = functions + 4 + 28;
  // Each statement takes 16 bytes, a two-word load and a two-word store, so x is read at 0 and the
  // functions are pushed at 16 and 32. The root is function 0, which leaves 1 and 2 for the others
  // in source order.
  ASSERT_EQ(WordAt(bytes, code), uint32_t(bytecode::OP_GET_GLOBAL));
  const uint32_t xOffset = WordAt(bytes, code + 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[strings + 4 + xOffset]), "x");
  ASSERT_EQ(WordAt(bytes, code + 16), uint32_t(bytecode::OP_PUSH_FUNCTION));
  EXPECT_EQ(WordAt(bytes, code + 20), 1u);
  ASSERT_EQ(WordAt(bytes, code + 32), uint32_t(bytecode::OP_PUSH_FUNCTION));
  EXPECT_EQ(WordAt(bytes, code + 36), 2u);
}

TEST(Gml0Test, EveryTruncationIsRefused) {
  for (bool debug : {false, true}) {
    const auto bytes = Build(kProgram, debug);
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      EXPECT_FALSE(Loads(cut)) << "length " << n << " debug " << debug;
    }
  }
}

TEST(Gml0Test, MalformedLibrariesAreRefused) {
  const auto good = Build("f = function(a) { return a; }; x = \"s\";", false);
  ASSERT_TRUE(Loads(good));
  const uint32_t strings = WordAt(good, 8);
  const uint32_t functions = WordAt(good, 16);
  const size_t rec0 = functions + 4;  // root record
  const uint32_t rootCode = WordAt(good, rec0 + 24);
  // Without debug information a record is its 28-byte header and its code, so the next record
  // starts right after that code.
  const size_t rec1 = rec0 + 28 + rootCode;  // second record
  const size_t code1 = rec1 + 28;            // its code: get_local 0; return_value; return_null

  // One word at byte offset at is replaced by value in a copy of a library that loads, so a
  // refusal is due to that word.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"wrong file tag", 0, 0x306c6d68},
      {"string table outside the file", 8, 100000},
      {"string table larger than the file", strings, 100000},
      {"function table outside the file", 16, 100000},
      {"announces three functions, holds two", functions, 3},
      {"announces a huge count", functions, 0x7FFFFFFF},
      {"announces no function", functions, 0},
      {"wrong record tag", rec1, 0x636e7567},  // "gunc"
      {"function index outside the count", rec1 + 4, 7},
      {"duplicate function index", rec1 + 4, 0},
      {"code size not whole words", rec1 + 24, 10},
      {"code size past the end", rec1 + 24, 100000},
      {"too many locals", rec1 + 12, 0x20000},
      {"local index outside the function", code1 + 4, 5},
      {"string offset outside the table", rec0 + 28 + 4, 100000},
  };
  for (const Case& k : cases) {
    auto bad = good;
    ASSERT_LT(k.at + 4, bad.size() + 1) << k.what;
    SetWord(&bad, k.at, k.value);
    EXPECT_FALSE(Loads(bad)) << k.what;
  }

  // Branches must land on an instruction of the same code.
  auto bad = good;
  // The branch and its target take the two words of get_local 0, so the instructions after them
  // keep their offsets, 8 and 12.
  SetWord(&bad, code1, bytecode::OP_BRANCH);
  SetWord(&bad, code1 + 4, 1000);
  EXPECT_FALSE(Loads(bad));
  // A branch into the middle of an instruction (onto an operand word).
  SetWord(&bad, code1, bytecode::OP_BRANCH);
  SetWord(&bad, code1 + 4, 4);
  EXPECT_FALSE(Loads(bad));
  // ...while a branch onto an instruction start is fine.
  SetWord(&bad, code1 + 4, 8);
  // Also the control for the two refusals above: the same patch loads once its target is 8, where
  // return_value starts.
  EXPECT_TRUE(Loads(bad));

  // Code that could run off its end: the final return_null replaced.
  bad = good;
  // Offset 12 is the last word of the 16-byte code. A nop is one word as well, so the instruction
  // boundaries hold and the missing return alone causes the refusal.
  SetWord(&bad, code1 + 12, bytecode::OP_NOP);
  EXPECT_FALSE(Loads(bad));
  SetWord(&bad, code1 + 12, bytecode::OP_RETURN_VALUE);
  EXPECT_TRUE(Loads(bad));

  // No function marked root.
  bad = good;
  SetWord(&bad, rec0 + 8, 0);
  EXPECT_FALSE(Loads(bad));
}

TEST(Gml0Test, DebugFieldsOutsideTheDataAreRefused) {
  const auto good = Build("f = function(a) { local b; return a; };", true);
  ASSERT_TRUE(Loads(good));
  const uint32_t functions = WordAt(good, 16);
  const size_t rec0 = functions + 4;
  // In a debug library the debug data follows the record's code: first the name offset, then the
  // line count.
  const size_t debug0 = rec0 + 28 + WordAt(good, rec0 + 24);
  auto bad = good;
  SetWord(&bad, debug0, 100000);  // debug name offset
  EXPECT_FALSE(Loads(bad));
  bad = good;
  SetWord(&bad, debug0 + 4, 0x10000000);  // line count
  EXPECT_FALSE(Loads(bad));
}

TEST(Gml0Test, RootIsTheLastRecordMarkedRoot) {
  auto bytes = Build("f = function() {};", false);
  const uint32_t functions = WordAt(bytes, 16);
  const size_t rec0 = functions + 4;
  const size_t rec1 = rec0 + 28 + WordAt(bytes, rec0 + 24);
  // Record 0 keeps its mark, so two records are marked and the later one wins.
  SetWord(&bytes, rec1 + 8, 1);
  CompiledUnit unit;
  ASSERT_TRUE(LoadLibrary(bytes.data(), bytes.size(), &unit, nullptr));
  ASSERT_NE(unit.root(), nullptr);
  EXPECT_EQ(unit.root()->id, 1u);
}

TEST(Gml0Test, UnknownOpcodesAreKept) {
  auto bytes = Build("x = 1;", false);
  const uint32_t functions = WordAt(bytes, 16);
  const size_t code = functions + 4 + 28;
  // push_int1 has no operand, so one whole instruction is replaced. The unknown opcode is taken as
  // one word too, which is why set_local 0 still decodes after it.
  SetWord(&bytes, code, 99);  // was push_int1
  CompiledUnit unit;
  ASSERT_TRUE(LoadLibrary(bytes.data(), bytes.size(), &unit, nullptr));
  EXPECT_EQ(bytecode::CodeText(unit.functions[0], unit), "???; set_local 0; return_null");
}

}  // namespace
}  // namespace compiler
}  // namespace velm
