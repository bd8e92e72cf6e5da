/* The script grammar: 131 rules, LALR(1). The non-terminal and token names
   appear in "parse error, expecting ..." messages, so they are part of the
   language's face and must not be renamed. */

%require "3.5"
%define api.pure full
%define api.prefix {gmc_}
%define api.token.prefix {GMT_}
%define parse.error custom
%locations
%parse-param {velm::compiler::ParseContext* ctx}
%lex-param {velm::compiler::ParseContext* ctx}

%code requires {
#include "script/compiler/ast.h"
#include "script/compiler/scanner.h"
namespace velm { namespace compiler { struct ParseContext; } }
struct GmcListValue { velm::compiler::Node* head; velm::compiler::Node* tail; };
}

%code {
#include <deque>
#include <new>
#include "script/compiler/parser.h"

#define YYMAXDEPTH velm::compiler::kParserStackLimit

namespace velm {
namespace compiler {
struct ParseContext {
  ParseContext(const char* text, size_t length, CompileLog* l, Arena* a)
      : scanner(text, length, l), log(l), arena(a) {}
  Scanner scanner;
  CompileLog* log;
  Arena* arena;
  std::deque<Token> tokens;
  Node* root = nullptr;
  int errors = 0;
  void Error(int line, const std::string& message) {
    if (log != nullptr) log->Write(ErrorLine(line, message));
    ++errors;
  }
};
}  // namespace compiler
}  // namespace velm

using namespace velm::compiler;

static int gmc_lex(GMC_STYPE* lval, GMC_LTYPE* lloc, ParseContext* ctx);
static void gmc_error(GMC_LTYPE* lloc, ParseContext* ctx, const char* message);

static GmcListValue ListOf(Node* n) {
  GmcListValue l = {n, n};
  return l;
}
static GmcListValue ListAdd(GmcListValue l, Node* n) {
  NodeList nl;
  nl.head = l.head;
  nl.tail = l.tail;
  nl = Append(nl, n);
  GmcListValue r = {nl.head, nl.tail};
  return r;
}
static Node* MakeFunction(ParseContext* ctx, Node* params, Node* body, int line) {
  Node* f = ctx->arena->Expr(ExprKind::Function, line);
  SetChildList(f, 0, params);
  SetChildList(f, 1, body);
  return f;
}
static Node* MakeVar(ParseContext* ctx, VarType type, Node* name, Node* init, int line) {
  Node* d = ctx->arena->Decl(DeclKind::Variable, line);
  d->varType = type;
  d->text = name->text;
  SetChild(d, 0, init);
  return d;
}
static Node* MakeStmt(ParseContext* ctx, StmtKind k, int line, Node* a = nullptr,
                      Node* b = nullptr, Node* c = nullptr, Node* d = nullptr) {
  Node* s = ctx->arena->Stmt(k, line);
  SetChildList(s, 0, a);
  SetChildList(s, 1, b);
  SetChildList(s, 2, c);
  SetChildList(s, 3, d);
  return s;
}
static Node* MakeAssign(ParseContext* ctx, Op compound, Node* target, Node* value, int line) {
  Node* n = ctx->arena->Expr(ExprKind::Operation, line);
  n->op = Op::Assign;
  n->compoundOp = compound;
  SetChild(n, 0, target);
  SetChild(n, 1, value);
  return n;
}
static Node* MakeCall(ParseContext* ctx, Node* callee, Node* args, Node* self, int line) {
  Node* n = ctx->arena->Expr(ExprKind::Call, line);
  n->callForm = self != nullptr ? CallForm::Method : CallForm::Plain;
  SetChild(n, 0, callee);
  SetChildList(n, 1, args);
  SetChild(n, 2, self);
  return n;
}
static Node* MakeTable(ParseContext* ctx, Node* fields, int line) {
  Node* n = ctx->arena->Expr(ExprKind::Table, line);
  SetChildList(n, 0, fields);
  return n;
}
static Node* MakeIndex(ParseContext* ctx, Node* container, Node* index, int line) {
  Node* n = ctx->arena->Expr(ExprKind::Operation, line);
  n->op = Op::Index;
  SetChild(n, 0, container);
  SetChild(n, 1, index);
  return n;
}
#define LINE(loc) ((loc).first_line)
}

%union {
  velm::compiler::Node* node;
  GmcListValue list;
  const velm::compiler::Token* tok;
  int ival;
}

