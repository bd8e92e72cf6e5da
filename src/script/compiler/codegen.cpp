/*
 * Walks a parse tree once and emits script byte code, with one FuncState for each function being
 * generated. Generate runs a Generator, whose statement and expression methods recurse through the
 * tree and append words to the innermost FuncState, while string and name operands and function
 * ids come from the caller's hooks. Forward branches are emitted with operand 0 and patched with a
 * byte offset once the target is known. In error-free code an expression leaves one value and a
 * statement leaves the stack as it found it, which the depth count relies on. Errors are counted
 * and generation carries on, so one run can report several.
 */
#include "script/compiler/codegen.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "script/bytecode/opcodes.h"

namespace velm {
namespace compiler {

using namespace bytecode;

// Keeps rarely recursed helpers out of the recursive path's stack frames.
#define NOINLINE __attribute__((noinline))

namespace {

// What a name means in one function at the point generation has reached. A later declaration can
// change the kind but the slot stays, so a name that turns global and then local again gets its
// old slot back.
struct Symbol {
  VarType kind;
  int local;  // -1 when it never was a local
};

// The break and continue branches of one loop, collected until EndLoop knows where they go.
struct Loop {
  std::vector<size_t> breaks;     // word indices of operands to patch
  std::vector<size_t> continues;
};

// A function under generation. The symbols have no link to the enclosing function, so a nested
// function that reads an outer local by name gets a global read instead.
struct FuncState {
  FunctionInfo info;
  std::unordered_map<std::string, Symbol> symbols;
  std::vector<Loop> loops;
  // Values on the stack after the last emitted instruction, counted in emission order; its peak
  // becomes maxStack.
  int depth = 0;
  int lastLine = 0;  // line of the last `line` instruction
  int curLine = 0;   // line recorded for emitted instructions
};

class Generator {
 public:
  Generator(CodeGenHooks* hooks, bool debug, CompileLog* log)
      : hooks_(hooks), debug_(debug), log_(log) {}

  // The top level becomes a function without parameters, flagged as root. End is called after
  // errors too and receives their count, which is how the hooks learn that the functions they were
  // given are not usable.
  int Run(const Node* root) {
    hooks_->Begin(debug_);
    GenFunction(nullptr, root, "__main", true, 1);
    hooks_->End(errors_);
    return errors_;
  }

 private:
  // ---- errors ----
  void Error(int line, const std::string& message) {
    if (log_ != nullptr) log_->Write(ErrorLine(line, message));
    ++errors_;
  }

  // ---- emission ----
  FuncState& F() { return *funcs_.back(); }
  // Byte offset of the next instruction, which is the unit of branch operands; Patch, in contrast,
  // takes a word index.
  uint32_t Offset() { return F().info.codeBytes(); }

  void RecordLine() {
    FuncState& f = F();
    auto& lines = f.info.lines;
    if (!lines.empty() && lines.back().line == f.curLine) return;
    if (!lines.empty() && lines.back().offset == Offset()) {
      lines.back().line = f.curLine;
      if (lines.size() >= 2 && lines[lines.size() - 2].line == f.curLine) lines.pop_back();
      return;
    }
    lines.push_back({Offset(), f.curLine});
  }

  void Account(uint32_t op, uint32_t operand) {
    FuncState& f = F();
    // The table counts 1 for `fork`, but both of its paths take a value off, and their code is
    // emitted one after the other. Counting 2 here lets the two stores or pops bring the linear
    // count back: 2 - 1 - 1 = 0.
    f.depth += op == OP_FORK ? 2 : StackEffect(op, operand);
    // An expression given up after an error pushes nothing, so the pop that follows would take the
    // count below zero.
    if (f.depth < 0) f.depth = 0;
    if (f.depth > f.info.maxStack) f.info.maxStack = f.depth;
  }

