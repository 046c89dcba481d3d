/*
 * Prepares the card list of the dictionary windows as plain texts, keeping the order in which the
 * cards arrive.
 */
#include "register/ui/field_helpers.h"

namespace irv {

QStringList dict_card_headers() {
  return {QStringLiteral("Pozycja"), QStringLiteral("Nazwa"), QStringLiteral("Kod KRST"),
          QStringLiteral("Num.ew."), QStringLiteral("Konto")};
}

// Cells match dict_card_headers by place alone, so both must change together; konto_k and konto_nk
// are left out.
std::vector<RowsModel::Row> dict_card_rows(const std::vector<reg::DictCard>& cards) {
  std::vector<RowsModel::Row> rows;
  rows.reserve(cards.size());
  for (const reg::DictCard& c : cards) {
    rows.push_back({{QString::number(c.pozycja), utf8_to_qstring(c.nazwa), utf8_to_qstring(c.krst), utf8_to_qstring(c.numer), utf8_to_qstring(c.konto)},
                    c.rekord, {}});
  }
  return rows;
}

}  // namespace irv
