/*
 * Turns xBase expression text into a tree once and then evaluates that tree against one record at
 * a time. Lexer splits the text into tokens, and Parser builds ExprNode trees from them by
 * recursive descent, one method per precedence level. Evaluator walks a tree, asks the
 * RecordContext for field values, the deleted flag and the code page, and checks the types of
 * operands as it goes. Every error becomes an ExpressionError that carries the whole text and a
 * 1-based position. An Expression owns both its text and its tree, and the Parser and Evaluator
 * hold references to that text.
 */
#include "xbase/Expression.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "xbase/Dates.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {

// Only a to z change, so bytes outside ASCII pass through unchanged. Case-insensitive field and
// function names rely on this.
std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

namespace {

// Each function that the parser accepts maps to one of these. RTRIM and TRIM share Fn::Trim.
enum class Fn { Dtos, Upper, Lower, Empty, Ctod, Dtoc, Alltrim, Trim, Ltrim, Deleted, Str, Val, Len, Substr, Left, Right, Date };

// Parser::call compares the upper-cased identifier with name, and it rejects argument counts
// outside minArgs to maxArgs before any evaluation.
struct FnInfo {
  const char* name;
  Fn fn;
  int minArgs, maxArgs;
};

// No entry allows more than 3 arguments. Evaluator::call depends on that for its fixed array of 3
// values.
const FnInfo kFunctions[] = {
    {"DTOS", Fn::Dtos, 1, 1},       {"UPPER", Fn::Upper, 1, 1},     {"LOWER", Fn::Lower, 1, 1},
    {"EMPTY", Fn::Empty, 1, 1},     {"CTOD", Fn::Ctod, 1, 1},       {"DTOC", Fn::Dtoc, 1, 1},
    {"ALLTRIM", Fn::Alltrim, 1, 1}, {"TRIM", Fn::Trim, 1, 1},       {"RTRIM", Fn::Trim, 1, 1},
    {"LTRIM", Fn::Ltrim, 1, 1},     {"DELETED", Fn::Deleted, 0, 0}, {"STR", Fn::Str, 1, 3},
    {"VAL", Fn::Val, 1, 1},         {"LEN", Fn::Len, 1, 1},         {"SUBSTR", Fn::Substr, 2, 3},
    {"LEFT", Fn::Left, 2, 2},       {"RIGHT", Fn::Right, 2, 2},     {"DATE", Fn::Date, 0, 0},
};

// Op::Not, Op::Neg and Op::Or/And reach eval through Unary and the short-circuit path. Each of the
// others reaches compare or the arithmetic in Evaluator::binary.
enum class Op { Or, And, Not, Eq, ExactEq, Ne, Lt, Gt, Le, Ge, Contains, Add, Sub, Mul, Div, Neg };

enum class Tok { End, Number, String, Logical, Ident, Op, LParen, RParen, Comma };

// The lexer fills only the members that its kind needs. Logical tokens use logical, numbers use
// number, and operators and identifiers use text.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (upper case), string contents, operator
  double number = 0;
  bool logical = false;
  // This is the position of the token's first character, counted from 1, and errors report it.
  size_t pos = 1;    // 1-based
};

}  // namespace

// A tree node. Binary nodes hold exactly two args, Unary nodes hold one, and Call nodes hold the
// parsed arguments in order. Literal nodes use literal, and Field nodes use name and, optionally,
// fieldIndex.
struct ExprNode {
  enum Kind { Literal, Field, Unary, Binary, Call } kind = Literal;
  size_t pos = 1;
  Value literal;
  std::string name;   // field name (upper case)
  // Stays -1 when no context was given at parse time, so the evaluator looks the name up on each
  // record.
  int fieldIndex = -1;
  Op op = Op::Add;
  Fn fn = Fn::Dtos;
  std::vector<std::unique_ptr<ExprNode>> args;
};

namespace {

// Keeps a reference to the text, so the string must outlive run().
class Lexer {
 public:
  Lexer(const std::string& text) : s_(text) {}

