/*
 * Turns a report layout, its rows and the named values into pages painted on a QPrinter.
 * render_report picks one of two painters: tabular reports are laid out completely first (lines,
 * column widths, pages) and then painted, so each footer can give the total page count, while
 * one-page forms are measured and painted in a single pass that starts a new page when a block
 * does not fit. Both share Surface, which holds the fonts, metrics and page size in device pixels.
 * prepare_printer has to run before render_report, because Surface reads the resolution and page
 * rectangle when it is built. Amounts and numbers are shrunk to fit, while other single-line texts
 * are cut with an ellipsis.
 */
#include "ui/report_render.h"
#include "common/format.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "common/codepage.h"
#include "ui/text.h"

namespace irv::report {

namespace col {

Column text(std::string field, std::string caption, double width_mm) {
  Column c;
  c.field = std::move(field);
  c.caption = std::move(caption);
  c.width_mm = width_mm;
  return c;
}

Column number(std::string field, std::string caption, double width_mm) {
  Column c = text(std::move(field), std::move(caption), width_mm);
  c.kind = Kind::number;
  return c;
}

Column money(std::string field, std::string caption, double width_mm) {
  Column c = text(std::move(field), std::move(caption), width_mm);
  c.kind = Kind::money;
  return c;
}

Column date(std::string field, std::string caption, double width_mm) {
  Column c = text(std::move(field), std::move(caption), width_mm);
  c.kind = Kind::date;
  return c;
}

// The first field name is kept in `field`, but the value function takes precedence wherever a cell
// is read. Blank parts are skipped, so "Biurko ", "" and "dębowe" give "Biurko dębowe" with a
// single blank between them.
Column joined(std::vector<std::string> fields, std::string caption, double width_mm) {
  Column c = text(fields.empty() ? std::string() : fields.front(), std::move(caption), width_mm);
  // Captured by copy, because the column and its function live on after this call returns.
  c.value = [fields](const RowList& rows, std::size_t row) -> Cell {
    std::string out;
    for (const auto& f : fields) {
      std::string part = trim(cell_display(rows.at(row, f)));
      if (part.empty()) continue;
      if (!out.empty()) out += ' ';
      out += part;
    }
    return out;
  };
  return c;
}

}  // namespace col

namespace {

Decimal add_decimals(const Decimal& a, const Decimal& b) {
  int s = std::max(a.scale(), b.scale());
  return Decimal(a.rescaled(s).units() + b.rescaled(s).units(), s);
}

// Sum of two cells of one column; cells of other kinds (text, dates) add nothing.
Cell add_cells(const Cell& a, const Cell& b) {
  // A sum with nothing in it yet takes the first numeric value as it is, keeping that value's
  // type. Text or a date leaves it empty, and an empty sum prints as a blank cell, not as zero.
  if (std::holds_alternative<std::monostate>(a)) {
    if (std::holds_alternative<Money>(b) || std::holds_alternative<Decimal>(b) ||
        std::holds_alternative<std::int64_t>(b))
      return b;
    return a;
  }
  // Once a sum is money it stays money: only other money is added, and plain numbers are passed
  // over.
  if (auto* m = std::get_if<Money>(&a)) {
    if (auto* n = std::get_if<Money>(&b)) return *m + *n;
    return a;
  }
  auto as_decimal = [](const Cell& c) -> std::optional<Decimal> {
    if (auto* d = std::get_if<Decimal>(&c)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&c)) return Decimal::whole(*i);
    return std::nullopt;
  };
  // Two whole numbers stay whole. A whole number meeting a decimal falls through to the decimal
  // sum below, so 3 + 0.50 gives 3.50.
  if (auto* i = std::get_if<std::int64_t>(&a)) {
    if (auto* j = std::get_if<std::int64_t>(&b)) return *i + *j;
  }
  auto x = as_decimal(a);
  auto y = as_decimal(b);
  if (x && y) return add_decimals(*x, *y);
  return a;
}

// An explicit alignment wins; only `automatic` goes on to the second switch, which decides by the
// kind of value.
Qt::Alignment alignment(const Column& c) {
  switch (c.align) {
    case Align::left: return Qt::AlignLeft;
    case Align::center: return Qt::AlignHCenter;
    case Align::right: return Qt::AlignRight;
    case Align::automatic: break;
  }
  switch (c.kind) {
    case Kind::money:
    case Kind::money_zl:
    case Kind::number: return Qt::AlignRight;
    case Kind::date: return Qt::AlignHCenter;
    case Kind::text: break;
  }
  return Qt::AlignLeft;
}

// Copies the text from left to right, replacing each "{name}". Named values are looked up before
// the fields of the first row, so a caller can override a field of the same name. Inserted text is
// not scanned again, so braces inside a value are printed as they are.
std::string substitute(std::string text, const RowList& rows, const ReportValues& v) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find('{', i);
    std::size_t close = open == std::string::npos ? open : text.find('}', open);
    // Reached both when no "{" is left and when the last one has no "}"; the remaining text is
    // copied unchanged.
    if (close == std::string::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, open - i);
    std::string name = text.substr(open + 1, close - open - 1);
    if (auto it = v.values.find(name); it != v.values.end()) {
      out += it->second;
    } else if (rows.index_of(name) >= 0 && !rows.empty()) {
      out += trim(cell_display(rows.at(0, name)));
    } else {
      out += text.substr(open, close - open + 1);  // unknown names stay visible
    }
    i = close + 1;
  }
  return out;
}

