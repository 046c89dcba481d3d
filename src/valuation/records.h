// The records of other tables that the valuation produces or reads: one write-off (an ODPISY
// record) and the part of an operation record (OBROTY) that rebuilds a card's pending changes and
// corrections. Plain values; the table binding moves them.
#pragma once

#include <string>
#include <string_view>

#include "common/date.h"
#include "common/money.h"

namespace irv {

// One registered write-off of one card and month.
struct OdpisRecord {
  int pozycja = 0;
  std::string krst;  // the card's class, department and categories when it was registered
  std::string dzial;
  Money kwota;      // the month's write-off
  Money kwota_nk;   // of which not a tax cost
  int miesiac = 0;  // the month registered
  int rok = 0;
  Decimal stawka{0, 2};  // the annual rate applied, per cent
  std::string kat_1;
  std::string kat_2;

  friend bool operator==(const OdpisRecord&, const OdpisRecord&) = default;
};

// Sums of write-off records (their kwota and kwota_nk).
struct WriteOffSums {
  Money kwota;
  Money kwota_nk;
  void add(const Money& w, const Money& n) {
    kwota += w;
    kwota_nk += n;
  }
  bool is_zero() const { return kwota.is_zero() && kwota_nk.is_zero(); }
  friend bool operator==(const WriteOffSums&, const WriteOffSums&) = default;
};

// The operation kinds of an OBROTY record (`rodzaj`), spelled here only. An acceptance (OT) is
// one of PZ, PW and M+; ZW and BO act on the values of a card when their month becomes the
// working month; WZ withdraws the card.
inline constexpr const char* kRodzajPZ = "PZ";
inline constexpr const char* kRodzajPW = "PW";
inline constexpr const char* kRodzajMPlus = "M+";
inline constexpr const char* kRodzajZW = "ZW";
inline constexpr const char* kRodzajWZ = "WZ";
inline constexpr const char* kRodzajBO = "BO";
// "PZ", "PW" or "M+".
inline bool is_acceptance(std::string_view rodzaj) {
  return rodzaj == kRodzajPZ || rodzaj == kRodzajPW || rodzaj == kRodzajMPlus;
}

// What a month's registration and the year reset read of an operation record.
struct ObrotRecord {
  int pozycja = 0;
  std::string rodzaj;  // "PZ", "PW", "M+", "ZW", "WZ", "BO"
  Date data;
  int miesiac = 0;  // the month in which the operation takes effect
  int rok = 0;
  std::string dokument;

  // A value change (ZW): the changes of the five amounts.
  Money z_w;
  Money z_w_pd;
  Money z_w_pnk;
  Money z_u;
  Money z_u_nk;

  // An opening-balance correction (BO): the six correction amounts.
  Money wartosc_bk;
  Money wart_pd_bk;
  Money wart_nk_bk;
  Money umorz_bk;
  Money umorz_bkpo;
  Money umorz_bknk;
};

}  // namespace irv
