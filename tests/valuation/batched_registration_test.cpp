// The registration writes the cards and the write-offs in batches under table locks; the files it
// leaves must be the files the card-by-card registration left, to the byte. The card-by-card
// registration is kept here as the reference: each card booked under its record lock with its
// write-off appended at once, then the preparation of the new month card by card.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "valuation/depreciation_run.h"
#include "valuation/preparation_journal.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

Status register_card_by_card(RunTables& t, const std::string& folder, ProgramState& st, const DkList& list,
                             RunReport& report) {
  CardBinding b(t.baza->layout());
  std::vector<std::pair<std::uint32_t, OdpisRecord>> existing;
  Status s = read_month_odpisy(*t.odpisy, st.mm_rok, st.mm_miesiac, existing);
  if (!s.ok()) return s;
  std::set<int> booked_before;
  for (const auto& e : existing) booked_before.insert(e.second.pozycja);
  const int f_poz = t.baza->field_index("pozycja");
  const auto locate = [&](std::uint32_t hint, int pozycja, std::uint32_t& recno) {
    recno = hint;
    if (recno != 0) {
      data::Record r;
      if (t.baza->read(recno, r).ok() && r.integer(f_poz) == pozycja) return Status::Ok();
    }
    return find_card(*t.baza, pozycja, recno);
  };
  for (const DkEntry& row : list.rows()) {
    if (booked_before.count(row.pozycja)) {
      ++report.already_booked;
      continue;
    }
    std::uint32_t recno = 0;
    if (!(s = locate(list.record_of(row.pozycja), row.pozycja, recno)).ok()) return s;
    if (recno == 0) {
      ++report.missing_cards;
      continue;
    }
    OdpisRecord odpis;
    if (!(s = update_card(
              *t.baza, b, recno, [&](Card& c) { odpis = book_row(c, row, st); }, {}, nullptr, true))
             .ok())
      return s;
    if (!(s = append_odpis(*t.odpisy, odpis)).ok()) return s;
    ++report.booked;
  }
  ProgramState next = st;
  advance_working_month(next);
  std::map<int, std::vector<ObrotRecord>> docs;
  if (!(s = read_month_obroty(*t.obroty, next.mm_rok, next.mm_miesiac, docs)).ok()) return s;
  std::vector<std::uint32_t> changed;
  s = t.baza->scan([&](std::uint32_t recno, const data::Record& r) {
    Card seen;
    b.load_values(r, seen);
    Card prepared = seen;
    prepare_card_for_month(prepared, docs[seen.pozycja], next.mm_rok, next.mm_miesiac);
    if (!(prepared == seen)) changed.push_back(recno);
    return Status::Ok();
  });
  if (!s.ok()) return s;
  if (!(s = t.baza->flush()).ok() || !(s = t.odpisy->flush()).ok()) return s;
  if (!(s = save_mem(MemFile::miesiac, folder, next)).ok()) return s;
  st.mm_miesiac = next.mm_miesiac;
  st.mm_rok = next.mm_rok;
  st.mm_rok_rej = next.mm_rok_rej;
  for (std::uint32_t recno : changed) {
    s = update_card(
        *t.baza, b, recno, [&](Card& c) { prepare_card_for_month(c, docs[c.pozycja], next.mm_rok, next.mm_miesiac); },
        {}, nullptr, true);
    if (!s.ok()) return s;
    ++report.cards_written;
  }
  return t.baza->flush();
}

