/*
 * Compiles the text of an xBase-style expression into a tree of nodes and evaluates that tree
 * against the raw bytes of a record. The parser turns field names into byte offsets once, so
 * evaluation never looks up a name; names and functions it does not know go to an optional scope,
 * whose pointer the nodes keep. Evaluation walks the tree recursively and yields a typed value, or
 * a Status that quotes the expression. Index keys are built from the same tree, with a shortcut
 * for simple sums of fields that must give identical bytes. A KeyExpr has to be parsed
 * successfully before it can be evaluated.
 */
#include "engine/key_expr.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "common/codepage.h"
#include "engine/dbf_record.h"

namespace irv::data {

// Each of these factories sets the kind and the one member that belongs to it. Readers must look
// at the kind first, because the other members just hold their defaults.
ExprValue ExprValue::of_text(std::string s) {
  ExprValue v;
  v.kind = Kind::text;
  v.text = std::move(s);
  return v;
}
ExprValue ExprValue::of_number(Decimal d) {
  ExprValue v;
  v.kind = Kind::number;
  v.number = d;
  return v;
}
ExprValue ExprValue::of_date(Date d) {
  ExprValue v;
  v.kind = Kind::date;
  v.date = d;
  return v;
}
ExprValue ExprValue::of_datetime(DateTime d) {
  ExprValue v;
  v.kind = Kind::datetime;
  v.datetime = d;
  return v;
}
ExprValue ExprValue::of_logical(bool b) {
  ExprValue v;
  v.kind = Kind::logical;
  v.logical = b;
  return v;
}

// Not symmetric: "ABC" matches "AB", but "AB" does not match "ABC". An empty right side matches
// any left side.
bool text_equal_prefix(std::string_view left, std::string_view right) {
  if (left.size() < right.size()) return false;
  return left.substr(0, right.size()) == right;
}

// One node of a parsed expression.
struct ExprNode {
  // Operands sit in args: one for unary, two for binary, and as many as the parser accepted for a
  // call. The evaluator indexes args without checking the count, so a new way of building nodes
  // must keep these numbers.
  enum class Type { literal, field, call, binary, unary, deleted, scope_name, scope_call };
  Type type = Type::literal;
  ExprValue value;  // literal
  // Copied from the layout while parsing. The tree does not refer to the layout afterwards, so an
  // expression must be parsed again if the field positions change.
  int offset = 0;   // field
  int width = 0;
  FieldType ftype = FieldType::character;
  int decimals = 0;
  std::string op;  // call name, binary or unary operator
  std::vector<std::unique_ptr<ExprNode>> args;
  std::size_t pos = 0;         // where in the text it begins (operators: the operator)
  // Borrowed, not owned: the scope has to outlive every tree parsed with it.
  ExprScope* scope = nullptr;  // scope_name, scope_call
  int scope_id = -1;
};

namespace {

using Kind = ExprValue::Kind;
using NodeP = std::unique_ptr<ExprNode>;

// Puts the whole expression into the message, so a caller can show the error without knowing where
// the text came from.
Status bad(std::string_view expr, std::string detail) {
  return Status::Error(Cond::invalid_argument, "wyrażenie '" + std::string(expr) + "'", std::move(detail));
}

// Makes function names, field names and dotted words independent of case. The cast to unsigned
// char is needed because tolower() is undefined for negative values, which bytes above 127 may be.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// One lexical unit, with its text already normalised: identifiers in lower case, quoted text in
// code page 1250 without its quotes, logical constants as "t" or "f". The default value is the end
// token.
struct Token {
  enum class T { end, ident, text, number, op, logical };
  T t = T::end;
  std::string s;
};

// Recursive descent with one token of lookahead. Each parse_ method starts with tok_ on its first
// token and leaves tok_ on the first token it did not use. Binding grows tighter from parse_or
// through and, not, comparison, add, multiply and unary minus to parse_primary. It holds a view of
// the text and a reference to the layout, so both must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const RecordLayout& layout, ExprScope* scope = nullptr)
      : src_(text), layout_(layout), scope_(scope) {}

  // Where the failure of parse() was found.
  std::size_t error_pos() const { return err_pos_ != kNoPos ? err_pos_ : tok_pos_; }

  Status parse(NodeP& out) {
    Status s = next();
    if (!s.ok()) return s;
    s = parse_or(out);
    if (!s.ok()) return s;
    // The grammar stops at the first token it cannot use, so without this test "A B" would be
    // accepted as just A.
    if (tok_.t != Token::T::end) return bad(src_, "nieoczekiwany znak: " + tok_.s);
    return Status::Ok();
  }

