// The single definition of the ten tables of the database: their order, every field with its
// type and width, every index tag with its key and filter, and the rows a new KRST receives.
// Creation, verification, repair, import and the access layer all read it from here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/field_def.h"

namespace irv::data {

// Width of KODY's `pasword`: the protected form of a password (a marker of a few characters and
// a libsodium Argon2id string of 97 characters) with room to spare. Tables of earlier editions
// have 12 here.
inline constexpr int kPaswordWidth = 110;

// Name of the database container of the working folder.
inline constexpr const char* kContainerName = "IRV";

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