%token KEYWORD_LOCAL KEYWORD_GLOBAL KEYWORD_MEMBER KEYWORD_AND KEYWORD_OR
%token KEYWORD_IF KEYWORD_ELSE KEYWORD_WHILE KEYWORD_DOWHILE KEYWORD_FOR KEYWORD_FOREACH KEYWORD_IN
%token KEYWORD_BREAK KEYWORD_CONTINUE KEYWORD_RETURN KEYWORD_FORK
%token KEYWORD_NULL KEYWORD_TRUE KEYWORD_FALSE KEYWORD_THIS KEYWORD_FUNCTION KEYWORD_TABLE
%token <tok> IDENTIFIER CONSTANT_HEX CONSTANT_BINARY CONSTANT_INT CONSTANT_CHAR CONSTANT_FLOAT CONSTANT_STRING
%token SYMBOL_ASGN_BSR SYMBOL_ASGN_BSL SYMBOL_ASGN_ADD SYMBOL_ASGN_MINUS SYMBOL_ASGN_TIMES
%token SYMBOL_ASGN_DIVIDE SYMBOL_ASGN_REM SYMBOL_ASGN_BAND SYMBOL_ASGN_BOR SYMBOL_ASGN_BXOR
%token SYMBOL_RIGHT_SHIFT SYMBOL_LEFT_SHIFT SYMBOL_LTE SYMBOL_GTE SYMBOL_EQ SYMBOL_NEQ
%token TOKEN_ERROR

%type <list> statement_list argument_expression_list field_list parameter_list
%type <node> statement compound_statement function_statement var_statement expression_statement
%type <node> selection_statement iteration_statement jump_statement assignment_expression
%type <node> constant_expression_statement constant_expression logical_or_expression
%type <node> logical_and_expression inclusive_or_expression exclusive_or_expression and_expression
%type <node> equality_expression relational_expression shift_expression additive_expression
%type <node> multiplicative_expression unary_expression postfix_expression table_constructor
%type <node> function_constructor field parameter primary_expression identifier constant
%type <node> constant_string_list
%type <ival> var_type unary_operator

%start program

%%

program
  : statement_list { ctx->root = $1.head; }
  ;

statement_list
  : statement { $$ = ListOf($1); }
  | statement_list statement { $$ = ListAdd($1, $2); }
  ;

statement
  : expression_statement { $$ = $1; }
  | var_statement { $$ = $1; }
  | selection_statement { $$ = $1; }
  | iteration_statement { $$ = $1; }
  | jump_statement { $$ = $1; }
  | function_statement { $$ = $1; }
  ;

compound_statement
  : '{' '}' { $$ = nullptr; }
  | '{' statement_list '}' { $$ = $2.head; }
  ;

function_statement
  : KEYWORD_FUNCTION identifier '(' ')' compound_statement
      { $$ = MakeVar(ctx, VarType::Local, $2, MakeFunction(ctx, nullptr, $5, LINE(@1)), LINE(@1)); }
  | KEYWORD_FUNCTION identifier '(' parameter_list ')' compound_statement
      { $$ = MakeVar(ctx, VarType::Local, $2, MakeFunction(ctx, $4.head, $6, LINE(@1)), LINE(@1)); }
  ;

var_statement
  : var_type identifier ';' { $$ = MakeVar(ctx, VarType($1), $2, nullptr, LINE(@1)); }
  | var_type identifier '=' constant_expression ';' { $$ = MakeVar(ctx, VarType($1), $2, $4, LINE(@1)); }
  | var_type KEYWORD_FUNCTION identifier '(' ')' compound_statement
      { $$ = MakeVar(ctx, VarType($1), $3, MakeFunction(ctx, nullptr, $6, LINE(@2)), LINE(@1)); }
  | var_type KEYWORD_FUNCTION identifier '(' parameter_list ')' compound_statement
      { $$ = MakeVar(ctx, VarType($1), $3, MakeFunction(ctx, $5.head, $7, LINE(@2)), LINE(@1)); }
  ;

var_type
  : KEYWORD_LOCAL { $$ = int(VarType::Local); }
  | KEYWORD_GLOBAL { $$ = int(VarType::Global); }
  | KEYWORD_MEMBER { $$ = int(VarType::Member); }
  ;

expression_statement
  : ';' { $$ = nullptr; }
  | assignment_expression ';' { $$ = MakeStmt(ctx, StmtKind::Expression, LINE(@1), $1); }
  ;

