// The monthly depreciation run: the straight-line write-off of every card for the working month
// (the working list DK and its totals), and the registration that books it, writes one write-off
// record per card, moves the working month on and prepares every card for the new month.
// Pure logic over cards; the screen asks the questions and the table binding loads and stores.
//
// Computation reads, of each card: z_dnia, start_um, do_dnia, krst, stawka and everything the
// value formulas read (formulas.h); it writes nothing.
// Registration writes, of each card of the list: umorz, umorz_nk (book_row); of every card:
// the five pending-change fields, the five changes of the year and the six correction fields
// (prepare_card_for_month).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/program_state.h"
#include "valuation/card.h"
#include "valuation/period.h"
#include "valuation/records.h"

namespace irv {

// Texts of the run's screen.
inline constexpr const char* kMsgNoCards = "Musisz zdefiniować jakieś środki trwałe...";
inline constexpr const char* kTitleNoCards = "Nic  z tego...";
inline constexpr const char* kQuestionYearClosing =
    "Żeby móc naliczać amortyzację w nowym roku musisz najpierw zakończyć poprzedni - czy jesteś "
    "gotów zrobić to teraz?";
inline constexpr const char* kMsgRegisterTooEarly = "Poczekaj z rejestracją aż skończy się bieżący miesiąc !";
inline constexpr const char* kQuestionRegister = "Czy rzeczywiście jesteś gotów do rejestracji naliczeń?";
inline constexpr const char* kMsgRegistered = "Naliczenia zostały zarejestrowane...";

// "Naliczenia miesięczne: " + month name + two spaces + year.
std::string irv_licz_caption(std::string_view month_name, int year);
// "Procedura zakończenia roku " + (mm_rok - 1).
std::string year_closing_question_title(const ProgramState& st);
// "Rok: " + year + "  miesiąc: " + month name.
std::string register_question_title(int year, std::string_view month_name);
// The message after registering; it says how many rows found no card (deleted meanwhile on
// another station) when there were any.
std::string registered_message(int missing_cards);
// "nal_" + four-digit year + "_" + two-digit month: the export file's name without the folder.
std::string export_file_stem(const ProgramState& st);

// The annual rate of a class (KRST `stawka`), nothing for a class the dictionary lacks.
using ClassRateLookup = std::function<std::optional<Decimal>(const std::string& krst)>;

// One row of the working list DK: the fields of the DOKUMENT layout that the run fills. Every
// other field of that layout stays empty.
struct DkRow {
  int pozycja = 0;
  std::string nazwa;
  std::string krst;
  std::string producent;
  int rok_prod = 0;
  std::string opis_1;
  std::string opis_2;
  std::string numer;
  Money wart_pocz;
  Date z_dnia;
  std::string dzial;
  std::string konto;
  Date do_dnia;
  std::string kat_1;
  std::string kat_2;
  Decimal stawka{0, 2};    // the annual rate applied
  Decimal wskaznik{0, 3};  // the same rate (in this list it is not a revaluation index)
  Money wartosc_bo;        // card's wartosc_bo + wartosc_bk
  Money umorz_bo;          // card's umorz_bo + umorz_bk
  Money z_wartosc, z_wart_pd, z_wart_pnk, z_umorz, z_umorz_nk;
  Money z_w, z_w_pd, z_w_pnk, z_u, z_u_nk;
  Money umorz, umorz_nk;  // before registering
  Money umorzenie;        // W, the month's write-off
  Money umorzenie2;       // N, its non-cost part

  friend bool operator==(const DkRow&, const DkRow&) = default;
};

// One row of the working list as the computation keeps it: which card (its position and the
// BAZA record it was read from), the rate applied and the two write-offs. Everything else a row
// shows, prints or exports is read from the card when it is needed (DkRow).
struct DkEntry {
  std::uint32_t recno = 0;  // 0: not read from a table
  int pozycja = 0;
  Decimal rate{0, 2};  // the annual rate applied, as found (the card's or its class's)
  Money umorzenie;     // W
  Money umorzenie2;    // N

  friend bool operator==(const DkEntry&, const DkEntry&) = default;
};

// The totals of the run's screen, over the cards the computation did not skip.
struct DepreciationTotals {
  Money stan_pocz_roku;  // "Stan począt.roku": sum of wrt_bo
  Money umorz_przed;     // "Umorzenia od początku roku" / "Przed naliczeniami": sum of A
  Money umorz_po;        // ... / "Po naliczeniu": sum of um_ak + W - z_u
  Money wartosc_przed;   // "Wartość ewidencyjna" / "Przed naliczeniami": sum of R
  Money wartosc_po;      // ... / "Po naliczeniu": sum of R - W
  Money naliczenia;      // "Naliczenia bieżące": sum of W over the rows of the list

