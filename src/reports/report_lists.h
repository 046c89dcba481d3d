// The working lists of the reports window, built from the tables: the inventory book (KI_T), the
// state of the write-off register (DK in the BAZA layout), the write-offs of one month (DK in the
// DOKUMENT layout, also the input of the posting export), the write-offs realised month by month
// in a year (TMU) and the depreciation plan of the working year. Each builder walks BAZA once
// (the chunked scan) and reaches ODPISY only through its tags, by month (odpisy2), in key order.
//
// Each builder tells `progress` how far its walk of BAZA is and stops, with Cond::cancelled and an
// empty list, when the user asks to: it only reads, so stopping leaves everything as it was.
//
// The builders only read. While one runs, another station may register a month; each builder
// compares the state of the run (ODPISY's record count, the working month in MIESIAC.MEM, a
// pending preparation) before and after, and answers Cond::in_use with kMsgRepeatReport
// (Refusal::repeat_report) when it moved, so that a list mixing two states is never printed. The month the list is built for (the
// state's working month) is part of what is compared: a file holding another month, before or
// after, is answered the same way, since its cards are booked and prepared for that month.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "common/progress.h"
#include "common/status.h"
#include "data/table_conditions.h"
#include "engine/dbf_table.h"
#include "valuation/card.h"
#include "valuation/monthly_run.h"
#include "valuation/period.h"
#include "valuation/period_settings.h"  // kMsgBadMonth

namespace irv {

inline constexpr const char* kMsgMonthNotComputed =
    "Nie możesz wydrukować raportu za miesiąc, za który nie wykonano jeszcze naliczeń...";
inline constexpr const char* kMsgNothingInYear = "Nie ma nic do drukowania w roku: ";
inline constexpr const char* kMsgWaitRealised = "Analiza bazy umorzeń - czekaj...";
inline constexpr const char* kMsgRepeatReport =
    "W czasie przygotowania raportu inne stanowisko zarejestrowało naliczenia. Wykonaj raport "
    "jeszcze raz.";

// The tables the reports read, open shared, and the working folder (MIESIAC.MEM).
// `conditions`: where the failures of their reads go, each naming the table it befell (the
// station's access layer), so that a damaged table gets the error handler's reaction; such a
// failure comes back from the builders with was_handed_over() set. Without it (irvtool) the
// status is only returned.
struct ReportTables {
  data::DbfTable* baza = nullptr;
  data::DbfTable* krst = nullptr;
  data::DbfTable* dzialy = nullptr;
  data::DbfTable* odpisy = nullptr;
  std::string folder;
  data::TableConditions* conditions = nullptr;
};

// Grouping of the reports: the first layout of each pair by departments, the second by classes.
enum class Grouping { by_dzial, by_krst };

// The pattern match of the inventory book's filter: true when the pattern is as long as the code
// and, at every position, holds "?" or "-" or the code's character.
bool test_ukl(std::string_view code, std::string_view pattern);

// The dictionaries as the reports need them, read once (they are small).
struct Dictionaries {
  struct Klasa {
    std::string nazwa, konto, konto_k, konto_nk;
    Decimal stawka{0, 2};  // the class's annual rate
  };
  struct Dzial {
    std::string opis;  // nazwa_1 and nazwa_2 trimmed, joined by a blank
    std::string konto_k, konto_nk;
  };
  std::map<std::string, Klasa> krst;  // by the code as stored (trailing blanks removed)
  std::map<std::string, Dzial> dzialy;
  const Klasa* klasa(const std::string& code) const;
  const Dzial* dzial(const std::string& code) const;
  // The classes' rates, for rate_applied; valid while this dictionary lives.
  ClassRateLookup class_rate() const;
};
Status load_dictionaries(const ReportTables& t, Dictionaries& out);

// ---- the inventory book

struct KsiegaFilter {
  bool nu = true;                        // "nieumorzone"
  bool um = true;                        // "umorzone"
  bool wc = false;                       // "wycofane"
  bool nw = true;                        // "niewycofane"
  std::string kr = "?\?\?-?\?\?\?-?\?";  // "???-????-??", escaped: "??-" is a trigraph
  std::string dz = "????";
};
// The filter of the settings (flt_ variables, "T" ticks a box) and back.
KsiegaFilter filter_of(const ProgramState& s);
void store_filter(const KsiegaFilter& f, ProgramState& s);

struct KiRow {
  int pozycja = 0;
  std::string numer, nazwa;
  int rok_prod = 0;
  std::string producent;
  Date z_dnia;
  std::string podstawa1;
  Date start_ew;
  Decimal stawka{0, 1};
  std::string opis_1, opis_2;
  Date do_dnia;
  std::string podstawa3;
  Money wart_pocz, wart_pdum, wart_poz, wart_ewid;
  std::string krst, dzial, krst_opis, dzial_opis;
};

// The book's row of card `c` whose depreciable rest is `left` and whose rate applied is `rate`
// (rate_applied: its own, or its class's when its own is 0); the two descriptions are left empty.
KiRow ksiega_row(const Card& c, Money left, const Period& p, const Decimal& rate);
// Cards in inventory-number order (the order of tag baza4) that pass the filter.
Status build_ksiega(const ReportTables& t, const ProgramState& s, const KsiegaFilter& f, std::vector<KiRow>& out,
                    Progress& progress = no_progress());
// By department or class; equal keys keep their order.
void sort_ksiega(std::vector<KiRow>& rows, Grouping g);

// ---- the state of the write-off register

// The working year, less 1 in January of a year not yet opened.
int limit_year(const ProgramState& s);
// Every card not withdrawn before the limit year, in position order, with the fields the state
// report carries (every other field empty).
Status build_stan(const ReportTables& t, const ProgramState& s, std::vector<Card>& out,
                  Progress& progress = no_progress());
// dzial + krst + numer, or krst + dzial + numer; stable.
void sort_stan(std::vector<Card>& rows, Grouping g);

// ---- the write-offs of one month

// D's refusal: a month not yet registered (the working month or later).
bool month_not_computed(const ProgramState& s, int miesiac, int rok);

// One row of the month's list: the DOKUMENT fields of the monthly run's list, and what the
// posting export needs beside them.
struct NalRow : DkRow {
  std::string konto_k, konto_nk;
  bool card_found = false;  // false: the card was deleted; its fields are empty

