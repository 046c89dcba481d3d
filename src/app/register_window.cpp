/*
 * Opens the register window and gives it the callbacks that lead to the other windows. The
 * callbacks are built before the window exists, so they reach it through a shared QPointer that is
 * filled in by the last step. They hold references to the session's tables, the state, the prompts
 * and the clock, all of which must outlive the window. Printing a new card's document and
 * reprinting an old one end in the same helper.
 */
#include "app/register_window.h"

#include <QPointer>

#include <memory>
#include <vector>

#include "common/codepage.h"
#include "data/schema.h"
#include "documents/history.h"
#include "documents/ui/dr_docs.h"
#include "lending/employee_name.h"
#include "lending/ui/dok_wyp.h"
#include "lending/ui/irv_wyp.h"
#include "register/ui/main_irv.h"
#include "register/ui/new_srt.h"
#include "reports/ui/irv_rap.h"
#include "valuation/card_table.h"
#include "valuation/ui/irv_licz.h"
#include "valuation/ui/irv_opc.h"
#include "valuation/ui/opc_num.h"

namespace irv {
namespace {

// Prints a history record's document and says so when the printer or the file failed.
void print_history_record(data::TableAccess& ta, const ProgramState& st, Prompts& prompts, QWidget* parent,
                          const Card& card, const OperationRecord& r) {
  docs::PrintContext ctx(ta);
  ctx.parent = parent;
  ctx.company = st.main_adr;
  const Status s = docs::reprint(ctx, card, r);
  // A failure can be returned by reprint or be left in ctx.last when the call itself succeeded;
  // the returned one takes precedence.
  const Status& done = s.ok() ? ctx.last : s;
  // The conditions cancelled and invalid_argument end without a message.
  if (!done.ok() && done.cond() != Cond::cancelled && done.cond() != Cond::invalid_argument)
    prompts.message("Nie udało się wydrukować dokumentu: " + done.detail(), kTitleRefusal, kAutoCloseMs);
}

// The OT printout of a card just saved: its acceptance record, as the history shows it.
void print_new_card_ot(data::TableAccess& ta, const ProgramState& st, Prompts& prompts, QWidget* parent,
                       const reg::SavedCard& saved) {
  data::DbfTable* baza = ta.table(data::baza::kAlias);
  data::DbfTable* obr = ta.table(data::obroty::kAlias);
  // Without both tables, or when a read below fails, nothing is printed and no message is shown.
  if (baza == nullptr || obr == nullptr) return;
  Card card;
  const CardBinding binding(baza->layout());
  if (!load_card(*baza, binding, saved.rekord, card).ok()) return;
  std::vector<OperationRecord> history;
  if (!read_history(*obr, saved.pozycja, history).ok()) return;
  // Searched from the end, so if several acceptance records carry the same document, the one
  // latest in the list is printed. Both names are trimmed so that padding cannot prevent a match.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (is_acceptance(it->rodzaj) && trim(it->dokument) == trim(saved.dokument)) {
      print_history_record(ta, st, prompts, parent, card, *it);
      return;
    }
  }
}

}  // namespace

void open_register_window(DatabaseSession& db, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
                          QWidget* parent) {
  data::TableAccess& ta = db.access();
  // The window's links need the window itself as the parent of what they open.
  auto window = std::make_shared<QPointer<MainIrv>>();
  // Evaluated at each call: the window while it exists, otherwise the caller's parent, both before
  // the window is assigned and after it is destroyed.
  auto self = [window, parent]() -> QWidget* { return *window ? static_cast<QWidget*>(window->data()) : parent; };

  // ta is itself a reference, so capturing it by reference binds to the session's table access.
  // The locals self, window, rap and lending_list are captured by copy, because this function
  // returns before the links are used.
  MainIrvLinks links;
  // The card window names the employee a card is lent to from the personnel module's table.
  links.employee_name = [&ta](int kod) { return lending::employee_name(ta, kod); };
  links.irv_licz = [&ta, &st, &prompts, &clock, self, window] {
    // The callback rebuilds the register's grid, provided the window still exists when it is
    // called.
    irv_licz(ta, st, prompts, clock, self(), [window] {
      if (*window) (*window)->build_grid();
    });
  };
  links.irv_opc = [&ta, &st, &prompts, self] { return irv_opc(ta, st, prompts, self(), {}); };
  // Shared by all calls of the link, so the pointer survives from one call to the next and turns
  // null when the report window is destroyed.
  auto rap = std::make_shared<QPointer<IrvRap>>();
  links.irv_rap = [&ta, &st, &prompts, &clock, self, rap] { irv_rap(ta, st, prompts, clock, self(), *rap); };
  links.reprint = [&ta, &st, &prompts, self](const OperationRecord& r, const Card& c) {
    print_history_record(ta, st, prompts, self(), c, r);
  };
  links.new_srt = [&ta, &st, &prompts, &clock, self] {
    NewSrtLinks n;
    n.opc_num = [&ta, &st, &prompts, self] { opc_num(ta.folder(), st, prompts, self()); };
    // Only the saved card's identification is used; the card and its history are read back from
    // the tables.
    n.dr_ot = [&ta, &st, &prompts, self](const reg::NewCard&, const reg::SavedCard& saved, const std::string&) {
      print_new_card_ot(ta, st, prompts, self(), saved);
    };
    new_srt(ta, st, prompts, clock, self(), n);
  };
  links.dok_wyp = [&ta, &st, &prompts, &clock, self](int pozycja, const std::string& typ) {
    dok_wyp(ta, st, prompts, clock, pozycja, typ, self());
  };
  auto lending_list = std::make_shared<QPointer<IrvWyp>>();
  // The previous list window, or null once it is destroyed, is passed in and the result kept for
  // the next call.
  links.irv_wyp = [&ta, self, lending_list] { *lending_list = irv_wyp(ta, self(), lending_list->data()); };
  *window = open_main_irv(ta, st, prompts, clock, end, parent, std::move(links));
}

}  // namespace irv