Date print_date(const ReportValues& v) {
  if (!v.printed_on.empty()) return v.printed_on;
  QDate d = QDate::currentDate();
  return Date::ymd(d.year(), d.month(), d.day());
}

QFont make_font(double pt, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(pt);
  f.setBold(bold);
  return f;
}

}  // namespace

// Returns `f` itself when the text fits, otherwise a copy in a smaller size found in quarter-point
// steps. With 10 points, an advance of 1000 and a width of 830, the first try is floor(33.2) / 4 =
// 8.25 points; 8.5 is then tried, and lower sizes if 8.25 proves too wide. The search stops at 1
// point even if the text is still wider.
QFont fitting_font(const QFont& f, const QString& text, qreal width, QPaintDevice* device) {
  const qreal full = f.pointSizeF();
  const qreal advance = QFontMetricsF(f, device).horizontalAdvance(text);
  // The test for a zero advance also protects the division by `advance` below.
  if (advance <= width || advance <= 0) return f;
  QFont g = f;
  auto fits = [&](qreal pt) {
    g.setPointSizeF(pt);
    return QFontMetricsF(g, device).horizontalAdvance(text) <= width;
  };
  // From the size in proportion (text widths do not scale with the size exactly, hinting
  // rounds them), up while a quarter point more still fits, down until it fits; at least 1 point.
  qreal pt = std::max(1.0, std::min(std::floor(full * width / advance * 4) / 4, full - 0.25));
  while (pt + 0.25 < full && fits(pt + 0.25)) pt += 0.25;
  while (pt > 1.0 && !fits(pt)) pt = std::max(1.0, pt - 0.25);
  // `fits` changes the size of `g` as it probes, and its last probe may have been a size that
  // failed, so the chosen size is set again.
  g.setPointSizeF(pt);
  return g;
}

namespace {

// What is common to both kinds of printout: the printer's geometry and fonts in its resolution.
struct Surface {
  // Members are initialised in the order they are declared, so the fonts have to stay declared
  // before the metrics built from them. The metrics are given the printer, so widths come out in
  // its dots: at 300 dpi one millimetre is 300 / 25.4, about 11.8 pixels.
  explicit Surface(QPrinter& p, double pt)
      : printer(p), mm(p.resolution() / 25.4), page(p.pageRect(QPrinter::DevicePixel)), font(make_font(pt, false)),
        bold(make_font(pt, true)), title(make_font(pt + 5, true)), fm(font, &p), fmb(bold, &p), fmt(title, &p) {}
  QPrinter& printer;
  double mm;
  QRectF page;  // in device pixels; the painter's origin is its top-left corner
  QFont font, bold, title;
  QFontMetricsF fm, fmb, fmt;

  double width() const { return page.width(); }
  double height() const { return page.height(); }
  double line_h() const { return fm.height() + 1.2 * mm; }
  QPen pen(double width_mm) const { return QPen(Qt::black, width_mm * mm); }

  // `m` only measures. The caller has to have set the matching font on the painter, or the text is
  // cut for one font and drawn in another.
  void text(QPainter& p, const QRectF& r, Qt::Alignment a, const QString& s, const QFontMetricsF& m) const {
    p.drawText(r, static_cast<int>(a | Qt::AlignVCenter | Qt::TextSingleLine), cut_to_width(s, m, r.width()));
  }

  // An amount or a number is never cut: drawn whole in `f`, or in the largest smaller size of it
  // that fits the width when the layout could not make room enough.
  void whole(QPainter& p, const QRectF& r, Qt::Alignment a, const QString& s, const QFont& f) const {
    // The smaller font is confined to this one text; without save and restore the following cells
    // would be drawn in it too.
    p.save();
    p.setFont(fitting_font(f, s, r.width(), &printer));
    p.drawText(r, static_cast<int>(a | Qt::AlignVCenter | Qt::TextSingleLine), s);
    p.restore();
  }
};

// What a column of this kind shows must be printed whole.
bool never_cut(Kind k) { return k == Kind::money || k == Kind::money_zl || k == Kind::number; }

// ---------------------------------------------------------------- tabular reports

class TablePrint {
 public:
  // The order of the three steps matters: place_columns measures the lines made by build_lines,
  // and paginate needs the header height that place_columns works out. The layout, rows and values
  // are held by reference and must outlive this object.
  TablePrint(const TableLayout& l, const RowList& rows, const ReportValues& v, QPrinter& printer)
      : l_(l), rows_(rows), v_(v), s_(printer, l.font_pt) {
    title_ = utf8_to_qstring(report_title(l, rows, v));
    build_lines();
    place_columns();
    paginate();
  }

  // Returns the number of pages, or 0 when the painter cannot start on the printer. There is at
  // least one page even without rows, because paginate opens one before it looks at any line.
  int paint() {
    QPainter p;
    if (!p.begin(&s_.printer)) return 0;
    const int total = static_cast<int>(pages_.size());
    for (int n = 0; n < total; ++n) {
      // Beginning to paint already opens the first page, so a break is asked for only between
      // pages; one before the first would leave a blank sheet.
      if (n > 0) s_.printer.newPage();
      double y = n == 0 ? title_block(p) : continuation_heading(p);
      y = column_headers(p, y);
      for (std::size_t i : pages_[static_cast<std::size_t>(n)]) y = line(p, lines_[i], y);
      footer(p, n + 1, total);
    }
    p.end();
    return total;
  }