  // Always ends the vector with one Tok::End token, placed at the position just past the last
  // non-blank character. The parser's peek and take depend on that end marker.
  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
      Token t;
      t.pos = i_ + 1;
      if (i_ >= s_.size()) {
        out.push_back(t);
        return out;
      }
      char c = s_[i_];
      // Strings end at the first matching closing character, with no escapes. For example, 'it''s'
      // lexes as the two strings "it" and "s".
      if (c == '"' || c == '\'' || c == '[') {
        char close = c == '[' ? ']' : c;
        size_t end = s_.find(close, i_ + 1);
        if (end == std::string::npos) throw ExpressionError(s_, t.pos, "string without closing " + std::string(1, close));
        t.kind = Tok::String;
        t.text = s_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 1;
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        // Digits and dots are collected together. strtod must then consume all of them, so "1.2.3"
        // is rejected as a bad number, and ".5" yields 0.5.
        size_t start = i_;
        while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
        t.kind = Tok::Number;
        std::string num = s_.substr(start, i_ - start);
        char* end = nullptr;
        t.number = std::strtod(num.c_str(), &end);
        if (end != num.c_str() + num.size()) throw ExpressionError(s_, t.pos, "bad number \"" + num + "\"");
      } else if (c == '.') {
        size_t end = s_.find('.', i_ + 1);
        // If there is no closing dot, the word stays empty, and the code below rejects it.
        std::string word = end == std::string::npos ? "" : upperAscii(s_.substr(i_ + 1, end - i_ - 1));
        if (word == "T" || word == "TRUE" || word == "Y") {
          t.kind = Tok::Logical, t.logical = true;
        } else if (word == "F" || word == "FALSE" || word == "N") {
          t.kind = Tok::Logical, t.logical = false;
        } else if (word == "AND" || word == "OR" || word == "NOT") {
          t.kind = Tok::Op, t.text = word;
        } else {
          throw ExpressionError(s_, t.pos, "unknown operator or constant starting with \".\"");
        }
        // Skips past the closing dot, so ".and." becomes the operator text "AND", which matches
        // what isOp compares against.
        i_ = end + 1;
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t start = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        t.kind = Tok::Ident;
        t.text = upperAscii(s_.substr(start, i_ - start));
        // An alias prefix ("QVX->SUBJECT") names this table; skip it.
        if (s_.compare(i_, 2, "->") == 0) {
          // The alias identifier itself is dropped, so "QVX->SUBJECT" lexes as the single
          // identifier SUBJECT.
          i_ += 2;
          continue;
        }
      } else {
        // Two-character operators come before their one-character prefixes, so "<=" matches before
        // "<" and "!=" before "!".
        static const char* const ops[] = {"==", "<>", "<=", ">=", "!=", "=", "<", ">", "#", "$", "+", "-", "*", "/", "!"};
        t.kind = Tok::Op;
        for (const char* op : ops) {
          if (s_.compare(i_, std::strlen(op), op) == 0) {
            t.text = op;
            break;
          }
        }
        // Parentheses and commas are not in ops, so they override the failed operator search here.
        if (c == '(' || c == ')' || c == ',') {
          t.kind = c == '(' ? Tok::LParen : c == ')' ? Tok::RParen : Tok::Comma;
          t.text.assign(1, c);
        } else if (t.text.empty()) throw ExpressionError(s_, t.pos, "unexpected character '" + std::string(1, c) + "'");
        // Advances by the length of the matched text. For "<>", i_ moves by 2.
        i_ += t.text.size();
        // "!" and ".NOT." both become the operator NOT, so notExpr sees only one form.
        if (t.text == "!") t.text = "NOT";
      }
      out.push_back(std::move(t));
    }
  }

 private:
  // A reference into the caller's string. Parser passes Expression::text_, which lives as long as
  // the Expression.
  const std::string& s_;
  size_t i_ = 0;
};

using NodePtr = std::unique_ptr<ExprNode>;

// Precedence, from loosest to tightest: OR, AND, NOT, relational, + and -, * and /, then unary
// sign. Every binary level is left-associative, so 10-4-3 is (10-4)-3 = 3.
class Parser {
 public:
  Parser(const std::string& text, const RecordContext* context)
      : text_(text), context_(context), tokens_(Lexer(text).run()) {
    // The token limit includes the End token, so at most 1999 real tokens are allowed.
    if (tokens_.size() > 2000) throw ExpressionError(text_, 1, "expression too long");
  }

  NodePtr parse() {
    // The lexer always produces an End token, so an empty or all-blank text gives End as the first
    // token.
    if (tokens_.front().kind == Tok::End) throw ExpressionError(text_, 1, "empty expression");
    NodePtr root = orExpr();
    // Anything left after a complete expression is an error. For example, "A B" fails at B.
    if (peek().kind != Tok::End) throw ExpressionError(text_, peek().pos, "unexpected \"" + peek().text + "\"");
    return root;
  }