 private:
  // Reads the token at pos_ into tok_ and moves pos_ past it. tok_pos_ is set before anything can
  // fail, so an error in the token itself is reported at its first character.
  Status next() {
    while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    tok_ = Token{};
    tok_pos_ = pos_;
    if (pos_ >= src_.size()) return Status::Ok();
    char c = src_[pos_];
    // AND, OR and NOT are operators only between dots; without them they are ordinary names.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t b = pos_;
      while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_')) ++pos_;
      tok_ = {Token::T::ident, lower(src_.substr(b, pos_ - b))};
      return Status::Ok();
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t b = pos_;
      while (pos_ < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '.')) ++pos_;
      tok_ = {Token::T::number, std::string(src_.substr(b, pos_ - b))};
      return Status::Ok();
    }
    // The text runs to the next quote of the same sort and there is no escape, so "it's" works in
    // double quotes. It is converted to code page 1250 because field bytes are compared with it
    // directly.
    if (c == '"' || c == '\'') {
      std::size_t e = src_.find(c, pos_ + 1);
      if (e == std::string_view::npos) return bad(src_, "niezamknięty tekst");
      tok_ = {Token::T::text, utf8_to_cp1250(src_.substr(pos_ + 1, e - pos_ - 1))};
      pos_ = e + 1;
      return Status::Ok();
    }
    // A dot can only open .AND., .OR., .NOT. or a logical constant. A number therefore needs a
    // digit before its decimal point: 0.5 is read, .5 is refused.
    if (c == '.') {
      std::size_t e = src_.find('.', pos_ + 1);
      if (e != std::string_view::npos) {
        std::string w = lower(src_.substr(pos_ + 1, e - pos_ - 1));
        if (w == "and" || w == "or" || w == "not") {
          tok_ = {Token::T::op, w};
          pos_ = e + 1;
          return Status::Ok();
        }
        if (w == "t" || w == "f" || w == "y" || w == "n") {
          tok_ = {Token::T::logical, (w == "t" || w == "y") ? "t" : "f"};
          pos_ = e + 1;
          return Status::Ok();
        }
      }
      return bad(src_, "nieoczekiwany znak: .");
    }
    // Tried before the single characters; otherwise "<=" would be split into "<" and "=".
    static const char* const two[] = {"==", "<>", "!=", "<=", ">=", "->"};
    for (const char* t : two) {
      if (src_.substr(pos_, 2) == t) {
        tok_ = {Token::T::op, t};
        pos_ += 2;
        return Status::Ok();
      }
    }
    if (std::strchr("+-*/(),=#<>!", c) != nullptr) {
      tok_ = {Token::T::op, std::string(1, c)};
      ++pos_;
      // Alternative spellings are folded here, so the parser and the evaluator deal with one form
      // of each operator.
      if (tok_.s == "!") tok_.s = "not";
      if (tok_.s == "#") tok_.s = "<>";
      return Status::Ok();
    }
    return bad(src_, std::string("nieoczekiwany znak: ") + c);
  }

  // A match also stores the operator's position in op_pos_. Callers copy it at once, because
  // parsing the right operand overwrites it.
  bool is_op(const char* o) {
    if (tok_.t != Token::T::op || tok_.s != o) return false;
    op_pos_ = tok_pos_;
    return true;
  }

  // Takes over both operands. The position is the operator's own, so a type error in A + B points
  // at the plus sign.
  static NodeP binary(std::string op, NodeP l, NodeP r, std::size_t at) {
    auto n = std::make_unique<ExprNode>();
    n->type = ExprNode::Type::binary;
    n->pos = at;
    n->op = std::move(op);
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
  }

  // Nesting and size are bounded so that a crafted expression (from a damaged index, say) cannot
  // exhaust the stack while it is parsed, evaluated or freed.
  static constexpr int kMaxDepth = 64;
  // Needed besides the depth limit: a chain such as A+A+A+... is built in a loop without nesting,
  // yet its tree leans left and grows one level per operator. Evaluating or freeing it recurses
  // that deep.
  static constexpr int kMaxNodes = 1000;
  // Counts one level for as long as it lives. The destructor gives the level back on every return
  // path, including the early error returns.
  struct Nest {
    int& depth;
    explicit Nest(int& d) : depth(++d) {}
    ~Nest() { --depth; }
  };
  Status too_complex() const { return bad(src_, "wyrażenie jest zbyt złożone"); }
  // Called once for each binary operator and each call argument. The 1000th is still accepted and
  // the 1001st is refused.
  Status grow() { return ++nodes_ > kMaxNodes ? too_complex() : Status::Ok(); }

  // Entry point for the whole text, for parentheses and for each function argument, so counting
  // depth here covers those forms of nesting. The loop makes the operator left-associative: a or b
  // or c becomes (a or b) or c.
  Status parse_or(NodeP& out) {
    Nest nest(depth_);
    if (depth_ > kMaxDepth) return too_complex();
    Status s = parse_and(out);
    while (s.ok() && is_op("or")) {
      if (!(s = grow()).ok()) return s;
      NodeP r;
      const std::size_t at = op_pos_;
      if (!(s = next()).ok() || !(s = parse_and(r)).ok()) return s;
      out = binary("or", std::move(out), std::move(r), at);
    }
    return s;
  }
  Status parse_and(NodeP& out) {
    Status s = parse_not(out);
    while (s.ok() && is_op("and")) {
      if (!(s = grow()).ok()) return s;
      NodeP r;
      const std::size_t at = op_pos_;
      if (!(s = next()).ok() || !(s = parse_not(r)).ok()) return s;
      out = binary("and", std::move(out), std::move(r), at);
    }
    return s;
  }
  // Binds looser than a comparison, so .NOT. A = B negates the result of A = B. A run of .NOT.
  // recurses here without passing through parse_or, hence its own depth count.
  Status parse_not(NodeP& out) {
    if (is_op("not")) {
      Nest nest(depth_);
      if (depth_ > kMaxDepth) return too_complex();
      const std::size_t at = tok_pos_;
      Status s = next();
      if (!s.ok()) return s;
      NodeP x;
      if (!(s = parse_not(x)).ok()) return s;
      out = std::make_unique<ExprNode>();
      out->type = ExprNode::Type::unary;
      out->pos = at;
      out->op = "not";
      out->args.push_back(std::move(x));
      return Status::Ok();
    }
    return parse_cmp(out);
  }
  // Takes at most one comparison. In A = B = C the second "=" is left over, and the caller then
  // rejects it as an unexpected token.
  Status parse_cmp(NodeP& out) {
    Status s = parse_add(out);
    if (!s.ok()) return s;
    static const char* const ops[] = {"==", "=", "<>", "!=", "<=", ">=", "<", ">"};
    for (const char* o : ops) {
      if (is_op(o)) {
        std::string op = o;
        if (op == "!=") op = "<>";
        NodeP r;
        const std::size_t at = op_pos_;
        if (!(s = grow()).ok() || !(s = next()).ok() || !(s = parse_add(r)).ok()) return s;
        out = binary(op, std::move(out), std::move(r), at);
        return Status::Ok();
      }
    }
    return Status::Ok();
  }
  // Left-associative, which matters for minus: 10-3-2 is built as (10-3)-2 and gives 5.
  Status parse_add(NodeP& out) {
    Status s = parse_mul(out);
    while (s.ok() && (is_op("+") || is_op("-"))) {
      if (!(s = grow()).ok()) return s;
      // Copied before next() replaces the token that holds it.
      std::string op = tok_.s;
      NodeP r;
      const std::size_t at = op_pos_;
      if (!(s = next()).ok() || !(s = parse_mul(r)).ok()) return s;
      out = binary(op, std::move(out), std::move(r), at);
    }
    return s;
  }
  Status parse_mul(NodeP& out) {
    Status s = parse_unary(out);
    while (s.ok() && (is_op("*") || is_op("/"))) {
      if (!(s = grow()).ok()) return s;
      std::string op = tok_.s;
      NodeP r;
      const std::size_t at = op_pos_;
      if (!(s = next()).ok() || !(s = parse_unary(r)).ok()) return s;
      out = binary(op, std::move(out), std::move(r), at);
    }
    return s;
  }
  // Binds tighter than multiplication, so -A*B is (-A)*B, and A*-B is accepted too. Repeated signs
  // recurse here and are counted against the depth limit.
  Status parse_unary(NodeP& out) {
    if (is_op("-")) {
      Nest nest(depth_);
      if (depth_ > kMaxDepth) return too_complex();
      const std::size_t at = tok_pos_;
      Status s = next();
      if (!s.ok()) return s;
      NodeP x;
      if (!(s = parse_unary(x)).ok()) return s;
      out = std::make_unique<ExprNode>();
      out->type = ExprNode::Type::unary;
      out->pos = at;
      out->op = "-";
      out->args.push_back(std::move(x));
      return Status::Ok();
    }
    return parse_primary(out);
  }

  // Handles constants, parentheses, function calls and names. Every successful path has already
  // moved on to the token after the item.
  Status parse_primary(NodeP& out) {
    Status s;
    const std::size_t at = tok_pos_;
    switch (tok_.t) {
      case Token::T::end: return bad(src_, "niepełne wyrażenie");
      case Token::T::text:
        out = std::make_unique<ExprNode>();
        out->pos = at;
        out->value = ExprValue::of_text(tok_.s);
        return next();
      case Token::T::logical:
        out = std::make_unique<ExprNode>();
        out->value = ExprValue::of_logical(tok_.s == "t");
        return next();
      case Token::T::number: {
        auto d = Decimal::parse(tok_.s);
        if (!d) return bad(src_, "niepoprawna liczba: " + tok_.s);
        out = std::make_unique<ExprNode>();
        out->value = ExprValue::of_number(*d);
        return next();
      }
      case Token::T::op:
        // Parentheses leave no node of their own; the inner expression is handed up as it is.
        if (is_op("(")) {
          if (!(s = next()).ok() || !(s = parse_or(out)).ok()) return s;
          if (!is_op(")")) return bad(src_, "oczekiwano ')'");
          return next();
        }
        return bad(src_, "nieoczekiwany znak: " + tok_.s);
      case Token::T::ident: break;
    }
    // Kept because next() overwrites the token. Only the following token tells whether this is an
    // alias, a function or a plain name.
    std::string name = tok_.s;
    if (!(s = next()).ok()) return s;
    if (is_op("->")) return parse_aliased(name, at, out);
    if (is_op("(")) {
      // Built-in functions with the fewest and the most arguments each accepts. The evaluator
      // relies on these counts when it indexes arguments. A new function needs an entry here and a
      // branch in eval_node_impl or eval_extra.
      static const struct {
        const char* name;
        int min, max;
      } fns[] = {{"str", 1, 3},  {"upper", 1, 1}, {"left", 2, 2},      {"right", 2, 2},   {"substr", 2, 3},
                 {"trim", 1, 1}, {"rtrim", 1, 1}, {"ltrim", 1, 1},     {"alltrim", 1, 1}, {"dtoc", 1, 1},
                 {"dtos", 1, 1}, {"val", 1, 1},   {"empty", 1, 1},     {"deleted", 0, 0}, {"lower", 1, 1},
                 {"iif", 3, 3},  {"year", 1, 1},  {"month", 1, 1},     {"day", 1, 1},     {"ctod", 1, 1},
                 {"len", 1, 1},  {"space", 1, 1}, {"replicate", 2, 2}, {"at", 2, 2},      {"abs", 1, 1},
                 {"int", 1, 1},  {"round", 2, 2}};
      int mn = -1, mx = -1;
      for (const auto& f : fns)
        if (name == f.name) mn = f.min, mx = f.max;
      // With no scope to ask, an unknown function is refused before its arguments are read. The
      // position is set by hand because the current token is already the parenthesis.
      if (mn < 0 && scope_ == nullptr) {
        err_pos_ = at;
        return bad(src_, "nieznana funkcja: " + name);
      }
      auto n = std::make_unique<ExprNode>();
      n->type = name == "deleted" ? ExprNode::Type::deleted : ExprNode::Type::call;
      n->op = name;
      n->pos = at;
      if (!(s = next()).ok()) return s;
      // An empty list is allowed, but a comma must be followed by another argument: F(A,) fails
      // when parse_or meets the closing parenthesis.
      if (!is_op(")")) {
        for (;;) {
          NodeP a;
          if (!(s = grow()).ok() || !(s = parse_or(a)).ok()) return s;
          n->args.push_back(std::move(a));
          if (is_op(",")) {
            if (!(s = next()).ok()) return s;
            continue;
          }
          break;
        }
      }
      if (!is_op(")")) return bad(src_, "oczekiwano ')'");
      int argc = static_cast<int>(n->args.size());
      // The scope is asked only now because it chooses by name and argument count. Built-in names
      // never reach it, so a scope cannot replace them.
      if (mn < 0) {
        std::string why;
        n->scope_id = scope_->find_function(name, argc, why);
        if (n->scope_id < 0) {
          err_pos_ = at;
          return bad(src_, why.empty() ? "nieznana funkcja: " + name : why);
        }
        n->type = ExprNode::Type::scope_call;
        n->scope = scope_;
      } else if (argc < mn || argc > mx) {
        err_pos_ = at;
        return bad(src_, "niewłaściwa liczba argumentów funkcji " + name);
      }
      out = std::move(n);
      return next();
    }
    // A field of the record; else a name the scope knows.
    int i = layout_.find(name);
    // The record's own fields come first; a scope's name that equals a field name is reachable
    // only through an alias.
    if (i < 0) return scope_named("", name, at, out);
    out = std::make_unique<ExprNode>();
    out->pos = at;
    out->type = ExprNode::Type::field;
    out->offset = layout_.offset(i);
    out->width = layout_.field(i).width;
    out->ftype = layout_.field(i).type;
    out->decimals = layout_.field(i).decimals;
    return Status::Ok();
  }

  // `alias->field`: always the scope's, since the record's own table is not named so.
  Status parse_aliased(const std::string& alias, std::size_t at, NodeP& out) {
    Status s = next();
    if (!s.ok()) return s;
    if (tok_.t != Token::T::ident) return bad(src_, "oczekiwano nazwy pola po ->");
    const std::string name = tok_.s;
    if (!(s = next()).ok()) return s;
    return scope_named(alias, name, at, out);
  }
  // Resolves a name to an id once, at parse time; evaluation passes just the id back to the scope.
  // A reason given by the scope replaces the general "unknown field" message.
  Status scope_named(const std::string& alias, const std::string& name, std::size_t at, NodeP& out) {
    std::string why;
    const int id = scope_ != nullptr ? scope_->find_name(alias, name, why) : -1;
    if (id < 0) {
      err_pos_ = at;
      const std::string shown = alias.empty() ? name : alias + "->" + name;
      return bad(src_, why.empty() ? "nieznane pole: " + upper_utf8(shown) : why);
    }
    out = std::make_unique<ExprNode>();
    out->type = ExprNode::Type::scope_name;
    out->pos = at;
    out->scope = scope_;
    out->scope_id = id;
    return Status::Ok();
  }

  std::string_view src_;
  const RecordLayout& layout_;
  ExprScope* scope_ = nullptr;
  int depth_ = 0;
  int nodes_ = 0;
  std::size_t pos_ = 0;
  std::size_t tok_pos_ = 0;
  std::size_t op_pos_ = 0;
  // Set where the culprit is an earlier name instead of the current token. While it is kNoPos,
  // error_pos() falls back to the start of the current token.
  std::size_t err_pos_ = kNoPos;
  Token tok_;
};