  friend bool operator==(const DepreciationTotals&, const DepreciationTotals&) = default;
};

// The figures of one card in the month.
struct WriteOff {
  Decimal rate{0, 2};
  Money a, a3;      // um_ak, um_ak3
  Money r, r2, r3;  // wart_ew - A, wart_ew2 - A, wart_ew3 - A3
  Money w;          // the write-off
  Money n;          // its non-cost part
};

// Not yet in the register, depreciation not yet started, or withdrawn before the working month
// (dat_akt1): the run leaves the card out of the list and the totals.
bool skipped_by_run(const Card& c, Date dat_akt1);
// The card's own rate when not 0, else its class's, else 0.
Decimal rate_applied(const Card& c, const ClassRateLookup& class_rate);
// W and N: a twelfth of the annual rate on the depreciable (non-cost) value without the pending
// change, rounded to the grosz half away from zero, capped at what remains without the pending
// change and never negative at the cap.
WriteOff compute_write_off(const Card& c, const Decimal& rate, const Period& p);
// The list row of a card and its write-off.
DkRow make_dk_row(const Card& c, const WriteOff& wo);
// The list row of a card read again for a row of the list: its rate and write-offs are the
// entry's, everything else the card's.
DkRow make_dk_row(const Card& c, const DkEntry& e);

// The computation, card by card, so that a register of any size streams through it.
// REQUIRES: !year_not_opened(s) (the year closing comes first).
class MonthlyComputation {
 public:
  MonthlyComputation(const ProgramState& st, ClassRateLookup class_rate);
  // Considers one card and adds it to the totals; the row of the list when W > 0.
  std::optional<DkRow> add(const Card& c);
  // The same for a card whose rate is already known (rate_applied): its figures when the card
  // gets a row (W > 0). Reads only what the formulas and the skip read (no texts).
  std::optional<WriteOff> consider(const Card& c, const Decimal& rate);
  const DepreciationTotals& totals() const { return totals_; }
  // Back to no card considered (a pass begun again).
  void reset() { totals_ = {}; }

 private:
  Date dat_akt1_;
  Period period_;
  ClassRateLookup class_rate_;
  DepreciationTotals totals_;
};

// The whole computation over a range of cards; every row goes to `sink` as it is made. Nothing
// when the working month is January of a year not yet opened (the year closing comes first).
template <class CardRange, class RowSink>
std::optional<DepreciationTotals> compute_month(const CardRange& cards, const ProgramState& st,
                                                ClassRateLookup class_rate, RowSink&& sink) {
  if (year_not_opened(st)) return std::nullopt;
  MonthlyComputation run(st, std::move(class_rate));
  for (const Card& c : cards) {
    if (std::optional<DkRow> row = run.add(c)) sink(*row);
  }
  return run.totals();
}

// Registering is allowed only once the working month has ended in the calendar.
bool registering_allowed(const ProgramState& st, Date today);

// Registration, step "book": adds the row's write-off to the card and gives its write-off
// record for the working month (before it moves on).
// REQUIRES: card.pozycja == row.pozycja. Writes: umorz, umorz_nk.
OdpisRecord book_row(Card& card, const DkRow& row, const ProgramState& st);
OdpisRecord book_row(Card& card, const DkEntry& row, const ProgramState& st);

// What a card's write-offs of the working year say about the booking of the working month, told
// by comparing them with its write-off records (ODPISY; WriteOffSums in records.h): the card is booked when its umorz and
// umorz_nk are the sums of its records of the year with the month's write-off `month`, not booked
// when they are the sums without it, and unclear when they are neither (a record or a card changed
// by hand, a register brought in with its history cut). `others`: the sums of the card's records of
// the year other than those of the month; `month`: the month's write-off (its records, or what the
// computation gives when it has none). A write-off of 0 is not booked: booking it changes nothing.
// The one rule by which a registration, the way out of a lost or damaged booking journal and the
// check decide whether a card has been booked.
enum class MonthBooking { not_booked, booked, unclear };
MonthBooking month_booking(const Card& c, const WriteOffSums& others, const WriteOffSums& month);

// Registration, step "prepare", for one card and the new working month: folds the pending
// changes into the changes of the year, zeroes the corrections and rebuilds pending changes
// (ZW) and corrections (BO) from the operation records dated in the new month. `history` may
// hold other cards' records; they are passed over.
// Writes: z_wartosc, z_wart_pd, z_wart_pnk, z_umorz, z_umorz_nk, z_w, z_w_pd, z_w_pnk, z_u,
// z_u_nk, wartosc_bk, wart_pd_bk, wart_nk_bk, umorz_bk, umorz_bkpo, umorz_bknk.
void prepare_card_for_month(Card& card, std::span<const ObrotRecord> history, int rok, int miesiac);

// Folds the five pending changes into the changes of the year and zeroes them.
void fold_pending_changes(Card& card);
// Zeroes the six correction fields.
void clear_corrections(Card& card);

struct RegistrationResult {
  int booked = 0;         // rows whose write-off went to their card
  int missing_cards = 0;  // rows whose card no longer exists; skipped
};

// The whole registration over an in-memory register: books the list in its order, moves the
// working month on and prepares every card (in order of pozycja) for the new month.
// REQUIRES: registering_allowed(s, today) and the user's consent.
RegistrationResult register_month(std::vector<Card>& cards, std::span<const DkRow> list,
                                  std::span<const ObrotRecord> obroty, ProgramState& st,
                                  std::vector<OdpisRecord>& odpisy);

}  // namespace irv