 private:
  const Token& peek() const { return tokens_[k_]; }
  bool isOp(const char* op) const { return peek().kind == Tok::Op && peek().text == op; }
  // Never advances past the final End token, so repeated take() calls at the end keep returning
  // End.
  Token take() { return tokens_[k_ < tokens_.size() - 1 ? k_++ : k_]; }

  // Recursion is bounded so a hostile expression cannot exhaust the stack.
  struct Depth {
    Parser& p;
    explicit Depth(Parser& parser) : p(parser) {
      // The limit counts nested calls of notExpr and unary, which every parenthesis, NOT and sign
      // passes through.
      if (++p.depth_ > 200) throw ExpressionError(p.text_, p.peek().pos, "expression nested too deeply");
    }
    ~Depth() { --p.depth_; }
  };

  // pos is the operator's position, so type errors point at the operator and not at either
  // operand.
  static NodePtr binary(Op op, size_t pos, NodePtr l, NodePtr r) {
    auto n = std::make_unique<ExprNode>();
    n->kind = ExprNode::Binary, n->op = op, n->pos = pos;
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
  }

  NodePtr orExpr() {
    NodePtr l = andExpr();
    while (isOp("OR")) {
      size_t pos = take().pos;
      // The loop folds to the left. "A .OR. B .OR. C" becomes Or(Or(A,B),C).
      l = binary(Op::Or, pos, std::move(l), andExpr());
    }
    return l;
  }
  NodePtr andExpr() {
    NodePtr l = notExpr();
    while (isOp("AND")) {
      size_t pos = take().pos;
      l = binary(Op::And, pos, std::move(l), notExpr());
    }
    return l;
  }
  // NOT recurses into itself, so ".NOT. .NOT. X" nests two Unary nodes. Its operand is a whole
  // relational expression, so ".NOT. A = B" negates the comparison.
  NodePtr notExpr() {
    Depth depth(*this);
    if (isOp("NOT")) {
      auto n = std::make_unique<ExprNode>();
      n->kind = ExprNode::Unary, n->op = Op::Not, n->pos = take().pos;
      n->args.push_back(notExpr());
      return n;
    }
    return relExpr();
  }
  NodePtr relExpr() {
    NodePtr l = addExpr();
    for (;;) {
      // Each relational spelling maps to one Op. "<>", "#" and "!=" all mean Op::Ne, and "==" is
      // the exact comparison.
      static const std::pair<const char*, Op> rels[] = {{"==", Op::ExactEq}, {"=", Op::Eq},  {"<>", Op::Ne},
                                                        {"#", Op::Ne},       {"!=", Op::Ne}, {"<=", Op::Le},
                                                        {">=", Op::Ge},      {"<", Op::Lt},  {">", Op::Gt},
                                                        {"$", Op::Contains}};
      const std::pair<const char*, Op>* found = nullptr;
      for (const auto& r : rels)
        if (isOp(r.first)) found = &r;
      // Relational operators chain to the left too. "A < B < C" compares the logical result of A <
      // B with C, and the evaluator rejects that mixed comparison.
      if (!found) return l;
      size_t pos = take().pos;
      l = binary(found->second, pos, std::move(l), addExpr());
    }
  }
  NodePtr addExpr() {
    NodePtr l = mulExpr();
    while (isOp("+") || isOp("-")) {
      Op op = peek().text == "+" ? Op::Add : Op::Sub;
      size_t pos = take().pos;
      l = binary(op, pos, std::move(l), mulExpr());
    }
    return l;
  }
  NodePtr mulExpr() {
    NodePtr l = unary();
    while (isOp("*") || isOp("/")) {
      Op op = peek().text == "*" ? Op::Mul : Op::Div;
      size_t pos = take().pos;
      l = binary(op, pos, std::move(l), unary());
    }
    return l;
  }
  NodePtr unary() {
    Depth depth(*this);
    if (isOp("-") || isOp("+")) {
      bool neg = peek().text == "-";
      size_t pos = take().pos;
      NodePtr operand = unary();
      // Unary plus leaves no node, so "+X" is just X, and no number check is made on it.
      if (!neg) return operand;
      auto n = std::make_unique<ExprNode>();
      n->kind = ExprNode::Unary, n->op = Op::Neg, n->pos = pos;
      n->args.push_back(std::move(operand));
      return n;
    }
    return primary();
  }
  // Consumes one token, always. For an identifier, the next token decides between a function call
  // and a field.
  NodePtr primary() {
    Token t = take();
    auto n = std::make_unique<ExprNode>();
    n->pos = t.pos;
    switch (t.kind) {
      case Tok::Number: n->literal = Value::num(t.number); return n;
      case Tok::String: n->literal = Value::character(t.text); return n;
      case Tok::Logical: n->literal = Value::boolean(t.logical); return n;
      case Tok::LParen: {
        NodePtr inner = orExpr();
        if (peek().kind != Tok::RParen) throw ExpressionError(text_, peek().pos, "missing \")\"");
        take();
        return inner;
      }
      case Tok::Ident:
        if (peek().kind == Tok::LParen) return call(t);
        n->kind = ExprNode::Field;
        n->name = t.text;
        // With a context, unknown field names fail at parse time, and the index found is stored
        // for evaluation.
        if (context_) {
          n->fieldIndex = context_->fieldIndex(n->name);
          if (n->fieldIndex < 0) throw ExpressionError(text_, t.pos, "unknown field \"" + n->name + "\"");
        }
        return n;
      case Tok::End: throw ExpressionError(text_, t.pos, "expression ends too early");
      default: throw ExpressionError(text_, t.pos, "unexpected \"" + t.text + "\"");
    }
  }
  // kFunctions is searched by name. The opening parenthesis is the next token, since primary only
  // calls this when peek() is LParen.
  NodePtr call(const Token& nameToken) {
    const FnInfo* info = nullptr;
    for (const auto& f : kFunctions)
      if (nameToken.text == f.name) info = &f;
    if (!info) throw ExpressionError(text_, nameToken.pos, "unknown function " + nameToken.text + "()");
    take();  // (
    auto n = std::make_unique<ExprNode>();
    n->kind = ExprNode::Call, n->fn = info->fn, n->pos = nameToken.pos, n->name = nameToken.text;
    if (peek().kind != Tok::RParen) {
      for (;;) {
        // Each argument is a full expression, so nested calls and comparisons are allowed inside
        // the parentheses.
        n->args.push_back(orExpr());
        if (peek().kind == Tok::Comma) {
          take();
          continue;
        }
        break;
      }
    }
    if (peek().kind != Tok::RParen) throw ExpressionError(text_, peek().pos, "missing \")\" after arguments of " + n->name + "()");
    take();
    // The count is checked after the closing parenthesis. For example, LEFT("AB") fails with
    // "LEFT() takes 2 argument(s)".
    int count = static_cast<int>(n->args.size());
    if (count < info->minArgs || count > info->maxArgs)
      throw ExpressionError(text_, nameToken.pos, n->name + "() takes " + std::to_string(info->minArgs) +
                                                      (info->maxArgs != info->minArgs ? " to " + std::to_string(info->maxArgs) : "") +
                                                      " argument(s)");
    return n;
  }

