// The printouts of the four operation documents (OT, ZW, WZ, BO) without the printing itself:
// the one-row print record "OT" each document is printed from, the kind texts, the descriptive
// texts looked up in KRST, DZIALY and KODY, and the arguments a reprint from a card's history
// passes. The screens' print procedures (documents/ui/dr_docs.h) print the record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/money.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "documents/numbering.h"
#include "output/row_list.h"
#include "valuation/card.h"

namespace irv {

// The four print procedures are told apart by the document they print (DocKind).

// The report layout of the document: "drk_OT", "drk_ZW", "drk_WZ", "drk_BO".
const char* drk_layout_name(DocKind doc);

// The kind text of the printout for the kind code the procedure is given: on OT "PZ" "zakup",
// "PW" "przyjęcie wewnętrzne", "M+" "przesunięcie z oddziału"; on OT, ZW and WZ "WZ" "wycofanie
// środka", "ZW" "zmiana wartości środka", any other "brak danych"; on BO always "Korekta bilansu
// otwarcia".
std::string rodz_opis(DocKind doc, std::string_view rodzaj);

// The arguments every document shares (the first fourteen of each print procedure).
struct DocHead {
  std::string number;  // document number, "7 / 2024"
  std::string rodzaj;  // kind code
  Date data;           // operation date
  std::string nazwa;
  std::string producent;
  int rok_prod = 0;
  std::string opis_1;
  std::string opis_2;
  std::string krst;   // class code
  std::string dzial;  // department code
  Decimal stawka{0, 2};
  std::string numer;     // register number of the asset
  std::string podstawa;  // basis or source document
  Date z_dnia;           // date of the basis
};

// What the document's own arguments end with: the year and month it is printed with and the
// code of the user who registered it.
struct DocStamp {
  int rok = 0;
  int miesiac = 0;
  std::string user;
};

struct OtAmounts {  // the accepted initial values
  Money wart_pocz, wart_pdum, wart_pdnk, wart_umpo, wart_umpnk;
};
struct ZwAmounts {                // before and new, pairwise
  Money wart_ew, wart_new;        // gross
  Money wart_ew2, wart_new2;      // depreciable
  Money wart_ew3, wart_new3;      // non-cost depreciable
  Money wart_um, wart_num;        // accumulated write-offs
  Money wart_um_nk, wart_num_nk;  // their non-cost part
};
struct WzAmounts {  // at withdrawal
  Money wart_ew, wart_ew2, wart_um;
};
struct BoAmounts {
  // Opening balance with its correction in force before the document: wartosc_bo, wart_pd_bo,
  // wart_nk_bo, umorz_bo, umorz_bonk.
  FiveAmounts before;
  // The correction (new minus before) of the same five: wartosc_bk ... umorz_bknk.
  FiveAmounts correction;
};

// One document to print: which procedure and all its arguments.
struct DocPrintJob {
  DocKind doc = DocKind::ot;
  DocHead head;
  OtAmounts ot;
  ZwAmounts zw;
  WzAmounts wz;
  BoAmounts bo;
  DocStamp stamp;
};

// The looked-up texts of the print record.
struct DocTexts {
  std::string opis_krst;                // KRST `nazwa` of the class; empty when not found
  std::string opis_dzial;               // trimmed nazwa_1, a blank, trimmed nazwa_2; empty when not found
  std::string kto;                      // "(KOD) - Imię Nazwisko"; "(KOD) - " when the user is not found
  std::optional<Decimal> class_stawka;  // KRST `stawka` of the class; nothing when not found
};

// "(" + code + ") - " + first name + " " + surname, each trimmed; without the name when the user
// was not found.
std::string kto_text(std::string_view code, bool found, std::string_view imie, std::string_view nazwisko);

// The print record: one row with the common fields and those of the document, texts cut to
// their field widths except the producer and the basis, which are printed whole as stored. The
// rate is the one applied: the document's, or the class's (class_stawka) when that is 0. On BO
// the record computes umorz_bopo = umorz_bo - umorz_bonk and umorz_bkpo = umorz_bk - umorz_bknk,
// and carries after the correction fields the balance after the correction (wartosc_nw,
// wart_pd_nw, wart_nk_nw, umorz_nw, umorz_nwpo, umorz_nwnk) for the layout's before/after table.
RowList print_record(const DocPrintJob& job, const DocTexts& texts);

// ---- look-ups over the open tables. Each leaves the current slot and every table's order and
// current record as they were. A table that is not open reads as "not found".

// The texts of the print record for the class, the department and the user (KRST by tag 1,
// DZIALY by tag 1, KODY by tag 1, each an exact code).
DocTexts look_up_texts(data::TableAccess& ta, std::string_view krst, std::string_view dzial, std::string_view user);
// "(" + code + ") - " + trimmed nazwa_1 + " " + trimmed nazwa_2 of the department; "(code) - "
// when it is not found.
std::string ops_dzial(data::TableAccess& ta, std::string_view code);
// "(" + code + ") - " + trimmed class name; "(code) - " when it is not found.
std::string ops_krst(data::TableAccess& ta, std::string_view code);

// ---- reprint from the history of a card

// The document a history record prints again, with the arguments of the reprint: name data and
// register number from the card, class and department from the record (the card's when the
// record's are empty), the rate from the record, and by kind the record's values (ZW: before
// and before plus the change; OT: the year and month of the card's start of depreciation).
// Nothing for a kind that has no document.
std::optional<DocPrintJob> reprint_job(const Card& card, const OperationRecord& r);

}  // namespace irv