Status type_error(const std::string& expr, const std::string& what) {
  return bad(expr, "niewłaściwy rodzaj wartości: " + what);
}

// STR()'s text of a number, appended to `out`.
void append_str(std::string& out, const Decimal& d, int width, int decimals) {
  // The stages are: bring the number to the wanted decimals, write its digits, then fit them to
  // the width. A width of 0 or less means no padding and no limit.
  const auto r = d.checked_rescaled(decimals);
  // A number that cannot have so many decimals is too wide for any field.
  if (!r) {
    out.append(static_cast<std::size_t>(width > 0 ? width : 20), '*');
    return;
  }
  // The text is placed against the end of the buffer, and t points to its first character, so the
  // length is end - t.
  char buf[kNumericTextRoom];
  char* const end = buf + kNumericTextRoom;
  const char* t = numeric_text(r->units(), decimals, end);  // checked_rescaled keeps decimals <= 18
  const auto n = static_cast<std::size_t>(end - t);
  if (width <= 0) {
    out.append(t, n);
  } else if (n > static_cast<std::size_t>(width)) {
    // A number that does not fit becomes asterisks, never cut digits: 12345 in width 3 gives
    // "***".
    out.append(static_cast<std::size_t>(width), '*');
  } else {
    // Right-aligned: 42 in width 5 with no decimals gives three spaces and "42".
    out.append(static_cast<std::size_t>(width) - n, ' ');
    out.append(t, n);
  }
}