  void Emit(uint32_t op) {
    if (debug_) RecordLine();
    F().info.code.push_back(op);
    Account(op, 0);
  }
  // Returns the word index of the operand so that branches can be patched.
  size_t Emit(uint32_t op, uint32_t operand) {
    if (debug_) RecordLine();
    auto& code = F().info.code;
    code.push_back(op);
    code.push_back(operand);
    Account(op, operand);
    return code.size() - 1;
  }
  void Patch(size_t operandIndex, uint32_t target) { F().info.code[operandIndex] = target; }

  // Emits a `line` marker when a node starts on a new source line.
  void MarkLine(const Node* n) {
    FuncState& f = F();
    f.curLine = n->line;
    // Compares with the last marker and not with curLine, because LineScope puts curLine back
    // after a child while the marker already emitted stays in the code.
    if (debug_ && n->line != f.lastLine) {
      f.lastLine = n->line;
      Emit(OP_LINE);
    }
  }

  // Saves the current line around a child so the parent's own instructions
  // keep the parent's line.
  struct LineScope {
    LineScope(Generator* g, const Node* n) : g_(g), saved_(g->F().curLine) { g->MarkLine(n); }
    ~LineScope() { g_->F().curLine = saved_; }
    Generator* g_;
    int saved_;
  };

  // Counts one nesting level for as long as it lives, and gives it back on early returns too. The
  // count belongs to the Generator, so functions nested in each other add up.
  struct DepthGuard {
    explicit DepthGuard(Generator* g) : g_(g) { ++g_->nesting_; }
    ~DepthGuard() { --g_->nesting_; }
    bool tooDeep() const { return g_->nesting_ > kMaxGenerateDepth; }
    Generator* g_;
  };
  // When this returns false the caller must return without generating the node. Only the first
  // such node in a run is reported; the error it counted is enough to fail the whole unit.
  bool CheckDepth(const DepthGuard& guard, const Node* n) {
    if (!guard.tooDeep()) return true;
    if (!reportedDepth_) Error(n->line, "expression too deeply nested");
    reportedDepth_ = true;
    return false;
  }

  // ---- names ----
  const Symbol* Find(const std::string& name) {
    auto it = F().symbols.find(name);
    return it == F().symbols.end() ? nullptr : &it->second;
  }
  int NewLocal(const std::string& name) {
    FuncState& f = F();
    f.info.localNames.push_back(name);
    return static_cast<int>(f.info.localNames.size()) - 1;
  }
  // Sets the kind of `name` in the current function.
  Symbol& Declare(const std::string& name, VarType kind) {
    FuncState& f = F();
    auto it = f.symbols.find(name);
    if (it == f.symbols.end()) {
      it = f.symbols.emplace(name, Symbol{kind, -1}).first;
    }
    it->second.kind = kind;
    // A slot is the name's position in localNames and is made only the first time the name is
    // local. Parameters are declared before the body, so they take the lowest slots.
    if (kind == VarType::Local && it->second.local < 0) it->second.local = NewLocal(name);
    return it->second;
  }
  // A local slot for `name` (declaring it when it is not a local yet).
  int LocalFor(const std::string& name) {
    const Symbol* s = Find(name);
    if (s != nullptr && s->kind == VarType::Local) return s->local;
    return Declare(name, VarType::Local).local;
  }

  // A name not seen so far in this function is read as a global, and reading does not declare it.
  void EmitRead(const std::string& name, bool thisMember, int line) {
    if (thisMember) {
      Emit(OP_GET_THIS_MEMBER, hooks_->GetSymbol(name));
      return;
    }
    const Symbol* s = Find(name);
    if (s == nullptr || s->kind == VarType::Global) {
      Emit(OP_GET_GLOBAL, hooks_->GetSymbol(name));
    } else if (s->kind == VarType::Member) {
      Emit(OP_GET_THIS_MEMBER, hooks_->GetSymbol(name));
    } else if (s->local >= 0) {
      Emit(OP_GET_LOCAL, static_cast<uint32_t>(s->local));
    } else {
      Error(line, "internal error");
    }
  }

