// Parsing script source into a tree.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "script/compiler/ast.h"
#include "script/compiler/compile_log.h"

namespace velm {
namespace compiler {

// The tree of one compiled text; the arena owns every node.
struct ParseTree {
  Arena arena;
  Node* root = nullptr;  // first statement, siblings follow
};

// Parses `text` (whole text in memory, need not be zero-terminated).
// Returns the number of errors written to `log`; the tree is usable only when
// it is 0. The parser and scanner keep their state in the call, so parses
// may nest (a log may start one) and machines may compile independently.
int Parse(const char* text, size_t length, CompileLog* log, ParseTree* tree);
int Parse(const std::string& text, CompileLog* log, ParseTree* tree);

// Limit of the parser's own stack; deeper nesting is "parser stack overflow".
constexpr int kParserStackLimit = 10000;

}  // namespace compiler
}  // namespace velm
