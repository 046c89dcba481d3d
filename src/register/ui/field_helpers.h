// What the two dictionary windows share: the page of the cards that carry a code.
#pragma once

#include <QStringList>

#include <vector>

#include "register/table_read.h"
#include "register/ui/rows_model.h"
#include "ui/fields.h"
#include "ui/text.h"

namespace irv {

// Headers of the second page of both dictionaries and its rows ("Pozycja", "Nazwa", "Kod KRST",
// "Num.ew.", "Konto"), each row carrying the card's record number.
QStringList dict_card_headers();
std::vector<RowsModel::Row> dict_card_rows(const std::vector<reg::DictCard>& cards);

}  // namespace irv