  void EmitStore(const std::string& name, bool thisMember, int line) {
    if (thisMember) {
      Emit(OP_SET_THIS_MEMBER, hooks_->GetSymbol(name));
      return;
    }
    const Symbol* s = Find(name);
    // Storing to an unseen name makes it a local, so the order in the text decides. In a function
    // without parameters, "y = x; x = 1;" reads the global x, stores it in local 0 (y), then puts
    // 1 in local 1 (x).
    if (s == nullptr) s = &Declare(name, VarType::Local);
    if (s->kind == VarType::Global) {
      Emit(OP_SET_GLOBAL, hooks_->GetSymbol(name));
    } else if (s->kind == VarType::Member) {
      Emit(OP_SET_THIS_MEMBER, hooks_->GetSymbol(name));
    } else if (s->local >= 0) {
      Emit(OP_SET_LOCAL, static_cast<uint32_t>(s->local));
    } else {
      Error(line, "internal error");
    }
  }

  // ---- functions ----
  uint32_t GenFunction(const Node* fn, const Node* body, const std::string& name, bool root,
                       int line) {
    auto state = std::make_unique<FuncState>();
    state->info.id = hooks_->NewFunctionId();
    state->info.root = root;
    state->info.debugName = name;
    state->curLine = line;
    funcs_.push_back(std::move(state));
    // This reference survives nested functions: funcs_ holds pointers, so when it grows the
    // FuncState itself does not move.
    FuncState& f = F();
    if (fn != nullptr) {
      for (const Node* p = fn->child[0]; p != nullptr; p = p->next) {
        if (f.symbols.count(p->text) != 0) {
          Error(p->line, "parameter " + p->text + " already declared");
          // A repeated parameter gets no slot and is not counted, which keeps numParams equal to
          // the number of names declared so far.
          continue;
        }
        Declare(p->text, VarType::Local);
        ++f.info.numParams;
      }
    }
    GenStatementList(body);
    // The closing return belongs to the last statement's line.
    for (const Node* s = body; s != nullptr; s = s->next) {
      // An empty body leaves curLine at the function's own line.
      if (s->next == nullptr) f.curLine = s->line;
    }
    // Emitted even after an explicit return, so the code cannot run off its end and branches
    // patched to the end of the body have an instruction to land on.
    Emit(OP_RETURN_NULL);
    // Two parameters and three other names make 5 names, so 5 - 2 = 3 further locals.
    f.info.numLocals = static_cast<int>(f.info.localNames.size()) - f.info.numParams;
    if (f.info.localNames.size() > kMaxLocals) {
      // foreach_next packs local indices into 16 bits each.
      Error(line, "too many locals in function");
    }
    // Has to wait until the branches are patched, since Patch writes native words. Opcodes and
    // operands are swapped alike: 0x01020304 becomes 0x04030201.
    if (hooks_->SwapEndian()) {
      // For a consumer of the other byte order (stack depth was counted on
      // the native words above).
      for (uint32_t& w : f.info.code) {
        w = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
      }
    }
    // Nested functions were handed over while the body was generated, so they arrive before the
    // function that contains them, although its id was taken first.
    hooks_->AddFunction(f.info);
    const uint32_t id = f.info.id;
    funcs_.pop_back();
    return id;
  }

  // ---- statements ----
  void GenStatementList(const Node* first) {
    for (const Node* s = first; s != nullptr; s = s->next) GenStatement(s);
  }