std::string str_of(const Decimal& d, int width, int decimals) {
  std::string s;
  append_str(s, d, width, decimals);
  return s;
}

// The value at zero decimals. It does not look at the kind, so callers must first make sure that v
// is a number.
std::int64_t as_int(const ExprValue& v) { return v.number.rescaled(0).units(); }

// Ten thousand years of 366 days, the largest shift allowed when a number is added to a date or
// taken from it.
constexpr std::int64_t kMaxDays = 3660000;

// A result that does not fit: a condition, never a wrapped number.
Status out_of_range(std::string_view expr) {
  return Status::Error(Cond::invalid_argument, "wyrażenie '" + std::string(expr) + "'", "wynik poza zakresem liczb");
}

// Returns -1, 0 or 1. Only the kind of a is examined, so both values must already be of the same
// kind. Text is ordered by byte value, which for Polish letters is code page order and not
// alphabetical order.
int compare_values(const ExprValue& a, const ExprValue& b) {
  switch (a.kind) {
    case Kind::text: return a.text.compare(b.text) < 0 ? -1 : a.text == b.text ? 0 : 1;
    case Kind::number: return a.number < b.number ? -1 : a.number == b.number ? 0 : 1;
    case Kind::date: return a.date < b.date ? -1 : a.date == b.date ? 0 : 1;
    case Kind::datetime: return a.datetime < b.datetime ? -1 : a.datetime == b.datetime ? 0 : 1;
    case Kind::logical: return a.logical == b.logical ? 0 : (a.logical ? 1 : -1);
  }
  return 0;
}

// The evaluators call each other recursively. They descend through eval_node, not eval_node_impl,
// since eval_node is what records the position of a failure.
Status eval_node(const ExprNode& n, std::string_view rec, const std::string& expr, ExprValue& out);
Status eval_extra(const ExprNode& n, std::string_view rec, const std::string& expr, ExprValue& out, bool& done);

// A number that cannot be decoded counts as 0 with the field's decimals, not as an error.
// Character fields keep their full width, trailing blanks included, which fixed-width keys depend
// on.
ExprValue decode_field(std::string_view b, FieldType type, int decimals) {
  switch (type) {
    case FieldType::numeric: {
      auto d = decode_numeric(b, decimals);
      return ExprValue::of_number(d ? *d : Decimal(0, decimals));
    }
    case FieldType::date: return ExprValue::of_date(decode_date(b));
    case FieldType::datetime: return ExprValue::of_datetime(decode_datetime(b));
    case FieldType::character: break;
  }
  return ExprValue::of_text(std::string(b));
}