 private:
  // One printed line of the table body. `row` is read back for detail lines, whose values are
  // fetched again when painted; `label` serves headings, subtotals and totals; `sums` has one cell
  // for each column on subtotals and totals. `h` is the height in device pixels that both paginate
  // and line() advance by.
  struct Line {
    enum Type { group_header, detail, subtotal, total } type;
    std::size_t row = 0;
    QString label;
    std::vector<Cell> sums;
    double h = 0;
  };

  // Turns widths in millimetres into pixels. On A4 portrait the margins leave 210 - 12 - 10 = 188
  // mm, so columns adding up to 235 mm are scaled by 0.8 and a 50 mm column becomes 40 mm wide.
  void place_columns() {
    double total_mm = 0;
    for (const auto& c : l_.columns) total_mm += c.width_mm;
    // Columns wider than the paper are narrowed in proportion; never printed past the margin.
    double scale = total_mm * s_.mm > s_.width() && total_mm > 0 ? s_.width() / (total_mm * s_.mm) : 1.0;
    double x = 0;
    for (const auto& c : l_.columns) {
      x_.push_back(x);
      w_.push_back(c.width_mm * s_.mm * scale);
      x += w_.back();
    }
    table_w_ = x;
    pad_ = 0.8 * s_.mm;
    // Has to come after the padding is set, since widest() adds it, and before the header is
    // measured, since the wrapping of the captions depends on the final widths.
    make_room_for_amounts();
    header_h_ = s_.line_h();
    for (std::size_t i = 0; i < l_.columns.size(); ++i) {
      QRectF r = s_.fmb.boundingRect(QRectF(0, 0, std::max(1.0, w_[i] - 2 * pad_), 1e6),
                                     Qt::TextWordWrap | Qt::AlignHCenter, utf8_to_qstring(l_.columns[i].caption));
      // A caption counts for at most three lines of bold text, so one very long caption cannot eat
      // up the page; column_headers clips whatever goes beyond that.
      header_h_ = std::max(header_h_, std::min(r.height(), 3 * s_.fmb.height()) + 1.2 * s_.mm);
    }
  }

  // The widest text a column shows: on the detail lines (their longest text, digits being equally
  // wide; near enough for texts) in the regular font, and on the subtotals and totals in bold.
  double widest(std::size_t i) const {
    const Column& c = l_.columns[i];
    QString longest;
    double w = 0;
    for (const Line& ln : lines_) {
      if (ln.type == Line::detail) {
        QString t = utf8_to_qstring(cell_text_as(value(ln.row, c), c.kind));
        if (t.size() > longest.size()) longest = std::move(t);
      } else if ((ln.type == Line::subtotal || ln.type == Line::total) && c.total) {
        w = std::max(w, s_.fmb.horizontalAdvance(utf8_to_qstring(cell_text_as(ln.sums[i], c.kind))));
      }
    }
    // Padding on both sides is added because cells() takes it off again before drawing, and the
    // extra half millimetre keeps a text that just fits from being shrunk by rounding.
    return std::max(w, s_.fm.horizontalAdvance(longest)) + 2 * pad_ + 0.5 * s_.mm;
  }