  void GenStatement(const Node* n) {
    DepthGuard guard(this);
    if (!CheckDepth(guard, n)) return;
    if (n->type == NodeType::Declaration) {
      GenDeclaration(n);
      return;
    }
    if (n->type == NodeType::Expression) {  // not produced by the parser
      LineScope ls(this, n);
      GenExprStatement(n);
      return;
    }
    LineScope ls(this, n);
    switch (n->stmt()) {
      case StmtKind::Expression:
        if (n->child[0] != nullptr) GenExprStatement(n->child[0]);
        break;
      case StmtKind::If: GenIf(n); break;
      case StmtKind::While: GenWhile(n); break;
      case StmtKind::DoWhile: GenDoWhile(n); break;
      case StmtKind::For: GenFor(n); break;
      case StmtKind::Foreach: GenForeach(n); break;
      case StmtKind::Return:
        if (n->child[0] != nullptr) {
          GenExpr(n->child[0]);
          Emit(OP_RETURN_VALUE);
        } else {
          Emit(OP_RETURN_NULL);
        }
        break;
      case StmtKind::Break:
        if (F().loops.empty()) {
          Error(n->line, "illegal break statement");
        } else {
          // The target is not known yet; the operand's word index waits in the innermost loop
          // until EndLoop patches it.
          F().loops.back().breaks.push_back(Emit(OP_BRANCH, 0));
        }
        break;
      case StmtKind::Continue:
        if (F().loops.empty()) {
          Error(n->line, "illegal continue statement");
        } else {
          F().loops.back().continues.push_back(Emit(OP_BRANCH, 0));
        }
        break;
      case StmtKind::Fork: GenFork(n); break;
    }
  }

  NOINLINE void GenDeclaration(const Node* n) {
    LineScope ls(this, n);
    if (n->decl() != DeclKind::Variable) {
      Error(n->line, "internal error");
      return;
    }
    const Node* init = n->child[0];
    // The initializer comes before Declare, so a use of the same name inside it still has its
    // earlier meaning. Without an initializer the declaration only changes the symbol and stores
    // nothing.
    if (init != nullptr) GenValue(init, n->text);
    Declare(n->text, n->varType);
    if (init != nullptr) EmitStore(n->text, false, n->line);
  }

  // A statement-level expression: assignments leave nothing, the rest is popped.
  void GenExprStatement(const Node* e) {
    // "x = 5" is a push and a store and is already balanced, whereas a call leaves its result,
    // which has to be popped.
    if (e->IsExpr(ExprKind::Operation) && e->op == Op::Assign) {
      GenAssign(e);
      return;
    }
    GenExpr(e);
    Emit(OP_POP);
  }

  // With a condition of 8 bytes at 0, branch_if_zero is at 8 and the then part at 16. If that part
  // takes 12 bytes, the branch over the else part is at 28, and the else part starts at 36, where
  // the first branch is patched to go.
  void GenIf(const Node* n) {
    GenExpr(n->child[0]);
    const size_t toElse = Emit(OP_BRANCH_IF_ZERO, 0);
    GenStatementList(n->child[1]);
    if (n->hasElse) {
      const size_t toEnd = Emit(OP_BRANCH, 0);
      Patch(toElse, Offset());
      GenStatementList(n->child[2]);
      Patch(toEnd, Offset());
    } else {
      Patch(toElse, Offset());
    }
  }

  // Call this once the body is generated: inner loops have then removed themselves and the back
  // entry is the caller's own.
  void EndLoop(uint32_t breakTarget, uint32_t continueTarget) {
    Loop loop = std::move(F().loops.back());
    F().loops.pop_back();
    for (size_t b : loop.breaks) Patch(b, breakTarget);
    for (size_t c : loop.continues) Patch(c, continueTarget);
  }

  // With an 8-byte condition at 0 and an empty body, branch_if_zero is at 8 and the branch back at
  // 16. The exit and any break go to 24, and continue goes to 0 to test the condition again.
  void GenWhile(const Node* n) {
    const uint32_t top = Offset();
    GenExpr(n->child[0]);
    const size_t toEnd = Emit(OP_BRANCH_IF_ZERO, 0);
    F().loops.emplace_back();
    GenStatementList(n->child[1]);
    Emit(OP_BRANCH, top);
    Patch(toEnd, Offset());
    EndLoop(Offset(), top);
  }

