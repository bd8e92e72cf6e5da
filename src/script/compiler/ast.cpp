/*
 * Builds the nodes of the parse tree and links them into parents and sibling lists. Each node is
 * made by Arena::New, and the typed constructors fill in the fields their kind uses. Unary and
 * Binary first try to fold constant operands into a single constant and otherwise return an
 * operation node with the operands attached. Folded operands stay in the arena, detached, until it
 * is destroyed.
 */
#include "script/compiler/ast.h"

#include <cmath>

namespace velm {
namespace compiler {

// Appending to a deque does not move its elements, so the pointers handed out earlier stay valid
// while the arena grows.
Node* Arena::New(NodeType type, uint8_t kind, int line) {
  nodes_.emplace_back();
  Node* n = &nodes_.back();
  n->type = type;
  n->kind = kind;
  n->line = line;
  return n;
}

Node* Arena::IntConst(int32_t v, int line) {
  Node* n = Expr(ExprKind::Constant, line);
  n->constType = ConstType::Int;
  n->intValue = v;
  return n;
}

Node* Arena::FloatConst(float v, int line) {
  Node* n = Expr(ExprKind::Constant, line);
  n->constType = ConstType::Float;
  n->floatValue = v;
  return n;
}

Node* Arena::StringConst(const std::string& v, int line) {
  Node* n = Expr(ExprKind::Constant, line);
  n->constType = ConstType::String;
  n->text = v;
  return n;
}

Node* Arena::NullConst(int line) {
  Node* n = Expr(ExprKind::Constant, line);
  n->constType = ConstType::Null;
  return n;
}

Node* Arena::Identifier(const std::string& name, int line) {
  Node* n = Expr(ExprKind::Identifier, line);
  n->text = name;
  return n;
}

// Sets the parent of `child` alone; siblings chained behind it need SetChildList. A null child
// just empties the slot.
void SetChild(Node* parent, int index, Node* child) {
  parent->child[index] = child;
  if (child != nullptr) child->parent = parent;
}

void SetChildList(Node* parent, int index, Node* first) {
  parent->child[index] = first;
  for (Node* n = first; n != nullptr; n = n->next) n->parent = parent;
}

// A null node leaves the list as it was. `node` may already head a chain of siblings, so the tail
// then moves on to the last of them; otherwise the next append would cut the chain off.
NodeList Append(NodeList list, Node* node) {
  if (node == nullptr) return list;
  if (list.tail == nullptr) {
    list.head = list.tail = node;
  } else {
    list.tail->next = node;
    list.tail = node;
  }
  while (list.tail->next != nullptr) list.tail = list.tail->next;
  return list;
}

namespace {

bool IsNumber(const Node* n) {
  return n->IsConstant(ConstType::Int) || n->IsConstant(ConstType::Float);
}
// Valid only for nodes that pass IsNumber, because anything that is not a float is read through
// intValue.
float AsFloat(const Node* n) {
  return n->constType == ConstType::Float ? n->floatValue : static_cast<float>(n->intValue);
}
// Two's-complement wrapping without signed overflow.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

Node* Arena::Unary(Op op, Node* operand, int line) {
  if (operand->IsConstant(ConstType::Int)) {
    const int32_t v = operand->intValue;
    switch (op) {
      case Op::UnaryPlus: return IntConst(v, line);
      // Negating as unsigned wraps: INT32_MIN gives INT32_MIN again, where a signed negation would
      // overflow.
      case Op::UnaryMinus: return IntConst(Wrap(0u - static_cast<uint32_t>(v)), line);
      case Op::Complement: return IntConst(~v, line);
      case Op::Not: return IntConst(v == 0 ? 1 : 0, line);
      default: break;
    }
  } else if (operand->IsConstant(ConstType::Float)) {
    // Only the signs are folded for floats; `~` and `!` on a float constant stay operations for
    // run time.
    switch (op) {
      case Op::UnaryPlus: return FloatConst(operand->floatValue, line);
      case Op::UnaryMinus: return FloatConst(-operand->floatValue, line);
      default: break;
    }
  }
  Node* n = Expr(ExprKind::Operation, line);
  n->op = op;
  SetChild(n, 0, operand);
  return n;
}

// Two ints fold as ints and a mixed pair as floats, so 7 / 2 gives 3 but 7 / 2.0 gives 3.5.
// Comparisons, logical operators and string operands are not folded.
Node* Arena::Binary(Op op, Node* left, Node* right, int line) {
  const bool arith = op == Op::Times || op == Op::Divide || op == Op::Rem || op == Op::Add ||
                     op == Op::Subtract;
  const bool bits = op == Op::BitOr || op == Op::BitXor || op == Op::BitAnd ||
                    op == Op::ShiftLeft || op == Op::ShiftRight;
  if (arith && IsNumber(left) && IsNumber(right)) {
    if (left->constType == ConstType::Int && right->constType == ConstType::Int) {
      const uint32_t a = static_cast<uint32_t>(left->intValue);
      const uint32_t b = static_cast<uint32_t>(right->intValue);
      const int32_t sa = left->intValue, sb = right->intValue;
      // Division by zero and INT_MIN / -1 are left to the run-time operator,
      // so folding never gives a different answer from running the code.
      const bool badDivide = sb == 0 || (sa == INT32_MIN && sb == -1);
      switch (op) {
        case Op::Times: return IntConst(Wrap(a * b), line);
        case Op::Add: return IntConst(Wrap(a + b), line);
        case Op::Subtract: return IntConst(Wrap(a - b), line);
        case Op::Divide:
          if (!badDivide) return IntConst(sa / sb, line);
          break;
        case Op::Rem:
          if (!badDivide) return IntConst(sa % sb, line);
          break;
        default: break;
      }
    } else {
      const float a = AsFloat(left), b = AsFloat(right);
      switch (op) {
        case Op::Times: return FloatConst(a * b, line);
        case Op::Add: return FloatConst(a + b, line);
        case Op::Subtract: return FloatConst(a - b, line);
        case Op::Divide:
          if (b != 0.0f) return FloatConst(a / b, line);
          break;
        case Op::Rem:
          if (b != 0.0f) return FloatConst(std::fmod(a, b), line);
          break;
        default: break;
      }
    }
  } else if (bits && left->IsConstant(ConstType::Int) && right->IsConstant(ConstType::Int)) {
    const uint32_t a = static_cast<uint32_t>(left->intValue);
    const uint32_t b = static_cast<uint32_t>(right->intValue);
    switch (op) {
      case Op::BitOr: return IntConst(Wrap(a | b), line);
      case Op::BitXor: return IntConst(Wrap(a ^ b), line);
      case Op::BitAnd: return IntConst(Wrap(a & b), line);
      // The count is taken modulo 32, since a C++ shift by 32 or more is undefined: 1 << 33 folds
      // to 1 << 1 = 2.
      case Op::ShiftLeft: return IntConst(Wrap(a << (b & 31u)), line);
      case Op::ShiftRight: {
        // Arithmetic shift: copy the sign bit in.
        const int32_t sa = left->intValue;
        const unsigned n = b & 31u;
        const uint32_t shifted = a >> n;
        // For -8 >> 1 the plain shift gives 0x7FFFFFFC, the fill is 0x80000000, and together they
        // make 0xFFFFFFFC, which is -4.
        const uint32_t fill = (sa < 0 && n != 0) ? ~(0xFFFFFFFFu >> n) : 0u;
        return IntConst(Wrap(shifted | fill), line);
      }
      default: break;
    }
  }
  Node* n = Expr(ExprKind::Operation, line);
  n->op = op;
  SetChild(n, 0, left);
  SetChild(n, 1, right);
  return n;
}

}  // namespace compiler
}  // namespace velm