  // Widens the columns of amounts too narrow for what they show. The room comes from the text
  // columns: first what they have beyond their longest text, then, when that is not enough, from
  // their text itself (cut, never below half their width); what cannot be made up here is printed
  // in a smaller size (Surface::whole).
  void make_room_for_amounts() {
    // An example: an amount column lacks 30, text column A is 100 wide and needs 90, B is 80 wide
    // and needs 100. A has slack 10 and squeeze 40, B has slack 0 and squeeze 40. Slack gives 10
    // and the texts give the other 20, shared equally, so A ends at 80, B at 70, and the amount
    // column gains its 30.
    const std::size_t n = l_.columns.size();
    std::vector<double> need(n, 0), slack(n, 0), squeeze(n, 0);
    double short_by = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!never_cut(l_.columns[i].kind)) continue;
      need[i] = std::max(0.0, widest(i) - w_[i]);
      short_by += need[i];
    }
    if (short_by <= 0) return;
    double total_slack = 0, total_squeeze = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (l_.columns[i].kind != Kind::text) continue;
      const double half = w_[i] / 2;
      // Slack also stops at half the width: a column 100 wide whose longest text needs 20 gives up
      // 50, not 80, and has nothing left to squeeze.
      slack[i] = std::max(0.0, w_[i] - std::max(widest(i), half));
      squeeze[i] = w_[i] - slack[i] - half;
      total_slack += slack[i];
      total_squeeze += squeeze[i];
    }
    const double from_slack = std::min(short_by, total_slack);
    const double from_text = std::min(short_by - from_slack, total_squeeze);
    for (std::size_t i = 0; i < n; ++i) {
      // The tests avoid dividing by zero when the text columns have nothing of that sort to give.
      // What is taken here equals what the amount columns receive below, in proportion to their
      // need, so the table keeps its total width.
      if (total_slack > 0) w_[i] -= from_slack * slack[i] / total_slack;
      if (total_squeeze > 0) w_[i] -= from_text * squeeze[i] / total_squeeze;
      w_[i] += (from_slack + from_text) * need[i] / short_by;
    }
    // The left edges still belong to the old widths and are added up anew.
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
      x_[i] = x;
      x += w_[i];
    }
    table_w_ = x;
  }

  Cell value(std::size_t row, const Column& c) const { return c.value ? c.value(rows_, row) : rows_.at(row, c.field); }

  std::vector<Cell> empty_sums() const { return std::vector<Cell>(l_.columns.size()); }

  void add_to(std::vector<Cell>& sums, std::size_t row) const {
    for (std::size_t i = 0; i < l_.columns.size(); ++i) {
      if (l_.columns[i].total) sums[i] = add_cells(sums[i], value(row, l_.columns[i]));
    }
  }

  // Makes the body lines in print order while adding up the sums. Keys 0001, 0001, 0002 give:
  // heading 0001, two details, subtotal 0001, heading 0002, one detail, subtotal 0002, total. A
  // key that comes back after another one opens a second group, which is why the rows have to
  // arrive sorted.
  void build_lines() {
    const double h = s_.line_h();
    std::vector<Cell> grand = empty_sums();
    std::vector<Cell> group = empty_sums();
    std::optional<std::string> key;
    // Does nothing before the first group has opened, so it can be called at every change of key
    // and once more at the end, also for an ungrouped or empty list.
    auto close_group = [&] {
      if (!key) return;
      lines_.push_back({Line::subtotal, 0, utf8_to_qstring(l_.group->subtotal_caption + " " + *key), group, h * 1.1});
    };
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (l_.group) {
        std::string k = trim(cell_display(rows_.at(r, l_.group->field)));
        // An unset key differs from an empty one, so a first group whose key is blank still gets
        // its heading.
        if (!key || *key != k) {
          close_group();
          key = k;
          group = empty_sums();
          std::string label = l_.group->caption + k;
          if (!l_.group->description_field.empty()) {
            std::string d = trim(cell_display(rows_.at(r, l_.group->description_field)));
            if (!d.empty()) label += " - " + d;
          }
          lines_.push_back({Line::group_header, r, utf8_to_qstring(label), {}, h * 1.2});
        }
        add_to(group, r);
      }
      // The report total is added up from the rows themselves and not from the subtotals, so it is
      // the same with or without grouping and also when the details are left out.
      add_to(grand, r);
      if (!v_.summary_only) lines_.push_back({Line::detail, r, {}, {}, h});
    }
    close_group();
    if (l_.totals) lines_.push_back({Line::total, 0, utf8_to_qstring(l_.totals_caption), grand, h * 1.3});
  }

  // Has to add up to the same height that title_block() returns; paginate relies on it before
  // anything is drawn. The same holds for continuation_h() and continuation_heading(). A change to
  // one of a pair needs the same change in the other.
  double title_block_h() const {
    double h = s_.line_h() + s_.fmt.height() + 1.5 * s_.mm;
    if (!v_.period.empty()) h += s_.line_h();
    return h + 3 * s_.mm;
  }
  double continuation_h() const { return s_.line_h() + 2 * s_.mm; }
  double footer_h() const { return s_.line_h() + 2 * s_.mm; }

  // Fills pages from top to bottom with indices into lines_. The first page has less room because
  // it carries the full title block.
  void paginate() {
    pages_.emplace_back();
    double room = s_.height() - title_block_h() - header_h_ - footer_h();
    double used = 0;
    bool seen_group = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& ln = lines_[i];
      // Only the test looks ahead, not the height used. With room 100, 80 used, a heading of 12
      // and a next line of 10, the heading alone would fit, but 80 + 22 exceeds 100 and both go to
      // the next page.
      double need = ln.h;
      // A group heading is never left alone at the foot of a page.
      if (ln.type == Line::group_header && i + 1 < lines_.size()) need += lines_[i + 1].h;
      // The group can be read here because build_lines makes headings only for a grouped layout.
      bool forced = ln.type == Line::group_header && l_.group->new_page && seen_group;
      if (ln.type == Line::group_header) seen_group = true;
      // A page still empty takes its line whatever the height, so an oversized line does not leave
      // blank pages behind.
      if ((used + need > room || forced) && !pages_.back().empty()) {
        pages_.emplace_back();
        room = s_.height() - continuation_h() - header_h_ - footer_h();
        used = 0;
      }
      pages_.back().push_back(i);
      used += ln.h;
    }
  }

  double title_block(QPainter& p) {
    double y = 0;
    const double lh = s_.line_h();
    p.setFont(s_.font);
    std::string date = "Data wydruku: " + print_date(v_).to_text();
    // The date is measured first and keeps its full width; the company line gets what remains,
    // less a 2 mm gap, and is cut if longer.
    double date_w = s_.fm.horizontalAdvance(utf8_to_qstring(date)) + s_.mm;
    s_.text(p, QRectF(0, y, s_.width() - date_w - 2 * s_.mm, lh), Qt::AlignLeft, utf8_to_qstring(v_.company), s_.fm);
    s_.text(p, QRectF(s_.width() - date_w, y, date_w, lh), Qt::AlignRight, utf8_to_qstring(date), s_.fm);
    y += lh;
    p.setFont(s_.title);
    s_.text(p, QRectF(0, y, s_.width(), s_.fmt.height() + 1.5 * s_.mm), Qt::AlignHCenter, title_, s_.fmt);
    y += s_.fmt.height() + 1.5 * s_.mm;
    if (!v_.period.empty()) {
      p.setFont(s_.font);
      s_.text(p, QRectF(0, y, s_.width(), lh), Qt::AlignHCenter, utf8_to_qstring(v_.period), s_.fm);
      y += lh;
    }
    return y + 3 * s_.mm;
  }

  double continuation_heading(QPainter& p) {
    const double lh = s_.line_h();
    p.setFont(s_.bold);
    double half = s_.width() / 2;
    s_.text(p, QRectF(0, 0, half, lh), Qt::AlignLeft, title_, s_.fmb);
    p.setFont(s_.font);
    s_.text(p, QRectF(half, 0, half, lh), Qt::AlignRight, utf8_to_qstring(v_.period), s_.fm);
    return lh + 2 * s_.mm;
  }

  double column_headers(QPainter& p, double y) {
    p.fillRect(QRectF(0, y, table_w_, header_h_), QColor(230, 230, 230));
    p.setPen(s_.pen(0.3));
    p.drawLine(QPointF(0, y), QPointF(table_w_, y));
    p.drawLine(QPointF(0, y + header_h_), QPointF(table_w_, y + header_h_));
    p.setPen(s_.pen(0.1));
    for (std::size_t i = 1; i < x_.size(); ++i) p.drawLine(QPointF(x_[i], y), QPointF(x_[i], y + header_h_));
    p.setFont(s_.bold);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < l_.columns.size(); ++i) {
      QRectF r(x_[i] + pad_, y, std::max(0.0, w_[i] - 2 * pad_), header_h_);
      // The clip keeps a caption that is too tall or has a very long word inside its own header
      // cell; restore lifts it before the next column.
      p.save();
      p.setClipRect(QRectF(x_[i], y, w_[i], header_h_));
      p.drawText(r, static_cast<int>(Qt::AlignCenter | Qt::TextWordWrap), utf8_to_qstring(l_.columns[i].caption));
      p.restore();
    }
    return y + header_h_;
  }

  // `vals` must hold one cell for each column, in layout order. Empty cells are skipped, so on a
  // total line the columns without a sum stay blank and do not disturb the caption.
  void cells(QPainter& p, double y, double h, const std::vector<Cell>& vals, const QFont& f, const QFontMetricsF& m) {
    for (std::size_t i = 0; i < l_.columns.size(); ++i) {
      if (std::holds_alternative<std::monostate>(vals[i])) continue;
      const Column& c = l_.columns[i];
      QRectF r(x_[i] + pad_, y, std::max(0.0, w_[i] - 2 * pad_), h);
      const QString t = utf8_to_qstring(cell_text_as(vals[i], c.kind));
      if (never_cut(c.kind))
        s_.whole(p, r, alignment(c), t, f);
      else
        s_.text(p, r, alignment(c), t, m);
    }
  }

  // Paints one line and returns the y of the next. It must advance by exactly `ln.h`, the height
  // paginate counted, or the page would run into the footer.
  double line(QPainter& p, const Line& ln, double y) {
    p.setPen(Qt::black);
    switch (ln.type) {
      case Line::detail: {
        p.setFont(s_.font);
        std::vector<Cell> vals;
        for (const auto& c : l_.columns) vals.push_back(value(ln.row, c));
        cells(p, y, ln.h, vals, s_.font, s_.fm);
        break;
      }
      case Line::group_header:
        p.setFont(s_.bold);
        s_.text(p, QRectF(pad_, y, table_w_ - 2 * pad_, ln.h), Qt::AlignLeft, ln.label, s_.fmb);
        break;
      case Line::subtotal:
      case Line::total: {
        p.setPen(s_.pen(ln.type == Line::total ? 0.3 : 0.15));
        p.drawLine(QPointF(0, y), QPointF(table_w_, y));
        if (ln.type == Line::total) p.drawLine(QPointF(0, y + 0.6 * s_.mm), QPointF(table_w_, y + 0.6 * s_.mm));
        p.setPen(Qt::black);
        p.setFont(s_.bold);
        // The caption spans the columns left of the first summed one.
        double span = table_w_;
        // With summed columns in third and fifth place the caption may run up to the left edge of
        // the third; when no column is summed it has the whole table width.
        for (std::size_t i = 0; i < l_.columns.size(); ++i) {
          if (l_.columns[i].total) {
            span = x_[i];
            break;
          }
        }
        s_.text(p, QRectF(pad_, y, std::max(0.0, span - 2 * pad_), ln.h), Qt::AlignLeft, ln.label + ":", s_.fmb);
        cells(p, y, ln.h, ln.sums, s_.bold, s_.fmb);
        break;
      }
    }
    return y + ln.h;
  }

  // Placed from the foot of the page upwards, not after the last line, so it sits at the same
  // height on a page that is only partly filled.
  void footer(QPainter& p, int n, int total) {
    const double lh = s_.line_h();
    double y = s_.height() - lh;
    p.setPen(s_.pen(0.15));
    p.drawLine(QPointF(0, y - 0.5 * s_.mm), QPointF(s_.width(), y - 0.5 * s_.mm));
    p.setPen(Qt::black);
    p.setFont(s_.font);
    double half = s_.width() / 2;
    s_.text(p, QRectF(0, y, half, lh), Qt::AlignLeft, title_, s_.fm);
    s_.text(p, QRectF(half, y, half, lh), Qt::AlignRight,
            utf8_to_qstring("strona " + std::to_string(n) + " z " + std::to_string(total)), s_.fm);
  }

  const TableLayout& l_;
  const RowList& rows_;
  const ReportValues& v_;
  Surface s_;
  QString title_;
  // Left edge and width of each column in device pixels, indexed like the layout's columns.
  std::vector<double> x_, w_;
  double table_w_ = 0, pad_ = 0, header_h_ = 0;
  std::vector<Line> lines_;
  std::vector<std::vector<std::size_t>> pages_;
};