// Constants, fields, scope items and operators return from inside the switch; only a built-in call
// leaves it and goes on to the functions below.
Status eval_node_impl(const ExprNode& n, std::string_view rec, const std::string& expr, ExprValue& out) {
  switch (n.type) {
    case ExprNode::Type::literal: out = n.value; return Status::Ok();
    case ExprNode::Type::deleted:
      // The deletion mark is the first byte of the record. An empty record counts as not deleted.
      out = ExprValue::of_logical(!rec.empty() && rec[0] == kDeletedMark);
      return Status::Ok();
    case ExprNode::Type::field: {
      // Without this test substr() would throw or return a shortened field when the record is too
      // short.
      if (rec.size() < static_cast<std::size_t>(n.offset + n.width)) return bad(expr, "rekord krótszy niż pole");
      std::string_view b = rec.substr(static_cast<std::size_t>(n.offset), static_cast<std::size_t>(n.width));
      out = decode_field(b, n.ftype, n.decimals);
      return Status::Ok();
    }
    case ExprNode::Type::scope_name: return n.scope->name_value(n.scope_id, out);
    case ExprNode::Type::scope_call: {
      std::vector<ExprValue> v(n.args.size());
      for (std::size_t i = 0; i < n.args.size(); ++i) {
        Status s = eval_node(*n.args[i], rec, expr, v[i]);
        if (!s.ok()) return s;
      }
      return n.scope->call(n.scope_id, v, out);
    }
    case ExprNode::Type::unary: {
      ExprValue x;
      Status s = eval_node(*n.args[0], rec, expr, x);
      if (!s.ok()) return s;
      if (n.op == "not") {
        if (x.kind != Kind::logical) return type_error(expr, ".NOT. wymaga wartości logicznej");
        out = ExprValue::of_logical(!x.logical);
      } else {
        if (x.kind != Kind::number) return type_error(expr, "minus wymaga liczby");
        const auto d = x.number.checked_negated();
        if (!d) return out_of_range(expr);
        out = ExprValue::of_number(*d);
      }
      return Status::Ok();
    }
    case ExprNode::Type::binary: {
      ExprValue a, b;
      Status s = eval_node(*n.args[0], rec, expr, a);
      if (!s.ok()) return s;
      // The right side is evaluated only if the left has not settled the result. A = 0 .OR. 1/A >
      // 2 therefore does not divide by zero when A is 0, but a wrong type on the right may also go
      // unnoticed.
      if (n.op == "and" || n.op == "or") {
        if (a.kind != Kind::logical) return type_error(expr, n.op + " wymaga wartości logicznych");
        if (n.op == "and" && !a.logical) {
          out = a;
          return Status::Ok();
        }
        if (n.op == "or" && a.logical) {
          out = a;
          return Status::Ok();
        }
        if (!(s = eval_node(*n.args[1], rec, expr, b)).ok()) return s;
        if (b.kind != Kind::logical) return type_error(expr, n.op + " wymaga wartości logicznych");
        out = b;
        return Status::Ok();
      }
      if (!(s = eval_node(*n.args[1], rec, expr, b)).ok()) return s;
      if (n.op == "+" || n.op == "-") {
        // Joins the texts as they are, without trimming, so a sum of character fields has a
        // constant length. Text has no minus and ends in the type error below.
        if (a.kind == Kind::text && b.kind == Kind::text && n.op == "+") {
          out = ExprValue::of_text(a.text + b.text);
          return Status::Ok();
        }
        if (a.kind == Kind::number && b.kind == Kind::number) {
          const auto d =
              n.op == "+" ? Decimal::checked_add(a.number, b.number) : Decimal::checked_sub(a.number, b.number);
          if (!d) return out_of_range(expr);
          out = ExprValue::of_number(*d);
          return Status::Ok();
        }
        // The difference in days. An empty date is refused because it stands for no day to count
        // from.
        if (a.kind == Kind::date && b.kind == Kind::date && n.op == "-") {
          if (a.date.empty() || b.date.empty()) return type_error(expr, "odejmowanie pustej daty");
          out = ExprValue::of_number(Decimal(a.date.to_days() - b.date.to_days(), 0));
          return Status::Ok();
        }
        // The date has to be on the left; number + date falls through to the type error, and so
        // does an empty date. The bound on k also keeps -k from overflowing.
        if (a.kind == Kind::date && b.kind == Kind::number && !a.date.empty()) {
          const std::int64_t k = as_int(b);
          // Beyond ten thousand years no date is meant.
          if (k > kMaxDays || k < -kMaxDays) return out_of_range(expr);
          out = ExprValue::of_date(a.date.add_days(n.op == "+" ? k : -k));
          return Status::Ok();
        }
        return type_error(expr, "działanie " + n.op + " na wartościach różnych rodzajów");
      }
      if (n.op == "*" || n.op == "/") {
        if (a.kind != Kind::number || b.kind != Kind::number) return type_error(expr, n.op + " wymaga liczb");
        if (n.op == "*") {
          const auto d = Decimal::checked_mul(a.number, b.number);
          if (!d) return out_of_range(expr);
          out = ExprValue::of_number(*d);
        } else {
          // Tested separately so that the user sees division by zero and not a general
          // out-of-range message.
          if (b.number.is_zero()) return bad(expr, "dzielenie przez zero");
          // Six decimals are plenty for a command window.
          const auto d = Decimal::checked_div(a.number, b.number, 6);
          if (!d) return out_of_range(expr);
          out = ExprValue::of_number(*d);
        }
        return Status::Ok();
      }
      // Comparisons.
      if (a.kind != b.kind) return type_error(expr, "porównanie wartości różnych rodzajów");
      bool r = false;
      if (n.op == "=") {
        // The left text only has to begin with the right one: a field holding "KOWALSKI" satisfies
        // = "KOW". The order of the operands therefore matters, and <> below is the exact
        // opposite.
        r = a.kind == Kind::text ? text_equal_prefix(a.text, b.text) : compare_values(a, b) == 0;
      } else if (n.op == "==") {
        // Compares whole texts but ignores trailing blanks, so a padded field "AB   " equals "AB"
        // while "ABC" does not.
        r = a.kind == Kind::text ? rtrim(a.text) == rtrim(b.text) : compare_values(a, b) == 0;
      } else if (n.op == "<>") {
        r = a.kind == Kind::text ? !text_equal_prefix(a.text, b.text) : compare_values(a, b) != 0;
      } else {
        // Ordering uses the full texts, with neither the prefix rule nor trimming. "ABC" is thus
        // both = "AB" and > "AB". The last alternative is >=, the only operator left at this
        // point.
        int c = compare_values(a, b);
        r = n.op == "<" ? c < 0 : n.op == "<=" ? c <= 0 : n.op == ">" ? c > 0 : c >= 0;
      }
      out = ExprValue::of_logical(r);
      return Status::Ok();
    }
    case ExprNode::Type::call: break;
  }
  // Functions.
  bool done = false;
  // Must come before the arguments are evaluated below, because IIF() may evaluate only one of its
  // branches. If done stays false, nothing has been evaluated yet.
  Status xs = eval_extra(n, rec, expr, out, done);
  if (done) return xs;
  std::vector<ExprValue> v(n.args.size());
  for (std::size_t i = 0; i < n.args.size(); ++i) {
    Status s = eval_node(*n.args[i], rec, expr, v[i]);
    if (!s.ok()) return s;
  }
  // Checks the index as well as the kind, so it is false for an optional argument that was not
  // given.
  auto need = [&](std::size_t i, Kind k) { return i < v.size() && v[i].kind == k; };
  const std::string& f = n.op;
  if (f == "str") {
    if (!need(0, Kind::number) || (v.size() > 1 && !need(1, Kind::number)) || (v.size() > 2 && !need(2, Kind::number)))
      return type_error(expr, "STR() wymaga liczb");
    int w = v.size() > 1 ? static_cast<int>(as_int(v[1])) : 10;
    int d = v.size() > 2 ? static_cast<int>(as_int(v[2])) : 0;
    // key_parts() applies the same limits and defaults; they must change together or the shortcut
    // for keys would differ from this result.
    if (w < 1 || w > 255 || d < 0 || d > 15) return bad(expr, "niewłaściwa szerokość w STR()");
    out = ExprValue::of_text(str_of(v[0].number, w, d));
    return Status::Ok();
  }
  if (f == "val") {
    if (!need(0, Kind::text)) return type_error(expr, "VAL() wymaga tekstu");
    // Text that is not a number gives 0, not an error.
    auto d = Decimal::parse(trim(v[0].text));
    out = ExprValue::of_number(d ? *d : Decimal(0, 0));
    return Status::Ok();
  }
  if (f == "dtoc" || f == "dtos") {
    Date d;
    if (need(0, Kind::date))
      d = v[0].date;
    else if (need(0, Kind::datetime))
      d = v[0].datetime.date();
    else
      return type_error(expr, "DTOC()/DTOS() wymaga daty");
    out = ExprValue::of_text(f == "dtoc" ? d.to_text_padded() : d.to_dbf());
    return Status::Ok();
  }
  if (f == "empty") {
    // Blank text, zero, an empty date or time, and false all count as empty.
    bool e = false;
    switch (v[0].kind) {
      case Kind::text: e = trim(v[0].text).empty(); break;
      case Kind::number: e = v[0].number.is_zero(); break;
      case Kind::date: e = v[0].date.empty(); break;
      case Kind::datetime: e = v[0].datetime.empty(); break;
      case Kind::logical: e = !v[0].logical; break;
    }
    out = ExprValue::of_logical(e);
    return Status::Ok();
  }
  // All functions from here on work on text. The ones that accept another kind have to be handled
  // above this line.
  if (!need(0, Kind::text)) return type_error(expr, upper_utf8(f) + "() wymaga tekstu");
  const std::string& t = v[0].text;
  if (f == "upper")
    out = ExprValue::of_text(upper_cp1250(t));
  else if (f == "lower") {
    // Lower case is needed only for ASCII in a command window; Polish letters stay.
    std::string r = t;
    for (char& c : r)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out = ExprValue::of_text(r);
  } else if (f == "trim" || f == "rtrim")
    out = ExprValue::of_text(rtrim(t));
  else if (f == "ltrim")
    out = ExprValue::of_text(ltrim(t));
  else if (f == "alltrim")
    out = ExprValue::of_text(trim(t));
  else if (f == "left" || f == "right") {
    if (!need(1, Kind::number)) return type_error(expr, "LEFT()/RIGHT() wymaga liczby znaków");
    // A negative count becomes 0 and one beyond the text is cut to its length. RIGHT("abc", 2)
    // starts at 3 - 2 = 1 and gives "bc"; LEFT("abc", 5) gives "abc".
    std::int64_t k = std::max<std::int64_t>(0, as_int(v[1]));
    std::size_t kk = std::min<std::size_t>(static_cast<std::size_t>(k), t.size());
    out = ExprValue::of_text(f == "left" ? t.substr(0, kk) : t.substr(t.size() - kk));
  } else if (f == "substr") {
    if (!need(1, Kind::number) || (v.size() > 2 && !need(2, Kind::number)))
      return type_error(expr, "SUBSTR() wymaga liczb");
    // Positions count from 1, and a start below 1 is taken as 1. SUBSTR("abcdef", 3, 2) starts at
    // offset 2 and gives "cd". A start past the end is limited to the text's size, giving empty
    // text where substr() would throw.
    std::int64_t st = as_int(v[1]);
    if (st < 1) st = 1;
    std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(st - 1), t.size());
    std::size_t len =
        v.size() > 2 ? static_cast<std::size_t>(std::max<std::int64_t>(0, as_int(v[2]))) : std::string::npos;
    out = ExprValue::of_text(t.substr(from, len));
  }
  return Status::Ok();
}

