/*
 * Runs the commands of the command window on the open tables: it parses one line, acts on it and
 * appends the messages to a list of lines. Short commands finish inside start, which then answers
 * null; passes over records come back as a Job that the caller steps with a budget of records and
 * may stop between steps. REPLACE, DELETE and RECALL over a scope first collect their work in one
 * pass and write only after that pass has completed. Impl holds what the steps share: the command
 * text that error positions refer to, the remembered LOCATE, the pending writes and their results.
 * Those belong to one command at a time, so a job should be finished or dropped before the next
 * start.
 */
#include "console/interpreter.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/schema.h"
#include "engine/container.h"
#include "engine/dbf_record.h"
#include "engine/key_expr.h"

namespace irv::console {

using data::DbfTable;
using data::ExprValue;
using data::KeyExpr;

using Kind = ExprValue::Kind;

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The fields of KODY that hold passwords: the users' (kept hashed) and the service one. The
// command window neither shows nor changes them; the users' are set in "Kody dostępu".
bool is_secret_field(std::string_view lower_name) { return lower_name == "pasword" || lower_name == "wis_pass"; }
constexpr const char* kMsgSecretField =
    "hasła (pola PASWORD i WIS_PASS tabeli KODY) nie są w wierszu poleceń ani pokazywane, ani zmieniane; hasła "
    "użytkowników zmienia się w oknie \"Kody dostępu\"";

// Where an expression names a password field (outside its texts), npos when it does not.
std::size_t secret_mentioned(std::string_view e) {
  // Steps over whole words and whole texts, so the names count only where they stand as a word of
  // their own. For KODY->PASWORD it passes "KODY" and the arrow and answers 6, while wis_pass2 is
  // a different word and is let through.
  for (std::size_t i = 0; i < e.size();) {
    const char c = e[i];
    if (c == '"' || c == '\'' || c == '[') {
      // A text opened with "[" ends at "]"; the two quote marks end at themselves.
      const std::size_t end = e.find(c == '[' ? ']' : c, i + 1);
      // An unclosed text reaches to the end of the expression, so no name can follow it.
      if (end == npos) return npos;
      i = end + 1;
    } else if (word_char(c)) {
      std::size_t j = i;
      while (j < e.size() && word_char(e[j])) ++j;
      if (is_secret_field(lower(e.substr(i, j - i)))) return i;
      i = j;
    } else {
      ++i;
    }
  }
  return npos;
}

// The 1-based character position of a byte offset of UTF-8 text, for the messages.
std::size_t char_pos(std::string_view s, std::size_t byte) {
  // Counts the bytes before the offset that begin a character; UTF-8 continuation bytes have 10 as
  // their top bits and are passed over. In "ółw" the letter w stands at byte 4, two characters
  // begin before it, and the answer is 3.
  std::size_t n = 1;
  for (std::size_t i = 0; i < byte && i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// The program's aliases of the database tables, and the table each stands for.
const std::map<std::string, std::string>& db_aliases() {
  namespace d = data;
  static const std::map<std::string, std::string> m = {
      {d::baza::kAlias, d::baza::kName},          {d::krst::kAlias, d::krst::kName},
      {d::kody::kAlias, d::kody::kName},          {d::dzialy::kAlias, d::dzialy::kName},
      {d::obroty::kAlias, d::obroty::kName},      {d::odpisy::kAlias, d::odpisy::kName},
      {d::dokument::kAlias, d::dokument::kName},  {d::ulm::kAlias, d::ulm::kName},
      {d::wyp_lista::kAlias, d::wyp_lista::kName}};
  return m;
}

// The reverse lookup of db_aliases. A table without an alias of the program's own is opened under
// its own name.
std::string alias_for_table(const std::string& table) {
  for (const auto& [alias, t] : db_aliases())
    if (t == table) return alias;
  return table;
}

// A span [a, b) of the command text.
struct Span {
  std::size_t a = 0, b = 0;
  // The start may lie past the end, as trimmed can leave it; that counts as empty too.
  bool empty() const { return a >= b; }
};

// Scanning the command text: words, and keywords and commas outside texts and parentheses.
class Text {
 public:
  // Holds a view only. The commands build it over Impl::cmd, which must not be reassigned while
  // the Text is in use.
  explicit Text(std::string_view s) : s_(s) {}
  std::string_view str() const { return s_; }
  std::string_view of(Span sp) const { return s_.substr(sp.a, sp.b - sp.a); }

  std::size_t skip_ws(std::size_t p) const {
    while (p < s_.size() && std::isspace(static_cast<unsigned char>(s_[p]))) ++p;
    return p;
  }
  // skip_ws looks to the end of the whole text and not of the span, so a span of blanks alone can
  // come back with its start beyond its end.
  Span trimmed(Span sp) const {
    sp.a = skip_ws(sp.a);
    while (sp.b > sp.a && std::isspace(static_cast<unsigned char>(s_[sp.b - 1]))) --sp.b;
    return sp;
  }
  // The word (letters, digits, "_") at p after blanks; empty span when there is none.
  Span word(std::size_t p) const {
    p = skip_ws(p);
    std::size_t e = p;
    while (e < s_.size() && word_char(s_[e])) ++e;
    return {p, e};
  }
  std::string upper_word(Span sp) const { return upper_ascii(of(sp)); }

  // Top-level positions in [a, b) where one of `kws` stands as a whole word.
  std::vector<std::pair<std::size_t, std::string>> keywords(Span sp, std::initializer_list<const char*> kws) const {
    std::vector<std::pair<std::size_t, std::string>> r;
    walk(sp, [&](std::size_t i) {
      // walk offers every position, so those inside a word are passed over here. A word after "."
      // or ">" is part of an operator such as .AND. or the field of alias->field, and is not a
      // keyword either.
      if (!word_char(s_[i]) || (i > sp.a && (word_char(s_[i - 1]) || s_[i - 1] == '.' || s_[i - 1] == '>'))) return;
      std::size_t e = i;
      while (e < sp.b && word_char(s_[e])) ++e;
      const std::string w = upper_ascii(s_.substr(i, e - i));
      // A word followed by "(" or "->" is a function or an alias, not a keyword.
      const std::size_t n = skip_ws(e);
      if (n < sp.b && (s_[n] == '(' || (s_[n] == '-' && n + 1 < sp.b && s_[n + 1] == '>'))) return;
      for (const char* k : kws)
        if (w == k) r.emplace_back(i, w);
    });
    return r;
  }
  // The parts of [a, b) between top-level commas.
  std::vector<Span> commas(Span sp) const {
    // There is always one part more than there are top-level commas: "a, f(b, c)" gives two parts,
    // and an empty span gives one empty part. The parts keep their blanks, so callers trim them.
    std::vector<Span> r;
    std::size_t from = sp.a;
    walk(sp, [&](std::size_t i) {
      if (s_[i] == ',') {
        r.push_back({from, i});
        from = i + 1;
      }
    });
    r.push_back({from, sp.b});
    return r;
  }

 private:
  // Calls fn at every top-level position (outside quotes and parentheses).
  void walk(Span sp, const std::function<void(std::size_t)>& fn) const {
    // A quote closes only at the same mark, so the apostrophe in "it's" does not end the text.
    // Positions at parentheses are not offered themselves, and an unclosed quote hides all that
    // follows it.
    int depth = 0;
    char quote = 0;
    for (std::size_t i = sp.a; i < sp.b; ++i) {
      const char c = s_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (depth == 0 && c != '(' && c != ')') fn(i);
    }
  }
  std::string_view s_;
};

// A word matches a command given in full or shortened to at least four letters (DISP, REPL).
bool is_cmd(const std::string& w, const char* full) {
  const std::string f = full;
  if (w == f) return true;
  // The word is expected in upper case. DISP and DISPL match DISPLAY; DIS is too short, and DISK
  // differs in its fourth letter. A command of four letters or fewer can match only in full.
  return w.size() >= 4 && w.size() < f.size() && f.compare(0, w.size(), w) == 0;
}

std::string numbers_list(const std::vector<std::uint32_t>& v) {
  std::string r;
  // A long list is cut to 50 numbers: for 120 records the first 50 are written, followed by the
  // total of 120.
  const std::size_t shown = std::min<std::size_t>(v.size(), 50);
  for (std::size_t i = 0; i < shown; ++i) r += (i ? ", " : "") + std::to_string(v[i]);
  if (shown < v.size()) r += ", … (razem " + std::to_string(v.size()) + ")";
  return r;
}

// Pads on the left with blanks and does not cut: "7" in a width of 4 becomes three blanks and the
// digit, and a longer text comes back whole. The width is counted in bytes, which suits the
// numbers it is used for.
std::string right(std::string s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

// A field's value as LIST shows it in its column.
std::string field_shown(const ExprValue& v, const data::FieldDef& f) {
  switch (v.kind) {
    case Kind::text: return cp1250_to_utf8(v.text);
    // Numbers take the full width of the field, so that they line up below each other.
    case Kind::number: return right(v.number.to_string(), static_cast<std::size_t>(f.width));
    default: return ConsoleScope::shown(v);
  }
}

// What a command does to each record it goes over.
using Visit = std::function<bool(std::uint32_t recno, std::vector<std::string>& out)>;

}  // namespace

// Allows letters, digits and "_" only, up to 64 of them, after an optional .DBF ending in either
// case. BAZA.DBF passes; a dot elsewhere, a blank, a colon or a path separator is refused, so the
// name cannot lead out of the working folder.
bool safe_table_name(std::string_view name) {
  std::string_view base = name;
  if (base.size() > 4 && upper_ascii(base.substr(base.size() - 4)) == ".DBF") base.remove_suffix(4);
  if (base.empty() || base.size() > 64) return false;
  for (char c : base)
    if (!word_char(c)) return false;
  return true;
}

struct Interpreter::Impl {
  Impl(data::TableAccess& a, ProgramState& s, ConsoleScope& sc) : access(a), st(s), scope(sc) {}

  data::TableAccess& access;
  ProgramState& st;
  ConsoleScope& scope;
  // Lets expressions be compiled with no table open, so that ? 2 + 3 works in an empty area.
  const data::RecordLayout empty_layout{std::vector<data::FieldDef>{}};
  // Error positions are byte offsets into this text, also those reported by a job that is stepped
  // later.
  std::string cmd;  // the command being run
  // The last LOCATE, for CONTINUE: its table and condition.
  std::string locate_alias;
  // Shared with the scope of the running pass, and kept here after that pass has gone, since
  // CONTINUE needs it.
  std::shared_ptr<KeyExpr> locate_for;
  // The writes a command prepared over its records, run after the pass that prepared them, and
  // what became of them.
  std::unique_ptr<Job> pending_writes;
  // Filled by the steps of a ListJob and read by report_writes; each command that writes empties
  // both first, so the report does not carry over earlier records.
  std::vector<std::uint32_t> write_done, write_refused;

  void report_writes(std::vector<std::string>& out, const std::string& alias, const char* label) {
    // The current record may be one of those written: show it as it is now.
    if (DbfTable* t = access.table(alias); t != nullptr && !t->eof()) {
      const Status s = t->reload();
      if (!s.ok()) (void)access.report(s, data::OpKind::read, t->path(), "reload", "com_line", 0);
    }
    // Both lists empty means that the scope held no record, which is told apart from records that
    // were refused.
    if (write_done.empty() && write_refused.empty()) {
      out.push_back("Żaden rekord nie został zmieniony (żaden nie należy do zakresu).");
      return;
    }
    if (!write_done.empty())
      out.push_back(std::string(label) + " rekordy " + alias + " (" + std::to_string(write_done.size()) +
                    "): " + numbers_list(write_done) + ".");
    if (!write_refused.empty())
      out.push_back("Nie zmieniono rekordów (" + std::to_string(write_refused.size()) +
                    "), zajętych przez inne stanowisko albo niedostępnych: " + numbers_list(write_refused) + ".");
  }

  // ---- messages
  bool fail(std::vector<std::string>& out, std::size_t byte, const std::string& msg) {
    // Answers false in all cases, so that a check can be written as return fail(...); functions
    // that answer a job add ", nullptr" to it.
    out.push_back("Błąd (znak " + std::to_string(char_pos(cmd, byte)) + "): " + msg);
    return false;
  }

  DbfTable* table() { return access.table(); }
  const data::RecordLayout& layout() { return table() ? table()->layout() : empty_layout; }
  // The bytes expressions are evaluated on, whatever the state of the area: a single blank with no
  // table, a blank record at the end of the table, otherwise a copy of the current record. The
  // first byte of a DBF record is its deletion mark, and a blank there means not deleted.
  std::string record_bytes() {
    DbfTable* t = table();
    if (t == nullptr) return std::string(1, ' ');
    if (t->eof()) return std::string(static_cast<std::size_t>(t->record_length()), ' ');
    return t->current().bytes();
  }
  bool need_table(std::vector<std::string>& out, std::size_t at) {
    if (table() != nullptr) return true;
    return fail(out, at, "w bieżącym obszarze nie ma otwartej tabeli (USE nazwa)");
  }

  // Every expression a command takes from its text goes through here, so the password test stands
  // before the parser in one place. Positions found inside the expression are relative to its
  // trimmed start, and sp.a is added to make them positions in cmd.
  bool compile(Span sp, KeyExpr& e, std::vector<std::string>& out) {
    Text t(cmd);
    sp = t.trimmed(sp);
    if (sp.empty()) return fail(out, sp.a, "brak wyrażenia");
    if (const std::size_t at = secret_mentioned(t.of(sp)); at != std::string::npos)
      return fail(out, sp.a + at, kMsgSecretField);
    std::size_t at = data::kNoPos;
    const Status s = KeyExpr::parse(t.of(sp), layout(), e, &scope, &at);
    // On success e is ready for eval, which needs the same start of the expression as its base to
    // report errors in the right place.
    if (s.ok()) return true;
    return fail(out, sp.a + (at == data::kNoPos ? 0 : at), "błąd w wyrażeniu: " + s.detail());
  }
  // base is where the expression begins in cmd: an error at byte 5 of an expression that begins at
  // byte 2 is reported for byte 7. Without a position of its own the error points to the
  // beginning.
  bool eval(const KeyExpr& e, std::size_t base, const std::string& bytes, ExprValue& v, std::vector<std::string>& out) {
    std::size_t at = data::kNoPos;
    const Status s = e.eval(bytes, v, &at);
    if (s.ok()) return true;
    return fail(out, base + (at == data::kNoPos ? 0 : at), s.detail());
  }
  bool eval_bool(const KeyExpr& e, std::size_t base, const std::string& bytes, bool& r, std::vector<std::string>& out) {
    ExprValue v;
    if (!eval(e, base, bytes, v, out)) return false;
    // A condition of another kind is an error rather than false, so a mistyped FOR stops the pass
    // instead of skipping every record.
    if (v.kind != Kind::logical) return fail(out, base, "warunek FOR musi dawać wartość logiczną");
    r = v.logical;
    return true;
  }

  // ---- the scope clauses: FOR, ALL, NEXT n, REST
  struct Scope {
    bool given = false;      // any clause at all
    bool all = false;        // from the top
    std::int64_t next = -1;  // records from the current one; -1: no limit
    std::shared_ptr<KeyExpr> cond;
    std::size_t cond_pos = 0;
    Span head;  // what stands before the clauses
  };
  // Splits a span into the head, which is the list of fields or expressions, and the clauses after
  // it. default_all decides what happens without a clause: true for LIST, COUNT, SUM and LOCATE,
  // false for DISPLAY, REPLACE, DELETE and RECALL, which then look at sc.given and keep to the
  // current record.
  bool parse_scope(Span sp, Scope& sc, std::vector<std::string>& out, bool default_all) {
    Text t(cmd);
    auto kws = t.keywords(sp, {"FOR", "ALL", "NEXT", "REST"});
    // With no clause the whole span is the head.
    sc.head = {sp.a, kws.empty() ? sp.b : kws.front().first};
    sc.all = default_all;
    for (std::size_t i = 0; i < kws.size(); ++i) {
      const auto& [p, k] = kws[i];
      // The argument of a clause runs up to the next keyword: in NEXT 5 FOR ilosc > 1 the argument
      // of NEXT is "5" and that of FOR is the rest.
      const Span arg = t.trimmed({p + k.size(), i + 1 < kws.size() ? kws[i + 1].first : sp.b});
      sc.given = true;
      if (k == "FOR") {
        sc.cond = std::make_shared<KeyExpr>();
        sc.cond_pos = arg.a;
        if (!compile(arg, *sc.cond, out)) return false;
        // FOR without a count goes over the whole table. With NEXT the pass starts at the current
        // record, whichever of the two is written first, since NEXT clears the flag again below.
        if (sc.next < 0) sc.all = true;
      } else if (k == "ALL" || k == "REST") {
        if (!arg.empty()) return fail(out, arg.a, "nieoczekiwany tekst po " + k);
        sc.all = k == "ALL";
        if (k == "REST") sc.next = -1;
      } else {  // NEXT n
        KeyExpr e;
        ExprValue v;
        // The count is an expression, evaluated once on the current record before the pass begins.
        if (!compile(arg, e, out) || !eval(e, arg.a, record_bytes(), v, out)) return false;
        if (v.kind != Kind::number || v.number.units() < 0) return fail(out, arg.a, "NEXT wymaga liczby rekordów");
        // NEXT 0 is accepted and visits no record.
        sc.next = v.number.rescaled(0).units();
        sc.all = false;
      }
    }
    return true;
  }

  using Finish = std::function<void(std::vector<std::string>&, bool completed)>;

  // A pass over records that ends once, by itself or when stopped, with its `finish`.
  class PassJob : public Job {
   public:
    // The finish function is called at most once and is told whether the pass reached its end.
    // That flag is what keeps a stopped or failed pass from being followed by writes.
    explicit PassJob(Finish finish) : finish_(std::move(finish)) {}
    void stop(std::vector<std::string>& out) override {
      out.push_back("Przerwano na życzenie.");
      done(out, false);
    }

   protected:
    bool done(std::vector<std::string>& out, bool completed) {
      if (finish_) finish_(out, completed);
      // Dropping the function guards against a second call and releases what it captured. The
      // answer is always true, so that a step can end with return done(...).
      finish_ = nullptr;
      return true;
    }

   private:
    Finish finish_;
  };

  // ---- a pass over the current table in its order, by steps
  class ScanJob : public PassJob {
   public:
    // The alias is taken when the job is made, so the pass stays with its table even if another
    // area is selected between two steps.
    ScanJob(Impl& impl, Scope sc, Visit visit, Finish finish)
        : PassJob(std::move(finish)), impl_(impl), sc_(std::move(sc)), visit_(std::move(visit)),
          alias_(impl.access.alias_of(impl.access.current_slot())) {}

    bool step(std::vector<std::string>& out, int budget) override {
      // Looked up afresh at each step, because the table may have been closed since the last one.
      // In that case the job ends without its finish function, and a ChainJob finds no writes to
      // go on with.
      DbfTable* t = impl_.access.table(alias_);
      if (t == nullptr) {
        impl_.fail(out, 0, "tabela została zamknięta");
        return true;
      }
      if (!started_) {
        started_ = true;
        // The move to the top waits for the first step; a job that is made but not stepped leaves
        // the record pointer alone.
        if (sc_.all && !impl_.access.go_top(alias_)) return done(out, false);
      }
      // The budget limits the records looked at in one step, matching or not, so the caller gets
      // control back at a steady rate even when few records satisfy the condition.
      for (int i = 0; i < budget; ++i) {
        // Also catches NEXT 0, before any record is visited.
        if (impl_.access.eof(alias_) || left_ == 0) return done(out, true);
        bool take = true;
        if (sc_.cond && !impl_.eval_bool(*sc_.cond, sc_.cond_pos, t->current().bytes(), take, out))
          return done(out, false);
        // A visit that answers false has already written its message; the pass then ends as not
        // completed.
        if (take && !visit_(impl_.access.recno(alias_), out)) return done(out, false);
        // Tested before the skip, so that the record pointer stays on the record LOCATE has found.
        if (stop_now_) return done(out, true);
        // NEXT counts the records passed over and not those that satisfy FOR: NEXT 10 FOR ...
        // looks at ten records at most.
        if (left_ > 0) --left_;
        // Ends before moving on, so after NEXT 3 the current record is the third one visited and
        // not the one after it.
        if (left_ == 0) return done(out, true);
        if (!impl_.access.skip(1, alias_)) return done(out, true);
      }
      return false;
    }
    // The visit asks to end the pass after the current record (LOCATE).
    void stop_after_this() { stop_now_ = true; }

   private:
    Impl& impl_;
    Scope sc_;
    Visit visit_;
    std::string alias_;
    bool started_ = false;
    bool stop_now_ = false;
    // Takes its value from sc_, so it has to stay declared after it. The value -1 is not counted
    // down and means no limit.
    std::int64_t left_ = sc_.next;
  };

  // A job that runs a list of prepared steps (the writes of REPLACE, DELETE, RECALL).
  class ListJob : public Job {
   public:
    // Knows only the number of items; one is called with each index from 0 and has to record the
    // result itself, since it has no way to report a failure.
    ListJob(std::size_t count, std::function<void(std::size_t)> one,
            std::function<void(std::vector<std::string>&, bool)> finish)
        : count_(count), one_(std::move(one)), finish_(std::move(finish)) {}
    bool step(std::vector<std::string>& out, int budget) override {
      // The position is kept between steps, so each item is run once. With a count of 0 the first
      // step goes straight to finish_, which then reports that nothing was in the scope.
      for (int i = 0; i < budget && next_ < count_; ++i) one_(next_++);
      if (next_ < count_) return false;
      finish_(out, true);
      return true;
    }
    void stop(std::vector<std::string>& out) override {
      // Items already run are not undone. With 10 prepared and 4 run, 6 are reported as left
      // alone, and finish_ still reports on the 4.
      out.push_back("Przerwano na życzenie; pozostałych rekordów (" + std::to_string(count_ - next_) +
                    ") nie zmieniono.");
      finish_(out, false);
    }

   private:
    std::size_t count_;
    std::size_t next_ = 0;
    std::function<void(std::size_t)> one_;
    std::function<void(std::vector<std::string>&, bool)> finish_;
  };

  // A pass that prepares writes, followed by the writes it left in pending_writes.
  class ChainJob : public Job {
   public:
    // Joins the preparing pass and the writes into one job for the caller. The first job leaves
    // the second in pending_writes through its finish function, and only when it has completed.
    ChainJob(Impl& impl, std::unique_ptr<Job> first) : impl_(impl), cur_(std::move(first)) {}
    bool step(std::vector<std::string>& out, int budget) override {
      if (!cur_->step(out, budget)) return false;
      // Without pending writes the pass failed or its table was closed, and the whole job is over.
      // second_ marks that the writes themselves have ended.
      if (second_ || !impl_.pending_writes) return true;
      // The pass is replaced only here, after its step has returned, because pending_writes was
      // filled from inside that step.
      cur_ = std::move(impl_.pending_writes);
      second_ = true;
      return false;
    }
    // Stopping during the pass means that nothing is written; stopping during the writes leaves
    // those already made in place.
    void stop(std::vector<std::string>& out) override { cur_->stop(out); }

   private:
    Impl& impl_;
    std::unique_ptr<Job> cur_;
    bool second_ = false;
  };

  // RECALL's pass: the record numbers of the file, since no read in an order sees a record
  // marked deleted.
  class RawJob : public PassJob {
   public:
    // chosen is shared with the finish function, which makes the list of writes from the record
    // numbers collected here.
    RawJob(Impl& impl, Scope sc, std::shared_ptr<std::vector<std::uint32_t>> chosen, Finish finish)
        : PassJob(std::move(finish)), impl_(impl), sc_(std::move(sc)), chosen_(std::move(chosen)),
          alias_(impl.access.alias_of(impl.access.current_slot())) {}
    bool step(std::vector<std::string>& out, int budget) override {
      DbfTable* t = impl_.access.table(alias_);
      if (t == nullptr) return done(out, false);
      // Read at the first step and then kept, so records added while the pass runs are not looked
      // at.
      if (count_ == 0 && !t->raw_count(count_).ok()) return done(out, false);
      data::Record rec;
      for (int i = 0; i < budget; ++i) {
        // Record numbers begin at 1, hence the increment before the test. With 3 records, 1 to 3
        // are read and 4 ends the pass.
        if (++recno_ > count_) return done(out, true);
        const Status s = t->read(recno_, rec, true);
        if (!s.ok()) {
          (void)impl_.access.report(s, data::OpKind::read, t->path(), "recall", "com_line", 0);
          return done(out, false);
        }
        // Records that are not marked deleted have nothing to take back, and they are skipped
        // before the condition is evaluated.
        if (!rec.deleted()) continue;
        bool take = true;
        if (sc_.cond && !impl_.eval_bool(*sc_.cond, sc_.cond_pos, rec.bytes(), take, out)) return done(out, false);
        if (take) chosen_->push_back(recno_);
      }
      return false;
    }

   private:
    Impl& impl_;
    Scope sc_;
    std::shared_ptr<std::vector<std::uint32_t>> chosen_;
    std::string alias_;
    std::uint32_t count_ = 0, recno_ = 0;
  };

  // Runs a job to its end (for commands started and finished at once, and for run()).
  static void finish(std::unique_ptr<Job>& job, std::vector<std::string>& out) {
    // A null job, from a command that was done at once, passes straight through. The loop has no
    // way to be stopped, so it suits callers that can wait for the whole pass.
    while (job && !job->step(out, 1000)) {}
    job.reset();
  }

  // ---- the commands
  std::unique_ptr<Job> start(std::vector<std::string>& out);
  // The cmd_ functions answer a job that still has to be stepped, or null when the command is
  // finished or was refused; in both cases of null the lines are already in out.
  std::unique_ptr<Job> cmd_use(Span rest, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_go(Span rest, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_list(Span rest, bool display, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_count_sum(Span rest, bool sum, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_locate(Span rest, bool cont, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_replace(Span rest, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_delete(Span rest, bool recall, std::vector<std::string>& out);
  std::unique_ptr<Job> cmd_store(std::size_t name_at, std::string name, Span expr, std::vector<std::string>& out);
  void show_position(std::vector<std::string>& out);
  void structure(std::vector<std::string>& out);
  void help(std::vector<std::string>& out);
};

void Interpreter::Impl::show_position(std::vector<std::string>& out) {
  DbfTable* t = table();
  if (t == nullptr) return;
  if (access.eof())
    out.push_back("Koniec tabeli (EOF), rekord " + std::to_string(access.recno()));
  else
    out.push_back("Rekord " + std::to_string(access.recno()) + (access.bof() ? " (początek tabeli)" : ""));
}

void Interpreter::Impl::structure(std::vector<std::string>& out) {
  // Used without a test for null: the caller has to make sure with need_table that a table is
  // open.
  DbfTable* t = table();
  // Stays 0 if the count cannot be read; the structure is still shown.
  std::uint32_t n = 0;
  (void)t->raw_count(n);
  out.push_back("Struktura tabeli: " + t->file_name() + ", alias " + access.alias_of(access.current_slot()));
  out.push_back("Liczba rekordów: " + std::to_string(n) +
                (t->exclusive() ? ", otwarta na wyłączność" : ", otwarta wspólnie"));
  out.push_back("Pole  Nazwa       Typ  Szer.  Dz.");
  int i = 0;
  for (const auto& f : t->fields()) {
    ++i;
    std::string name = upper_ascii(f.name);
    // Pads the name to 12 characters, so that the type stands under its heading.
    name.resize(12, ' ');
    out.push_back(right(std::to_string(i), 4) + "  " + name + static_cast<char>(f.type) + "   " +
                  right(std::to_string(f.width), 5) + "  " + right(std::to_string(f.decimals), 3));
  }
  out.push_back("** Razem **  długość rekordu " + std::to_string(t->record_length()));
  // Tags are numbered from 1, and these are the numbers SET ORDER TO and USE ... ORDER take; order
  // 0 is the order of the records.
  for (int k = 1; k <= t->tag_count(); ++k) {
    const data::TagInfo tag = t->tag(k);
    out.push_back("Indeks " + std::to_string(k) + ": " + tag.name + "  " + tag.key +
                  (tag.filter.empty() ? "" : "  FOR " + tag.filter) + (t->order() == k ? "  (bieżący)" : ""));
  }
}

void Interpreter::Impl::help(std::vector<std::string>& out) {
  static const char* const lines[] = {
      "Polecenia (słowa można skracać do czterech liter, wielkość liter bez znaczenia):",
      "  USE tabela [ALIAS nazwa] [ORDER n] [EXCLUSIVE]   otwiera tabelę folderu roboczego (BAZA, KRST, KODY, DZ, OBR, "
      "ODP, DOK, ULM, WPL albo nazwa pliku)",
      "  USE                                         zamyka tabelę bieżącego obszaru",
      "  SELECT n | alias      CLOSE ALL",
      "  GO TOP | BOTTOM | n   SKIP [n]   SEEK wyrażenie   LOCATE FOR warunek   CONTINUE   SET ORDER TO n",
      "  ? wyrażenie[, wyrażenie...]",
      "  DISPLAY [pola] [zakres]   LIST [pola] [zakres]   DISPLAY STRUCTURE",
      "  COUNT [zakres]   SUM pole[, pole...] [zakres]",
      "  REPLACE pole WITH wyrażenie [, pole WITH wyrażenie...] [zakres]",
      "  DELETE [zakres]   RECALL [zakres]   PACK   REINDEX   (PACK i REINDEX wymagają USE ... EXCLUSIVE)",
      "  STORE wyrażenie TO nazwa      nazwa = wyrażenie",
      "  zakres: ALL | NEXT n | REST | FOR warunek (bez zakresu: DISPLAY, REPLACE, DELETE i RECALL działają na "
      "bieżącym rekordzie)",
      "Wyrażenia: pola, alias->pole, zmienne, \"teksty\", liczby, daty (CTOD(\"2024.03.14\")), .T. .F.,",
      "  + - * /  = == <> # < <= > >=  .AND. .OR. .NOT.",
      "  UPPER LOWER TRIM LTRIM ALLTRIM SUBSTR LEFT RIGHT LEN AT SPACE REPLICATE STR VAL ABS INT ROUND",
      "  DTOS DTOC CTOD DATE TIME YEAR MONTH DAY IIF EMPTY DELETED RECNO RECCOUNT EOF BOF FOUND",
      "  formuły karty: WART_EW() WART_EW2() WART_EW3() UM_AK() UM_AK3() DAT_EWI() KON_EWI() ZESZLO_DAWNO()",
      "  WESZLOR() WESZLOM() ZESZLOR() ZESZLOD() ZESZLOM() (i ich odmiany 2 i _U), DAT_OLD1() DAT_AKT1() DAT_NEW() ...",
  };
  for (const char* l : lines) out.push_back(l);
  std::string vars = "Zmienne programu:";
  // Taken from the table the scope itself uses, so a variable added there appears in the help
  // without a change here.
  for (const auto& v : ConsoleScope::state_variable_names()) vars += " " + v;
  out.push_back(vars);
}

// Takes the first word and hands the rest on. The order of the tests matters: "?" and "!" are not
// words, an assignment is recognised before any command name, and the commands refused on purpose
// come before the ones that are carried out.
std::unique_ptr<Job> Interpreter::Impl::start(std::vector<std::string>& out) {
  Text t(cmd);
  const Span all = t.trimmed({0, cmd.size()});
  if (all.empty()) return nullptr;
  if (cmd[all.a] == '?') {
    // ? expr[, expr...]
    Span list{all.a + 1, all.b};
    if (t.trimmed(list).empty()) {
      out.push_back("");
      return nullptr;
    }
    std::string line;
    // The line is put together first and written only when every part has been evaluated; an error
    // in the third expression leaves just its message, without the first two values.
    for (Span part : t.commas(list)) {
      KeyExpr e;
      ExprValue v;
      const Span p = t.trimmed(part);
      if (!compile(p, e, out) || !eval(e, p.a, record_bytes(), v, out)) return nullptr;
      line += (line.empty() ? "" : " ") + ConsoleScope::shown(v);
    }
    out.push_back(line);
    return nullptr;
  }
  if (cmd[all.a] == '!') {
    fail(out, all.a, "wiersz poleceń nie uruchamia programów ani poleceń systemu");
    return nullptr;
  }
  const Span w = t.word(all.a);
  if (w.empty()) {
    fail(out, all.a, "nieznane polecenie; polecenie HELP pokazuje listę poleceń");
    return nullptr;
  }
  const std::string word = t.upper_word(w);
  const Span rest{w.b, all.b};
  // name = expression
  {
    const std::size_t p = t.skip_ws(w.b);
    // A single "=" after the first word makes an assignment, so count = 5 sets a variable named
    // count and does not run COUNT. With "==" the line is not an assignment and goes on to the
    // command names.
    if (p < all.b && cmd[p] == '=' && (p + 1 >= all.b || cmd[p + 1] != '='))
      return cmd_store(w.a, lower(t.of(w)), {p + 1, all.b}, out);
  }
  // Refused on purpose, with the reason.
  static const char* const refused[] = {"RUN",    "ERASE", "RENAME",  "COPY",  "APPEND", "IMPORT", "EXPORT", "QUIT",
                                        "CD",     "MD",    "RD",      "MKDIR", "RMDIR",  "CHDIR",  "ZAP",    "CREATE",
                                        "MODIFY", "SAVE",  "RESTORE", "DO",    "TYPE",   "DIR",    "SHELL",  "SYSTEM"};
  // Compared with the full word only. A refused name can still be used as a variable, since
  // assignments have been dealt with above.
  for (const char* r : refused)
    if (word == r) {
      fail(out, w.a,
           "polecenie " + word +
               " nie jest dostępne: wiersz poleceń nie uruchamia programów ani nie działa na plikach poza tabelami "
               "folderu roboczego");
      return nullptr;
    }
  if (word == "HELP" || word == "POMOC") {
    help(out);
    return nullptr;
  }
  if (word == "USE") return cmd_use(rest, out);
  if (is_cmd(word, "SELECT")) {
    const Span arg = t.trimmed(rest);
    if (arg.empty()) return fail(out, arg.a, "SELECT wymaga numeru obszaru albo aliasu"), nullptr;
    const std::string a = upper_ascii(t.of(arg));
    // An argument of digits alone is an area number; anything else is taken as an alias.
    if (std::all_of(a.begin(), a.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      // More than three digits become 0, which fails the range test below, so std::stoi is not
      // given a number that overflows.
      const int n = a.size() > 3 ? 0 : std::stoi(a);
      if (n < 1 || n > 255) return fail(out, arg.a, "numer obszaru od 1 do 255"), nullptr;
      access.select(n);
    } else if (!access.select(a)) {
      return fail(out, arg.a, "alias " + a + " nie jest otwarty"), nullptr;
    }
    const std::string shown = access.alias_of(access.current_slot());
    out.push_back("Obszar " + std::to_string(access.current_slot()) + (shown.empty() ? " (pusty)" : ": " + shown));
    return nullptr;
  }
  if (is_cmd(word, "CLOSE")) {
    const std::string what = t.upper_word(t.word(rest.a));
    if (what != "ALL" && what != "DATABASES" && what != "DATA" && what != "TABLES")
      return fail(out, t.skip_ws(rest.a), "CLOSE ALL zamyka wszystkie tabele"), nullptr;
    access.close_all();
    out.push_back("Wszystkie tabele zamknięte.");
    return nullptr;
  }
  if (word == "GO" || word == "GOTO") return cmd_go(rest, out);
  if (word == "SKIP") {
    if (!need_table(out, w.a)) return nullptr;
    // One record forward by default. The argument is an expression and may be negative, as in SKIP
    // -1, to move back.
    std::int64_t n = 1;
    const Span arg = t.trimmed(rest);
    if (!arg.empty()) {
      KeyExpr e;
      ExprValue v;
      if (!compile(arg, e, out) || !eval(e, arg.a, record_bytes(), v, out)) return nullptr;
      if (v.kind != Kind::number) return fail(out, arg.a, "SKIP wymaga liczby"), nullptr;
      n = v.number.rescaled(0).units();
    }
    (void)access.skip(n);
    show_position(out);
    return nullptr;
  }
  if (word == "SEEK") {
    if (!need_table(out, w.a)) return nullptr;
    DbfTable* tb = table();
    // A key can be sought only in a tag, and order 0 has none.
    if (tb->order() == 0) return fail(out, w.a, "SEEK wymaga porządku indeksowego (SET ORDER TO n)"), nullptr;
    const Span arg = t.trimmed(rest);
    KeyExpr e;
    ExprValue v;
    if (!compile(arg, e, out) || !eval(e, arg.a, record_bytes(), v, out)) return nullptr;
    // The key is passed on as bytes in the form the tag stores them. Text needs no conversion,
    // because expressions already hold it in the table's code page.
    std::string key;
    switch (v.kind) {
      case Kind::text: key = v.text; break;
      case Kind::number: {
        // A number is sought as the tags hold numbers: right-aligned in the key's width.
        const std::string n = v.number.to_string();
        const auto w2 = static_cast<std::size_t>(tb->tag(tb->order()).key_length);
        // With a key length of 6 the number 42 becomes four blanks and "42"; a number longer than
        // the key is passed on uncut.
        key = n.size() >= w2 ? n : std::string(w2 - n.size(), ' ') + n;
        break;
      }
      case Kind::date: key = v.date.to_dbf(); break;
      default: return fail(out, arg.a, "SEEK wymaga tekstu, liczby albo daty"), nullptr;
    }
    (void)access.seek_bytes(key);
    out.push_back(access.found() ? "Znaleziono: rekord " + std::to_string(access.recno()) : "Nie znaleziono.");
    return nullptr;
  }
  if (is_cmd(word, "LOCATE")) return cmd_locate(rest, false, out);
  if (is_cmd(word, "CONTINUE")) return cmd_locate(rest, true, out);
  if (word == "SET") {
    const Span w2 = t.word(rest.a);
    if (t.upper_word(w2) != "ORDER") return fail(out, w2.a, "znane jest tylko SET ORDER TO n"), nullptr;
    if (!need_table(out, w.a)) return nullptr;
    const Span w3 = t.word(w2.b);
    std::size_t from = w2.b;
    // TO may be left out: SET ORDER 2 works like SET ORDER TO 2.
    if (t.upper_word(w3) == "TO") from = w3.b;
    const Span arg = t.trimmed({from, all.b});
    // Without a number the order is set to 0, the order of the records.
    int n = 0;
    if (!arg.empty()) {
      KeyExpr e;
      ExprValue v;
      if (!compile(arg, e, out) || !eval(e, arg.a, record_bytes(), v, out)) return nullptr;
      if (v.kind != Kind::number) return fail(out, arg.a, "SET ORDER TO wymaga numeru indeksu"), nullptr;
      const std::int64_t k = v.number.rescaled(0).units();
      if (k < 0 || k > table()->tag_count())
        return fail(out, arg.a,
                    "tabela ma indeksy od 1 do " + std::to_string(table()->tag_count()) + " (0: kolejność rekordów)"),
               nullptr;
      n = static_cast<int>(k);
    }
    (void)access.set_order(n);
    // The tag is asked for its name only when n is at least 1, as there is no tag 0.
    out.push_back(n == 0 ? "Kolejność rekordów." : "Porządek " + std::to_string(n) + ": " + table()->tag(n).name);
    return nullptr;
  }
  if (is_cmd(word, "DISPLAY") || word == "LIST") {
    const Span w2 = t.word(rest.a);
    // STRUCTURE may be shortened like a command, so DISP STRU works; anything else after DISPLAY
    // is a list of fields with a scope.
    if (t.upper_word(w2) == "STRUCTURE" || (t.upper_word(w2).size() >= 4 && is_cmd(t.upper_word(w2), "STRUCTURE"))) {
      if (!need_table(out, w.a)) return nullptr;
      structure(out);
      return nullptr;
    }
    return cmd_list(rest, word != "LIST", out);
  }
  if (is_cmd(word, "COUNT")) return cmd_count_sum(rest, false, out);
  if (word == "SUM") return cmd_count_sum(rest, true, out);
  if (is_cmd(word, "REPLACE")) return cmd_replace(rest, out);
  if (is_cmd(word, "DELETE")) return cmd_delete(rest, false, out);
  if (is_cmd(word, "RECALL")) return cmd_delete(rest, true, out);
  if (word == "PACK" || is_cmd(word, "REINDEX")) {
    if (!need_table(out, w.a)) return nullptr;
    if (!t.trimmed(rest).empty()) return fail(out, t.skip_ws(rest.a), "nieoczekiwany tekst po " + word), nullptr;
    DbfTable* tb = table();
    // Asked before anything is touched. The message names the alias, so the USE line it shows can
    // be typed as it stands.
    if (!tb->exclusive())
      return fail(out, w.a,
                  word + " wymaga tabeli otwartej na wyłączność (USE " + access.alias_of(access.current_slot()) +
                      " EXCLUSIVE)"),
             nullptr;
    if (word == "PACK") {
      if (access.pack()) {
        std::uint32_t n = 0;
        (void)tb->raw_count(n);
        out.push_back("Tabela spakowana, rekordów: " + std::to_string(n) + ".");
      } else {
        out.push_back("Pakowanie się nie udało.");
      }
    } else {
      const Status s = tb->rebuild_tags();
      if (s.ok()) {
        out.push_back("Indeksy odbudowane: " + std::to_string(tb->tag_count()) + ".");
      } else {
        (void)access.report(s, data::OpKind::open_index, tb->path(), "reindex", "com_line", 0);
        out.push_back("Odbudowa indeksów się nie udała.");
      }
    }
    return nullptr;
  }
  if (is_cmd(word, "STORE")) {
    auto kws = t.keywords(rest, {"TO"});
    if (kws.empty()) return fail(out, all.b, "STORE wyrażenie TO nazwa: brak TO"), nullptr;
    // The last TO divides expression and name, and the 2 is the length of that word. In STORE
    // ilosc * 2 TO wynik the expression is what lies before it and the name is "wynik".
    const Span name = t.trimmed({kws.back().first + 2, all.b});
    return cmd_store(name.a, lower(t.of(name)), {rest.a, kws.back().first}, out);
  }
  fail(out, w.a, "nieznane polecenie " + word + "; polecenie HELP pokazuje listę poleceń");
  return nullptr;
}

std::unique_ptr<Job> Interpreter::Impl::cmd_store(std::size_t name_at, std::string name, Span expr,
                                                  std::vector<std::string>& out) {
  KeyExpr e;
  ExprValue v;
  const Span ex = Text(cmd).trimmed(expr);
  // The value is computed before assign is called, so an error in the expression leaves the
  // variable unchanged. It is a value and not a formula: it does not follow the record pointer
  // afterwards.
  if (!compile(ex, e, out) || !eval(e, ex.a, record_bytes(), v, out)) return nullptr;
  const Status s = scope.assign(name, v);
  // The scope refuses read-only variables, password settings and malformed names; the position
  // shown is that of the name and not of the expression.
  if (!s.ok()) return fail(out, name_at, s.detail()), nullptr;
  out.push_back(upper_ascii(name) + " = " + ConsoleScope::shown(v));
  return nullptr;
}

// Checks everything it can before it closes the table of the current area: the name, the clauses
// and the presence of the file. Up to that point a refusal leaves the area as it was; if the
// opening itself then fails, the area stays empty.
std::unique_ptr<Job> Interpreter::Impl::cmd_use(Span rest, std::vector<std::string>& out) {
  Text t(cmd);
  const Span all = t.trimmed(rest);
  if (all.empty()) {
    const std::string a = access.alias_of(access.current_slot());
    if (!a.empty()) access.use_close();
    out.push_back(a.empty() ? "Obszar był pusty." : "Zamknięto " + a + ".");
    return nullptr;
  }
  // The name runs to the first blank; anything but a plain name is refused before it is used.
  std::size_t e = all.a;
  while (e < all.b && !std::isspace(static_cast<unsigned char>(cmd[e]))) ++e;
  const std::string name(t.of({all.a, e}));
  if (!safe_table_name(name))
    return fail(out, all.a,
                "niedozwolona nazwa tabeli " + name +
                    ": otwierać można tylko tabele folderu roboczego, podając samą nazwę"),
           nullptr;
  std::string upper = upper_ascii(name);
  // The ending is taken off so that BAZA.DBF and BAZA lead to the same table and alias.
  if (upper.size() > 4 && upper.substr(upper.size() - 4) == ".DBF") upper.resize(upper.size() - 4);
  // One of the program's aliases gives the table file it stands for and stays the alias. The name
  // of such a table gets the program's alias, and any other name serves as both file and alias.
  std::string file = upper, alias = upper;
  if (auto it = db_aliases().find(upper); it != db_aliases().end())
    file = it->second;
  else
    alias = alias_for_table(upper);
  bool exclusive = false;
  // The value -1 means that no ORDER was given, which differs from ORDER 0, the order of the
  // records.
  int order = -1;
  auto kws = t.keywords({e, all.b}, {"ALIAS", "ORDER", "EXCLUSIVE", "SHARED", "EXCL"});
  // Between the name and the first clause there may be blanks only; the next test does the same
  // for a command without clauses.
  if (!kws.empty() && !t.trimmed({e, kws.front().first}).empty())
    return fail(out, t.skip_ws(e), "nieoczekiwany tekst po nazwie tabeli"), nullptr;
  if (kws.empty() && !t.trimmed({e, all.b}).empty())
    return fail(out, t.skip_ws(e), "nieoczekiwany tekst po nazwie tabeli"), nullptr;
  // A clause given twice is not refused; the later one decides.
  for (std::size_t i = 0; i < kws.size(); ++i) {
    const auto& [p, k] = kws[i];
    const Span arg = t.trimmed({p + k.size(), i + 1 < kws.size() ? kws[i + 1].first : all.b});
    if (k == "EXCLUSIVE" || k == "EXCL" || k == "SHARED") {
      if (!arg.empty()) return fail(out, arg.a, "nieoczekiwany tekst po " + k), nullptr;
      exclusive = k != "SHARED";
    } else if (k == "ALIAS") {
      const std::string a = upper_ascii(t.of(arg));
      // An alias has up to 10 characters and does not begin with a digit, so SELECT can tell it
      // from an area number.
      if (a.empty() || a.size() > 10 || !std::all_of(a.begin(), a.end(), word_char) ||
          std::isdigit(static_cast<unsigned char>(a[0])))
        return fail(out, arg.a, "niepoprawny alias"), nullptr;
      alias = a;
    } else {
      const std::string n(t.of(arg));
      // Three digits at most, which keeps std::stoi within range; whether the table has such a tag
      // is known only after it is open.
      if (n.empty() || n.size() > 3 ||
          !std::all_of(n.begin(), n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return fail(out, arg.a, "ORDER wymaga numeru indeksu"), nullptr;
      order = std::stoi(n);
    }
  }
  const std::string path = find_file_nocase(path_join(access.folder(), file + ".DBF"));
  if (!file_exists(path)) return fail(out, all.a, "w folderze roboczym nie ma tabeli " + file), nullptr;
  // USE replaces what the current area holds.
  if (!access.alias_of(access.current_slot()).empty()) access.use_close();
  // A table the schema knows is opened through the database container when that file is in the
  // folder; otherwise it is opened as a free table.
  const bool in_db =
      data::find_table_def(file) != nullptr &&
      file_exists(find_file_nocase(path_join(access.folder(), std::string(data::kContainerName) + ".DBC")));
  const char* mode = exclusive ? "E" : "S";
  const bool ok = in_db ? access.open_dbc(data::kContainerName, file, mode, alias) : access.open_dbf(file, mode, alias);
  // The answer of the opening call is not enough: the alias must also be in use before it is
  // selected and reported.
  if (!ok || !access.used(alias)) {
    out.push_back("Tabela " + file + " nie została otwarta" +
                  std::string(exclusive ? " (może używa jej inne stanowisko)." : "."));
    return nullptr;
  }
  (void)access.select(alias);
  DbfTable* tb = table();
  if (order >= 0) {
    // An order the table does not have is only reported, since the table is already open and
    // usable in the order it has.
    if (order > tb->tag_count()) {
      out.push_back("Tabela ma indeksy od 1 do " + std::to_string(tb->tag_count()) + "; porządek bez zmian.");
    } else {
      (void)access.set_order(order);
      (void)access.go_top();
    }
  }
  std::uint32_t n = 0;
  (void)tb->raw_count(n);
  out.push_back("Otwarto " + file + " jako " + alias + " w obszarze " + std::to_string(access.current_slot()) +
                ", rekordów: " + std::to_string(n) + ", porządek " + std::to_string(tb->order()) +
                (tb->exclusive() ? ", na wyłączność." : ", wspólnie."));
  return nullptr;
}

std::unique_ptr<Job> Interpreter::Impl::cmd_go(Span rest, std::vector<std::string>& out) {
  Text t(cmd);
  const Span arg = t.trimmed(rest);
  if (!need_table(out, rest.a)) return nullptr;
  const std::string w = upper_ascii(t.of(arg));
  // Compared as plain text before any parsing, so TOP and BOTTOM always mean the ends of the
  // table, even if a variable has that name.
  if (w == "TOP") {
    (void)access.go_top();
  } else if (w == "BOTTOM" || w == "BOTT") {
    (void)access.go_bottom();
  } else {
    // Any other argument is an expression, so GO RECNO() + 5 works from the current record.
    KeyExpr e;
    ExprValue v;
    if (!compile(arg, e, out) || !eval(e, arg.a, record_bytes(), v, out)) return nullptr;
    if (v.kind != Kind::number || v.number.units() <= 0)
      return fail(out, arg.a, "GO wymaga TOP, BOTTOM albo numeru rekordu"), nullptr;
    const std::int64_t n = v.number.rescaled(0).units();
    // This test comes before the cast below, so a number too large for 32 bits is refused and not
    // wrapped round to another record.
    if (n > access.reccount())
      return fail(out, arg.a, "tabela ma " + std::to_string(access.reccount()) + " rekordów"), nullptr;
    if (!access.go(static_cast<std::uint32_t>(n))) {
      out.push_back("Rekord " + std::to_string(n) + " jest usunięty albo niedostępny.");
      return nullptr;
    }
  }
  show_position(out);
  return nullptr;
}

// Works out the columns first, then writes the heading, then gives the rows to a pass. Column
// errors are found while compiling, so they are reported before any row is shown.
std::unique_ptr<Job> Interpreter::Impl::cmd_list(Span rest, bool display, std::vector<std::string>& out) {
  if (!need_table(out, rest.a)) return nullptr;
  Text t(cmd);
  Scope sc;
  if (!parse_scope(rest, sc, out, !display)) return nullptr;
  // A limit of one record, though DISPLAY without a clause does not reach a pass: its single
  // record is shown at the end of this function.
  if (display && !sc.given) sc.next = 1;  // DISPLAY alone: the current record
  // The columns: the expressions given, or every field. Each column is as wide as its heading
  // and its values, numbers to the right, so that the heading stands over its column; a field
  // named alone is shown as its field.
  struct Column {
    // A column is either a plain field, with field at 0 or more and no expression, or an
    // expression, with field at -1.
    std::shared_ptr<KeyExpr> e;
    std::size_t at = 0;
    int field = -1;
    std::size_t width = 0;
    bool right = false;
  };
  // Shared, because the visit goes on using the columns in later steps, after this function has
  // returned.
  auto cols = std::make_shared<std::vector<Column>>();
  DbfTable* tb = table();
  const Span list = t.trimmed(sc.head);
  std::vector<std::string> names;
  auto natural = [](ExprValue::Kind k, std::size_t text_width) -> std::size_t {
    switch (k) {
      case Kind::text: return text_width;
      case Kind::number: return 14;
      case Kind::date: return 10;
      case Kind::datetime: return 19;
      case Kind::logical: return 3;
    }
    return 0;
  };
  auto field_column = [&](int i) {
    const auto& f = tb->layout().field(i);
    Column c{nullptr, 0, i};
    const bool number = f.type == data::FieldType::numeric;
    c.right = number;
    // Numbers and character fields take the width of the field, dates 10 characters, and other
    // types 19, the length of a date with its time.
    c.width = number || f.type == data::FieldType::character ? static_cast<std::size_t>(f.width)
              : f.type == data::FieldType::date              ? 10u
                                                             : 19u;
    names.push_back(upper_ascii(f.name));
    cols->push_back(std::move(c));
  };
  if (list.empty()) {
    // Every field but the passwords.
    for (int i = 0; i < tb->layout().field_count(); ++i)
      if (!is_secret_field(lower(tb->layout().field(i).name))) field_column(i);
  } else {
    const std::string blank(static_cast<std::size_t>(tb->layout().record_length()), ' ');
    for (Span part : t.commas(list)) {
      const Span p = t.trimmed(part);
      // A field named alone is read straight from the record and keeps the width from the table;
      // anything longer is compiled as an expression.
      if (const int i = tb->layout().find(t.of(p)); i >= 0) {
        if (is_secret_field(lower(tb->layout().field(i).name))) return fail(out, p.a, kMsgSecretField), nullptr;
        field_column(i);
        continue;
      }
      Column c{std::make_shared<KeyExpr>(), p.a, -1};
      if (!compile(p, *c.e, out)) return nullptr;
      // The kind and width of the values, from a blank record.
      ExprValue sample;
      // An expression that cannot be evaluated on a blank record is not refused here. It keeps the
      // width 0, which the heading then widens, and its values are aligned to the left.
      if (c.e->eval(blank, sample).ok()) {
        c.right = sample.kind == Kind::number;
        c.width = natural(sample.kind, utf8_length(cp1250_to_utf8(sample.text)));
      }
      names.push_back(upper_utf8(t.of(p)));
      cols->push_back(std::move(c));
    }
  }
  // Widths are counted in characters and not bytes, so Polish letters do not shift the columns. A
  // field 3 wide under a heading of 5 letters gets 5.
  for (std::size_t i = 0; i < cols->size(); ++i) (*cols)[i].width = std::max((*cols)[i].width, utf8_length(names[i]));
  // A cell padded to its column; the last one's text is not padded (nothing stands after it).
  auto cell = [cols](std::string text, std::size_t i) {
    const Column& c = (*cols)[i];
    const std::size_t n = utf8_length(text);
    // A value wider than its column is shown whole and pushes the rest of its line to the right.
    if (n >= c.width) return text;
    if (c.right) return std::string(c.width - n, ' ') + text;
    if (i + 1 == cols->size()) return text;
    return text + std::string(c.width - n, ' ');
  };
  std::string head = "Rekord";
  for (std::size_t i = 0; i < cols->size(); ++i) head += " " + cell(names[i], i);
  out.push_back(head);
  // Counted by the visit and read by the finish function, which live in the same job but do not
  // know each other.
  auto shown = std::make_shared<std::uint64_t>(0);
  Visit visit = [this, cols, shown, tb, cell](std::uint32_t recno, std::vector<std::string>& o) {
    const std::string& bytes = tb->current().bytes();
    // Six places, as many as the word "Rekord" in the heading has.
    std::string line = right(std::to_string(recno), 6);
    for (std::size_t i = 0; i < cols->size(); ++i) {
      const Column& c = (*cols)[i];
      ExprValue v;
      if (c.field >= 0) {
        v = data::field_value(bytes, tb->layout(), c.field);
        line += " " + cell(field_shown(v, tb->layout().field(c.field)), i);
      } else {
        // The error goes into the list of lines and ends the pass; the rows already shown stay,
        // and the closing line gives their number.
        if (!eval(*c.e, c.at, bytes, v, o)) return false;
        line += " " + cell(ConsoleScope::shown(v), i);
      }
    }
    o.push_back(std::move(line));
    ++*shown;
    return true;
  };
  auto done = [shown](std::vector<std::string>& o, bool) {
    o.push_back("Pokazano rekordów: " + std::to_string(*shown) + ".");
  };
  // DISPLAY alone shows its one record at once: no job, and no closing count.
  if (display && !sc.given) {
    if (access.eof()) {
      out.push_back("Koniec tabeli (EOF): brak bieżącego rekordu.");
      return nullptr;
    }
    (void)visit(access.recno(), out);
    return nullptr;
  }
  return std::make_unique<ScanJob>(*this, std::move(sc), std::move(visit), done);
}

// COUNT and SUM share one pass; COUNT leaves the list of expressions empty, so its visit does
// nothing but raise the counter.
std::unique_ptr<Job> Interpreter::Impl::cmd_count_sum(Span rest, bool sum, std::vector<std::string>& out) {
  if (!need_table(out, rest.a)) return nullptr;
  Text t(cmd);
  Scope sc;
  if (!parse_scope(rest, sc, out, true)) return nullptr;
  struct State {
    std::uint64_t count = 0;
    std::vector<std::pair<std::shared_ptr<KeyExpr>, std::size_t>> exprs;
    std::vector<std::string> names;
    // Sums are whole numbers in units of the scale kept beside them: 175 with scale 2 stands for
    // 1.75. The wider type leaves room for totals that pass 64 bits on the way.
    std::vector<int128> sums;
    std::vector<int> scales;
  };
  auto state = std::make_shared<State>();
  const Span list = t.trimmed(sc.head);
  if (!sum && !list.empty()) return fail(out, list.a, "COUNT przyjmuje tylko zakres (FOR, ALL, NEXT, REST)"), nullptr;
  if (sum) {
    if (list.empty()) return fail(out, rest.a, "SUM wymaga pól albo wyrażeń do zsumowania"), nullptr;
    for (Span part : t.commas(list)) {
      const Span p = t.trimmed(part);
      auto e = std::make_shared<KeyExpr>();
      if (!compile(p, *e, out)) return nullptr;
      state->exprs.emplace_back(e, p.a);
      state->names.push_back(upper_utf8(t.of(p)));
    }
    state->sums.assign(state->exprs.size(), 0);
    state->scales.assign(state->exprs.size(), 0);
  }
  DbfTable* tb = table();
  Visit visit = [this, state, tb](std::uint32_t, std::vector<std::string>& o) {
    for (std::size_t i = 0; i < state->exprs.size(); ++i) {
      ExprValue v;
      if (!eval(*state->exprs[i].first, state->exprs[i].second, tb->current().bytes(), v, o)) return false;
      if (v.kind != Kind::number) return fail(o, state->exprs[i].second, "SUM wymaga wartości liczbowych");
      // Exact: the running sum is rescaled to the largest number of decimals met.
      int& scale = state->scales[i];
      int128& s = state->sums[i];
      // Summing 1.5 and then 0.25: after the first value the sum is 15 with scale 1; the second
      // has scale 2, so the sum becomes 150, and adding 25 gives 175, that is 1.75.
      while (scale < v.number.scale()) {
        s *= 10;
        ++scale;
      }
      int128 x = v.number.units();
      // The opposite case: a value with fewer decimals than the sum is raised to the scale of the
      // sum before it is added.
      for (int k = v.number.scale(); k < scale; ++k) x *= 10;
      s += x;
    }
    ++state->count;
    return true;
  };
  auto done = [state, sum](std::vector<std::string>& o, bool completed) {
    // A pass that was stopped or failed still shows what it had counted, marked as the result up
    // to the break.
    const std::string prefix = completed ? "" : "Do przerwania: ";
    o.push_back(prefix + "Rekordów: " + std::to_string(state->count) + ".");
    if (!sum) return;
    for (std::size_t i = 0; i < state->sums.size(); ++i) {
      const int128 s = state->sums[i];
      // Decimal takes 64-bit units, so a larger sum is reported and not cut by the cast below.
      if (s > INT64_MAX || s < INT64_MIN) {
        o.push_back("Suma " + state->names[i] + " przekracza zakres liczb.");
        continue;
      }
      o.push_back("Suma " + state->names[i] + " = " +
                  Decimal(static_cast<std::int64_t>(s), state->scales[i]).to_string());
    }
  };
  return std::make_unique<ScanJob>(*this, std::move(sc), std::move(visit), done);
}

std::unique_ptr<Job> Interpreter::Impl::cmd_locate(Span rest, bool cont, std::vector<std::string>& out) {
  if (!need_table(out, rest.a)) return nullptr;
  Text t(cmd);
  const std::string alias = access.alias_of(access.current_slot());
  Scope sc;
  if (cont) {
    if (!t.trimmed(rest).empty()) return fail(out, t.skip_ws(rest.a), "CONTINUE nie przyjmuje argumentów"), nullptr;
    if (!locate_for || locate_alias != alias)
      return fail(out, rest.a, "CONTINUE bez wcześniejszego LOCATE w tej tabeli"), nullptr;
    // Only the condition is remembered. CONTINUE goes on from the current record to the end of the
    // table, even if the LOCATE had a NEXT clause.
    sc.cond = locate_for;
    sc.cond_pos = 0;
    sc.all = false;
    // Errors of the condition point into the LOCATE that gave it.
    if (!access.skip(1) || access.eof()) {
      out.push_back("Koniec zakresu LOCATE: nie znaleziono.");
      return nullptr;
    }
  } else {
    if (!parse_scope(rest, sc, out, true)) return nullptr;
    if (!sc.cond) return fail(out, rest.a, "LOCATE wymaga warunku FOR"), nullptr;
    if (!t.trimmed(sc.head).empty()) return fail(out, sc.head.a, "nieoczekiwany tekst przed FOR"), nullptr;
    // Stored after all the checks, so a LOCATE that was refused does not replace the one CONTINUE
    // would use. The alias keeps the condition from being applied to another table.
    locate_alias = alias;
    locate_for = sc.cond;
  }
  auto found = std::make_shared<std::uint32_t>(0);
  // The visit has to reach the job that is built from it. It captures this empty slot, which is
  // filled once the job exists and before its first step.
  auto job_ptr = std::make_shared<ScanJob*>(nullptr);
  Visit visit = [found, job_ptr](std::uint32_t recno, std::vector<std::string>&) {
    *found = recno;
    (*job_ptr)->stop_after_this();
    return true;
  };
  auto done = [found](std::vector<std::string>& o, bool completed) {
    // Record numbers begin at 1, so 0 stands for nothing found. After a stop or an error the line
    // about the end of the scope is left out, because the end was not reached.
    if (*found != 0)
      o.push_back("Znaleziono: rekord " + std::to_string(*found) + ".");
    else if (completed)
      o.push_back("Koniec zakresu LOCATE: nie znaleziono.");
  };
  auto job = std::make_unique<ScanJob>(*this, std::move(sc), std::move(visit), done);
  *job_ptr = job.get();
  return job;
}

// Works in two phases. The pass computes and checks the new values of every record in the scope,
// and the ListJob then writes them, so a value that does not fit in the last record prevents the
// change of the first.
std::unique_ptr<Job> Interpreter::Impl::cmd_replace(Span rest, std::vector<std::string>& out) {
  if (!need_table(out, rest.a)) return nullptr;
  Text t(cmd);
  Scope sc;
  if (!parse_scope(rest, sc, out, false)) return nullptr;
  if (!sc.given) sc.next = 1;  // the current record
  DbfTable* tb = table();
  struct Item {
    int field = -1;
    // Shared, so that the items, expressions included, live on in the visit after this function
    // has returned.
    std::shared_ptr<KeyExpr> e;
    std::size_t at = 0;
  };
  auto items = std::make_shared<std::vector<Item>>();
  const Span list = t.trimmed(sc.head);
  if (list.empty()) return fail(out, rest.a, "REPLACE pole WITH wyrażenie"), nullptr;
  for (Span part : t.commas(list)) {
    const Span p = t.trimmed(part);
    // Each part between commas needs its own WITH. A comma inside parentheses or quotes does not
    // divide, so ROUND(cena, 2) stays in one piece.
    auto with = t.keywords(p, {"WITH"});
    if (with.empty()) return fail(out, p.b, "oczekiwano WITH"), nullptr;
    const Span fname = t.trimmed({p.a, with.front().first});
    const std::string name = lower(t.of(fname));
    const int f = tb->field_index(name);
    if (f < 0) return fail(out, fname.a, "nieznane pole: " + upper_ascii(name)), nullptr;
    if (is_secret_field(name)) return fail(out, fname.a, kMsgSecretField), nullptr;
    Item it{f, std::make_shared<KeyExpr>(), 0};
    // The 4 is the length of WITH; the expression is all that follows up to the comma.
    const Span ex = t.trimmed({with.front().first + 4, p.b});
    it.at = ex.a;
    if (!compile(ex, *it.e, out)) return nullptr;
    items->push_back(std::move(it));
  }
  if (!sc.given && access.eof()) {
    out.push_back("Brak bieżącego rekordu (koniec tabeli): nic nie zmieniono.");
    return nullptr;
  }
  // First every record's new values, converted and checked as the field will take them; only
  // when all are good is anything written.
  auto prepared = std::make_shared<std::vector<data::RecordChanges>>();
  Visit visit = [this, items, prepared, tb](std::uint32_t recno, std::vector<std::string>& o) {
    // A scratch record that only tries whether each value can be stored; the table itself is not
    // touched in this phase.
    data::Record probe(tb->layout_ptr());
    data::RecordChanges rc;
    rc.recno = recno;
    // All the expressions see the record as it was before the command, so REPLACE a WITH b, b WITH
    // a exchanges the two fields.
    const std::string& bytes = tb->current().bytes();
    for (const Item& it : *items) {
      ExprValue v;
      if (!eval(*it.e, it.at, bytes, v, o)) return false;
      const data::FieldDef& f = tb->layout().field(it.field);
      data::FieldValue fv;
      bool fits = false;
      // The kind of the value must suit the type of the field, and nothing is converted between
      // text and numbers. The one exception is a date given to a field with date and time, which
      // is stored with a time of 0.
      switch (f.type) {
        case data::FieldType::character:
          fits = v.kind == Kind::text;
          fv = cp1250_to_utf8(v.text);
          break;
        case data::FieldType::numeric:
          fits = v.kind == Kind::number;
          fv = v.number;
          break;
        case data::FieldType::date:
          fits = v.kind == Kind::date;
          fv = v.date;
          break;
        case data::FieldType::datetime:
          fits = v.kind == Kind::datetime || v.kind == Kind::date;
          fv = v.kind == Kind::date ? DateTime(v.date, 0) : v.datetime;
          break;
      }
      if (!fits)
        return fail(
            o, it.at,
            "niewłaściwy rodzaj wartości dla pola " + upper_ascii(f.name) + " (" + static_cast<char>(f.type) + ")");
      const Status s = probe.set(it.field, fv);
      // A value of the right kind can still be refused for its size; too wide a value gets a
      // message with the width and decimals of the field.
      if (!s.ok()) {
        const std::string what = s.cond() == Cond::too_wide
                                     ? "wartość " + ConsoleScope::shown(v) + " nie mieści się w polu " +
                                           upper_ascii(f.name) + " (N " + std::to_string(f.width) + "," +
                                           std::to_string(f.decimals) + ")"
                                     : "pole " + upper_ascii(f.name) + " nie przyjmie tej wartości: " + s.detail();
        return fail(o, it.at, what);
      }
      rc.changes.push_back({f.name, fv});
    }
    // Added only when all fields of the record have passed, so the list holds no half-checked
    // record.
    prepared->push_back(std::move(rc));
    return true;
  };
  const std::string alias = access.alias_of(access.current_slot());
  auto finish_prepare = [this, prepared, alias](std::vector<std::string>& o, bool completed) {
    // Any error or stop during the pass ends here: the prepared values are thrown away and
    // pending_writes stays empty, so the ChainJob ends as well.
    if (!completed) {
      o.push_back("Nic nie zmieniono.");
      prepared->clear();
      return;
    }
    pending_writes = std::make_unique<ListJob>(
        prepared->size(),
        [this, prepared, alias](std::size_t i) {
          // A record that cannot be written, for example one in use at another station, goes on
          // the refused list and the remaining records are still tried.
          const data::RecordChanges& rc = (*prepared)[i];
          (access.replace_record(rc.recno, rc.changes, alias) ? write_done : write_refused).push_back(rc.recno);
        },
        [this, alias](std::vector<std::string>& o2, bool) { report_writes(o2, alias, "Zmienione"); });
    // Emptied when the writes are prepared and before the first of them runs.
    write_done.clear();
    write_refused.clear();
  };
  return std::make_unique<ChainJob>(*this,
                                    std::make_unique<ScanJob>(*this, std::move(sc), std::move(visit), finish_prepare));
}

// Serves DELETE and RECALL. Without a clause it acts on the current record at once; with one it
// collects record numbers in a pass and marks the records afterwards, with the same report at the
// end.
std::unique_ptr<Job> Interpreter::Impl::cmd_delete(Span rest, bool recall, std::vector<std::string>& out) {
  if (!need_table(out, rest.a)) return nullptr;
  Text t(cmd);
  Scope sc;
  if (!parse_scope(rest, sc, out, false)) return nullptr;
  if (!t.trimmed(sc.head).empty())
    return fail(out, sc.head.a, "nieoczekiwany tekst; zakres: ALL, NEXT n, REST, FOR warunek"), nullptr;
  DbfTable* tb = table();
  const std::string alias = access.alias_of(access.current_slot());
  const char* label = recall ? "Przywrócone" : "Usunięte";
  write_done.clear();
  write_refused.clear();
  (void)tb;
  if (!sc.given) {
    // The current record. After DELETE it stays current, so that RECALL can take it back.
    const std::uint32_t r = tb->recno();
    // RECALL is let through at the end of the table as long as the record number is still one of
    // the table's, since the record it is to take back may no longer count as a current one.
    if (tb->eof() && !(recall && r >= 1 && r <= access.reccount())) {
      out.push_back("Brak bieżącego rekordu.");
      return nullptr;
    }
    (recall ? access.recall_record(r) : access.delete_record(r)) ? write_done.push_back(r) : write_refused.push_back(r);
    report_writes(out, alias, label);
    return nullptr;
  }
  // Filled by the pass, read by the writes; shared because the pass is destroyed before the writes
  // begin.
  auto chosen = std::make_shared<std::vector<std::uint32_t>>();
  auto start_writes = [this, chosen, alias, recall, label](std::vector<std::string>& o, bool completed) {
    // A condition that fails halfway leaves all records as they were, also those already chosen.
    if (!completed) {
      o.push_back("Nic nie zmieniono.");
      return;
    }
    pending_writes = std::make_unique<ListJob>(
        chosen->size(),
        [this, chosen, alias, recall](std::size_t i) {
          const std::uint32_t r = (*chosen)[i];
          ((recall ? access.recall_record(r, alias) : access.delete_record(r, alias)) ? write_done : write_refused)
              .push_back(r);
        },
        [this, alias, label](std::vector<std::string>& o2, bool) { report_writes(o2, alias, label); });
  };
  if (!recall) {
    // Only the number is noted. The marking waits until the scan is over, so it does not change
    // the table under the moving record pointer.
    Visit visit = [chosen](std::uint32_t recno, std::vector<std::string>&) {
      chosen->push_back(recno);
      return true;
    };
    return std::make_unique<ChainJob>(*this,
                                      std::make_unique<ScanJob>(*this, std::move(sc), std::move(visit), start_writes));
  }
  // RECALL looks at the records marked deleted, which no read in an order sees: it goes over
  // the record numbers of the file.
  return std::make_unique<ChainJob>(*this, std::make_unique<RawJob>(*this, std::move(sc), chosen, start_writes));
}

// impl_ keeps references to access, st and scope_, so the scope has to exist before it and all of
// them have to outlive it.
Interpreter::Interpreter(data::TableAccess& access, ProgramState& st, const Clock& clock)
    : access_(access), st_(st), scope_(access, st, clock), impl_(std::make_unique<Impl>(access, st, scope_)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs it for the deletion.
Interpreter::~Interpreter() = default;

// Replaces the command text and drops writes that an interrupted command may have left. Only the
// remembered LOCATE goes on from one command to the next.
std::unique_ptr<Job> Interpreter::start(std::string_view command, std::vector<std::string>& out) {
  impl_->cmd = std::string(command);
  impl_->pending_writes.reset();
  return impl_->start(out);
}

// Runs a command to its end in one call and answers all its lines, for callers that need neither
// progress nor a way to stop.
std::vector<std::string> Interpreter::run(std::string_view command) {
  std::vector<std::string> out;
  std::unique_ptr<Job> job = start(command, out);
  Impl::finish(job, out);
  return out;
}

}  // namespace irv::console