  const std::string& text_;
  const RecordContext* context_;
  std::vector<Token> tokens_;
  size_t k_ = 0;
  int depth_ = 0;
};

// Removes trailing blanks and NUL bytes. Fixed-width fields may be padded with either.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
// Removes leading blanks only. Tabs and other whitespace stay.
std::string trimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// A number used as a count, position or day offset: whole, and clamped so
// that no conversion or sum can overflow.
long whole(double v) {
  // NaN is the only value that differs from itself.
  if (!(v == v)) return 0;  // NaN
  // Clamps to ±1e9 and then truncates toward zero. For example, 2.9 becomes 2, -2.9 becomes -2,
  // and 1e12 becomes 1000000000.
  return static_cast<long>(std::max(-1e9, std::min(1e9, v)));
}

// A date moved by days; beyond the calendar it becomes the empty date.
Value shiftDate(int32_t julian, double days) {
  // Julian 0 is the empty date, and adding days to it leaves it empty.
  if (julian == 0) return Value::date(0);
  long moved = julian + whole(days);
  // For example, a date plus 1e12 days clamps to +1e9 days and runs past 9999-12-31, so the result
  // is the empty date.
  return Value::date(moved > 0 && moved <= julianFromCivil(9999, 12, 31) ? static_cast<int32_t>(moved) : 0);
}

