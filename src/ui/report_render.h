// Paints a report layout with its rows on a printer (paper, PDF file or print preview): the
// pagination, the title block, repeated column headers, group subtotals, totals and the
// "strona N z M" footer of tabular reports, and the one-page form of documents.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPrinter>
#include <QString>

#include "output/row_list.h"
#include "ui/report_layout.h"

namespace irv::report {

// Sets the printer's paper, orientation, margins and document name from the layout.
void prepare_printer(const Layout& layout, QPrinter& printer);

// Paints every page on `printer` (REQUIRES: prepare_printer was called on it, and nothing else is
// painting on it). Returns the number of pages, or 0 when the printer could not be started.
int render_report(const Layout& layout, const RowList& rows, const ReportValues& values, QPrinter& printer);

// The layout's title with "{name}" parts replaced (values.title replaces the title itself).
std::string report_title(const Layout& layout, const RowList& rows, const ReportValues& values);

// Text of a cell as a column of the given kind shows it.
std::string cell_text_as(const Cell& c, Kind kind);

// `f`, or the largest smaller size of it (in quarter points, at least 1 point) in which `text` is
// no wider than `width` on `device`: how an amount that must not be cut is fitted into its column.
QFont fitting_font(const QFont& f, const QString& text, qreal width, QPaintDevice* device);

// A text that fits in `width` with the font metrics given, whole; otherwise its longest beginning
// that fits followed by "…", so that a reader sees it was cut (empty when not even "…" fits).
// Never draws over a neighbour.
QString cut_to_width(const QString& text, const QFontMetricsF& fm, qreal width);

}  // namespace irv::report