  friend bool operator==(const NalRow&, const NalRow&) = default;
};

// One row per write-off of the month, in position order. Cond::invalid_argument with
// kMsgMonthNotComputed (Refusal::month_not_computed) for a month not yet registered; kMsgBadMonth
// (Refusal::bad_month) for a month beyond 12.
Status build_month(const ReportTables& t, const ProgramState& s, int miesiac, int rok, std::vector<NalRow>& out,
                   Progress& progress = no_progress());
void sort_month(std::vector<NalRow>& rows, Grouping g);
void sort_month_by_position(std::vector<NalRow>& rows);

// ---- the write-offs realised in a year (the list `TMU`)

struct RealisedRow {
  int pozycja = 0;
  std::string nazwa, krst, krst_opis, producent, opis_1, opis_2, numer, dzial, dzial_opis;
  std::array<Money, 12> kwota{}, kwotank{};
  std::array<Decimal, 12> stawka{};
  Money razem, razemnk;
};
// Rows in position order; the card's present class and department.
Status build_realised(const ReportTables& t, int rok, std::vector<RealisedRow>& out,
                      Progress& progress = no_progress());
void sort_realised(std::vector<RealisedRow>& rows, Grouping g);

// ---- the depreciation plan of the working year

struct PlanRow {
  int pozycja = 0;
  std::string nazwa, krst, krst_opis, numer, dzial, dzial_opis;
  Decimal stawka{0, 2};
  std::array<Money, 12> kwota{};
  std::array<bool, 12> registered{};  // the month's figure comes from ODPISY
  Money razem;
};
// For every card in the register (not withdrawn before the working year), the write-off of each
// month of the working year: months already registered from ODPISY, the working month and the
// later ones as the monthly run would compute and book them if no further document came.
Status build_plan(const ReportTables& t, const ProgramState& s, std::vector<PlanRow>& out,
                  Progress& progress = no_progress());
void sort_plan(std::vector<PlanRow>& rows, Grouping g);

}  // namespace irv
