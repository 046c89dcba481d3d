/*
 * Builds the table definitions once, on first use, and answers every question about them from that
 * one list. The helpers C, N, D, T and M make single fields, build_tables puts them and the tag
 * keys together, and schema_tables keeps the result for the rest of the run. Lookups by name, the
 * text listings and the tag list all read that stored list, so a change in build_tables reaches
 * them without further edits. def_line and parse_def_line turn a field into text and back.
 * Positions matter: the header numbers tags, and the fields of two tables, by their place here.
 */
#include "data/schema.h"

#include <algorithm>
#include <cctype>

namespace irv::data {
namespace {

// The helpers fill FieldDef by position: name, type, width, decimals. Field names are written in
// lower case here, the form parse_def_line also gives back.
FieldDef C(const char* name, int width) { return {name, FieldType::character, width, 0}; }
FieldDef N(const char* name, int width, int decimals = 0) { return {name, FieldType::numeric, width, decimals}; }
FieldDef D(const char* name) { return {name, FieldType::date, 8, 0}; }
FieldDef T(const char* name) { return {name, FieldType::datetime, 8, 0}; }
// The 16 characters include the point and two decimals, which leaves 13 places before the point,
// one of them taken by the sign of a negative amount.
FieldDef M(const char* name) { return N(name, 16, 2); }  // an amount of money

// Shared by BAZA and DOKUMENT, so a field added, moved or resized here changes both tables alike.
std::vector<FieldDef> baza_fields() {
  return {
      N("pozycja", 6),      C("nazwa", 50),       C("krst", 11),
      C("producent", 40),   N("rok_prod", 4),     C("opis_1", 60),
      C("opis_2", 60),      C("numer", 15),       C("konto", 15),
      C("dzial", 4),        C("test_1", 1),       C("test_2", 1),
      C("test_3", 1),       C("status", 1),       M("wart_pocz"),
      M("wart_pdum"),       M("wart_pdnk"),       M("wart_umpo"),
      M("wart_umpnk"),      D("z_dnia"),          C("podstawa1", 40),
      M("wartosc_bo"),      M("wart_pd_bo"),      M("wart_nk_bo"),
      M("umorz_bo"),        M("umorz_bopo"),      M("umorz_bonk"),
      M("z_wartosc"),       M("z_wart_pd"),       M("z_wart_pnk"),
      M("z_umorz"),         M("z_umorz_nk"),      M("z_w"),
      M("z_w_pd"),          M("z_w_pnk"),         M("z_u"),
      M("z_u_nk"),          C("podstawa2", 40),   D("dnia"),
      M("umorz"),           M("umorz_nk"),        D("do_dnia"),
      C("podstawa3", 40),   N("wskaznik", 10, 3), N("stawka", 7, 2),
      D("start_ew"),        D("start_um"),        D("data_rej"),
      T("time_rej"),        C("user_rej", 4),     T("time_upd"),
      C("user_upd", 4),     C("konto_k", 15),     C("konto_nk", 15),
      C("kat_1", 7),        C("kat_2", 7),        D("data_wyd"),
      N("pracownik", 6),    C("uwagi_1", 250),    C("uwagi_2", 250),
      C("plik_zakup", 200), M("wartosc_bk"),      M("wart_pd_bk"),
      M("wart_nk_bk"),      M("umorz_bk"),        M("umorz_bkpo"),
      M("umorz_bknk"),      C("dummy", 1),
  };
}

// Within a table, the place of a tag is its number: the header's constants count from 1, so a tag
// inserted in the middle shifts the meaning of those after it. Numbers in keys go through str with
// a fixed width, which pads on the left and makes text order equal number order: pozycja 17, rok
// 2024, miesiac 3 gives "    172024 3". The third string of a tag is its filter, and empty means
// every record is indexed.
std::vector<TableDef> build_tables() {
  std::vector<TableDef> t;

  t.push_back({baza::kName,
               baza_fields(),
               {{"baza1", "str(pozycja,6)", ""},
                {"baza2", "krst+numer", ""},
                {"baza3", "dzial+numer", ""},
                {"baza4", "numer", ""},
                {"baza5", "left(krst,1)+left(dzial,2)+numer", ""},
                {"baza6", "upper(nazwa)", ""}}});

  t.push_back({krst::kName,
               {C("krst", 11), C("nazwa", 50), N("stawka", 7, 2), N("wskaznik", 10, 3), C("konto", 15),
                C("konto_k", 15), C("konto_nk", 15)},
               {{"krst1", "krst", ""}, {"krst2", "nazwa", ""}}});

  // The width of pasword comes from the header's constant, because the protected text must fit
  // whole; a shortened one could no longer be verified.
  t.push_back({kody::kName,
               {C("kod", 4),         C("imie", 12),     C("nazwisko", 25),
                N("status", 1),      C("serwis", 8),    C("rodzaj", 5),
                N("kasa", 2),        C("magazyn", 200), C("pasword", kPaswordWidth),
                N("nr_prac", 4),     N("nr_dor", 4),    N("rabat_t", 2),
                N("rabat_u", 2),     C("acc_mod", 30),  C("katalog", 40),
                C("info", 200),      C("folder", 200),  C("wis_user", 100),
                C("wis_pass", 100),  T("log_in"),       T("log_out"),
                C("folder_prt", 200)},
               {{"kody", "kod", ""}}});

  t.push_back({dzialy::kName,
               {C("kod", 4), C("nazwa", 15), C("nazwa_1", 50), C("nazwa_2", 50), C("konto_k", 15), C("konto_nk", 15),
                D("data_rej"), T("time_rej"), C("user_rej", 4), T("time_upd"), C("user_upd", 4)},
               {{"dzialy1", "kod", ""}, {"dzialy2", "nazwa", ""}}});

  // The field order must stay equal to odpisy::Field and odpisy::kFields in the header.
  t.push_back(
      {odpisy::kName,
       {N("pozycja", 6), C("krst", 11), C("dzial", 4), M("kwota"), M("kwota_nk"), N("miesiac", 2), N("rok", 4),
        N("stawka", 7, 2), C("kat_1", 7), C("kat_2", 7)},
       {{"odpisy1", "str(pozycja,6)+str(rok,4)+str(miesiac,2)", ""}, {"odpisy2", "str(rok,4)+str(miesiac,2)", ""}}});

  t.push_back({dummy::kName, {C("dummy", 1)}, {}});

  {
    // DOKUMENT starts with exactly the fields of BAZA, so a field has the same position in both;
    // its two own fields must therefore stay at the end.
    TableDef dok{dokument::kName, baza_fields(), {{"dokument", "str(pozycja,6)", ""}}};
    dok.fields.push_back(M("umorzenie"));
    dok.fields.push_back(M("umorzenie2"));
    t.push_back(std::move(dok));
  }

  // The field order must match obroty::Field and obroty::kFields, 52 entries each, so a new field
  // has to be entered in all three places.
  t.push_back({obroty::kName,
               {N("pozycja", 6),    D("data"),          N("miesiac", 2),    N("rok", 4),
                C("rodzaj", 2),     D("data_rej"),      M("wart_pocz"),     M("wart_pdum"),
                M("wart_pdnk"),     M("wart_umpo"),     M("wart_umpnk"),    D("z_dnia"),
                C("podstawa1", 40), M("wartosc_bo"),    M("wart_pd_bo"),    M("wart_nk_bo"),
                M("umorz_bo"),      M("umorz_bopo"),    M("umorz_bonk"),    M("z_wartosc"),
                M("z_wart_pd"),     M("z_wart_pnk"),    M("z_umorz"),       M("z_umorz_nk"),
                M("z_w"),           M("z_w_pd"),        M("z_w_pnk"),       M("z_u"),
                M("z_u_nk"),        C("podstawa2", 40), D("dnia"),          M("umorz"),
                M("umorz_nk"),      D("do_dnia"),       C("podstawa3", 40), N("wskaznik", 10, 3),
                N("stawka", 7, 2),  C("dzial", 4),      C("status", 1),     D("start_ew"),
                D("start_um"),      C("dokument", 30),  C("krst", 11),      C("user_rej", 4),
                C("kat_1", 7),      C("kat_2", 7),      M("wartosc_bk"),    M("wart_pd_bk"),
                M("wart_nk_bk"),    M("umorz_bk"),      M("umorz_bkpo"),    M("umorz_bknk")},
               {{"obroty1", "str(pozycja,6)", ""}}});

  t.push_back(
      {ulm::kName,
       {C("symbol", 2),  C("dokument", 12), D("z_dnia"),       D("data_plat"),   C("symbol_k", 2), C("dokument_k", 12),
        D("z_dnia_k"),   M("kwota"),        N("ilosc", 16, 3), N("cena", 16, 3), C("waluta", 3),   C("konto", 15),
        C("rodzaj", 1),  C("rodzaj_2", 1),  C("strona", 2),    C("opis", 25),    C("opis_2", 25),  C("system", 3),
        N("magazyn", 3), N("num_ewid", 6),  D("data_dok"),     N("rok", 4),      N("miesiac", 2),  N("stanowisko", 2),
        N("pozycja", 6), N("zapis", 4),     D("data"),         N("numer", 6),    C("wskaznik", 3), C("stat_roz", 1),
        C("kat_1", 7),   C("kat_2", 7)},
       {}});

  t.push_back({wyp_lista::kName,
               {N("pozycja", 6), C("baza_opis", 50), N("pracownik", 6), C("prac_opis", 50), D("data_wyd"),
                T("time_wyd"), D("data_zwr"), T("time_zwr"), C("status", 3)},
               {{"wyp1", "str(pozycja,6)+str(pracownik,6)", ""},
                {"wyp2", "str(pozycja,6)", "status=\"AKT\""},
                {"wyp3", "str(pracownik,6)+str(pozycja,6)", ""},
                {"wyp4", "str(pracownik,6)", "status=\"AKT\""},
                {"wyp5", "dtoc(data_wyd)", ""},
                {"wyp6", "dtoc(data_wyd)", "status=\"AKT\""}}});
  return t;
}

std::string upper_ascii(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes of non-ASCII text can be where char is signed.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// A whole number of at most three digits; nothing otherwise.
std::optional<int> small_number(std::string_view s) {
  // Three digits cap the result at 999, so the sum below cannot overflow. A sign or a point is
  // refused as a non-digit.
  if (s.empty() || s.size() > 3) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

const std::vector<TableDef>& schema_tables() {
  // Built at the first call and never changed afterwards, so references and pointers into it stay
  // valid while the program runs.
  static const std::vector<TableDef> tables = build_tables();
  return tables;
}

const TableDef* find_table_def(std::string_view table) {
  // Only the caller's name is folded, so the kName constants must be in upper case to be found.
  // PRAC has constants in the header but no definition here, and gives nullptr.
  const std::string up = upper_ascii(table);
  for (const auto& t : schema_tables())
    if (t.name == up) return &t;
  return nullptr;
}

int def_bazy(std::vector<std::string>& names) {
  names.clear();
  for (const auto& t : schema_tables()) names.push_back(t.name);
  return static_cast<int>(names.size());
}

int def_baza(std::string_view table, std::vector<std::string>& lines) {
  // Cleared before the lookup, so an unknown name cannot leave the lines of an earlier table
  // behind.
  lines.clear();
  const TableDef* t = find_table_def(table);
  if (t == nullptr) return 0;
  for (const auto& f : t->fields) lines.push_back(def_line(f));
  return static_cast<int>(lines.size());
}

std::string def_line(const FieldDef& f) {
  std::string s = upper_ascii(f.name);
  s += ',';
  // Relies on the enumerators of FieldType having their type letters as values.
  s += static_cast<char>(f.type);
  s += ',';
  s += std::to_string(f.width);
  // Zero decimals are left out: rok gives "ROK,N,4", while stawka gives "STAWKA,N,7,2".
  if (f.type == FieldType::numeric && f.decimals > 0) {
    s += ',';
    s += std::to_string(f.decimals);
  }
  return s;
}

std::optional<FieldDef> parse_def_line(std::string_view line) {
  // Starting with one empty part keeps parts.back() valid from the first character. "wskaznik, n,
  // 10.3" becomes "wskaznik", "n", "10" and "3".
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',' || c == '.') {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  if (parts.size() < 3) return std::nullopt;
  FieldDef f;
  f.name = lower_ascii(parts[0]);
  if (f.name.empty() || f.name.size() > 10) return std::nullopt;
  for (char c : f.name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
  if (parts[1].size() != 1) return std::nullopt;
  switch (std::toupper(static_cast<unsigned char>(parts[1][0]))) {
    case 'C': f.type = FieldType::character; break;
    case 'N': f.type = FieldType::numeric; break;
    case 'D': f.type = FieldType::date; break;
    case 'T': f.type = FieldType::datetime; break;
    default: return std::nullopt;
  }
  const auto width = small_number(parts[2]);
  if (!width || *width < 1) return std::nullopt;
  f.width = *width;
  std::string dec;
  // Joining the remaining parts lets an empty one pass: "16,,2" still means 2 decimals, but
  // "16,1,2" means 12. With nothing to join, decimals keeps the default of FieldDef, which the
  // checks below need to be 0.
  for (std::size_t i = 3; i < parts.size(); ++i) dec += parts[i];
  if (!dec.empty()) {
    const auto d = small_number(dec);
    if (!d) return std::nullopt;
    f.decimals = *d;
  }
  switch (f.type) {
    case FieldType::character:
      if (f.width > 254 || f.decimals != 0) return std::nullopt;
      break;
    case FieldType::numeric:
      // Decimals need room for the point and one digit before it: width 7 allows at most 5, as in
      // "0.12345". The test for decimals above 0 keeps a whole number of width 1 valid, since 0
      // would otherwise exceed 1 - 2.
      if (f.width > 20 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.width - 2)) return std::nullopt;
      break;
    case FieldType::date:
    case FieldType::datetime:
      if (f.width != 8 || f.decimals != 0) return std::nullopt;
      break;
  }
  return f;
}

const std::vector<TagEntry>& inde_dbf_bis() {
  static const std::vector<TagEntry> list = [] {
    std::vector<TagEntry> l;
    for (const char* name : {kody::kName, baza::kName, dokument::kName, krst::kName, dzialy::kName, obroty::kName,
                             odpisy::kName, wyp_lista::kName}) {
      // Not checked for nullptr, so each name in the list above must have a definition in
      // build_tables. ULM and DUMMY are not listed because they have no tags; a table given its
      // first tag must be added to the list.
      const TableDef* t = find_table_def(name);
      for (const auto& tag : t->tags) l.push_back({t->name, tag});
    }
    return l;
  }();
  return list;
}

const std::vector<KrstSeed>& krst_initial() {
  // Each krst code is 11 characters long and fills its field exactly.
  static const std::vector<KrstSeed> rows = {
      {"291-0000-00", "Obiekty inżynierii lądowej", 10},
      {"491-0000-00", "Zespoły komputerowe", 30},
      {"741-0000-00", "Samochody osobowe", 20},
      {"742-0000-00", "Samochody cieżarowe", 20},
  };
  return rows;
}

}  // namespace irv::data