  void GenDoWhile(const Node* n) {
    const uint32_t top = Offset();
    F().loops.emplace_back();
    GenStatementList(n->child[1]);
    // `continue` must still test the condition, so it goes here and not to the top of the body.
    const uint32_t cont = Offset();
    GenExpr(n->child[0]);
    Emit(OP_BRANCH_IF_NOT_ZERO, top);
    EndLoop(Offset(), cont);
  }

  NOINLINE void GenFor(const Node* n) {
    if (n->child[0] != nullptr) GenStatement(n->child[0]);
    const uint32_t top = Offset();
    size_t toEnd = 0;
    const bool hasCond = n->child[1] != nullptr;
    if (hasCond) {
      GenExpr(n->child[1]);
      toEnd = Emit(OP_BRANCH_IF_ZERO, 0);
    }
    F().loops.emplace_back();
    GenStatementList(n->child[3]);
    // `continue` lands on the step, or on the branch back when there is none; going to the top
    // would skip the step.
    const uint32_t cont = Offset();
    if (n->child[2] != nullptr) {
      // GenExprStatement may go straight to GenAssign, which does not mark its own line, so the
      // step's line is set here.
      LineScope ls(this, n->child[2]);
      GenExprStatement(n->child[2]);
    }
    Emit(OP_BRANCH, top);
    if (hasCond) Patch(toEnd, Offset());
    EndLoop(Offset(), cont);
  }

  // Keeps two values on the stack for the whole loop, the container and an integer pushed after
  // it. foreach_next adds a result that branch_if_zero consumes, so the body runs with just those
  // two underneath.
  NOINLINE void GenForeach(const Node* n) {
    GenExpr(n->child[0]);
    Emit(OP_PUSH_INT, static_cast<uint32_t>(-2));
    // foreach_next names a key slot as well as a value slot, so a loop without a key uses a local
    // called __t1. Later loops in the same function get the same slot back.
    const int key = n->child[3] != nullptr ? LocalFor(n->child[3]->text) : LocalFor("__t1");
    const int value = LocalFor(n->child[2]->text);
    const uint32_t top = Offset();
    // Key slot 2 and value slot 3 pack into 0x00020003.
    Emit(OP_FOREACH_NEXT, (static_cast<uint32_t>(key) << 16) | (static_cast<uint32_t>(value) & 0xFFFFu));
    const size_t toEnd = Emit(OP_BRANCH_IF_ZERO, 0);
    F().loops.emplace_back();
    GenStatementList(n->child[1]);
    Emit(OP_BRANCH, top);
    // Both the normal exit and the breaks are patched to the pop2 below, so either way the two
    // loop values are removed.
    Patch(toEnd, Offset());
    EndLoop(Offset(), top);
    Emit(OP_POP2);
  }

  // Each path starts with one value, which it stores in the identifier or pops. The code right
  // after `fork` runs the body and ends with return_null, so it cannot fall into the statements
  // that follow; the branch operand leads the other path past the body.
  NOINLINE void GenFork(const Node* n) {
    const Node* id = n->child[0];
    const size_t toAfter = Emit(OP_FORK, 0);
    if (id != nullptr) {
      // Declared ahead of the two stores, so both paths write to the same slot. A name already
      // known as global or member keeps its kind.
      if (Find(id->text) == nullptr) Declare(id->text, VarType::Local);
      EmitStore(id->text, false, id->line);
    } else {
      Emit(OP_POP);
    }
    GenStatementList(n->child[1]);
    Emit(OP_RETURN_NULL);
    Patch(toAfter, Offset());
    if (id != nullptr) {
      EmitStore(id->text, false, id->line);
    } else {
      Emit(OP_POP);
    }
  }

