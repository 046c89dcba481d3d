#include "register/main_register.h"
#include "common/paths.h"

#include <algorithm>
#include <filesystem>

#include "common/codepage.h"
#include "common/format.h"
#include "common/helpers.h"
#include "data/code_names.h"
#include "data/record_reader.h"
#include "data/schema.h"
#include "documents/document_checks.h"
#include "register/invoice_link.h"
#include "register/table_read.h"
#include "valuation/formulas.h"
#include "valuation/period.h"
#include "valuation/records.h"

namespace irv::reg {

const std::vector<std::string>& card_grid_headers() {
  static const std::vector<std::string> h = {"Pozycja",      "Nazwa",     "Kod KRST",
                                             "Status",       "Producent", "Opis",
                                             "Numer",        "Dział",     "Indyw.konto amort.",
                                             "Status",       "Rok prod.", "Pocz.ewid.",
                                             "Koniec ewid.", "Kat-1",     "Kat-2",
                                             "Uwagi-1",      "Uwagi-2",   "Skan faktury zakupu"};
  return h;
}

std::vector<std::string> card_grid_cells(const Card& c) {
  return {std::to_string(c.pozycja),
          c.nazwa,
          c.krst,
          c.data_wyd.empty() ? "" : "wydany",
          c.producent,
          trim(c.opis_1) + " " + trim(c.opis_2),
          c.numer,
          c.dzial,
          c.konto,
          c.status,
          std::to_string(c.rok_prod),
          c.start_ew.to_text(),
          c.do_dnia.to_text(),
          c.kat_1,
          c.kat_2,
          c.uwagi_1,
          c.uwagi_2,
          c.plik_zakup};
}

Rgb card_row_colour(const Card& c, const ProgramState& st) {
  if (!c.do_dnia.empty()) return kRowWithdrawn;
  if (remaining_value(c, period_of(st)) > Money::from_grosze(1)) return kRowActive;
  return kRowWrittenOff;
}

SortStep next_sort(int tag) {
  using namespace data::baza;
  switch (tag) {
    case kByPozycja: return {kByKrstNumer, "wg KRST"};
    case kByKrstNumer: return {kByDzialNumer, "wg działów"};
    case kByDzialNumer: return {kByNumer, "wg num.ewid."};
    case kByNumer: return {kByNazwa, "wg nazwy"};
    default: return {kByPozycja, "wg pozycji"};
  }
}

int header_sort_tag(int column) {
  using namespace data::baza;
  switch (column) {
    case 0: return kByPozycja;
    case 1: return kByNazwa;
    case 2: return kByKrstNumer;
    case 6: return kByNumer;
    case 7: return kByDzialNumer;
    default: return 0;
  }
}

std::string zl(Money m) { return format_amount(m); }

std::string print_caption(const std::string& rodzaj) {
  if (is_acceptance(rodzaj)) return "Drukuj OT";
  if (rodzaj == kRodzajZW || rodzaj == kRodzajWZ || rodzaj == kRodzajBO) return "Drukuj " + rodzaj;
  return {};
}

namespace {
// The width of BAZA's `plik_zakup`.
constexpr std::size_t kInvoicePathBytes = 200;

// Hands `fn` the bytes and record number of each record of card `pozycja` in `alias`, found through
// `tag` (whose key begins with str(pozycja,6)) and read by the table's typed reader; the table's
// place is kept. Nothing when the table lacks a field of the reader; a closed table is reported by
// the access layer as any read of it is.
template <class F, class Fn>
void for_card_records(data::TableAccess& ta, const char* alias, int tag, int pozycja, Fn&& fn) {
  data::KeepPlace keep(ta, alias);
  const data::DbfTable* t = ta.table(alias);
  if (t == nullptr) {
    (void)ta.set_order(tag, alias);
    return;
  }
  const data::RecordReader<F> rd(t->layout());
  if (!rd.ok().ok() || !ta.set_order(tag, alias) || !ta.seek_bytes(number_key(pozycja, 6), alias)) return;
  while (!ta.eof(alias)) {
    const std::string& r = ta.table(alias)->current().bytes();
    if (rd.integer(r, F::pozycja) != pozycja) break;
    fn(rd, r, ta.recno(alias));
    if (!ta.skip(1, alias)) break;
  }
}

}  // namespace

CardPanel MainRegister::panel() {
  CardPanel p;
  p.pozycja_text = "0";
  if (ta_.used(data::baza::kAlias) && !ta_.eof(data::baza::kAlias)) {
    p.has_card = true;
    p.rekord = ta_.recno(data::baza::kAlias);
    p.card = reader_.card(ta_.table(data::baza::kAlias)->current());
    p.pozycja_text = std::to_string(p.card.pozycja);
  }
  const Card& c = p.card;
  p.krst_opis = krst_description(c.krst);
  p.dzial_opis = dzial_description(c.dzial);
  p.w_ewidencji_od = (c.start_ew.empty() ? c.z_dnia : c.start_ew).to_text();
  p.umorzenia_od = c.start_um.to_text();
  p.withdrawn = !c.do_dnia.empty();
  p.wycofano = c.do_dnia.to_text();
  p.podstawa3 = c.podstawa3;
  p.wart_pocz = zl(c.wart_pocz);
  p.z_dnia = c.z_dnia.to_text();
  p.podstawa1 = trim(c.podstawa1);
  p.wart_pdum = zl(c.wart_pdum);
  p.wartosc_bo = zl(c.wartosc_bo);
  p.wart_pd_bo = zl(c.wart_pd_bo);
  p.umorz_bo = zl(c.umorz_bo);
  p.z_wartosc = zl(c.z_wartosc);
  p.z_wart_pd = zl(c.z_wart_pd);
  p.z_umorz = zl(c.z_umorz);
  p.umorz = zl(c.umorz);
  p.wart_umpo = zl(c.wart_umpo);
  p.pozostalo = zl(remaining_value(c, period_of(st_)));
  p.zw_wz_enabled = p.has_card && c.do_dnia.empty();
  // Green when the file is there; a link to another computer of the network is not looked at
  // (that would contact it just by browsing the cards) and shows green while it is stored.
  const std::string file = trim(c.plik_zakup);
  std::error_code ec;
  p.invoice_exists = !file.empty() && (is_unc_path(file) || std::filesystem::is_regular_file(fs_path(file), ec));

  if (p.has_card) {
    {
      namespace o = data::obroty;
      for_card_records<o::Field>(ta_, o::kAlias, o::kByPozycja, c.pozycja,
                                 [&](const data::ObrotyReader& rd, std::string_view r, std::uint32_t recno) {
                                   HistoryRow h{rd.text(r, o::Field::rodzaj),     rd.date(r, o::Field::data),
                                                rd.number(r, o::Field::rok),      rd.number(r, o::Field::miesiac),
                                                rd.money(r, o::Field::wart_pocz), rd.money(r, o::Field::wart_pdum),
                                                rd.money(r, o::Field::umorz),     rd.money(r, o::Field::z_w),
                                                rd.text(r, o::Field::dokument),   recno};
                                   if (is_acceptance(h.rodzaj)) p.value_total += h.wart_pocz;
                                   if (h.rodzaj == kRodzajZW) p.value_total += h.z_w;
                                   p.history.push_back(std::move(h));
                                 });
    }
    // Year, month and operation date, newest first, as a descending index gives them: of equal
    // keys the one written last comes first, so that a document just registered is on top.
    std::sort(p.history.begin(), p.history.end(), [](const HistoryRow& a, const HistoryRow& b) {
      if (a.rok != b.rok) return a.rok > b.rok;
      if (a.miesiac != b.miesiac) return a.miesiac > b.miesiac;
      if (a.data != b.data) return a.data > b.data;
      return a.rekord > b.rekord;
    });
    {
      namespace o = data::odpisy;
      for_card_records<o::Field>(ta_, o::kAlias, o::kByPozycjaMonth, c.pozycja,
                                 [&](const data::OdpisyReader& rd, std::string_view r, std::uint32_t recno) {
                                   WriteOffRow w{rd.number(r, o::Field::rok),     rd.number(r, o::Field::miesiac),
                                                 rd.money(r, o::Field::kwota),    rd.money(r, o::Field::kwota_nk),
                                                 rd.decimal(r, o::Field::stawka), rd.text(r, o::Field::krst),
                                                 rd.text(r, o::Field::dzial),     recno};
                                   p.write_off_total += w.kwota;
                                   p.write_offs.push_back(std::move(w));
                                 });
    }
    std::reverse(p.write_offs.begin(), p.write_offs.end());  // the tag holds them in time order
  }
  // The whole amount, whatever its size and sign.
  p.value_total_label = "Suma wart. " + zl(p.value_total);
  p.write_off_total_label = "Suma umorzeń: " + zl(p.write_off_total);
  return p;
}

std::string MainRegister::krst_description(const std::string& krst) {
  return data::krst_name(ta_, krst).value_or("błędny kod KRST");
}

std::string MainRegister::dzial_description(const std::string& dzial) {
  return data::dzial_name(ta_, dzial).value_or("błędny kod działu");
}

bool MainRegister::delete_card(std::uint32_t rekord) {
  if (rekord == 0 || !ta_.go(rekord, data::baza::kAlias)) return false;
  const int pozycja = static_cast<int>(field_int(ta_.table(data::baza::kAlias)->current(), "pozycja"));
  if (!ta_.delete_current(data::baza::kAlias)) return false;
  // Every record of the position, whatever order the tables stand in.
  for (const char* alias : {data::odpisy::kAlias, data::obroty::kAlias}) {
    data::KeepPlace keep(ta_, alias);
    if (!ta_.set_order(data::kRecordOrder, alias) || !ta_.go_top(alias)) continue;
    while (!ta_.eof(alias)) {
      if (field_int(ta_.table(alias)->current(), "pozycja") == pozycja) (void)ta_.delete_current(alias);
      if (!ta_.skip(1, alias)) break;
    }
  }
  ta_.flush_all();
  return true;
}

std::string MainRegister::history_delete_refused(std::uint32_t rekord) {
  const std::optional<OperationRecord> op = history_record(rekord);
  return op ? history_delete_refusal(*op, st_) : std::string();
}

bool MainRegister::delete_history(std::uint32_t rekord) {
  if (!history_delete_refused(rekord).empty()) return false;
  data::KeepPlace keep(ta_, data::obroty::kAlias);
  if (rekord == 0 || !ta_.go(rekord, data::obroty::kAlias)) return false;
  const bool deleted = ta_.delete_current(data::obroty::kAlias);
  ta_.flush_all();
  return deleted;
}

std::optional<OperationRecord> MainRegister::history_record(std::uint32_t rekord) {
  data::DbfTable* obr = ta_.table(data::obroty::kAlias);
  data::Record rec;
  if (rekord == 0 || !obr || !obr->read(rekord, rec).ok()) return std::nullopt;
  return operation_from_record(rec);
}

MainRegister::LinkResult MainRegister::set_invoice_link(std::uint32_t rekord, const std::string& path) {
  if (utf8_to_cp1250(path).size() > kInvoicePathBytes) return LinkResult::too_long;
  if (rekord == 0 || !ta_.go(rekord, data::baza::kAlias)) return LinkResult::failed;
  const bool saved = ta_.replace({{"plik_zakup", path}}, data::baza::kAlias);
  ta_.flush_all();
  return saved ? LinkResult::saved : LinkResult::failed;
}

bool MainRegister::save_correction(std::uint32_t rekord, const Correction& c) {
  if (rekord == 0 || !ta_.go(rekord, data::baza::kAlias)) return false;
  const bool saved = ta_.replace({{"time_upd", clock_.now()},
                                  {"user_upd", st_.has_user},
                                  {"nazwa", c.nazwa},
                                  {"opis_1", c.opis_1},
                                  {"opis_2", c.opis_2},
                                  {"numer", c.numer},
                                  {"producent", c.producent},
                                  {"rok_prod", c.rok_prod},
                                  {"konto", c.konto},
                                  {"stawka", c.stawka},
                                  {"status", c.status},
                                  {"kat_1", c.kat_1},
                                  {"kat_2", c.kat_2},
                                  {"uwagi_1", c.uwagi_1},
                                  {"uwagi_2", c.uwagi_2},
                                  {"krst", c.krst},
                                  {"dzial", c.dzial}},
                                 data::baza::kAlias);
  ta_.flush_all();
  return saved;
}

namespace {

// The upper-case Windows-1250 letters that read as `c` (upper case, a plain Latin letter or any
// other byte) once Polish letters are taken for plain ones, in the order of their bytes (the
// order of the name tag): 'Z' -> "Z", "Ź", "Ż".
std::string_view polish_variants(char c) {
  switch (c) {
    case 'A': return "A\xA5";
    case 'C': return "C\xC6";
    case 'E': return "E\xCA";
    case 'L': return "L\xA3";
    case 'N': return "N\xD1";
    case 'O': return "O\xD3";
    case 'S': return "S\x8C";
    case 'Z': return "Z\x8F\xAF";
    default: return {};
  }
}

// Upper case with Polish letters taken for plain ones, of Windows-1250 bytes.
std::string plain_upper(std::string_view bytes) { return cnv_pl(upper_cp1250(bytes), "W", "N"); }

}  // namespace

std::uint32_t MainRegister::search(const std::string& text) {
  const std::string t = trim(text);
  if (t.empty() || !ta_.used(data::baza::kAlias)) return 0;
  data::KeepPlace keep(ta_, data::baza::kAlias);
  const bool digits = std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (digits && t.size() <= 6) {
    // Positions begin with the typed digits: walk the few keys that start with them.
    (void)ta_.set_order(data::baza::kByPozycja, data::baza::kAlias);
    if (ta_.go_top(data::baza::kAlias)) {
      // The position tag is right-aligned, so a prefix of digits is a prefix of the number text.
      for (std::size_t width = t.size(); width <= 6; ++width) {
        const std::string key = std::string(6 - width, ' ') + t;
        if (ta_.seek_bytes(key, data::baza::kAlias)) return ta_.recno(data::baza::kAlias);
      }
    }
  }
  const std::string up = upper_cp1250(utf8_to_cp1250(t));
  (void)ta_.set_order(data::baza::kByNumer, data::baza::kAlias);
  if (ta_.seek_bytes(up, data::baza::kAlias)) return ta_.recno(data::baza::kAlias);
  if (ta_.seek_bytes(utf8_to_cp1250(t), data::baza::kAlias)) return ta_.recno(data::baza::kAlias);
  // Names: letter case and Polish letters do not count ("zur" finds "Żuraw"); the first card of
  // the name tag whose name reads as the typed text wins.
  (void)ta_.set_order(data::baza::kByNazwa, data::baza::kAlias);
  const std::string wanted = plain_upper(up);
  // The spellings of the typed text are followed letter by letter through the tag, each letter's
  // variants in the tag's order and each only while some name begins with the spelling so far:
  // the first whole spelling found stands on the first card of the tag whose name reads as the
  // typed text, after a few seeks however many names share a beginning.
  std::string spelling;
  std::uint32_t found = 0;
  const auto follow = [&](const auto& self, std::size_t i) -> bool {
    std::string_view variants = polish_variants(wanted[i]);
    if (variants.empty()) variants = std::string_view(&wanted[i], 1);
    for (char x : variants) {
      spelling.push_back(x);
      if (ta_.seek_bytes(spelling, data::baza::kAlias)) {
        if (i + 1 == wanted.size()) {
          found = ta_.recno(data::baza::kAlias);
          return true;
        }
        if (self(self, i + 1)) return true;
      }
      spelling.pop_back();
    }
    return false;
  };
  (void)follow(follow, 0);
  return found;
}

}  // namespace irv::reg
