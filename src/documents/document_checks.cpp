/*
 * Composes the questions and refusals shown before a document or card is saved or a history entry
 * deleted; it changes no data itself. An empty string means there is nothing to ask or refuse, so
 * callers can test the answer directly. The month questions compare dates with the working month
 * passed in, by whole months and not by days, and the deletion check reads the working year from
 * the program state.
 */
#include "documents/document_checks.h"

#include <algorithm>

#include "common/format.h"
#include "common/helpers.h"

namespace irv {
namespace {

// "MAJ 2024", as the register window names its working month.
std::string month_text(int miesiac, int rok) { return trim(mies(miesiac)) + " " + std::to_string(rok); }

}  // namespace

// Counts months as year * 12 + month, which makes neighbouring months differ by one across a
// year's end: December 2023 is 24288 and January 2024 is 24289. The day of the month plays no
// part.
DocMonth document_month(Date d, int mm_miesiac, int mm_rok) {
  const int at = d.year() * 12 + d.month();
  const int working = mm_rok * 12 + mm_miesiac;
  if (at < working) return DocMonth::earlier;
  if (at > working) return DocMonth::later;
  return DocMonth::working;
}

std::string outside_month_question(DocKind kind, Date d, int mm_miesiac, int mm_rok) {
  // The empty date has to leave here, before its year and month are compared and printed.
  if (d.empty() || kind == DocKind::ot) return {};
  const DocMonth m = document_month(d, mm_miesiac, mm_rok);
  if (m == DocMonth::working) return {};
  const bool earlier = m == DocMonth::earlier;
  const std::string working = month_text(mm_miesiac, mm_rok);
  const std::string own = month_text(d.month(), d.year());
  std::string q = "Data operacji " + format_date(d) + " przypada " +
                  (earlier ? "przed bieżącym miesiącem" : "po bieżącym miesiącu") + " ewidencji (" + working + ").\n";
  // Each kind has two texts, for a date before and after the working month, telling the user when
  // the change takes effect. They describe what the monthly registration does, so a change to its
  // rules has to be carried over into these words.
  switch (kind) {
    case DocKind::zw:
      q += earlier ? "Dokument zostanie zapisany w historii karty, ale zmiana wartości NIE zostanie "
                     "wprowadzona na kartę - ani teraz, ani przy rejestracji kolejnych miesięcy."
                   : "Zmiana wartości nie zmieni teraz karty: zostanie wprowadzona dopiero przy rejestracji miesiąca, "
                     "po której bieżącym miesiącem ewidencji stanie się " +
                         own + ".";
      break;
    case DocKind::wz:
      q += earlier ? "Środek zostanie wycofany z ewidencji z tą datą i nie będzie umarzany już od bieżącego miesiąca; "
                     "odpisy zarejestrowane za miesiące po miesiącu wycofania nie zostaną cofnięte."
                   : "Środek zostanie od razu oznaczony jako wycofany z tą datą, ale będzie umarzany do miesiąca "
                     "wycofania (" +
                         own + ") włącznie.";
      break;
    case DocKind::bo:
      q += earlier ? "Korekta zostanie od razu wprowadzona na kartę, ale będzie obowiązywać tylko do rejestracji "
                     "bieżącego miesiąca (" +
                         working + "); żadna późniejsza rejestracja jej nie przywróci."
                   : "Korekta zostanie od razu wprowadzona na kartę i będzie obowiązywać do rejestracji bieżącego "
                     "miesiąca (" +
                         working +
                         "), a potem ponownie dopiero wtedy, gdy bieżącym miesiącem ewidencji "
                         "stanie się " +
                         own + ".";
      break;
    // Already answered at the top of the function, so nothing is added.
    case DocKind::ot: break;
  }
  return q + "\n\nZarejestrować dokument?";
}

std::string acceptance_month_question(Date data_operacji, Date start_um, Date z_dnia, int mm_miesiac, int mm_rok) {
  // An empty operation date counts as lying in the working month, so only the start of
  // depreciation can then raise the question.
  const DocMonth m = data_operacji.empty() ? DocMonth::working : document_month(data_operacji, mm_miesiac, mm_rok);
  const bool start_before = !start_um.empty() && document_month(start_um, mm_miesiac, mm_rok) == DocMonth::earlier;
  if (m == DocMonth::working && !start_before) return {};
  const std::string working = month_text(mm_miesiac, mm_rok);
  std::string q;
  if (m != DocMonth::working) {
    q = "Data operacji " + format_date(data_operacji) + " przypada " +
        (m == DocMonth::earlier ? "przed bieżącym miesiącem" : "po bieżącym miesiącu") + " ewidencji (" + working +
        ").\nŚrodek zostanie ujęty w ewidencji od miesiąca " + month_text(data_operacji.month(), data_operacji.year()) +
        ".\n";
  }
  // The first month the monthly run computes the card for: its start of depreciation and the
  // month of its invoice date both reached, and never before the working month.
  int first = mm_rok * 12 + mm_miesiac;
  // The latest of the three months wins and empty dates are passed over: working month May 2024,
  // start June 2024 and invoice April 2024 give June 2024.
  for (const Date d : {start_um, z_dnia})
    if (!d.empty()) first = std::max(first, d.year() * 12 + d.month());
  // One is taken off before dividing so that December stays in its own year: 24288 gives 24287 /
  // 12 = 2023 and month 12, where a plain division would give 2024 and month 0.
  const int first_rok = (first - 1) / 12;
  const int first_miesiac = first - first_rok * 12;
  if (start_before) {
    // The month before the working one. As the start lies earlier than the working month, the
    // range printed below never runs backwards; at the shortest it names the same month twice.
    const int last = mm_rok * 12 + mm_miesiac - 1;
    const int last_rok = (last - 1) / 12;
    q += "Start umarzania (" + month_text(start_um.month(), start_um.year()) +
         ") przypada przed bieżącym miesiącem ewidencji: odpisy za miesiące od " +
         month_text(start_um.month(), start_um.year()) + " do " + month_text(last - last_rok * 12, last_rok) +
         " nie zostaną naliczone - ujmij je w umorzeniach początkowych.\n";
  }
  q += "Pierwszy odpis zostanie naliczony za " + month_text(first_miesiac, first_rok) + ".";
  return q + "\n\nZapisać środek trwały?";
}

// Gives one line for each negative value, in the order received, and an empty string when there is
// none. Each line ends in a newline, which negative_question relies on for the blank line before
// its question.
std::string negative_lines(const std::vector<std::pair<std::string, Money>>& values) {
  std::string out;
  for (const auto& [caption, value] : values)
    if (value < Money()) out += caption + ": " + format_amount(value) + "\n";
  return out;
}

std::string negative_question(const std::string& lines, const std::string& what) {
  return "Wpisano wartości ujemne:\n" + lines + "\n" + what + " z wartościami ujemnymi?";
}

// With mm_rok 2024, a non-zero mm_rok_rej closes 2023 and earlier; with zero, 2023 is still open
// and 2022 is the last closed year.
bool year_closed(int rok, const ProgramState& st) { return rok < (st.mm_rok_rej ? st.mm_rok : st.mm_rok - 1); }

std::string history_delete_refusal(const OperationRecord& op, const ProgramState& st) {
  // The year stored in the record takes precedence over that of its date, which serves only when
  // the stored one is 0. The test for 0 below must stay ahead of year_closed, which would count
  // year 0 as closed.
  const int rok = op.rok != 0 ? op.rok : op.data.year();
  // A record that names no year cannot be placed in a closed one.
  if (rok == 0 || !year_closed(rok, st)) return {};
  return "Dokument " + trim(op.rodzaj) + " nr " + trim(op.dokument) + " dotyczy roku " + std::to_string(rok) +
         ", który jest już zamknięty - nie można go usunąć z historii karty.";
}

}  // namespace irv