// Forty cards of every kind the month meets, their records out of position order: ordinary ones
// in three classes, pending changes of this month, documents of the next month (value changes
// and corrections), cards withdrawn, a card whose last write-off completes its depreciation, a
// card booked already by an interrupted registration and a card deleted after the computation.
void build_register(RegisterFixture& reg) {
  reg.add_class("491-0000-00", "30.00");
  reg.add_class("291-0000-00", "4.50");
  reg.add_class("741-0000-00", "20.00");
  const char* classes[] = {"491-0000-00", "291-0000-00", "741-0000-00"};
  for (int i = 0; i < 40; ++i) {
    const int poz = i % 2 == 0 ? 40 - i : i;  // out of position order
    Card c = accepted_card(poz, i % 3 == 0 ? "2019.05.14" : "2023.08.01",
                           (std::to_string(1000 + 137 * i) + "." + std::to_string(10 + i)).c_str(), classes[i % 3]);
    c.dzial = i % 4 == 0 ? "PROD" : "ADM";
    c.kat_1 = "K" + std::to_string(i % 5);
    if (i % 7 == 0) c.z_w = zl("250.00");                 // a value change of this month pending
    if (i % 11 == 0) c.do_dnia = Date::ymd(2024, 2, 10);  // withdrawn
    if (poz == 9) c.umorz_bo = c.wart_pocz - zl("3.17");  // its last write-off this month
    reg.add_card(c);
  }
  for (int poz : {3, 8, 15, 22}) append_document(*reg.obroty, poz, "ZW", 2024, 4, "120.00", "0");
  append_document(*reg.obroty, 5, "BO", 2024, 4, "0", "30.00");
  append_document(*reg.obroty, 3, "ZW", 2024, 5, "999.00", "0");
}

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(BatchedRegistration, LeavesTheFilesTheCardByCardRegistrationLeft) {
  RegisterFixture one, batched;
  RunReport reports[2];
  int i = 0;
  for (RegisterFixture* reg : {&one, &batched}) {
    build_register(*reg);
    ProgramState st = reg->started_at(2024, 3, true);
    RunTables t = reg->tables();
    DkList list;
    ASSERT_TRUE(compute_on_tables(t, st, list).ok());
    ASSERT_GT(list.size(), 20u);
    // Card 12 booked before by an interrupted registration (its write-off on the card and in its
    // record), card 17 deleted meanwhile.
    const DkEntry* twelve = list.find(12);
    ASSERT_NE(twelve, nullptr);
    OdpisRecord o;
    o.pozycja = 12;
    o.rok = 2024;
    o.miesiac = 3;
    o.kwota = twelve->umorzenie;
    o.kwota_nk = twelve->umorzenie2;
    ASSERT_TRUE(append_odpis(*reg->odpisy, o).ok());
    std::uint32_t recno = 0;
    ASSERT_TRUE(find_card(*reg->baza, 12, recno).ok());
    ASSERT_TRUE(update_card(*reg->baza, CardBinding(reg->baza->layout()), recno, [&](Card& c) {
                  c.umorz += o.kwota;
                  c.umorz_nk += o.kwota_nk;
                }).ok());
    ASSERT_TRUE(find_card(*reg->baza, 17, recno).ok());
    ASSERT_TRUE(reg->baza->delete_record(recno).ok());
    if (reg == &one) {
      ASSERT_TRUE(register_card_by_card(t, reg->dir.str(), st, list, reports[i]).ok());
    } else {
      RunClaim claim;
      ASSERT_TRUE(claim.acquire(reg->dir.str()).ok());
      ASSERT_TRUE(register_on_tables(t, claim, reg->dir.str(), st, list, Date::ymd(2024, 4, 2), reports[i]).ok());
      EXPECT_EQ(reports[i].outcome, RunReport::Outcome::done);
    }
    ++i;
  }
  EXPECT_EQ(reports[0].booked, reports[1].booked);
  EXPECT_EQ(reports[0].already_booked, 1);
  EXPECT_EQ(reports[1].already_booked, 1);
  EXPECT_EQ(reports[1].missing_cards, 1);
  EXPECT_EQ(reports[0].cards_written, reports[1].cards_written);
  EXPECT_GT(reports[1].cards_written, 0);
  for (const char* file : {"BAZA.DBF", "ODPISY.DBF", "MIESIAC.MEM"}) {
    SCOPED_TRACE(file);
    const std::string a = bytes_of(one.dir.str() + "/" + file), b = bytes_of(batched.dir.str() + "/" + file);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the files differ";
  }
  EXPECT_FALSE(preparation_pending(batched.dir.str()));
}

}  // namespace
}  // namespace irv::testing