  // ---- assignment ----
  static uint32_t BinaryOpcode(Op op) {
    switch (op) {
      case Op::Times: return OP_MUL;
      case Op::Divide: return OP_DIV;
      case Op::Rem: return OP_MOD;
      case Op::Add: return OP_ADD;
      case Op::Subtract: return OP_SUB;
      case Op::Less: return OP_LT;
      case Op::Greater: return OP_GT;
      case Op::LessEqual: return OP_LTE;
      case Op::GreaterEqual: return OP_GTE;
      case Op::Equal: return OP_EQ;
      case Op::NotEqual: return OP_NEQ;
      case Op::BitOr: return OP_BITOR;
      case Op::BitXor: return OP_BITXOR;
      case Op::BitAnd: return OP_BITAND;
      case Op::ShiftLeft: return OP_SHIFTLEFT;
      case Op::ShiftRight: return OP_SHIFTRIGHT;
      default: return OP_COUNT;
    }
  }

  // The value of an assignment: plain, or "target op value" for op=.
  void GenAssignedValue(const Node* assign, const std::string& debugName) {
    const Node* target = assign->child[0];
    const Node* value = assign->child[1];
    if (assign->compoundOp == Op::None) {
      GenValue(value, debugName);
      return;
    }
    GenExpr(target);
    GenValue(value, debugName);
    const uint32_t op = BinaryOpcode(assign->compoundOp);
    if (op == OP_COUNT) {
      Error(assign->line, "unkown operator");
      return;
    }
    Emit(op);
  }

  NOINLINE void GenAssign(const Node* n) {
    const Node* target = n->child[0];
    if (target->IsExpr(ExprKind::Identifier)) {
      GenAssignedValue(n, target->text);
      EmitStore(target->text, target->thisMember, target->line);
      return;
    }
    if (target->IsExpr(ExprKind::Operation) && target->op == Op::Dot) {
      const Node* member = target->child[1];
      if (member == nullptr || !member->IsExpr(ExprKind::Identifier)) {
        Error(target->line, "illegal dot operator");
        return;
      }
      // The container goes under the value because setdot takes both. For a compound form the
      // target is read as a full expression, so "a.b += 2" emits a, a, getdot b, push_int 2, add,
      // setdot b, and the container expression runs twice.
      GenExpr(target->child[0]);
      GenAssignedValue(n, member->text);
      Emit(OP_SETDOT, hooks_->GetSymbol(member->text));
      return;
    }
    if (target->IsExpr(ExprKind::Operation) && target->op == Op::Index) {
      GenExpr(target->child[0]);
      if (target->child[1] != nullptr) {
        GenExpr(target->child[1]);
      } else {
        // For "t[] = v" the index comes from push_length, so setind still finds container, index
        // and value.
        Emit(OP_PUSH_LENGTH);
      }
      GenAssignedValue(n, std::string());
      Emit(OP_SETIND);
      return;
    }
    Error(n->line, "illegal l-value for '=' operator");
  }

  // An expression whose value may be a function constructor that takes the
  // debug name of what it is assigned to.
  void GenValue(const Node* value, const std::string& debugName) {
    // This path goes around GenExpr, which would pass an empty debug name, and so has to set the
    // line itself.
    if (value->IsExpr(ExprKind::Function)) {
      LineScope ls(this, value);
      GenFunctionConstructor(value, debugName);
      return;
    }
    GenExpr(value);
  }

  NOINLINE void GenFunctionConstructor(const Node* fn, const std::string& debugName) {
    DepthGuard guard(this);  // a function level costs several frames
    if (!CheckDepth(guard, fn)) return;
    // Loops and names belong to the function they are written in.
    const uint32_t id = GenFunction(fn, fn->child[1], debugName, false, fn->line);
    // GenFunction has removed its own FuncState by now, so this goes into the enclosing function.
    Emit(OP_PUSH_FUNCTION, id);
  }

  // ---- expressions: each leaves exactly one value ----
  void GenExpr(const Node* n) {
    DepthGuard guard(this);
    if (!CheckDepth(guard, n)) return;
    LineScope ls(this, n);
    if (n->type != NodeType::Expression) {
      Error(n->line, "internal error");
      return;
    }
    switch (n->expr()) {
      case ExprKind::Constant: GenConstant(n); break;
      case ExprKind::Identifier: EmitRead(n->text, n->thisMember, n->line); break;
      case ExprKind::This: Emit(OP_PUSH_THIS); break;
      case ExprKind::Operation: GenOperation(n); break;
      case ExprKind::Call: GenCall(n); break;
      case ExprKind::Table: GenTable(n); break;
      case ExprKind::Function: GenFunctionConstructor(n, std::string()); break;
    }
  }

