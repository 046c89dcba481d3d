// The single definition of the ten tables of the database: their order, every field with its
// type and width, every index tag with its key and filter, and the rows a new KRST receives.
// Creation, verification, repair, import and the access layer all read it from here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"

namespace irv::data {

// Width of KODY's `pasword`: the protected form of a password (a marker of a few characters and
// a libsodium Argon2id string of 97 characters) with room to spare. Tables of earlier editions
// have 12 here.
inline constexpr int kPaswordWidth = 110;

// Name of the database container of the working folder.
inline constexpr const char* kContainerName = "IRV";

// Names the code uses for each table of the schema: the table (file) name, the alias under
// which open_all opens it, and the numbers of its tags (tag n is tags[n-1] of its TableDef; the
// schema test checks each number against the tag's key). No other place spells them.
inline constexpr const char* kShared = "S";     // open mode: other stations may open the table
inline constexpr const char* kExclusive = "E";  // open mode: this station alone
inline constexpr int kRecordOrder = 0;          // no tag: the records in the order of their numbers

namespace baza {  // the cards
inline constexpr const char* kName = "BAZA";
inline constexpr const char* kAlias = "BAZA";
inline constexpr int kByPozycja = 1;     // baza1: str(pozycja,6)
inline constexpr int kByKrstNumer = 2;   // baza2: krst+numer
inline constexpr int kByDzialNumer = 3;  // baza3: dzial+numer
inline constexpr int kByNumer = 4;       // baza4: numer
inline constexpr int kByGroupNumer = 5;  // baza5: left(krst,1)+left(dzial,2)+numer
inline constexpr int kByNazwa = 6;       // baza6: upper(nazwa)
}  // namespace baza
namespace krst {  // the classes
inline constexpr const char* kName = "KRST";
inline constexpr const char* kAlias = "KRST";
inline constexpr int kByKrst = 1;   // krst1: krst
inline constexpr int kByNazwa = 2;  // krst2: nazwa
}  // namespace krst
namespace kody {  // the users
inline constexpr const char* kName = "KODY";
inline constexpr const char* kAlias = "KODY";
inline constexpr int kByKod = 1;  // kody: kod
}  // namespace kody
namespace dzialy {  // the departments
inline constexpr const char* kName = "DZIALY";
inline constexpr const char* kAlias = "DZ";
inline constexpr int kByKod = 1;    // dzialy1: kod
inline constexpr int kByNazwa = 2;  // dzialy2: nazwa
}  // namespace dzialy
namespace odpisy {  // the monthly write-offs
inline constexpr const char* kName = "ODPISY";
inline constexpr const char* kAlias = "ODP";
inline constexpr int kByPozycjaMonth = 1;  // odpisy1: str(pozycja,6)+str(rok,4)+str(miesiac,2)
inline constexpr int kByMonth = 2;         // odpisy2: str(rok,4)+str(miesiac,2)
// Every field, in the table's order (the schema test holds the names to the definition).
enum class Field { pozycja, krst, dzial, kwota, kwota_nk, miesiac, rok, stawka, kat_1, kat_2 };
inline constexpr std::array<const char*, 10> kFields = {"pozycja", "krst", "dzial",  "kwota", "kwota_nk",
                                                        "miesiac", "rok",  "stawka", "kat_1", "kat_2"};
}  // namespace odpisy
namespace dummy {
inline constexpr const char* kName = "DUMMY";
}  // namespace dummy
namespace dokument {  // the cards of a document being prepared
inline constexpr const char* kName = "DOKUMENT";
inline constexpr const char* kAlias = "DOK";
inline constexpr int kByPozycja = 1;  // dokument: str(pozycja,6)
}  // namespace dokument
namespace obroty {  // the operation history
inline constexpr const char* kName = "OBROTY";
inline constexpr const char* kAlias = "OBR";
inline constexpr int kByPozycja = 1;  // obroty1: str(pozycja,6)
// Every field, in the table's order (the schema test holds the names to the definition).
enum class Field {
  pozycja,
  data,
  miesiac,
  rok,
  rodzaj,
  data_rej,
  wart_pocz,
  wart_pdum,
  wart_pdnk,
  wart_umpo,
  wart_umpnk,
  z_dnia,
  podstawa1,
  wartosc_bo,
  wart_pd_bo,
  wart_nk_bo,
  umorz_bo,
  umorz_bopo,
  umorz_bonk,
  z_wartosc,
  z_wart_pd,
  z_wart_pnk,
  z_umorz,
  z_umorz_nk,
  z_w,
  z_w_pd,
  z_w_pnk,
  z_u,
  z_u_nk,
  podstawa2,
  dnia,
  umorz,
  umorz_nk,
  do_dnia,
  podstawa3,
  wskaznik,
  stawka,
  dzial,
  status,
  start_ew,
  start_um,
  dokument,
  krst,
  user_rej,
  kat_1,
  kat_2,
  wartosc_bk,
  wart_pd_bk,
  wart_nk_bk,
  umorz_bk,
  umorz_bkpo,
  umorz_bknk
};
inline constexpr std::array<const char*, 52> kFields = {
    "pozycja",    "data",       "miesiac",    "rok",       "rodzaj",    "data_rej",   "wart_pocz",  "wart_pdum",
    "wart_pdnk",  "wart_umpo",  "wart_umpnk", "z_dnia",    "podstawa1", "wartosc_bo", "wart_pd_bo", "wart_nk_bo",
    "umorz_bo",   "umorz_bopo", "umorz_bonk", "z_wartosc", "z_wart_pd", "z_wart_pnk", "z_umorz",    "z_umorz_nk",
    "z_w",        "z_w_pd",     "z_w_pnk",    "z_u",       "z_u_nk",    "podstawa2",  "dnia",       "umorz",
    "umorz_nk",   "do_dnia",    "podstawa3",  "wskaznik",  "stawka",    "dzial",      "status",     "start_ew",
    "start_um",   "dokument",   "krst",       "user_rej",  "kat_1",     "kat_2",      "wartosc_bk", "wart_pd_bk",
    "wart_nk_bk", "umorz_bk",   "umorz_bkpo", "umorz_bknk"};
}  // namespace obroty
namespace ulm {  // the posting lines
inline constexpr const char* kName = "ULM";
inline constexpr const char* kAlias = "ULM";
}  // namespace ulm
namespace wyp_lista {  // the lending list
inline constexpr const char* kName = "WYP_LISTA";
inline constexpr const char* kAlias = "WPL";
inline constexpr int kByPozycjaPracownik = 1;  // wyp1: str(pozycja,6)+str(pracownik,6)
inline constexpr int kActiveByPozycja = 2;     // wyp2: str(pozycja,6), active only
inline constexpr int kByPracownikPozycja = 3;  // wyp3: str(pracownik,6)+str(pozycja,6)
inline constexpr int kActiveByPracownik = 4;   // wyp4: str(pracownik,6), active only
inline constexpr int kByDataWyd = 5;           // wyp5: dtoc(data_wyd)
inline constexpr int kActiveByDataWyd = 6;     // wyp6: dtoc(data_wyd), active only
}  // namespace wyp_lista
namespace prac {  // the personnel module's employees, opened beside the database when present
inline constexpr const char* kName = "PRAC";
inline constexpr const char* kAlias = "PRAC";
inline constexpr int kByKod = 1;            // prac1: str(kod,6)
inline constexpr int kByNazwisko = 2;       // prac2: upper(nazwisko+imie)
inline constexpr int kByNazwa = 3;          // prac3: nazwa
inline constexpr int kByDzialNazwisko = 4;  // prac4: dzial+upper(nazwisko+imie)
}  // namespace prac

// A table of the database as open_all opens it: under its alias, in the order of a tag or of
// the record numbers (kRecordOrder).
struct OpenAllRow {
  const char* table;
  const char* alias;
  int order;
};
// The tables open_all opens, in its order.
inline constexpr OpenAllRow kOpenAll[] = {
    {kody::kName, kody::kAlias, kody::kByKod},
    {baza::kName, baza::kAlias, baza::kByPozycja},
    {obroty::kName, obroty::kAlias, obroty::kByPozycja},
    {dzialy::kName, dzialy::kAlias, dzialy::kByKod},
    {krst::kName, krst::kAlias, krst::kByKrst},
    {dokument::kName, dokument::kAlias, kRecordOrder},
    {odpisy::kName, odpisy::kAlias, odpisy::kByPozycjaMonth},
    {ulm::kName, ulm::kAlias, kRecordOrder},
    {wyp_lista::kName, wyp_lista::kAlias, kRecordOrder},
};

// The ten tables in the order in which the database is created, verified and re-indexed.
const std::vector<TableDef>& schema_tables();
// The definition of one table by name (case-insensitive); nullptr for a name it does not know.
const TableDef* find_table_def(std::string_view table);

// Fills `names` with the ten table names in the order of the table list; answers 10.
int def_bazy(std::vector<std::string>& names);
// Fills `lines` with the field definitions of `table` as text lines in upper case
// ("WART_POCZ,N,16,2", "NAZWA,C,50", "Z_DNIA,D,8", "TIME_REJ,T,8"); answers the number of
// fields, 0 for a name it does not know (then `lines` is left empty).
int def_baza(std::string_view table, std::vector<std::string>& lines);
// The largest number of fields a table may have (and of lines def_baza fills).
inline constexpr int kMaxFields = 200;

// One field as a definition line, and back. A line is split at every comma and every full stop;
// blanks carry no meaning; the parts are name, type letter, width and (all further parts
// together) the decimal count, empty meaning 0. Nothing for a line that does not describe a
// field (unknown type letter, width not a number or out of range, name longer than 10).
std::string def_line(const FieldDef& f);
std::optional<FieldDef> parse_def_line(std::string_view line);

// One entry of the tag list: the table it belongs to and the tag.
struct TagEntry {
  std::string table;
  TagDef tag;
};
// The 21 tags in the order in which they are built: KODY, BAZA, DOKUMENT, KRST, DZIALY, OBROTY,
// ODPISY, WYP_LISTA; within a table in the order of their numbers.
const std::vector<TagEntry>& inde_dbf_bis();

// The classes a KRST without any record receives when the tables are opened.
struct KrstSeed {
  const char* krst;
  const char* nazwa;  // UTF-8
  int stawka;
};
const std::vector<KrstSeed>& krst_initial();

}  // namespace irv::data