// ---------------------------------------------------------------- documents

class DocumentPrint {
 public:
  // Nothing is laid out ahead here: each block is measured just before it is drawn, so the number
  // of pages is known only when paint() ends.
  DocumentPrint(const DocumentLayout& l, const RowList& rows, const ReportValues& v, QPrinter& printer)
      : l_(l), rows_(rows), v_(v), s_(printer, l.font_pt) {}

  int paint() {
    if (!p_.begin(&s_.printer)) return 0;
    pages_ = 1;
    heading();
    for (const auto& sec : l_.sections) section(sec);
    signatures();
    p_.end();
    return pages_;
  }

 private:
  // A form describes one record, so only the first row is read. An empty list gives empty texts
  // and the form prints with blank fields.
  std::string field_text(const std::string& field, Kind kind, const RowValue& fn = {}) const {
    if (rows_.empty()) return {};
    Cell c = fn ? fn(rows_, 0) : rows_.at(0, field);
    return cell_text_as(c, kind);
  }

  // Starts a new page when `h` more does not fit above the foot of this one.
  void need(double h) {
    // At the top of a page no break is made, so a block taller than the page is drawn there and
    // does not first leave an empty page. Callers ask before drawing a block and read y_ only
    // afterwards, since it may have gone back to 0.
    if (y_ + h <= s_.height() || y_ == 0) return;
    s_.printer.newPage();
    ++pages_;
    y_ = 0;
  }