  NOINLINE void GenConstant(const Node* n) {
    switch (n->constType) {
      case ConstType::Int:
        // The two commonest integers have one-word instructions, 4 bytes instead of 8.
        if (n->intValue == 0) {
          Emit(OP_PUSH_INT0);
        } else if (n->intValue == 1) {
          Emit(OP_PUSH_INT1);
        } else {
          Emit(OP_PUSH_INT, static_cast<uint32_t>(n->intValue));
        }
        break;
      case ConstType::Float: {
        uint32_t bits;
        // Copies the bit pattern; a cast would convert the number instead, turning 1.5 into 1.
        std::memcpy(&bits, &n->floatValue, 4);
        Emit(OP_PUSH_FLOAT, bits);
        break;
      }
      case ConstType::String: Emit(OP_PUSH_STRING, hooks_->GetString(n->text)); break;
      case ConstType::Null: Emit(OP_PUSH_NULL); break;
      default:
        if (log_ != nullptr) log_->Write("unkown constant type");
        ++errors_;
        break;
    }
  }

  static bool IsChainOp(const Node* n) {
    if (!n->IsExpr(ExprKind::Operation)) return false;
    return n->op == Op::LogicalAnd || n->op == Op::LogicalOr || BinaryOpcode(n->op) != OP_COUNT;
  }

  // Left-associative chains ("a + b + c + ...") are walked with a loop, so
  // their length does not count against the nesting limit.
  NOINLINE void GenBinaryChain(const Node* n) {
    std::vector<const Node*> spine;
    const Node* leftmost = n;
    while (IsChainOp(leftmost)) {
      spine.push_back(leftmost);
      leftmost = leftmost->child[0];
      if (leftmost != nullptr) MarkLine(leftmost);
    }
    GenExpr(leftmost);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      const Node* op = *it;
      F().curLine = op->line;
      // The keeping branch leaves the left value as the result when it decides the outcome;
      // otherwise that value is popped and the right side takes its place. Either way one value
      // remains. In "a && b" a zero a skips b and is itself the result.
      if (op->op == Op::LogicalAnd || op->op == Op::LogicalOr) {
        const size_t toEnd = Emit(
            op->op == Op::LogicalAnd ? OP_BRANCH_IF_ZERO_KEEP : OP_BRANCH_IF_NOT_ZERO_KEEP, 0);
        Emit(OP_POP);
        GenExpr(op->child[1]);
        Patch(toEnd, Offset());
      } else {
        GenExpr(op->child[1]);
        F().curLine = op->line;
        Emit(BinaryOpcode(op->op));
      }
    }
  }

  void GenOperation(const Node* n) {
    const Node* a = n->child[0];
    const Node* b = n->child[1];
    if (IsChainOp(n)) {
      GenBinaryChain(n);
      return;
    }
    switch (n->op) {
      case Op::Dot:
        if (b == nullptr || !b->IsExpr(ExprKind::Identifier)) {
          Error(n->line, "illegal dot operator");
          return;
        }
        GenExpr(a);
        Emit(OP_GETDOT, hooks_->GetSymbol(b->text));
        return;
      case Op::Index:
        if (b == nullptr) {
          // "t[]" means the append position; it has no value to read.
          Error(n->line, "'[]' can only be the target of '='");
          return;
        }
        GenExpr(a);
        GenExpr(b);
        Emit(OP_GETIND);
        return;
      case Op::UnaryPlus:
      case Op::UnaryMinus:
      case Op::Complement:
      case Op::Not:
      case Op::NotNull: {
        GenExpr(a);
        static const uint32_t kOps[] = {OP_POS, OP_NEG, OP_BITINV, OP_NOT, OP_TEST_NOT_NULL};
        // Indexed by distance from UnaryPlus, so kOps must follow the order of these five
        // operators in Op: NotNull is 4 further on and picks test_not_null.
        Emit(kOps[int(n->op) - int(Op::UnaryPlus)]);
        return;
      }
      case Op::Assign:
      case Op::FieldAssign:
        Error(n->line, "unkown operator");
        return;
      default:
        Error(n->line, "unkown operator");
        return;
    }
  }