// Compares two strings as the tables compare them: the shorter one padded with blanks.
int comparePadded(const std::string& a, const std::string& b) {
  // For example, "AB" and "AB  " compare equal, while "AB" is less than "ABC" because the blank
  // (32) sorts below 'C'.
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Keeps references to the expression text and the record, so it is meant to live only for one
// evaluate call.
class Evaluator {
 public:
  Evaluator(const std::string& text, const RecordContext& record) : text_(text), record_(record) {}

  // Recursion follows the tree. The parser's depth limit also bounds the evaluator's recursion.
  Value eval(const ExprNode& n) {
    switch (n.kind) {
      case ExprNode::Literal: return n.literal;
      case ExprNode::Field: {
        // A fieldIndex found at parse time is trusted as is. Otherwise the name is looked up on
        // this record.
        int index = n.fieldIndex >= 0 ? n.fieldIndex : record_.fieldIndex(n.name);
        if (index < 0) fail(n, "unknown field \"" + n.name + "\"");
        return record_.fieldValue(index);
      }
      case ExprNode::Unary: {
        Value v = eval(*n.args[0]);
        if (n.op == Op::Not) return Value::boolean(!logical(n, v, ".NOT."));
        if (v.type != ValueType::Number) typeError(n, "unary -", v);
        return Value::num(-v.number);
      }
      case ExprNode::Binary: return binary(n);
      case ExprNode::Call: return call(n);
    }
    return {};
  }

 private:
  [[noreturn]] void fail(const ExprNode& n, const std::string& problem) { throw ExpressionError(text_, n.pos, problem); }
  [[noreturn]] void typeError(const ExprNode& n, const std::string& what, const Value& v) {
    fail(n, what + " cannot take a " + valueTypeName(v.type) + " value");
  }
  // Returns the logical value, or throws a type error that names the operator given in what.
  bool logical(const ExprNode& n, const Value& v, const char* what) {
    if (v.type != ValueType::Logical) typeError(n, what, v);
    return v.logical;
  }
  // Used for function arguments, so its error message names the function through n.name.
  const std::string& str(const ExprNode& n, const Value& v) {
    if (v.type != ValueType::Character) typeError(n, n.name + "()", v);
    return v.text;
  }
  double num(const ExprNode& n, const Value& v) {
    if (v.type != ValueType::Number) typeError(n, n.name + "()", v);
    return v.number;
  }

  Value binary(const ExprNode& n) {
    if (n.op == Op::And || n.op == Op::Or) {
      bool l = logical(n, eval(*n.args[0]), n.op == Op::And ? ".AND." : ".OR.");
      // .AND. and .OR. short-circuit. When the left side decides, the right side is never
      // evaluated, so its type errors go unreported.
      if (n.op == Op::And && !l) return Value::boolean(false);
      if (n.op == Op::Or && l) return Value::boolean(true);
      return Value::boolean(logical(n, eval(*n.args[1]), n.op == Op::And ? ".AND." : ".OR."));
    }
    Value a = eval(*n.args[0]);
    Value b = eval(*n.args[1]);
    switch (n.op) {
      case Op::Add:
        // Character + character concatenates, and number + number adds. A date plus a number
        // shifts the date in either operand order.
        if (a.type == ValueType::Character && b.type == ValueType::Character) return Value::character(a.text + b.text);
        if (a.type == ValueType::Number && b.type == ValueType::Number) return Value::num(a.number + b.number);
        if (a.type == ValueType::Date && b.type == ValueType::Number) return shiftDate(a.julian, b.number);
        if (a.type == ValueType::Number && b.type == ValueType::Date) return shiftDate(b.julian, a.number);
        fail(n, std::string("+ cannot join ") + valueTypeName(a.type) + " and " + valueTypeName(b.type));
      case Op::Sub:
        if (a.type == ValueType::Character && b.type == ValueType::Character) {
          // xBase "-" moves the trailing blanks of the left side to the end.
          std::string left = trimRight(a.text);
          // For example, "AB  " - "CD" gives "AB" + "CD" + "  " = "ABCD  ", which keeps the total
          // length.
          return Value::character(left + b.text + std::string(a.text.size() - left.size(), ' '));
        }
        if (a.type == ValueType::Number && b.type == ValueType::Number) return Value::num(a.number - b.number);
        // Subtracting two dates gives the number of days between them. A number minus a date is
        // rejected.
        if (a.type == ValueType::Date && b.type == ValueType::Date) return Value::num(a.julian - b.julian);
        if (a.type == ValueType::Date && b.type == ValueType::Number) return shiftDate(a.julian, -b.number);
        fail(n, std::string("- cannot take ") + valueTypeName(a.type) + " and " + valueTypeName(b.type));
      case Op::Mul:
      case Op::Div:
        if (a.type != ValueType::Number || b.type != ValueType::Number)
          fail(n, std::string(n.op == Op::Mul ? "*" : "/") + " needs numbers");
        if (n.op == Op::Mul) return Value::num(a.number * b.number);
        // Division by zero is an expression error, not an infinity.
        if (b.number == 0) fail(n, "division by zero");
        return Value::num(a.number / b.number);
      case Op::Contains:
        if (a.type != ValueType::Character || b.type != ValueType::Character) fail(n, "$ needs two character values");
        // True when the left text occurs inside the right one. For example, "BC" $ "ABCD" is true,
        // and "" $ "X" is false.
        return Value::boolean(!a.text.empty() && b.text.find(a.text) != std::string::npos);
      default: return Value::boolean(compare(n, a, b));
    }
  }

  // Both sides must have the same type. Numbers, dates and logicals compare directly, and .F.
  // sorts below .T.
  bool compare(const ExprNode& n, const Value& a, const Value& b) {
    if (a.type != b.type)
      fail(n, std::string("cannot compare ") + valueTypeName(a.type) + " with " + valueTypeName(b.type));
    int c = 0;
    switch (a.type) {
      case ValueType::Character:
        // The exact comparison ignores trailing blanks and NULs only. Leading blanks and length
        // differences before them still count.
        if (n.op == Op::ExactEq) return trimRight(a.text) == trimRight(b.text);
        if (n.op == Op::Eq || n.op == Op::Ne) {
          // "=" holds when the left side starts with the right side.
          bool eq = a.text.compare(0, b.text.size(), b.text) == 0 && (b.text.size() <= a.text.size());
          // When the right side is longer, it can still match if the extra part is only blanks.
          // For example, "AB" = "AB  " is true.
          if (!eq && b.text.size() > a.text.size()) eq = comparePadded(a.text, b.text) == 0;
          return n.op == Op::Eq ? eq : !eq;
        }
        // Ordering comparisons use the blank-padded byte order, not the code page.
        c = comparePadded(a.text, b.text);
        break;
      case ValueType::Number: c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0; break;
      case ValueType::Date: c = a.julian < b.julian ? -1 : a.julian > b.julian ? 1 : 0; break;
      case ValueType::Logical: c = static_cast<int>(a.logical) - static_cast<int>(b.logical); break;
    }
    switch (n.op) {
      case Op::Eq:
      case Op::ExactEq: return c == 0;
      case Op::Ne: return c != 0;
      case Op::Lt: return c < 0;
      case Op::Gt: return c > 0;
      case Op::Le: return c <= 0;
      case Op::Ge: return c >= 0;
      default: return false;
    }
  }

  Value call(const ExprNode& n) {
    // Parser::call has already checked the argument count, so unused slots stay
    // default-constructed.
    Value args[3];  // no function takes more
    for (size_t i = 0; i < n.args.size(); ++i) args[i] = eval(*n.args[i]);
    switch (n.fn) {
      case Fn::Dtos:
        if (args[0].type != ValueType::Date) typeError(n, "DTOS()", args[0]);
        return Value::character(dtosFromJulian(args[0].julian));
      case Fn::Dtoc: {
        if (args[0].type != ValueType::Date) typeError(n, "DTOC()", args[0]);
        // The empty date prints as a blank date mask with the same 10-character width.
        if (!args[0].julian) return Value::character("  /  /    ");
        CivilDate c = civilFromJulian(args[0].julian);
        char buf[16];
        // The date prints month first. For example, the civil date 2024-3-5 prints as
        // "03/05/2024".
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", c.month, c.day, c.year);
        return Value::character(buf);
      }
      case Fn::Upper: return Value::character(record_.codePage().upper(str(n, args[0])));
      case Fn::Lower: return Value::character(record_.codePage().lower(str(n, args[0])));
      case Fn::Empty: {
        const Value& v = args[0];
        switch (v.type) {
          // Text made only of spaces, tabs, CRs and LFs counts as empty, and so does "".
          case ValueType::Character: return Value::boolean(v.text.find_first_not_of(" \t\r\n") == std::string::npos);
          case ValueType::Number: return Value::boolean(v.number == 0);
          case ValueType::Date: return Value::boolean(v.julian == 0);
          case ValueType::Logical: return Value::boolean(!v.logical);
        }
        return Value::boolean(true);
      }
      case Fn::Ctod: return Value::date(julianFromCtod(str(n, args[0])));
      case Fn::Alltrim: return Value::character(trimLeft(trimRight(str(n, args[0]))));
      case Fn::Trim: return Value::character(trimRight(str(n, args[0])));
      case Fn::Ltrim: return Value::character(trimLeft(str(n, args[0])));
      case Fn::Deleted: return Value::boolean(record_.deleted());
      case Fn::Str: {
        double v = num(n, args[0]);
        // Width defaults to 10 and decimals to 0. For example, STR(3.7) rounds to "         4".
        long width = n.args.size() > 1 ? whole(num(n, args[1])) : 10;
        long decimals = n.args.size() > 2 ? whole(num(n, args[2])) : 0;
        // Bounding width and decimals keeps the output within buf. Infinite and NaN values are
        // rejected.
        if (width < 1 || width > 255 || decimals < 0 || decimals > 15 || !std::isfinite(v)) fail(n, "STR() width or decimals out of range");
        char buf[512];
        std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(width), static_cast<int>(decimals), v);
        std::string s = buf;
        // A number that does not fit its width becomes asterisks. For example, STR(123456,3) gives
        // "***".
        if (static_cast<int>(s.size()) > width) s = std::string(width, '*');
        return Value::character(s);
      }
      // strtod stops at the first character it cannot use and gives 0 when nothing converts.
      // VAL("12AB") is 12, and VAL("X") is 0.
      case Fn::Val: return Value::num(std::strtod(trimLeft(str(n, args[0])).c_str(), nullptr));
      case Fn::Len: return Value::num(static_cast<double>(str(n, args[0]).size()));
      case Fn::Substr:
      case Fn::Left:
      case Fn::Right: {
        const std::string& s = str(n, args[0]);
        double a1 = num(n, args[1]);
        // All three functions reduce to a start offset (0-based) and a count, and the shared
        // checks below clip them.
        long size = static_cast<long>(s.size());
        long start = 0, count = 0;
        if (n.fn == Fn::Left) {
          count = whole(a1);
        } else if (n.fn == Fn::Right) {
          // For example, RIGHT("HELLO",2) gives count 2 and start 3, which yields "LO". A count
          // larger than the length keeps the whole string.
          count = std::min(size, std::max(0L, whole(a1)));
          start = size - count;
        } else {
          // SUBSTR positions are 1-based. For example, SUBSTR("HELLO",2,3) gives start 1 and count
          // 3, which yields "ELL".
          start = whole(a1) - 1;
          count = n.args.size() > 2 ? whole(num(n, args[2])) : size;
        }
        // A start outside the string, or a count of zero or less, gives "". The count is then cut
        // at the string's end.
        if (start < 0 || start >= size || count <= 0) return Value::character("");
        return Value::character(s.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(count, size - start))));
      }
      case Fn::Date: {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        // Uses the local time zone, so DATE() is today's local calendar date.
        localtime_r(&now, &tm);
        return Value::date(julianFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
      }
    }
    return {};
  }

  const std::string& text_;
  const RecordContext& record_;
};

}  // namespace

Expression::Expression() = default;
// Parses as soon as it is constructed, so a syntax error or an unknown field (when a context is
// given) throws here.
Expression::Expression(std::string text, const RecordContext* context) : text_(std::move(text)) {
  root_ = Parser(text_, context).parse();
}
Expression::~Expression() = default;
// The parser's references point into text_, but they are gone by the time a move happens, so
// moving the string is harmless to the tree.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Value Expression::evaluate(const RecordContext& record) const {
  // Only a default-constructed Expression, or one that was moved from, has no tree.
  if (!root_) throw ExpressionError(text_, 1, "empty expression");
  return Evaluator(text_, record).eval(*root_);
}

bool Expression::test(const RecordContext& record) const {
  // Type errors here report position 1 because they concern the result of the whole expression.
  Value v = evaluate(record);
  if (v.type != ValueType::Logical)
    throw ExpressionError(text_, 1, std::string("a condition must be logical, not ") + valueTypeName(v.type));
  return v.logical;
}

}  // namespace qvx::xbase
