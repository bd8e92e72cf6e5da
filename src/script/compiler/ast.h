// The parse tree. Nodes live in an arena owned by the parse result and are
// freed together when it goes; nothing walks them to delete.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace velm {
namespace compiler {

enum class NodeType : uint8_t { Declaration, Statement, Expression };

enum class DeclKind : uint8_t { Variable, Parameter };

enum class StmtKind : uint8_t {
  Expression,  // child 0: the expression, or none for ";"
  If,          // cond, then-list, else-list (an else-if is a one-statement list)
  While,       // cond, body
  DoWhile,     // cond, body
  For,         // init statement, cond (or none), step (or none), body
  Foreach,     // container, body, value identifier, key identifier (or none)
  Return,      // value or none
  Break,
  Continue,
  Fork,        // identifier (or none), body
};

enum class ExprKind : uint8_t {
  Operation,   // op with up to two operands
  Constant,
  Identifier,  // text; thisMember for ".name"
  This,
  Call,        // callee, argument list, explicit this (for a:f()) or none
  Table,       // field list
  Function,    // parameter list, body
};

enum class Op : uint8_t {
  None,
  Dot,
  UnaryPlus,
  UnaryMinus,
  Complement,
  Not,
  NotNull,
  Index,  // child 1 absent for "x[]"
  Times,
  Divide,
  Rem,
  Add,
  Subtract,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Equal,
  NotEqual,
  LogicalAnd,
  LogicalOr,
  BitOr,
  BitXor,
  BitAnd,
  ShiftLeft,
  ShiftRight,
  Assign,       // compoundOp says which operator a compound assignment applies
  FieldAssign,  // name = value inside a table constructor
};

enum class ConstType : uint8_t { Null, Int, Float, String };

enum class VarType : uint8_t { Local, Global, Member };

enum class CallForm : uint8_t { Plain, Method /* a:f() */ };

struct Node {
  NodeType type = NodeType::Expression;
  uint8_t kind = 0;  // DeclKind, StmtKind or ExprKind by type
  Op op = Op::None;
  Op compoundOp = Op::None;
  ConstType constType = ConstType::Null;
  VarType varType = VarType::Local;
  CallForm callForm = CallForm::Plain;
  bool thisMember = false;
  bool hasElse = false;  // If: an else part was written, even an empty one
  int line = 0;
  Node* child[4] = {nullptr, nullptr, nullptr, nullptr};
  Node* next = nullptr;
  Node* parent = nullptr;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string text;

  DeclKind decl() const { return static_cast<DeclKind>(kind); }
  StmtKind stmt() const { return static_cast<StmtKind>(kind); }
  ExprKind expr() const { return static_cast<ExprKind>(kind); }
  bool IsExpr(ExprKind k) const { return type == NodeType::Expression && kind == uint8_t(k); }
  bool IsConstant(ConstType t) const {
    return IsExpr(ExprKind::Constant) && constType == t;
  }
};

// A sibling list with O(1) append.
struct NodeList {
  Node* head = nullptr;
  Node* tail = nullptr;
};

class Arena {
 public:
  Node* New(NodeType type, uint8_t kind, int line);
  Node* Stmt(StmtKind k, int line) { return New(NodeType::Statement, uint8_t(k), line); }
  Node* Expr(ExprKind k, int line) { return New(NodeType::Expression, uint8_t(k), line); }
  Node* Decl(DeclKind k, int line) { return New(NodeType::Declaration, uint8_t(k), line); }

  Node* IntConst(int32_t v, int line);
  Node* FloatConst(float v, int line);
  Node* StringConst(const std::string& v, int line);
  Node* NullConst(int line);
  Node* Identifier(const std::string& name, int line);

  // Operator nodes; constant operands are folded here.
  Node* Unary(Op op, Node* operand, int line);
  Node* Binary(Op op, Node* left, Node* right, int line);

  size_t size() const { return nodes_.size(); }

 private:
  std::deque<Node> nodes_;
};

void SetChild(Node* parent, int index, Node* child);
// Sets `child` and every sibling after it to have `parent`.
void SetChildList(Node* parent, int index, Node* first);
NodeList Append(NodeList list, Node* node);

}  // namespace compiler
}  // namespace velm