// Where the evaluation of the current thread's expression failed first (the innermost node).
thread_local std::size_t* t_error_pos = nullptr;

Status eval_node(const ExprNode& n, std::string_view rec, const std::string& expr, ExprValue& out) {
  Status s = eval_node_impl(n, rec, expr, out);
  // A child returns before its parent, so the innermost failing node writes first; the test for
  // kNoPos keeps its parents from overwriting it.
  if (!s.ok() && t_error_pos != nullptr && *t_error_pos == kNoPos) *t_error_pos = n.pos;
  return s;
}

// The functions added for typed expressions: iif() evaluates only the branch it takes; the others
// take their arguments evaluated. `done` false: not one of them.
Status eval_extra(const ExprNode& n, std::string_view rec, const std::string& expr, ExprValue& out, bool& done) {
  // Every function handled below must be listed here. A name missing from the list is passed back
  // to eval_node_impl as not done.
  static const char* const names[] = {"iif",   "year",      "month", "day", "ctod", "len",
                                      "space", "replicate", "at",    "abs", "int",  "round"};
  done = false;
  for (const char* name : names) done = done || n.op == name;
  if (!done) return Status::Ok();
  const std::string& f = n.op;
  if (f == "iif") {
    ExprValue c;
    Status s = eval_node(*n.args[0], rec, expr, c);
    if (!s.ok()) return s;
    if (c.kind != Kind::logical) return type_error(expr, "IIF() wymaga warunku logicznego");
    // The branch not taken is never evaluated, so its errors do not show and the two branches may
    // give different kinds of value.
    return eval_node(*n.args[c.logical ? 1 : 2], rec, expr, out);
  }
  std::vector<ExprValue> v(n.args.size());
  for (std::size_t i = 0; i < n.args.size(); ++i) {
    Status s = eval_node(*n.args[i], rec, expr, v[i]);
    if (!s.ok()) return s;
  }
  // No index check here, unlike need() in eval_node_impl: the parser has fixed the argument
  // counts, and a second argument is looked at only for functions that have one.
  auto is = [&](std::size_t i, Kind k) { return v[i].kind == k; };
  if (f == "year" || f == "month" || f == "day") {
    Date d;
    if (is(0, Kind::date))
      d = v[0].date;
    else if (is(0, Kind::datetime))
      d = v[0].datetime.date();
    else
      return type_error(expr, upper_utf8(f) + "() wymaga daty");
    // An empty date gives 0 for all three parts.
    const int part = d.empty() ? 0 : f == "year" ? d.year() : f == "month" ? d.month() : d.day();
    out = ExprValue::of_number(Decimal(part, 0));
    return Status::Ok();
  }
  if (f == "ctod") {
    if (!is(0, Kind::text)) return type_error(expr, "CTOD() wymaga tekstu");
    // Text that is not a date gives an empty date, not an error.
    auto d = Date::parse(trim(v[0].text));
    out = ExprValue::of_date(d ? *d : Date());
    return Status::Ok();
  }
  if (f == "len") {
    if (!is(0, Kind::text)) return type_error(expr, "LEN() wymaga tekstu");
    // Counts bytes, which equals characters in code page 1250, and includes trailing blanks.
    out = ExprValue::of_number(Decimal(static_cast<std::int64_t>(v[0].text.size()), 0));
    return Status::Ok();
  }
  if (f == "space" || f == "replicate") {
    // Index of the repeat count: the first argument of SPACE(), the second of REPLICATE().
    const std::size_t k = f == "space" ? 0 : 1;
    if (!is(k, Kind::number) || (f == "replicate" && !is(0, Kind::text)))
      return type_error(expr, upper_utf8(f) + "() wymaga " + (f == "space" ? "liczby" : "tekstu i liczby"));
    const std::int64_t times = as_int(v[k]);
    const std::string unit = f == "space" ? std::string(" ") : v[0].text;
    // The result may have at most 65535 bytes. An empty unit is counted as one byte; otherwise its
    // product would be 0 and any number of repeats would pass into the loop below.
    if (times < 0 || static_cast<std::uint64_t>(times) * std::max<std::size_t>(1, unit.size()) > 65535)
      return bad(expr, "niewłaściwa długość w " + upper_utf8(f) + "()");
    std::string r;
    for (std::int64_t i = 0; i < times; ++i) r += unit;
    out = ExprValue::of_text(std::move(r));
    return Status::Ok();
  }
  if (f == "at") {
    if (!is(0, Kind::text) || !is(1, Kind::text)) return type_error(expr, "AT() wymaga tekstów");
    // The text sought comes first, and the result counts from 1: AT("c", "abc") is 3. Zero means
    // not found. Empty text is handled apart because find() would report it at the start.
    const std::size_t p = v[0].text.empty() ? std::string::npos : v[1].text.find(v[0].text);
    out = ExprValue::of_number(Decimal(p == std::string::npos ? 0 : static_cast<std::int64_t>(p) + 1, 0));
    return Status::Ok();
  }
  // abs, int, round: numbers only.
  if (!is(0, Kind::number) || (f == "round" && !is(1, Kind::number)))
    return type_error(expr, upper_utf8(f) + "() wymaga liczby");
  const Decimal& x = v[0].number;
  if (f == "abs") {
    // Only a negative number is negated, and a negation that does not fit becomes an error.
    const auto a = x.units() < 0 ? x.checked_negated() : std::optional<Decimal>(x);
    if (!a) return out_of_range(expr);
    out = ExprValue::of_number(*a);
  } else if (f == "int") {
    std::int64_t u = x.units();
    // Drops one decimal digit per turn: 12.75 is held as 1275 with scale 2 and ends as 12, and
    // -12.75 as -12.
    for (int i = 0; i < x.scale(); ++i) u /= 10;  // towards zero, as xBase's INT()
    out = ExprValue::of_number(Decimal(u, 0));
  } else {
    const std::int64_t d = as_int(v[1]);
    if (d < 0 || d > 15) return bad(expr, "niewłaściwa liczba miejsc w ROUND()");
    const auto r = x.checked_rescaled(static_cast<int>(d));
    if (!r) return out_of_range(expr);
    out = ExprValue::of_number(*r);
  }
  return Status::Ok();
}

}  // namespace

