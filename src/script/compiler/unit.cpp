/*
 * Compiles source text into a CompiledUnit, or only checks it. Parsing comes first and generation
 * runs only on an error-free tree. During generation Begin empties the unit, NewFunctionId
 * reserves slots, AddFunction fills them, and End drops everything if there were errors.
 */
#include "script/compiler/unit.h"

#include "script/compiler/parser.h"

namespace velm {
namespace compiler {

bool UnitHooks::Begin(bool debug) {
  unit_->strings.clear();
  unit_->functions.clear();
  unit_->debug = debug;
  index_.clear();
  return true;
}

bool UnitHooks::AddFunction(const FunctionInfo& info) {
  // Only ids already reserved by NewFunctionId are accepted.
  if (info.id >= unit_->functions.size()) return false;
  unit_->functions[info.id] = info;
  return true;
}

bool UnitHooks::End(int errors) {
  if (errors != 0) {
    // A failed compile produces nothing.
    unit_->strings.clear();
    unit_->functions.clear();
    index_.clear();
  }
  return true;
}

uint32_t UnitHooks::NewFunctionId() {
  // The empty slot fixes the id before the function's code exists.
  unit_->functions.emplace_back();
  const uint32_t id = static_cast<uint32_t>(unit_->functions.size() - 1);
  unit_->functions.back().id = id;
  return id;
}

// Equal texts share one index; index_ must be cleared whenever strings is.
uint32_t UnitHooks::Intern(const std::string& s) {
  auto it = index_.find(s);
  if (it != index_.end()) return it->second;
  const uint32_t id = static_cast<uint32_t>(unit_->strings.size());
  unit_->strings.push_back(s);
  index_.emplace(s, id);
  return id;
}

int CompileText(const std::string& source, bool debug, CompileLog* log, CompiledUnit* unit) {
  ParseTree tree;
  int errors = Parse(source, log, &tree);
  if (errors != 0) {
    // Begin has not run on this path, so an earlier result is cleared here.
    unit->strings.clear();
    unit->functions.clear();
    return errors;
  }
  UnitHooks hooks(unit);
  return Generate(tree.root, &hooks, debug, log);
}

int CheckText(const std::string& source, CompileLog* log) {
  ParseTree tree;
  int errors = Parse(source, log, &tree);
  if (errors != 0) return errors;
  CodeGenHooksNull hooks;
  return Generate(tree.root, &hooks, false, log);
}

}  // namespace compiler
}  // namespace velm