  void heading() {
    const double lh = s_.line_h();
    p_.setFont(s_.font);
    std::string date = "Data wydruku: " + print_date(v_).to_text();
    double date_w = s_.fm.horizontalAdvance(utf8_to_qstring(date)) + s_.mm;
    s_.text(p_, QRectF(0, 0, s_.width() - date_w - 2 * s_.mm, lh), Qt::AlignLeft, utf8_to_qstring(v_.company), s_.fm);
    s_.text(p_, QRectF(s_.width() - date_w, 0, date_w, lh), Qt::AlignRight, utf8_to_qstring(date), s_.fm);
    y_ = lh + 6 * s_.mm;
    p_.setFont(s_.title);
    // Measured with the same font, width and wrapping flags as the drawing below, so the height
    // matches the wrapped title, which is not cut to one line.
    QRectF tr = s_.fmt.boundingRect(QRectF(0, 0, s_.width(), 1e6), Qt::TextWordWrap | Qt::AlignHCenter,
                                    utf8_to_qstring(report_title(l_, rows_, v_)));
    p_.drawText(QRectF(0, y_, s_.width(), tr.height()), static_cast<int>(Qt::TextWordWrap | Qt::AlignHCenter),
                utf8_to_qstring(report_title(l_, rows_, v_)));
    y_ += tr.height() + 1.5 * s_.mm;
    // Either part may be missing: with both set the line reads "Nr 12   z dnia ..." and with
    // neither set no space is taken for it.
    std::string sub;
    if (!l_.number_field.empty()) sub = "Nr " + trim(field_text(l_.number_field, Kind::text));
    if (!l_.date_field.empty()) {
      if (!sub.empty()) sub += "   ";
      sub += "z dnia " + field_text(l_.date_field, Kind::date);
    }
    if (!sub.empty()) {
      p_.setFont(s_.bold);
      s_.text(p_, QRectF(0, y_, s_.width(), lh), Qt::AlignHCenter, utf8_to_qstring(sub), s_.fmb);
      y_ += lh;
    }
    y_ += 5 * s_.mm;
  }

  void section(const DocSection& sec) {
    const double lh = s_.line_h();
    if (!sec.caption.empty()) {
      // Asks for more than the caption itself takes, so that a section heading is not left alone
      // at the foot of a page.
      need(3 * lh);
      p_.setFont(s_.bold);
      s_.text(p_, QRectF(0, y_, s_.width(), lh), Qt::AlignLeft, utf8_to_qstring(sec.caption), s_.fmb);
      p_.setPen(s_.pen(0.15));
      p_.drawLine(QPointF(0, y_ + lh), QPointF(s_.width(), y_ + lh));
      p_.setPen(Qt::black);
      y_ += lh + 1.5 * s_.mm;
    }
    // Labels in a column as wide as the widest of them (within bounds), values wrapped beside.
    double label_w = 30 * s_.mm;
    // The label column is at least 30 mm and at most 45 % of the page wide. On a width of 188 mm
    // the limit is 84.6 mm, and longer labels are cut there.
    for (const auto& f : sec.fields)
      label_w = std::max(label_w, s_.fm.horizontalAdvance(utf8_to_qstring(f.caption + ":")) + 3 * s_.mm);
    label_w = std::min(label_w, s_.width() * 0.45);
    for (const auto& f : sec.fields) {
      QString val = utf8_to_qstring(field_text(f.field, f.kind, f.value));
      // Measured with the bold metrics because values are drawn in bold. The height covers all
      // wrapped lines, so the whole field moves to the next page if it does not fit.
      QRectF vr = s_.fmb.boundingRect(QRectF(0, 0, s_.width() - label_w, 1e6), Qt::TextWordWrap, val);
      double h = std::max(lh, vr.height() + 1.2 * s_.mm);
      need(h);
      p_.setFont(s_.font);
      s_.text(p_, QRectF(0, y_, label_w, lh), Qt::AlignLeft, utf8_to_qstring(f.caption + ":"), s_.fm);
      p_.setFont(s_.bold);
      p_.drawText(QRectF(label_w, y_ + 0.6 * s_.mm, s_.width() - label_w, h),
                  static_cast<int>(Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop), val);
      y_ += h;
    }
    if (sec.comparison) comparison(*sec.comparison);
    y_ += 4 * s_.mm;
  }

