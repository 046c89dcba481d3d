// The operation history: one OBROTY record per operation on a card (acceptance OT in its three
// kinds "PZ", "PW", "M+", value change "ZW", withdrawal "WZ", opening-balance correction "BO"),
// written once and never changed, and read back per card through the tag on the position.
// The builders fill exactly the fields of their kind; every other field stays empty or zero
// (the five changes of the year, `wskaznik` and `dnia` are never written by an operation).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/status.h"
#include "engine/dbf_table.h"
#include "valuation/card.h"
#include "valuation/period.h"
#include "valuation/records.h"  // the operation kinds

namespace irv {

// The kind text of a printout ("zakup", "przyjęcie wewnętrzne", ...); empty for an unknown code.
std::string kind_text(std::string_view rodzaj);

// One operation record with the fields operations write.
struct OperationRecord {
  int pozycja = 0;
  std::string rodzaj;
  Date data;        // the operation date
  int miesiac = 0;  // of `data`: the month in which the operation takes effect
  int rok = 0;
  Date data_rej;  // the day the record was written
  std::string user_rej;
  std::string dokument;
  // The card's values at that moment.
  Decimal stawka{0, 2};
  std::string status, dzial, krst, kat_1, kat_2;
  Date start_um, start_ew;
  // By kind (see the builders).
  Money wart_pocz, wart_pdum, wart_pdnk, wart_umpo, wart_umpnk;
  Date z_dnia;
  std::string podstawa1, podstawa2, podstawa3;
  Money z_w, z_w_pd, z_w_pnk, z_u, z_u_nk;
  Money umorz, umorz_nk;
  Date do_dnia;
  Money wartosc_bo, wart_pd_bo, wart_nk_bo, umorz_bo, umorz_bopo, umorz_bonk;
  Money wartosc_bk, wart_pd_bk, wart_nk_bk, umorz_bk, umorz_bkpo, umorz_bknk;

  friend bool operator==(const OperationRecord&, const OperationRecord&) = default;
};

// What every record carries besides the card: the operation date, the day of writing, the user
// and the document number drawn for it.
struct OperationStamp {
  Date data;
  Date today;
  std::string user;
  std::string dokument;
};

// OT: the card being accepted, with its initial values, source document date and podstawa1.
OperationRecord ot_record(const Card& accepted, std::string_view rodzaj, const OperationStamp& st);

// The five amounts a value change or a correction sets.
struct FiveAmounts {
  Money gross, depreciable, noncost, write_off, write_off_nk;
};

// ZW: the card before the change (its values under the fixed period `p`), the new values of the
// five amounts and the basis of the change.
OperationRecord zw_record(const Card& before, const Period& p, const FiveAmounts& after, std::string_view podstawa2,
                          const OperationStamp& st);
// WZ: the card at withdrawal and the basis.
OperationRecord wz_record(const Card& c, const Period& p, std::string_view podstawa3, const OperationStamp& st);
// BO: the card's opening balance with its correction in force, the new opening balance of the
// five amounts and the basis.
OperationRecord bo_record(const Card& c, const FiveAmounts& new_opening, std::string_view podstawa2,
                          const OperationStamp& st);

// Appends the record to OBROTY (under the table's append lock); `recno` receives its number.
Status append_operation(data::DbfTable& obroty, const OperationRecord& op, std::uint32_t* recno = nullptr);
// The card's records in the order written, through tag 1 (str(pozycja,6)). The table's order
// and current record change.
Status read_history(data::DbfTable& obroty, int pozycja, std::vector<OperationRecord>& out);
// The same with record numbers, for the history list and the deletion of a ZW record.
Status read_history_recnos(data::DbfTable& obroty, int pozycja, std::vector<std::uint32_t>& out);

OperationRecord operation_from_record(const data::Record& r);

}  // namespace irv