  // Pushes `this`, then the function, then the arguments from left to right. "f(5, 6)" with a
  // global f puts null, f, 5 and 6 on the stack, and call 2 changes the depth by -3, leaving the
  // one result.
  NOINLINE void GenCall(const Node* n) {
    const Node* callee = n->child[0];
    if (n->callForm == CallForm::Method) {
      GenExpr(n->child[2]);  // becomes `this`
      GenExpr(callee);
    } else if (callee->IsExpr(ExprKind::Identifier)) {
      const Symbol* s = Find(callee->text);
      // A member function called by its bare name runs on the caller's own `this`; other plain
      // names get null.
      const bool member = callee->thisMember || (s != nullptr && s->kind == VarType::Member);
      Emit(member ? OP_PUSH_THIS : OP_PUSH_NULL);
      GenExpr(callee);
    } else if (callee->IsExpr(ExprKind::Operation) && callee->op == Op::Dot &&
               callee->child[1] != nullptr && callee->child[1]->IsExpr(ExprKind::Identifier)) {
      LineScope ls(this, callee);
      GenExpr(callee->child[0]);
      // getdot replaces the copy with the member, and the object below it becomes `this`. The
      // object expression is thus evaluated only once.
      Emit(OP_DUP);
      Emit(OP_GETDOT, hooks_->GetSymbol(callee->child[1]->text));
    } else {
      Emit(OP_PUSH_NULL);
      GenExpr(callee);
    }
    uint32_t count = 0;
    for (const Node* arg = n->child[1]; arg != nullptr; arg = arg->next) {
      GenExpr(arg);
      ++count;
    }
    Emit(OP_CALL, count);
  }

  NOINLINE void GenTable(const Node* n) {
    DepthGuard guard(this);  // a table level costs several frames
    if (!CheckDepth(guard, n)) return;
    Emit(OP_PUSH_NEW_TABLE);
    // Counts only the fields without a name: {5, a = 6, 7} stores 5 at 0, 6 under a and 7 at 1.
    int32_t index = 0;
    for (const Node* field = n->child[0]; field != nullptr; field = field->next) {
      LineScope ls(this, field);
      // setdot and setind use up the table reference, so each field works on a copy and the
      // original remains as the value of the expression.
      Emit(OP_DUP);
      if (field->IsExpr(ExprKind::Operation) && field->op == Op::FieldAssign) {
        const std::string& name = field->child[0]->text;
        GenValue(field->child[1], name);
        Emit(OP_SETDOT, hooks_->GetSymbol(name));
      } else {
        Emit(OP_PUSH_INT, static_cast<uint32_t>(index++));
        GenValue(field, std::string());
        Emit(OP_SETIND);
      }
    }
  }

  CodeGenHooks* hooks_;
  bool debug_;
  CompileLog* log_;
  int errors_ = 0;
  int nesting_ = 0;
  bool reportedDepth_ = false;
  std::vector<std::unique_ptr<FuncState>> funcs_;
};

}  // namespace

// Returns the error count, 0 for success. Hooks already in use by a running generation are refused
// with 1, before any of their methods is called or anything is logged, so a hook must not start
// another generation on the same object.
int Generate(const Node* root, CodeGenHooks* hooks, bool debug, CompileLog* log) {
  if (hooks->generating_) return 1;
  hooks->generating_ = true;
  const int errors = Generator(hooks, debug, log).Run(root);
  hooks->generating_ = false;
  return errors;
}

}  // namespace compiler
}  // namespace velm