  void comparison(const DocComparison& c) {
    const double lh = s_.line_h();
    const double pad = 1.0 * s_.mm;
    int value_cols = c.difference ? 3 : 2;
    // Value columns wide enough for the widest amount they show (within 70 % of the page between
    // them; beyond that the amount is printed smaller, never cut).
    double widest = 0;
    for (const auto& ln : c.lines) {
      if (rows_.empty()) break;
      for (const std::string* f : {&ln.before_field, &ln.after_field})
        widest = std::max(widest, s_.fm.horizontalAdvance(utf8_to_qstring(cell_text_as(rows_.at(0, *f), ln.kind))));
    }
    // On a width of 188 mm with two value columns the start is min(40, 56.4) = 40 mm. A widest
    // amount of 50 mm raises it to 53 mm, still below the limit of 65.8 mm, and leaves 82 mm for
    // the captions. The difference is not among the measured texts; whole() shrinks it if it needs
    // more.
    double val_w = std::min(40 * s_.mm, s_.width() * 0.6 / value_cols);
    val_w = std::min(std::max(val_w, widest + 3 * pad), s_.width() * 0.7 / value_cols);
    double cap_w = s_.width() - val_w * value_cols;
    std::vector<QString> heads = {utf8_to_qstring(c.caption_header), utf8_to_qstring(c.before_caption),
                                  utf8_to_qstring(c.after_caption)};
    if (c.difference) heads.push_back(utf8_to_qstring(c.difference_caption));
    // Column 0 is the caption column and the value columns count from 1, which is why the loops
    // over headings run up to and including value_cols.
    auto col_x = [&](int i) { return i == 0 ? 0.0 : cap_w + val_w * (i - 1); };
    auto col_w = [&](int i) { return i == 0 ? cap_w : val_w; };
    // Covers the gap, the header and one line, so the header is not parted from the first line
    // under it.
    need(lh * 2 + 2 * s_.mm);
    y_ += 1.5 * s_.mm;
    p_.fillRect(QRectF(0, y_, s_.width(), lh), QColor(230, 230, 230));
    p_.setFont(s_.bold);
    for (int i = 0; i <= value_cols; ++i) {
      s_.text(p_, QRectF(col_x(i) + pad, y_, col_w(i) - 2 * pad, lh), i == 0 ? Qt::AlignLeft : Qt::AlignHCenter,
              heads[static_cast<std::size_t>(i)], s_.fmb);
    }
    double top = y_;
    y_ += lh;
    p_.setFont(s_.font);
    for (const auto& ln : c.lines) {
      need(lh);
      // y_ is 0 here only when need() has just started a page; the frame then begins at the top of
      // that page, as the old `top` was a position on the previous one.
      if (y_ == 0) top = 0;
      Cell before = rows_.empty() ? Cell() : rows_.at(0, ln.before_field);
      Cell after = rows_.empty() ? Cell() : rows_.at(0, ln.after_field);
      std::vector<QString> texts = {utf8_to_qstring(ln.caption), utf8_to_qstring(cell_text_as(before, ln.kind)),
                                    utf8_to_qstring(cell_text_as(after, ln.kind))};
      if (c.difference) {
        // The difference stays blank unless the after value is money. A before value that is not
        // money is replaced by a default Money(), so a missing before with 150.00 after shows
        // 150.00.
        Cell diff;
        if (auto* a = std::get_if<Money>(&after)) {
          Money b = std::holds_alternative<Money>(before) ? std::get<Money>(before) : Money();
          diff = *a - b;
        }
        texts.push_back(utf8_to_qstring(cell_text_as(diff, ln.kind)));
      }
      s_.text(p_, QRectF(col_x(0) + pad, y_, col_w(0) - 2 * pad, lh), Qt::AlignLeft, texts[0], s_.fm);
      for (int i = 1; i <= value_cols; ++i) {
        s_.whole(p_, QRectF(col_x(i) + pad, y_, col_w(i) - 2 * pad, lh), Qt::AlignRight,
                 texts[static_cast<std::size_t>(i)], s_.font);
      }
      p_.setPen(s_.pen(0.1));
      p_.drawLine(QPointF(0, y_ + lh), QPointF(s_.width(), y_ + lh));
      p_.setPen(Qt::black);
      y_ += lh;
    }
    // The frame and the upright lines come last because their height is known only after the lines
    // are drawn.
    p_.setPen(s_.pen(0.15));
    p_.drawRect(QRectF(0, top, s_.width(), y_ - top));
    for (int i = 1; i <= value_cols; ++i) p_.drawLine(QPointF(col_x(i), top), QPointF(col_x(i), y_));
    p_.setPen(Qt::black);
  }

