/*
 * Describes the printed form of each document kind as data: title, sections, captions and the
 * names of the record fields that fill them. Nothing is drawn here. Where a printed value is not
 * simply one field, the layout carries a function that takes the rows and a row number and returns
 * the cell, so it runs when the value is wanted and not when the layout is built. The asset and
 * operation sections and the signatures are shared, so a change there alters all four documents.
 * The field names must match those of the print record.
 */
#include "documents/ui/drk_layouts.h"

#include <cstdint>
#include <string>
#include <utility>

#include <QString>

#include "common/codepage.h"
#include "common/helpers.h"
#include "ui/report_layouts.h"
#include "ui/text.h"

namespace irv::docs {

using report::DocComparison;
using report::DocField;
using report::DocSection;
using report::DocumentLayout;
using report::Kind;
using report::RowValue;

namespace {

// A cell comes back as display text with the outer blanks gone, so callers can test for a missing
// value with empty().
std::string text_at(const RowList& rows, std::size_t row, std::string_view field) {
  return trim(cell_display(rows.at(row, field)));
}

// A cell that holds no integer counts as 0, even when it holds a number of another type. The
// callers treat 0 as not given.
std::int64_t int_at(const RowList& rows, std::size_t row, std::string_view field) {
  const Cell& c = rows.at(row, field);
  if (auto* n = std::get_if<std::int64_t>(&c)) return *n;
  return 0;
}

// "491-0012-30 - Zespoły komputerowe": a code with its name, the code alone when the name is
// missing.
RowValue code_and_name(std::string code_field, std::string name_field) {
  // The field names are moved into the returned function because it outlives this call; captured
  // by reference, they would be destroyed strings by the time it runs.
  return [code_field = std::move(code_field), name_field = std::move(name_field)](const RowList& rows,
                                                                                  std::size_t row) -> Cell {
    std::string code = text_at(rows, row, code_field);
    std::string name = text_at(rows, row, name_field);
    if (name.empty()) return cell_text(code);
    if (code.empty()) return cell_text(name);
    return cell_text(code + " - " + name);
  };
}

// The trimmed description lines joined by a blank.
Cell opis(const RowList& rows, std::size_t row) {
  std::string a = text_at(rows, row, "opis_1");
  std::string b = text_at(rows, row, "opis_2");
  // The separating blank is added only when both lines have text, so an empty opis_1 or opis_2
  // leaves no stray blank.
  return cell_text(a.empty() ? b : b.empty() ? a : a + " " + b);
}

// The month the document is booked in, as year.month ("2024.04").
Cell month_of(const RowList& rows, std::size_t row) {
  std::int64_t rok = int_at(rows, row, "rok");
  std::int64_t miesiac = int_at(rows, row, "miesiac");
  // A missing year or a month outside 1 to 12 gives an empty cell; the test also keeps mies from
  // being asked for a month that does not exist.
  if (rok <= 0 || miesiac < 1 || miesiac > 12) return {};
  // "KWIECIEŃ" -> "kwiecień": the month name reads better in lower case beside the number.
  const std::string name = qstring_to_utf8(utf8_to_qstring(mies(static_cast<int>(miesiac))).toLower());
  // rok 2024 and miesiac 4 give "2024.04 (kwiecień)", with strzero padding the month to two
  // digits. The lower case is made through QString because a byte-by-byte change would miss Polish
  // letters such as Ń in UTF-8.
  return cell_text(std::to_string(rok) + "." + strzero(miesiac, 2) + " (" + name + ")");
}

// The text 20 becomes "20 %"; a missing rate stays an empty cell, so that no lone percent sign is
// printed.
Cell rate(const RowList& rows, std::size_t row) {
  std::string s = text_at(rows, row, "stawka");
  return s.empty() ? Cell() : cell_text(s + " %");
}

// A year of 0 or less counts as unknown, and the cell stays empty instead of showing 0.
Cell production_year(const RowList& rows, std::size_t row) {
  std::int64_t y = int_at(rows, row, "rok_prod");
  return y > 0 ? cell_int(y) : Cell();
}

// Code A with text B gives "A - B"; without a code the text stands alone, with no dash before it.
Cell kind_with_code(const RowList& rows, std::size_t row) {
  std::string code = text_at(rows, row, "rodzaj");
  std::string text = text_at(rows, row, "rodz_opis");
  return cell_text(code.empty() ? text : code + " - " + text);
}

// Gross value less accumulated write-offs at withdrawal.
Cell net_at_withdrawal(const RowList& rows, std::size_t row) {
  // An amount counts as zero when its cell holds no Money, because std::get would throw on a cell
  // of another type. With 10000.00 in wart_ew and 4000.00 in wart_um the result is 6000.00.
  const Cell& g = rows.at(row, "wart_ew");
  const Cell& u = rows.at(row, "wart_um");
  Money a = std::holds_alternative<Money>(g) ? std::get<Money>(g) : Money();
  Money b = std::holds_alternative<Money>(u) ? std::get<Money>(u) : Money();
  return a - b;
}

// The asset's identification, the same on every document.
DocSection asset_section() {
  DocSection s;
  s.caption = "Środek trwały";
  s.fields = {
      DocField("Nazwa", "nazwa"),
      DocField("Numer ewidencyjny", "numer"),
      DocField("Producent", "producent"),
      DocField("Rok produkcji", "rok_prod", Kind::number, production_year),
      DocField("Opis", "", Kind::text, opis),
      DocField("Klasyfikacja (KRST)", "", Kind::text, code_and_name("num_krst", "opis_krst")),
      DocField("Dział", "", Kind::text, code_and_name("num_dzial", "opis_dzial")),
      DocField("Roczna stawka amortyzacji", "", Kind::text, rate),
  };
  return s;
}

// The captions come from the caller, since each form words its basis line in its own way and OT
// also has its own month line. with_code puts the operation's code before its text, which only the
// OT form asks for; without it the line takes rodz_opis as it stands and needs no function.
DocSection operation_section(std::string basis_caption, std::string month_caption, bool with_code) {
  DocSection s;
  s.caption = "Operacja";
  s.fields = {
      DocField("Rodzaj operacji", with_code ? "" : "rodz_opis", Kind::text,
               with_code ? RowValue(kind_with_code) : RowValue()),
      DocField(std::move(basis_caption), "podstawa"),
      DocField("z dnia", "z_dnia", Kind::date),
      DocField(std::move(month_caption), "", Kind::text, month_of),
  };
  return s;
}

std::vector<report::Signature> signatures() { return {{"Sporządził", "kto"}, {"Zatwierdził", ""}}; }

}  // namespace

DocumentLayout drk_OT() {
  DocumentLayout l;
  l.name = "drk_OT";
  l.title = "OT - Przyjęcie środka trwałego";
  l.number_field = "num_ot";
  l.date_field = "data";
  // On an acceptance the booking month is captioned as the start of depreciation.
  l.sections.push_back(operation_section("Dokument źródłowy", "Początek amortyzacji", true));
  l.sections.push_back(asset_section());
  DocSection v;
  v.caption = "Wartości przyjęte do ewidencji";
  v.fields = {
      DocField("Wartość początkowa", "wart_pocz", Kind::money_zl),
      DocField("Wartość podlegająca umorzeniu", "wart_pdum", Kind::money_zl),
      DocField("w tym niestanowiąca kosztu", "wart_pdnk", Kind::money_zl),
      DocField("Umorzenie przed przyjęciem do ewidencji", "wart_umpo", Kind::money_zl),
      DocField("w tym niestanowiące kosztu", "wart_umpnk", Kind::money_zl),
  };
  l.sections.push_back(std::move(v));
  l.signatures = signatures();
  return l;
}

DocumentLayout drk_ZW() {
  DocumentLayout l;
  l.name = "drk_ZW";
  l.title = "ZW - Zmiana wartości środka trwałego";
  l.number_field = "num_ot";
  l.date_field = "data";
  l.sections.push_back(operation_section("Podstawa zmiany", "Miesiąc ewidencji", false));
  l.sections.push_back(asset_section());
  DocSection v;
  v.caption = "Wartości";
  DocComparison c;
  c.caption_header = "";
  c.before_caption = "Przed zmianą";
  c.after_caption = "Po zmianie";
  c.difference = true;
  c.difference_caption = "Zmiana";
  // Each line names the field before the change and the field after it. The two must hold the same
  // quantity, or the difference column would compare unlike amounts.
  c.lines = {
      {"Wartość ewidencyjna (brutto)", "wart_ew", "wart_new"},
      {"Wartość podlegająca umorzeniu", "wart_ew2", "wart_new2"},
      {"w tym niestanowiąca kosztu", "wart_ew3", "wart_new3"},
      {"Umorzenie", "wart_um", "wart_num"},
      {"w tym niestanowiące kosztu", "wart_um_nk", "wart_num_nk"},
  };
  v.comparison = std::move(c);
  l.sections.push_back(std::move(v));
  l.signatures = signatures();
  return l;
}

DocumentLayout drk_WZ() {
  DocumentLayout l;
  l.name = "drk_WZ";
  l.title = "WZ - Wycofanie środka trwałego z ewidencji";
  l.number_field = "num_ot";
  l.date_field = "data";
  l.sections.push_back(operation_section("Podstawa wycofania", "Miesiąc ewidencji", false));
  l.sections.push_back(asset_section());
  DocSection v;
  v.caption = "Wartości w dniu wycofania";
  // A withdrawal has no values afterwards, so plain fields stand here instead of a before and
  // after table. The net value is computed from two of the fields above it.
  v.fields = {
      DocField("Wartość ewidencyjna (brutto)", "wart_ew", Kind::money_zl),
      DocField("Wartość podlegająca umorzeniu", "wart_ew2", Kind::money_zl),
      DocField("Umorzenie", "wart_um", Kind::money_zl),
      DocField("Wartość netto", "", Kind::money_zl, net_at_withdrawal),
  };
  l.sections.push_back(std::move(v));
  l.signatures = signatures();
  return l;
}

DocumentLayout drk_BO() {
  DocumentLayout l;
  l.name = "drk_BO";
  l.title = "BO - Korekta bilansu otwarcia";
  l.number_field = "num_ot";
  l.date_field = "data";
  l.sections.push_back(operation_section("Podstawa korekty", "Miesiąc ewidencji", false));
  l.sections.push_back(asset_section());
  DocSection v;
  v.caption = "Bilans otwarcia";
  DocComparison c;
  c.before_caption = "Przed korektą";
  c.after_caption = "Po korekcie";
  c.difference = true;
  c.difference_caption = "Korekta";
  // Unlike the ZW form, this one shows both parts of the write-offs, cost and non-cost, under
  // their total.
  c.lines = {
      {"Wartość ewidencyjna (brutto)", "wartosc_bo", "wartosc_nw"},
      {"Wartość podlegająca umorzeniu", "wart_pd_bo", "wart_pd_nw"},
      {"w tym niestanowiąca kosztu", "wart_nk_bo", "wart_nk_nw"},
      {"Umorzenie", "umorz_bo", "umorz_nw"},
      {"w tym stanowiące koszt", "umorz_bopo", "umorz_nwpo"},
      {"w tym niestanowiące kosztu", "umorz_bonk", "umorz_nwnk"},
  };
  v.comparison = std::move(c);
  l.sections.push_back(std::move(v));
  l.signatures = signatures();
  return l;
}

// The four names are tested first, so a catalogue layout with one of these names would not be
// reached. The comparison is exact, upper and lower case included.
std::optional<report::Layout> find_document_layout(std::string_view name) {
  if (name == "drk_OT") return report::Layout(drk_OT());
  if (name == "drk_ZW") return report::Layout(drk_ZW());
  if (name == "drk_WZ") return report::Layout(drk_WZ());
  if (name == "drk_BO") return report::Layout(drk_BO());
  return report::find_layout(name);
}

// Has to be kept in step with the tests in find_document_layout, or a form could be found there
// and not be listed here. The views point to string literals, so they stay valid for the whole
// run.
std::vector<std::string_view> document_layout_names() { return {"drk_OT", "drk_ZW", "drk_WZ", "drk_BO"}; }

}  // namespace irv::docs
