// The database container (IRV): the list of a database's member tables and of their index tags,
// kept in three files beside the tables: NAME.DBC (a table of the engine, one record per object),
// NAME.DCT (the container's properties) and NAME.DCX (the object index). docs/storage.md,
// "Container", describes the files.
//
// Tables carry no link back to a container: the container's entry is the only link, so a table
// file stays readable by any DBF reader and by open_dbf. Changes need the container open
// exclusively; readers open it shared. Each change is written to NAME.DBC first and then to
// NAME.DCT and NAME.DCX (each replaced whole by a rename), so a change cut short leaves files
// that validation reports as not agreeing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "engine/dbf_table.h"
#include "engine/field_def.h"
#include "engine/file_layer.h"

namespace irv::data {

// The three file names of a container given its base path ("dir/IRV" -> "dir/IRV.DBC", ...).
std::string container_dbc(const std::string& base);
std::string container_dct(const std::string& base);
std::string container_dcx(const std::string& base);

class Container {
 public:
  ~Container();

  // Creates an empty container (NAME.DBC, .DCT, .DCX). Cond::exists when NAME.DBC is there
  // unless `overwrite`.
  static Status create(const std::string& base, bool overwrite = false, Env* env = nullptr);
  // Opens it. Cond::not_found when NAME.DBC is missing; Cond::in_use when another station has it
  // open in the other mode; Cond::corrupted when NAME.DBC is not a container. A missing or
  // disagreeing DCT/DCX does not prevent the open (validation reports it).
  static Status open(const std::string& base, bool exclusive, std::unique_ptr<Container>& out, Env* env = nullptr);

  const std::string& base() const { return base_; }
  // "IRV": the base's last part, upper case.
  const std::string& name() const { return name_; }
  // The folder the container lies in (its member tables lie there too).
  std::string folder() const;
  bool exclusive() const { return table_->exclusive(); }

  // ---- members (names compare without regard to letter case; stored in upper case)
  Status tables(std::vector<std::string>& out);
  bool has_table(std::string_view table);
  // The table file's path as stored (relative to the container's folder), "BAZA.DBF"; empty
  // when the table is not a member or its stored path would leave the container's folder.
  std::string table_file(std::string_view table);
  // Whether a stored path is a plain file name inside the container's folder.
  static bool path_stays_in_folder(std::string_view stored);
  // REQUIRES: exclusive. Cond::exists when listed already.
  Status add_table(std::string_view table, std::string_view file);
  // Marks the table's entry and its tags' entries removed (the files stay). REQUIRES:
  // exclusive. Cond::not_found when it is not listed.
  Status remove_table(std::string_view table);

  Status tags(std::string_view table, std::vector<TagDef>& out);
  bool has_tag(std::string_view table, std::string_view tag);
  // REQUIRES: exclusive. Cond::not_found (table not listed), Cond::exists (tag listed).
  Status add_tag(std::string_view table, const TagDef& tag);
  // REQUIRES: exclusive. Cond::not_found when it is not listed.
  Status remove_tag(std::string_view table, std::string_view tag);

  // Checks the three files against each other and every member against its files; fills
  // `report` with one line per finding (Polish, for ERR.TXT) and a closing summary line.
  // Cond::corrupted when anything disagrees.
  Status validate(std::string& report);
  // Drops the entries of removed objects. REQUIRES: exclusive.
  Status pack();

 private:
  Container() = default;
  struct Entry {
    std::uint32_t recno = 0;
    int objectid = 0;
    int parentid = 0;
    std::string objtype;  // "Database", "Table", "Index"
    std::string objname;
    std::string path;
    std::string keyexpr;
    std::string filter;
  };
  Status load(std::vector<Entry>& out);
  Status find_table(std::string_view table, Entry& out, bool& found);
  Status check_exclusive(const char* what) const;
  Status touch();  // bumps the generation and rewrites DCT and DCX
  Status write_side_files(long long generation, const std::vector<Entry>& live);
  Status generation(long long& g);

  Env* env_ = nullptr;
  std::string base_;
  std::string name_;
  std::unique_ptr<DbfTable> table_;
};

// Clears a table's link to the container `base`: removes its entry (and its tags' entries)
// when the container lists it. Answers ok when there was nothing to clear.
// REQUIRES: nobody else has the container open.
Status free_table(const std::string& base, std::string_view table, Env* env = nullptr);

}  // namespace irv::data
