// Writes the fuzz seed corpus into the folder given: a few small tables of the kinds the program
// keeps, each with its index, and tables as the DOS edition left them, in the input layout of
// table_fuzz.cpp (which dos_table_fuzz.cpp shares).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/dbf_table.h"

using namespace irv;
using namespace irv::data;

// Both builders take the same path: they create a working table in the output folder, fill it
// through DbfTable, read the finished files back as raw bytes, put a four-byte length in front and
// write the result as "seed_" plus a name. The table object lives in an inner block, so it is gone
// before slurp reads its files. The working files are removed afterwards. main runs the builders
// one after another and merges their results, so a failed one does not hold back the rest.
static std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Returns 1 at the first create, open or append that fails, which leaves the working files in the
// folder; overwrite lets the next run start over them.
static int seed(const std::string& out_dir, const std::string& name, const std::vector<FieldDef>& fields,
                const std::vector<TagDef>& tags, int records, DbfVariant v) {
  const std::string p = out_dir + "/" + name + ".DBF";
  CreateOptions c;
  c.tags = tags;
  c.variant = v;
  c.overwrite = true;
  if (!DbfTable::create(p, fields, c).ok()) return 1;
  {
    std::unique_ptr<DbfTable> t;
    if (!DbfTable::open(p, {}, t).ok()) return 1;
    for (int i = 0; i < records; ++i) {
      Record r(t->layout_ptr());
      for (int f = 0; f < r.layout().field_count(); ++f) {
        switch (r.layout().field(f).type) {
          // Numbers run 0, 4, 8, 1 and repeat after 11 records, so text keys arrive unsorted and,
          // in the longer table, with duplicates. The text is wider than a three-character field;
          // the status is ignored so that filling goes on either way.
          case FieldType::character: r.set(f, std::string("Łódź ") + std::to_string(i * 37 % 11)).ignore(); break;
          // Gives 0, 919, 838, 757 and so on: numeric keys reach the index out of order.
          case FieldType::numeric: r.set(f, (i * 7919) % 1000).ignore(); break;
          // Days stop at 28, so the date exists in each month; i = 13 gives 2023-02-14.
          case FieldType::date: r.set(f, Date::ymd(2020 + i % 5, 1 + i % 12, 1 + i % 28)).ignore(); break;
          case FieldType::datetime: r.set(f, DateTime(Date::ymd(2024, 3, 14), i * 61)).ignore(); break;
        }
      }
      if (!t->append(r).ok()) return 1;
      // Record numbers start at 1, so i = 3 deletes record 4, then 9, 14 and so on.
      if (i % 5 == 3) t->delete_record(static_cast<std::uint32_t>(i + 1)).ignore();
    }
  }
  // Without tags nothing follows the table bytes, which the fuzz target takes as no index file.
  std::string dbf = slurp(p), ktg = tags.empty() ? std::string() : slurp(index_path_for(p));
  std::string in(4, '\0');
  // Low byte first: a table of 1000 bytes gives E8 03 00 00. The index is not counted, as the
  // length marks where it begins.
  for (int k = 0; k < 4; ++k) in[static_cast<std::size_t>(k)] = static_cast<char>((dbf.size() >> (8 * k)) & 0xFF);
  in += dbf + ktg;
  std::ofstream(out_dir + "/seed_" + name, std::ios::binary) << in;
  std::remove(p.c_str());
  std::remove(index_path_for(p).c_str());
  return 0;
}

// Tables as the DOS edition's older xBase program left them: dBASE III headers with the version
// bytes such programs write, with and without the end-of-file byte, Latin-2 letters in the text.
static int dos_seeds(const std::string& out_dir) {
  const std::string p = out_dir + "/DOSBAZA.DBF";
  CreateOptions c;
  c.variant = DbfVariant::dbase3;
  c.overwrite = true;
  if (!DbfTable::create(p,
                        {{"pozycja", FieldType::numeric, 6, 0},
                         {"nazwa", FieldType::character, 20, 0},
                         {"z_dnia", FieldType::date, 8, 0},
                         {"wart_pocz", FieldType::numeric, 16, 2}},
                        c)
           .ok())
    return 1;
  {
    std::unique_ptr<DbfTable> t;
    if (!DbfTable::open(p, {}, t).ok()) return 1;
    for (int i = 0; i < 6; ++i) {
      Record r(t->layout_ptr());
      r.set("pozycja", i + 1).ignore();
      // "Łódź" in code page 852, as the DOS edition stored it; written as raw bytes.
      r.set_raw(r.layout().find("nazwa"), std::string("\x9D\xA2"
                                                      "d\xAB ") +
                                              std::to_string(i))
          .ignore();
      r.set("z_dnia", Date::ymd(1998, 1 + i, 10)).ignore();
      // Amounts are in hundredths: the first record holds 1234.56, the sixth 7407.36.
      r.set("wart_pocz", Money::from_grosze(123456 * (i + 1))).ignore();
      if (!t->append(r).ok()) return 1;
    }
  }
  std::string dbf = slurp(p);
  std::remove(p.c_str());
  // Has to come before back(), which is undefined on an empty string.
  if (dbf.empty()) return 1;
  // Drops one closing 0x1A if there is one, so that each variant below decides alone whether the
  // byte is present and it never appears twice.
  const std::string without_eof = dbf.back() == '\x1A' ? dbf.substr(0, dbf.size() - 1) : dbf;
  struct Variant {
    const char* name;
    unsigned char version;
    bool eof_byte;
  };
  const Variant variants[] = {{"dos03", 0x03, true},
                              {"dos03_noeof", 0x03, false},
                              {"dos83", 0x83, true},
                              {"dosf5", 0xF5, true},
                              {"dos30", 0x30, false}};
  for (const auto& v : variants) {
    std::string body = without_eof + (v.eof_byte ? "\x1A" : "");
    // Just the version byte changes; the rest of the header stays as create wrote it for dBASE
    // III.
    body[0] = static_cast<char>(v.version);
    std::string in(4, '\0');
    for (int k = 0; k < 4; ++k) in[static_cast<std::size_t>(k)] = static_cast<char>((body.size() >> (8 * k)) & 0xFF);
    std::ofstream(out_dir + "/seed_" + v.name, std::ios::binary) << in + body;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "użycie: fuzz_make_seeds FOLDER\n");
    return 2;
  }
  const std::string d = argv[1];
  int rc = 0;
  // With |= each builder still runs after an earlier failure, and the exit code is 0 only if all
  // succeeded.
  rc |= seed(
      d, "WYP",
      {{"pozycja", FieldType::numeric, 6, 0},
       {"status", FieldType::character, 3, 0},
       {"data_wyd", FieldType::date, 8, 0},
       {"time_wyd", FieldType::datetime, 8, 0}},
      {{"wyp1", "str(pozycja,6)", ""}, {"wyp2", "str(pozycja,6)", "status=\"AKT\""}, {"wyp5", "dtoc(data_wyd)", ""}},
      60, DbfVariant::standard);
  rc |= seed(d, "KRST",
             {{"krst", FieldType::character, 11, 0},
              {"nazwa", FieldType::character, 50, 0},
              {"stawka", FieldType::numeric, 7, 2}},
             {{"krst1", "krst", ""}, {"krst2", "upper(nazwa)", ""}}, 8, DbfVariant::standard);
  rc |= seed(
      d, "ULM",
      {{"konto", FieldType::character, 15, 0}, {"kwota", FieldType::numeric, 16, 2}, {"z_dnia", FieldType::date, 8, 0}},
      {}, 5, DbfVariant::dbase3);
  rc |= dos_seeds(d);
  return rc;
}
