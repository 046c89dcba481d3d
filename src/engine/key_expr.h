// The small expression language of index keys and filters, evaluated against one record:
//   field names (any letter case), text literals "..." or '...', numbers, .T. .F.
//   a + b       text concatenation, or the sum of two numbers
//   a - b       difference of two numbers
//   str(n, w)   a number as decimal text right-aligned in w characters (str(n, w, d) with d
//               decimals); "*" repeated w times when it does not fit, as xBase does
//   upper(t)    upper case, Polish letters included (Windows-1250)
//   left(t, n)  the first n characters;  right(t, n) the last n;  substr(t, s, n) from s (1-based)
//   trim(t)/rtrim(t) trailing blanks removed; ltrim(t) leading; alltrim(t) both
//   dtoc(d)     a date as year.month.day ("2024.03.14"; "    .  .  " when empty)
//   dtos(d)     a date as eight digits ("20240314"; eight blanks when empty)
//   val(t)      text to number;  empty(x)  blank text, zero, empty date;  deleted()
//   a = b       texts equal as far as the right-hand text reaches (a longer left-hand text that
//               begins with the right-hand one is equal; a shorter one is not); numbers, dates equal
//   a == b      exact equality (texts compared with trailing blanks ignored)
//   a # b, a <> b, a != b, <, <=, >, >=   (texts byte by byte in Windows-1250)
//   .and.  .or.  .not.  !   and parentheses
//   d1 - d2     days between two dates;  iif(c, a, b)  a or b, only the chosen one evaluated
//   year(d) month(d) day(d)   ctod(t) "2024.03.14" to a date (empty for anything else)
//   len(t) space(n) replicate(t, n) at(needle, t) abs(n) int(n) round(n, d)
// Expressions typed by a person (the command window) may also name what an ExprScope knows:
// memory and program variables, `alias->field` of other open tables, functions such as date().
// Texts are Windows-1250 bytes throughout, as the records hold them. One parsed expression may be
// evaluated many times; it refers to fields by their position in the layout it was parsed for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/status.h"
#include "engine/field_def.h"

namespace irv::data {

class RecordLayout;

// A value of an expression: text (Windows-1250 bytes), number, date, datetime or logical.
struct ExprValue {
  enum class Kind { text, number, date, datetime, logical };
  Kind kind = Kind::text;
  std::string text;
  Decimal number;
  Date date;
  DateTime datetime;
  bool logical = false;

  static ExprValue of_text(std::string s);
  static ExprValue of_number(Decimal d);
  static ExprValue of_date(Date d);
  static ExprValue of_datetime(DateTime d);
  static ExprValue of_logical(bool b);
};

struct ExprNode;

// Names and functions beyond a record's fields and the built-in functions, resolved once when
// an expression is parsed and asked for their values at every evaluation. The scope must outlive
// the expressions parsed with it.
class ExprScope {
 public:
  virtual ~ExprScope() = default;
  // A name that is no field of the layout (`alias` empty), or `alias->name`; both in lower case.
  // An id of the scope's choosing, or -1 when it is unknown (`error` may then say why).
  virtual int find_name(std::string_view alias, std::string_view name, std::string& error) = 0;
  // A function that is not built in, called with `argc` arguments: an id, or -1 when it is
  // unknown or takes another number of arguments (`error` says which).
  virtual int find_function(std::string_view name, int argc, std::string& error) = 0;
  virtual Status name_value(int id, ExprValue& out) = 0;
  virtual Status call(int id, const std::vector<ExprValue>& args, ExprValue& out) = 0;
};

// Where in the text of an expression a failure was found (0-based); npos when unknown.
inline constexpr std::size_t kNoPos = static_cast<std::size_t>(-1);

class KeyExpr {
 public:
  KeyExpr();
  ~KeyExpr();
  KeyExpr(KeyExpr&&) noexcept;
  KeyExpr& operator=(KeyExpr&&) noexcept;

  // Parses `text` for records of `layout`. Cond::invalid_argument with the reason in the detail
  // ("nieznane pole: NAZWA2", "oczekiwano ')'") for anything that does not parse or names an
  // unknown field or function; `out` is unchanged then.
  static Status parse(std::string_view text, const RecordLayout& layout, KeyExpr& out);
  // The same with the names and functions of `scope` (may be nullptr) and, on a failure, the
  // position of the offending token in `error_pos`.
  static Status parse(std::string_view text, const RecordLayout& layout, KeyExpr& out, ExprScope* scope,
                      std::size_t* error_pos);

  bool empty() const { return root_ == nullptr; }
  const std::string& text() const { return text_; }

  // Evaluates against a record's bytes (deletion flag first, as in the file).
  // Cond::invalid_argument for a type mismatch found only at run time (e.g. upper() of a number).
  Status eval(std::string_view record, ExprValue& out) const;
  // The same, giving on a failure the position of the part of the text that failed.
  Status eval(std::string_view record, ExprValue& out, std::size_t* error_pos) const;
  // The value as index key bytes: text as it is, a number as str(n, 20, its decimals), a date as
  // dtos, a logical as "T"/"F".
  Status eval_key(std::string_view record, std::string& out) const;
  // For filters: true when the value is the logical true. A non-logical result is
  // Cond::invalid_argument.
  Status eval_bool(std::string_view record, bool& out) const;
  // Whether the value can depend on record bytes [from, to) (byte 0 is the deletion mark, which
  // deleted() reads). An empty expression reads nothing.
  bool reads_bytes(std::size_t from, std::size_t to) const;

  // A key made only of character fields and STR() of numeric fields with a given width, joined
  // by '+' (the form of nearly every tag): each part read straight from the record's bytes.
  struct KeyPart {
    int offset = 0, width = 0;
    bool number = false;
    int field_decimals = 0, str_width = 0, str_decimals = 0;
  };

 private:
  std::string text_;
  std::unique_ptr<ExprNode> root_;
  std::vector<KeyPart> parts_;  // empty: the expression is evaluated as a whole
};

// The value of field `field` of a record of `layout` (its bytes, deletion flag first): text as
// its bytes, a number with the field's decimals (blank or unreadable: 0), a date, a datetime.
ExprValue field_value(std::string_view record, const RecordLayout& layout, int field);

// "as far as the right-hand text reaches" equality of two byte texts.
bool text_equal_prefix(std::string_view left, std::string_view right);

}  // namespace irv::data