selection_statement
  : KEYWORD_IF '(' constant_expression ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::If, LINE(@1), $3, $5); }
  | KEYWORD_IF '(' constant_expression ')' compound_statement KEYWORD_ELSE compound_statement
      { $$ = MakeStmt(ctx, StmtKind::If, LINE(@1), $3, $5, $7); $$->hasElse = true; }
  | KEYWORD_IF '(' constant_expression ')' compound_statement KEYWORD_ELSE selection_statement
      { $$ = MakeStmt(ctx, StmtKind::If, LINE(@1), $3, $5, $7); $$->hasElse = true; }
  | KEYWORD_FORK identifier compound_statement
      { $$ = MakeStmt(ctx, StmtKind::Fork, LINE(@1), $2, $3); }
  | KEYWORD_FORK compound_statement
      { $$ = MakeStmt(ctx, StmtKind::Fork, LINE(@1), nullptr, $2); }
  ;

iteration_statement
  : KEYWORD_WHILE '(' constant_expression ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::While, LINE(@1), $3, $5); }
  | KEYWORD_DOWHILE '(' constant_expression ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::DoWhile, LINE(@1), $3, $5); }
  | KEYWORD_FOR '(' expression_statement constant_expression_statement ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::For, LINE(@1), $3, $4, nullptr, $6); }
  | KEYWORD_FOR '(' expression_statement constant_expression_statement assignment_expression ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::For, LINE(@1), $3, $4, $5, $7); }
  | KEYWORD_FOREACH '(' identifier KEYWORD_IN constant_expression ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::Foreach, LINE(@1), $5, $7, $3, nullptr); }
  | KEYWORD_FOREACH '(' identifier KEYWORD_AND identifier KEYWORD_IN constant_expression ')' compound_statement
      { $$ = MakeStmt(ctx, StmtKind::Foreach, LINE(@1), $7, $9, $5, $3); }
  ;

jump_statement
  : KEYWORD_CONTINUE ';' { $$ = MakeStmt(ctx, StmtKind::Continue, LINE(@1)); }
  | KEYWORD_BREAK ';' { $$ = MakeStmt(ctx, StmtKind::Break, LINE(@1)); }
  | KEYWORD_RETURN ';' { $$ = MakeStmt(ctx, StmtKind::Return, LINE(@1)); }
  | KEYWORD_RETURN constant_expression ';' { $$ = MakeStmt(ctx, StmtKind::Return, LINE(@1), $2); }
  ;

