// One asset card (a BAZA record) as the valuation works on it: every field under its table name,
// money as grosze, rates as decimals, texts in UTF-8. The table binding loads and stores it; the
// valuation never touches a table itself.
#pragma once

#include <array>
#include <string>

#include "common/date.h"
#include "common/money.h"

namespace irv {

struct Card {
  int pozycja = 0;
  std::string nazwa;
  std::string krst;
  std::string producent;
  int rok_prod = 0;
  std::string opis_1;
  std::string opis_2;
  std::string numer;
  std::string konto;
  std::string dzial;
  std::string test_1, test_2, test_3;
  std::string status;

  // Initial values, from the acceptance document.
  Money wart_pocz;
  Money wart_pdum;
  Money wart_pdnk;
  Money wart_umpo;
  Money wart_umpnk;
  Date z_dnia;
  std::string podstawa1;

  // Opening balance of the working year.
  Money wartosc_bo;
  Money wart_pd_bo;
  Money wart_nk_bo;
  Money umorz_bo;
  Money umorz_bopo;
  Money umorz_bonk;

  // Changes of the registered months of the year.
  Money z_wartosc;
  Money z_wart_pd;
  Money z_wart_pnk;
  Money z_umorz;
  Money z_umorz_nk;

  // Pending change of the working month.
  Money z_w;
  Money z_w_pd;
  Money z_w_pnk;
  Money z_u;
  Money z_u_nk;
  std::string podstawa2;
  Date dnia;

  // Write-offs registered in the working year.
  Money umorz;
  Money umorz_nk;

  Date do_dnia;
  std::string podstawa3;
  Decimal wskaznik{0, 3};  // numeric 10,3; unused on the card
  Decimal stawka{0, 2};    // numeric 7,2; the card's own annual rate in per cent, 0: the class's
  Date start_ew;
  Date start_um;
  Date data_rej;
  DateTime time_rej;
  std::string user_rej;
  DateTime time_upd;
  std::string user_upd;
  std::string konto_k;
  std::string konto_nk;
  std::string kat_1;
  std::string kat_2;
  Date data_wyd;
  int pracownik = 0;
  std::string uwagi_1;
  std::string uwagi_2;
  std::string plik_zakup;

  // Opening-balance correction in force.
  Money wartosc_bk;
  Money wart_pd_bk;
  Money wart_nk_bk;
  Money umorz_bk;
  Money umorz_bkpo;
  Money umorz_bknk;

  std::string dummy;

  friend bool operator==(const Card&, const Card&) = default;
};

// The card's money fields by their table names, in table order, so that a binding can move them
// and a check can compare two cards field by field.
struct CardMoneyField {
  const char* name;
  Money Card::*member;
};
inline constexpr std::array<CardMoneyField, 29> kCardMoneyFields = {{
    {"wart_pocz", &Card::wart_pocz},
    {"wart_pdum", &Card::wart_pdum},
    {"wart_pdnk", &Card::wart_pdnk},
    {"wart_umpo", &Card::wart_umpo},
    {"wart_umpnk", &Card::wart_umpnk},
    {"wartosc_bo", &Card::wartosc_bo},
    {"wart_pd_bo", &Card::wart_pd_bo},
    {"wart_nk_bo", &Card::wart_nk_bo},
    {"umorz_bo", &Card::umorz_bo},
    {"umorz_bopo", &Card::umorz_bopo},
    {"umorz_bonk", &Card::umorz_bonk},
    {"z_wartosc", &Card::z_wartosc},
    {"z_wart_pd", &Card::z_wart_pd},
    {"z_wart_pnk", &Card::z_wart_pnk},
    {"z_umorz", &Card::z_umorz},
    {"z_umorz_nk", &Card::z_umorz_nk},
    {"z_w", &Card::z_w},
    {"z_w_pd", &Card::z_w_pd},
    {"z_w_pnk", &Card::z_w_pnk},
    {"z_u", &Card::z_u},
    {"z_u_nk", &Card::z_u_nk},
    {"umorz", &Card::umorz},
    {"umorz_nk", &Card::umorz_nk},
    {"wartosc_bk", &Card::wartosc_bk},
    {"wart_pd_bk", &Card::wart_pd_bk},
    {"wart_nk_bk", &Card::wart_nk_bk},
    {"umorz_bk", &Card::umorz_bk},
    {"umorz_bkpo", &Card::umorz_bkpo},
    {"umorz_bknk", &Card::umorz_bknk},
}};

}  // namespace irv