// Reads one field without an expression. A record that ends before the field is decoded as if the
// field were all spaces, whereas evaluating a field node in the same case fails.
ExprValue field_value(std::string_view record, const RecordLayout& layout, int field) {
  const auto off = static_cast<std::size_t>(layout.offset(field));
  const auto width = static_cast<std::size_t>(layout.field(field).width);
  if (record.size() < off + width)
    return decode_field(std::string(width, ' '), layout.field(field).type, layout.field(field).decimals);
  return decode_field(record.substr(off, width), layout.field(field).type, layout.field(field).decimals);
}

namespace {

// The parts of a key of the plain form (see KeyExpr::KeyPart); false for any other expression.
bool key_parts(const ExprNode& n, std::vector<KeyExpr::KeyPart>& out) {
  // Flattens a chain of plus signs from left to right. Each accepted part gives text, so the plus
  // always means joining; a bare numeric field is refused because there it would mean addition.
  // After a refusal, out may hold some parts, and the caller must discard them.
  if (n.type == ExprNode::Type::binary && n.op == "+" && n.args.size() == 2)
    return key_parts(*n.args[0], out) && key_parts(*n.args[1], out);
  if (n.type == ExprNode::Type::field && n.ftype == FieldType::character) {
    out.push_back({n.offset, n.width, false, 0, 0, 0});
    return true;
  }
  if (n.type != ExprNode::Type::call || n.op != "str" || n.args.empty() || n.args.size() > 3) return false;
  const ExprNode& f = *n.args[0];
  if (f.type != ExprNode::Type::field || f.ftype != FieldType::numeric) return false;
  int wd[2] = {10, 0};  // STR()'s defaults
  for (std::size_t i = 1; i < n.args.size(); ++i) {
    const ExprNode& a = *n.args[i];
    // Width and decimals have to be constants, since they are stored once for all records.
    if (a.type != ExprNode::Type::literal || a.value.kind != Kind::number) return false;
    wd[i - 1] = static_cast<int>(as_int(a.value));
  }
  // Values outside STR()'s limits are left to the evaluator, which reports the error.
  if (wd[0] < 1 || wd[0] > 255 || wd[1] < 0 || wd[1] > 15) return false;
  out.push_back({f.offset, f.width, true, f.decimals, wd[0], wd[1]});
  return true;
}

}  // namespace