  void signatures() {
    if (l_.signatures.empty()) return;
    const double lh = s_.line_h();
    // Asks for the signing space, the dotted line and the captions in one go, so the signatures
    // are not split between pages.
    need(25 * s_.mm + 2 * lh);
    double y = std::max(y_ + 20 * s_.mm, 0.0);
    // The width is shared out equally with each place centred in its slot. For two signatures on
    // 188 mm the slots are 94 mm, the lines min(84, 60) = 60 mm, and the centres lie at 47 and 141
    // mm.
    double slot = s_.width() / static_cast<double>(l_.signatures.size());
    double line_w = std::min(slot - 10 * s_.mm, 60 * s_.mm);
    for (std::size_t i = 0; i < l_.signatures.size(); ++i) {
      const Signature& sig = l_.signatures[i];
      double cx = slot * (static_cast<double>(i) + 0.5);
      QRectF r(cx - line_w / 2, y, line_w, lh);
      // The value stands on the dotted line, inside the 20 mm left free for signing.
      if (!sig.field.empty()) {
        p_.setFont(s_.font);
        s_.text(p_, QRectF(r.left(), y - lh, r.width(), lh), Qt::AlignHCenter,
                utf8_to_qstring(trim(field_text(sig.field, Kind::text))), s_.fm);
      }
      QPen dotted = s_.pen(0.2);
      dotted.setStyle(Qt::DotLine);
      p_.setPen(dotted);
      p_.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
      p_.setPen(Qt::black);
      p_.setFont(s_.font);
      s_.text(p_, QRectF(r.left(), y + 0.5 * s_.mm, r.width(), lh), Qt::AlignHCenter, utf8_to_qstring(sig.caption),
              s_.fm);
    }
    y_ = y + 2 * lh;
  }

  const DocumentLayout& l_;
  const RowList& rows_;
  const ReportValues& v_;
  Surface s_;
  QPainter p_;
  // The height in device pixels from which the next block is drawn; each block moves it on and
  // need() sets it back to 0.
  double y_ = 0;
  int pages_ = 0;
};

const std::string& layout_name(const Layout& l) {
  return std::visit([](const auto& x) -> const std::string& { return x.name; }, l);
}

}  // namespace

// `kind` matters only for money, where it decides whether the currency is shown; other cells use
// their own display form. Measuring and drawing both go through here, so the widths match the
// printed text.
std::string cell_text_as(const Cell& c, Kind kind) {
  if (auto* m = std::get_if<Money>(&c)) return format_amount(*m, kind == Kind::money_zl ? Unit::zl : Unit::none);
  return cell_display(c);
}

QString cut_to_width(const QString& text, const QFontMetricsF& fm, qreal width) {
  if (fm.horizontalAdvance(text) <= width) return text;
  // A cut text says so with an ellipsis; too narrow even for that, the cell stays empty.
  const QString mark(QChar(0x2026));
  if (fm.horizontalAdvance(mark) > width) return {};
  // Longest prefix that fits beside the mark, found by halving; a surrogate pair is never split,
  // and blanks before the mark are dropped.
  qsizetype lo = 0, hi = text.size();
  // `lo` is a length known to fit, starting from 0 because the mark alone fits. The midpoint is
  // rounded up so that `lo = mid` makes progress: with lo 3 and hi 4, rounding down would give 3
  // again and never end.
  while (lo < hi) {
    qsizetype mid = (lo + hi + 1) / 2;
    if (fm.horizontalAdvance(text.left(mid) + mark) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // If "Biurko dębowe" has room for seven characters, the prefix "Biurko " loses its blank here
  // and the result is "Biurko…".
  if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
  while (lo > 0 && text.at(lo - 1) == QLatin1Char(' ')) --lo;
  return text.left(lo) + mark;
}

// A title given with the values wins over the layout's own, and "{name}" parts are replaced in
// either of them.
std::string report_title(const Layout& layout, const RowList& rows, const ReportValues& values) {
  std::string t = values.title.empty() ? std::visit([](const auto& x) { return x.title; }, layout) : values.title;
  return substitute(t, rows, values);
}

// Only tabular layouts choose paper and orientation; forms are printed on A4 portrait.
void prepare_printer(const Layout& layout, QPrinter& printer) {
  Paper paper = Paper::a4;
  Orientation o = Orientation::portrait;
  if (auto* t = std::get_if<TableLayout>(&layout)) {
    paper = t->paper;
    o = t->orientation;
  }
  printer.setPageSize(QPageSize(paper == Paper::a3 ? QPageSize::A3 : QPageSize::A4));
  printer.setPageOrientation(o == Orientation::landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(12, 10, 10, 10), QPageLayout::Millimeter);
  // Keeps the painter's origin at the corner inside the margins, which is where the coordinates of
  // both painters start from 0.
  printer.setFullPage(false);
  printer.setDocName(utf8_to_qstring(layout_name(layout)));
  printer.setCreator(QStringLiteral("Kelmor-IRV"));
}

// Returns the number of pages painted, or 0 when painting could not begin. The painter object
// lives only for this call, so its references to the arguments stay valid throughout.
int render_report(const Layout& layout, const RowList& rows, const ReportValues& values, QPrinter& printer) {
  if (auto* t = std::get_if<TableLayout>(&layout)) return TablePrint(*t, rows, values, printer).paint();
  return DocumentPrint(std::get<DocumentLayout>(layout), rows, values, printer).paint();
}

}  // namespace irv::report
