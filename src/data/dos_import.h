// The import from the DOS edition: its tables are read by field name, checked whole before
// anything of the working folder changes, and poured into six working tables (BAZA, KRST, KODY,
// DZIALY, ODPISY, OBROTY) in that order; the users' passwords are emptied, the Polish letters of
// the text fields converted from Latin-2 or Mazovia, and every tag rebuilt.
//
// The DOS tables are DBF files of an older xBase program. The reader takes the dBASE III family
// (version bytes 0x03, 0x83, 0x8B, 0x30/0x31/0x32, 0xF5), ignores memo and other fields it cannot
// carry, a trailing end-of-file byte and header bytes of no meaning (date, reserved, language),
// and refuses a file whose header and size do not agree (truncated, garbled): Cond::bad_format.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/wer_struc.h"

namespace irv::data {

// One field of a DOS table.
struct DosField {
  std::string name;  // upper case
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record; 0 is the deletion mark
};

// A DOS table read whole: its fields and the bytes of its live records.
struct DosTable {
  std::string file;
  std::vector<DosField> fields;
  std::vector<std::string> records;       // live records only
  int find(std::string_view name) const;  // -1 when there is no such field
};

// Cond::not_found (no file), Cond::bad_format (not a table of that family, or damaged: the
// detail says what), Cond::io_error.
Status read_dos_table(const std::string& path, DosTable& out);

// The six tables the import replaces, in order.
const std::vector<std::string>& imp_tables();

enum class PlSource { latin2, mazovia, none };

// Texts of the import.
inline constexpr const char* kTitleWrongFolder = "CHYBA WPISAŁEŚ ZŁY KATALOG !";
inline constexpr const char* kMsgWrongFolder =
    "Wpisz właściwą ścieżkę do katalogu z poprzednią wersją IRV i powtórz wczytywanie";
inline constexpr const char* kMsgNoBaza = "Nie mogę odnaleźć pliku: ";
inline constexpr const char* kMsgReplaceQuestion =
    "Czy na pewno skasować dane aktualnego WIN_IRV i ponownie wczytać z podanej przez Ciebie lokalizacji?!";
inline constexpr const char* kTitleReplaceQuestion = "UWAGA !!! W folderze docelowym są już jakieś zapisy !!!";
inline constexpr const char* kMsgNoTarget = "Błąd... Nie mogę dostać się do danych w katalogu docelowym...";
inline constexpr const char* kTitleDamagedSource = "Import niemożliwy...";
inline constexpr const char* kMsgImportWait = "Poczekaj chwilę - trwa import danych...";
inline constexpr const char* kMsgPlNow = "A teraz dokonam konwersji polskich znaków...";
inline constexpr const char* kMsgPlWait = "wiesz, to chwilę potrwa... zapal sobie i wypij herbatkę...";
inline constexpr const char* kStatusImport = "C Z E K A J . . .";

// The window's labels and fields as the import changes them; any may be empty.
struct ImportView {
  std::function<void(std::string_view)> question;      // the question label
  std::function<void(std::string_view)> table;         // the label of the table being imported
  std::function<void(std::string_view)> folder_field;  // the DOS folder field
  std::function<void(std::string_view)> folder_label;  // the label above it
  std::function<void()> busy;                          // hide both buttons, field read-only
};

// What the window does after its button.
enum class ImportOutcome {
  closed,      // the window closes (wrong folder, or the import ran)
  stays_open,  // the import did not run; nothing changed
};

// The whole "TAK - import": the checks and the question, then the import itself.
// REQUIRES: this station holds no table of the working folder.
ImportOutcome imp_irv_run(MaintEnv& m, std::string_view dos_folder, PlSource pl, const ImportView& view);

// Converts the Polish letters of the text fields of KODY, BAZA, KRST and DZIALY in every live
// record: source "M" Mazovia, otherwise Latin-2; target "W" Windows-1250 (see cnv_pl).
void cnv_bazy_pl(MaintEnv& m, std::string_view source, std::string_view target);

}  // namespace irv::data