// Defined here and not in the header because destroying or moving root_ needs the complete
// ExprNode, which only this file defines.
KeyExpr::KeyExpr() = default;
KeyExpr::~KeyExpr() = default;
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;

// Without a scope, just the record's fields and the built-in functions are known.
Status KeyExpr::parse(std::string_view text, const RecordLayout& layout, KeyExpr& out) {
  return parse(text, layout, out, nullptr, nullptr);
}

// The result is assigned only after the whole text has parsed, so a failure leaves the previous
// content of out intact. Blank text fails before parsing starts, and error_pos then stays kNoPos.
Status KeyExpr::parse(std::string_view text, const RecordLayout& layout, KeyExpr& out, ExprScope* scope,
                      std::size_t* error_pos) {
  if (error_pos != nullptr) *error_pos = kNoPos;
  if (trim(text).empty()) return bad(text, "puste wyrażenie");
  Parser p(text, layout, scope);
  NodeP root;
  Status s = p.parse(root);
  if (!s.ok()) {
    if (error_pos != nullptr) *error_pos = p.error_pos();
    return s;
  }
  // An own copy, because the caller's text may be gone when a later evaluation needs it for a
  // message.
  out.text_ = std::string(text);
  out.root_ = std::move(root);
  out.parts_.clear();
  // Clears what a partial match left behind. An empty list tells eval_key() to evaluate the tree
  // instead.
  if (!key_parts(*out.root_, out.parts_)) out.parts_.clear();
  return Status::Ok();
}

Status KeyExpr::eval(std::string_view record, ExprValue& out) const {
  // True for an object that was never parsed or has been moved from.
  if (!root_) return bad(text_, "puste wyrażenie");
  return eval_node(*root_, record, text_, out);
}

Status KeyExpr::eval(std::string_view record, ExprValue& out, std::size_t* error_pos) const {
  if (error_pos != nullptr) *error_pos = kNoPos;
  // The previous pointer is put back afterwards, so an evaluation started from within another on
  // the same thread, for example by a scope's function, does not disturb the outer one's position.
  std::size_t* const outer = t_error_pos;
  t_error_pos = error_pos;
  Status s = eval(record, out);
  t_error_pos = outer;
  return s;
}

// Gives the key as bytes. Expressions with a parts list are assembled straight from the record;
// the rest are evaluated and their value is turned into text by kind. Both ways must agree byte
// for byte, or a key would depend on the path taken.
Status KeyExpr::eval_key(std::string_view record, std::string& out) const {
  if (!parts_.empty()) {
    bool fits = true;
    // If the record is too short for any part, the ordinary evaluation takes over and reports the
    // error.
    for (const KeyPart& p : parts_) fits = fits && record.size() >= static_cast<std::size_t>(p.offset + p.width);
    if (fits) {
      // The same bytes as the whole expression gives: a field as its bytes, STR() of the field's
      // number (blank or unreadable: 0) as str_of() writes it.
      out.clear();
      for (const KeyPart& p : parts_) {
        const std::string_view b = record.substr(static_cast<std::size_t>(p.offset), static_cast<std::size_t>(p.width));
        if (!p.number) {
          out.append(b);
          continue;
        }
        // The engine's own layout is read in one pass; anything else by the general decoder.
        std::int64_t units = 0;
        if (decode_numeric_fixed(b, p.field_decimals, units)) {
          append_str(out, Decimal(units, p.field_decimals), p.str_width, p.str_decimals);
        } else {
          const auto d = decode_numeric(b, p.field_decimals);
          append_str(out, d ? *d : Decimal(0, p.field_decimals), p.str_width, p.str_decimals);
        }
      }
      return Status::Ok();
    }
  }
  ExprValue v;
  Status s = eval(record, v);
  if (!s.ok()) return s;
  switch (v.kind) {
    case Kind::text: out = std::move(v.text); break;
    // Right-aligned in 20 characters with the number's own decimals.
    case Kind::number: out = str_of(v.number, 20, v.number.scale()); break;
    case Kind::date: out = v.date.to_dbf(); break;
    case Kind::datetime: {
      out = v.datetime.date().to_dbf();
      int secs = v.datetime.seconds_of_day();
      // Adds the time as two digits each for hours, minutes and seconds: 3725 seconds become 1, 2
      // and 5, written "010205" after the date.
      for (int part : {secs / 3600, secs / 60 % 60, secs % 60}) {
        out += static_cast<char>('0' + part / 10);
        out += static_cast<char>('0' + part % 10);
      }
      break;
    }
    case Kind::logical: out = v.logical ? "T" : "F"; break;
  }
  return Status::Ok();
}

// For conditions. Only a logical value is accepted, with no conversion from numbers or text, and
// out is left unchanged on failure.
Status KeyExpr::eval_bool(std::string_view record, bool& out) const {
  ExprValue v;
  Status s = eval(record, v);
  if (!s.ok()) return s;
  if (v.kind != Kind::logical) return bad(text_, "warunek nie daje wartości logicznej");
  out = v.logical;
  return Status::Ok();
}

static bool node_reads(const ExprNode& n, std::size_t from, std::size_t to) {
  switch (n.type) {
    case ExprNode::Type::field: {
      const std::size_t a = static_cast<std::size_t>(n.offset), b = a + static_cast<std::size_t>(n.width);
      if (a < to && from < b) return true;
      break;
    }
    case ExprNode::Type::deleted:
      // DELETED() reads byte 0 only, so the range has to start there and not be empty.
      if (from == 0 && to > 0) return true;
      break;
    default: break;
  }
  // All operands are searched, including both branches of IIF(), so the answer covers whatever an
  // evaluation might read. Record bytes that a scope reads by itself are not counted.
  for (const auto& c : n.args)
    if (c && node_reads(*c, from, to)) return true;
  return false;
}

// An object without a parsed expression reads nothing.
bool KeyExpr::reads_bytes(std::size_t from, std::size_t to) const {
  return root_ != nullptr && node_reads(*root_, from, to);
}

}  // namespace irv::data
