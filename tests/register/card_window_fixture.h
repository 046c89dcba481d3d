// A register in January 2025 (year opened) for the card window's tests: a class and a department
// of its own, and a card from 2023 with an opening balance and part of it written off.
#pragma once

#include <vector>

#include "register/card_window.h"
#include "register_fixture.h"
#include "valuation/period.h"

namespace irv::test {

struct CardWindowFixture : RegisterFixture {
  CardWindowFixture() {
    st.mm_miesiac = 1;
    st.mm_rok = 2025;
    st.mm_rok_rej = true;
    st.has_status = "AO";
    fix_period_dates(st);
    (void)access.append({{"krst", std::string("491-9999-99")}, {"nazwa", std::string("Komputery")}}, "KRST");
    (void)access.append(
        {{"kod", std::string("ADM")}, {"nazwa_1", std::string(" Dział ")}, {"nazwa_2", std::string("administracji ")}},
        "DZ");
  }
  // A card from 2023 with an opening balance of 2025 and a part of it written off.
  std::uint32_t card(int poz, std::vector<data::FieldChange> more = {}) {
    std::vector<data::FieldChange> v = {{"pozycja", poz},
                                        {"nazwa", std::string("Serwer plików")},
                                        {"krst", std::string("491-9999-99")},
                                        {"dzial", std::string("ADM")},
                                        {"numer", std::string("INW/7")},
                                        {"z_dnia", Date::ymd(2023, 5, 10)},
                                        {"start_ew", Date::ymd(2023, 6, 1)},
                                        {"start_um", Date::ymd(2023, 6, 1)},
                                        {"wart_pocz", Money::from_zl(6000)},
                                        {"wart_pdum", Money::from_zl(6000)},
                                        {"wart_umpo", Money::from_zl(100)},
                                        {"wartosc_bo", Money::from_zl(6150) + Money::from_grosze(40)},
                                        {"wart_pd_bo", Money::from_zl(6000)},
                                        {"umorz_bo", Money::from_zl(2000)},
                                        {"umorz_bopo", Money::from_zl(1800)},
                                        {"umorz_bonk", Money::from_zl(200)},
                                        {"umorz_bk", Money::from_zl(50)},
                                        {"umorz_bkpo", Money::from_zl(50)},
                                        {"z_u", Money::from_zl(-10)},
                                        {"umorz", Money::from_zl(125)}};
    v.insert(v.end(), more.begin(), more.end());
    return add_card(v);
  }
  Card stored(std::uint32_t recno) {
    reg::CardWindow w(access, st, recno);
    EXPECT_TRUE(w.open());
    return w.card();
  }
};

}  // namespace irv::test