assignment_expression
  : logical_or_expression { $$ = $1; }
  | postfix_expression '=' logical_or_expression { $$ = MakeAssign(ctx, Op::None, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_BSR logical_or_expression { $$ = MakeAssign(ctx, Op::ShiftRight, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_BSL logical_or_expression { $$ = MakeAssign(ctx, Op::ShiftLeft, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_ADD logical_or_expression { $$ = MakeAssign(ctx, Op::Add, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_MINUS logical_or_expression { $$ = MakeAssign(ctx, Op::Subtract, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_TIMES logical_or_expression { $$ = MakeAssign(ctx, Op::Times, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_DIVIDE logical_or_expression { $$ = MakeAssign(ctx, Op::Divide, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_REM logical_or_expression { $$ = MakeAssign(ctx, Op::Rem, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_BAND logical_or_expression { $$ = MakeAssign(ctx, Op::BitAnd, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_BOR logical_or_expression { $$ = MakeAssign(ctx, Op::BitOr, $1, $3, LINE(@1)); }
  | postfix_expression SYMBOL_ASGN_BXOR logical_or_expression { $$ = MakeAssign(ctx, Op::BitXor, $1, $3, LINE(@1)); }
  ;

constant_expression_statement
  : ';' { $$ = nullptr; }
  | constant_expression ';' { $$ = $1; }
  ;

constant_expression
  : logical_or_expression { $$ = $1; }
  ;

logical_or_expression
  : logical_and_expression { $$ = $1; }
  | logical_or_expression KEYWORD_OR logical_and_expression { $$ = ctx->arena->Binary(Op::LogicalOr, $1, $3, LINE(@1)); }
  ;

logical_and_expression
  : inclusive_or_expression { $$ = $1; }
  | logical_and_expression KEYWORD_AND inclusive_or_expression { $$ = ctx->arena->Binary(Op::LogicalAnd, $1, $3, LINE(@1)); }
  ;

inclusive_or_expression
  : exclusive_or_expression { $$ = $1; }
  | inclusive_or_expression '|' exclusive_or_expression { $$ = ctx->arena->Binary(Op::BitOr, $1, $3, LINE(@1)); }
  ;

exclusive_or_expression
  : and_expression { $$ = $1; }
  | exclusive_or_expression '^' and_expression { $$ = ctx->arena->Binary(Op::BitXor, $1, $3, LINE(@1)); }
  ;

and_expression
  : equality_expression { $$ = $1; }
  | and_expression '&' equality_expression { $$ = ctx->arena->Binary(Op::BitAnd, $1, $3, LINE(@1)); }
  ;

equality_expression
  : relational_expression { $$ = $1; }
  | equality_expression SYMBOL_EQ relational_expression { $$ = ctx->arena->Binary(Op::Equal, $1, $3, LINE(@1)); }
  | equality_expression SYMBOL_NEQ relational_expression { $$ = ctx->arena->Binary(Op::NotEqual, $1, $3, LINE(@1)); }
  ;

relational_expression
  : shift_expression { $$ = $1; }
  | relational_expression '<' shift_expression { $$ = ctx->arena->Binary(Op::Less, $1, $3, LINE(@1)); }
  | relational_expression '>' shift_expression { $$ = ctx->arena->Binary(Op::Greater, $1, $3, LINE(@1)); }
  | relational_expression SYMBOL_LTE shift_expression { $$ = ctx->arena->Binary(Op::LessEqual, $1, $3, LINE(@1)); }
  | relational_expression SYMBOL_GTE shift_expression { $$ = ctx->arena->Binary(Op::GreaterEqual, $1, $3, LINE(@1)); }
  ;

shift_expression
  : additive_expression { $$ = $1; }
  | shift_expression SYMBOL_LEFT_SHIFT additive_expression { $$ = ctx->arena->Binary(Op::ShiftLeft, $1, $3, LINE(@1)); }
  | shift_expression SYMBOL_RIGHT_SHIFT additive_expression { $$ = ctx->arena->Binary(Op::ShiftRight, $1, $3, LINE(@1)); }
  ;

additive_expression
  : multiplicative_expression { $$ = $1; }
  | additive_expression '+' multiplicative_expression { $$ = ctx->arena->Binary(Op::Add, $1, $3, LINE(@1)); }
  | additive_expression '-' multiplicative_expression { $$ = ctx->arena->Binary(Op::Subtract, $1, $3, LINE(@1)); }
  ;

multiplicative_expression
  : unary_expression { $$ = $1; }
  | multiplicative_expression '*' unary_expression { $$ = ctx->arena->Binary(Op::Times, $1, $3, LINE(@1)); }
  | multiplicative_expression '/' unary_expression { $$ = ctx->arena->Binary(Op::Divide, $1, $3, LINE(@1)); }
  | multiplicative_expression '%' unary_expression { $$ = ctx->arena->Binary(Op::Rem, $1, $3, LINE(@1)); }
  ;

unary_expression
  : postfix_expression { $$ = $1; }
  | unary_operator unary_expression { $$ = ctx->arena->Unary(Op($1), $2, LINE(@1)); }
  ;

unary_operator
  : '+' { $$ = int(Op::UnaryPlus); }
  | '-' { $$ = int(Op::UnaryMinus); }
  | '~' { $$ = int(Op::Complement); }
  | '?' { $$ = int(Op::NotNull); }
  | '!' { $$ = int(Op::Not); }
  ;

postfix_expression
  : primary_expression { $$ = $1; }
  | postfix_expression '[' ']' { $$ = MakeIndex(ctx, $1, nullptr, LINE(@1)); }
  | postfix_expression '[' constant_expression ']' { $$ = MakeIndex(ctx, $1, $3, LINE(@1)); }
  | postfix_expression '(' ')' { $$ = MakeCall(ctx, $1, nullptr, nullptr, LINE(@1)); }
  | postfix_expression '(' argument_expression_list ')' { $$ = MakeCall(ctx, $1, $3.head, nullptr, LINE(@1)); }
  | postfix_expression ':' identifier '(' ')' { $$ = MakeCall(ctx, $3, nullptr, $1, LINE(@1)); }
  | postfix_expression ':' identifier '(' argument_expression_list ')' { $$ = MakeCall(ctx, $3, $5.head, $1, LINE(@1)); }
  | postfix_expression '.' identifier { $$ = ctx->arena->Binary(Op::Dot, $1, $3, LINE(@1)); }
  ;

argument_expression_list
  : constant_expression { $$ = ListOf($1); }
  | argument_expression_list ',' constant_expression { $$ = ListAdd($1, $3); }
  ;

table_constructor
  : KEYWORD_TABLE '(' ')' { $$ = MakeTable(ctx, nullptr, LINE(@1)); }
  | KEYWORD_TABLE '(' field_list ')' { $$ = MakeTable(ctx, $3.head, LINE(@1)); }
  | '{' '}' { $$ = MakeTable(ctx, nullptr, LINE(@1)); }
  | '{' field_list '}' { $$ = MakeTable(ctx, $2.head, LINE(@1)); }
  | '{' field_list ',' '}' { $$ = MakeTable(ctx, $2.head, LINE(@1)); }
  ;

function_constructor
  : KEYWORD_FUNCTION '(' parameter_list ')' compound_statement { $$ = MakeFunction(ctx, $3.head, $5, LINE(@1)); }
  | KEYWORD_FUNCTION '(' ')' compound_statement { $$ = MakeFunction(ctx, nullptr, $4, LINE(@1)); }
  ;

field_list
  : field { $$ = ListOf($1); }
  | field_list ',' field { $$ = ListAdd($1, $3); }
  ;

field
  : constant_expression { $$ = $1; }
  | identifier '=' constant_expression
      {
        Node* n = ctx->arena->Expr(ExprKind::Operation, LINE(@1));
        n->op = Op::FieldAssign;
        SetChild(n, 0, $1);
        SetChild(n, 1, $3);
        $$ = n;
      }
  ;

parameter_list
  : parameter { $$ = ListOf($1); }
  | parameter_list ',' parameter { $$ = ListAdd($1, $3); }
  ;

parameter
  : identifier
      {
        $$ = ctx->arena->Decl(DeclKind::Parameter, LINE(@1));
        $$->text = $1->text;
      }
  | identifier '=' constant_expression
      {
        $$ = ctx->arena->Decl(DeclKind::Parameter, LINE(@1));
        $$->text = $1->text;
        SetChild($$, 0, $3);
      }
  ;

primary_expression
  : identifier { $$ = $1; }
  | '.' identifier { $$ = $2; $$->thisMember = true; }
  | KEYWORD_THIS { $$ = ctx->arena->Expr(ExprKind::This, LINE(@1)); }
  | constant { $$ = $1; }
  | table_constructor { $$ = $1; }
  | function_constructor { $$ = $1; }
  | '(' constant_expression ')' { $$ = $2; }
  ;

identifier
  : IDENTIFIER { $$ = ctx->arena->Identifier($1->text, LINE(@1)); }
  ;

constant
  : CONSTANT_HEX { $$ = ctx->arena->IntConst($1->intValue, LINE(@1)); }
  | CONSTANT_BINARY { $$ = ctx->arena->IntConst($1->intValue, LINE(@1)); }
  | CONSTANT_INT { $$ = ctx->arena->IntConst($1->intValue, LINE(@1)); }
  | KEYWORD_TRUE { $$ = ctx->arena->IntConst(1, LINE(@1)); }
  | KEYWORD_FALSE { $$ = ctx->arena->IntConst(0, LINE(@1)); }
  | CONSTANT_CHAR { $$ = ctx->arena->IntConst($1->intValue, LINE(@1)); }
  | CONSTANT_FLOAT { $$ = ctx->arena->FloatConst($1->floatValue, LINE(@1)); }
  | constant_string_list { $$ = $1; }
  | KEYWORD_NULL { $$ = ctx->arena->NullConst(LINE(@1)); }
  ;

constant_string_list
  : CONSTANT_STRING { $$ = ctx->arena->StringConst($1->text, LINE(@1)); }
  | constant_string_list CONSTANT_STRING { $$ = $1; $$->text += $2->text; }
  ;

%%

static int gmc_lex(GMC_STYPE* lval, GMC_LTYPE* lloc, ParseContext* ctx) {
  static const int kMap[TK_LAST - TK_KEYWORD_LOCAL] = {
      GMT_KEYWORD_LOCAL,       GMT_KEYWORD_GLOBAL,     GMT_KEYWORD_MEMBER,
      GMT_KEYWORD_AND,         GMT_KEYWORD_OR,         GMT_KEYWORD_IF,
      GMT_KEYWORD_ELSE,        GMT_KEYWORD_WHILE,      GMT_KEYWORD_DOWHILE,
      GMT_KEYWORD_FOR,         GMT_KEYWORD_FOREACH,    GMT_KEYWORD_IN,
      GMT_KEYWORD_BREAK,       GMT_KEYWORD_CONTINUE,   GMT_KEYWORD_RETURN,
      GMT_KEYWORD_FORK,        GMT_KEYWORD_NULL,       GMT_KEYWORD_TRUE,
      GMT_KEYWORD_FALSE,       GMT_KEYWORD_THIS,       GMT_KEYWORD_FUNCTION,
      GMT_KEYWORD_TABLE,       GMT_IDENTIFIER,         GMT_CONSTANT_HEX,
      GMT_CONSTANT_BINARY,     GMT_CONSTANT_INT,       GMT_CONSTANT_CHAR,
      GMT_CONSTANT_FLOAT,      GMT_CONSTANT_STRING,    GMT_SYMBOL_ASGN_BSR,
      GMT_SYMBOL_ASGN_BSL,     GMT_SYMBOL_ASGN_ADD,    GMT_SYMBOL_ASGN_MINUS,
      GMT_SYMBOL_ASGN_TIMES,   GMT_SYMBOL_ASGN_DIVIDE, GMT_SYMBOL_ASGN_REM,
      GMT_SYMBOL_ASGN_BAND,    GMT_SYMBOL_ASGN_BOR,    GMT_SYMBOL_ASGN_BXOR,
      GMT_SYMBOL_RIGHT_SHIFT,  GMT_SYMBOL_LEFT_SHIFT,  GMT_SYMBOL_LTE,
      GMT_SYMBOL_GTE,          GMT_SYMBOL_EQ,          GMT_SYMBOL_NEQ,
      GMT_TOKEN_ERROR,
  };
  ctx->tokens.push_back(ctx->scanner.Next());
  const Token& t = ctx->tokens.back();
  lval->tok = &t;
  lloc->first_line = lloc->last_line = t.line;
  lloc->first_column = lloc->last_column = 0;
  if (t.kind == TK_END) return GMT_YYEOF;
  if (t.kind < 256) return t.kind;
  return kMap[t.kind - TK_KEYWORD_LOCAL];
}

static const char* SymbolName(yysymbol_kind_t kind) {
  if (kind == YYSYMBOL_YYEOF) return "$end";
  return yysymbol_name(kind);
}

static int yyreport_syntax_error(const yypcontext_t* yyctx, ParseContext* ctx) {
  try {
    yysymbol_kind_t expected[5];
    const int n = yypcontext_expected_tokens(yyctx, expected, 5);
    std::string message = "parse error";
    if (n > 0 && n <= 4) {
      message += ", expecting ";
      for (int i = 0; i < n; ++i) {
        if (i > 0) message += " or ";
        message += "`";
        message += SymbolName(expected[i]);
        message += "'";
      }
    }
    ctx->Error(ctx->scanner.line(), message);
  } catch (const std::bad_alloc&) {
    ctx->Error(ctx->scanner.line(), "parse error; also virtual memory exceeded");
  }
  return 0;
}

static void gmc_error(GMC_LTYPE*, ParseContext* ctx, const char* message) {
  // Bison reports its own stack limit as "memory exhausted".
  const std::string m = message;
  ctx->Error(ctx->scanner.line(), m == "memory exhausted" ? "parser stack overflow" : m);
}

namespace velm {
namespace compiler {

int Parse(const char* text, size_t length, CompileLog* log, ParseTree* tree) {
  // The grammar needs one statement at least; a text with no tokens at all
  // (empty, or only comments) is taken as an empty program, not an error.
  {
    Scanner probe(text, length, nullptr);
    if (probe.Next().kind == TK_END) {
      tree->root = nullptr;
      return 0;
    }
  }
  ParseContext ctx(text, length, log, &tree->arena);
  int result = gmc_parse(&ctx);
  if (result != 0 && ctx.errors == 0) ctx.Error(ctx.scanner.line(), "parse error");
  tree->root = ctx.errors == 0 ? ctx.root : nullptr;
  return ctx.errors;
}

int Parse(const std::string& text, CompileLog* log, ParseTree* tree) {
  return Parse(text.data(), text.size(), log, tree);
}

}  // namespace compiler
}  // namespace velm
