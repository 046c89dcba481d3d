// A small register for the reports' tests: the valuation's fixture (BAZA, KRST, OBROTY, ODPISY
// on a new database) with DZIALY beside it, helpers that add classes, departments and
// write-offs, and the readers other programs offer (xlrd for workbooks, dbfread for the posting
// file, pdftotext for printouts).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "reports/report_lists.h"
#include "support/run_command.h"
#include "valuation/register_fixture.h"

namespace irv::testing {

class ReportsFixture : public RegisterFixture {
 public:
  ReportsFixture() { open(dzialy, "DZIALY"); }

  ReportTables rt() { return {baza.get(), krst.get(), dzialy.get(), odpisy.get(), dir.str()}; }

  void add_klasa(const std::string& code, const char* nazwa, const char* rate, const std::string& konto = "",
                 const std::string& konto_k = "", const std::string& konto_nk = "") {
    data::Record r(krst->layout_ptr());
    ASSERT_TRUE(r.set("krst", code).ok());
    ASSERT_TRUE(r.set("nazwa", std::string(nazwa)).ok());
    ASSERT_TRUE(r.set("stawka", Decimal::parse(rate).value()).ok());
    ASSERT_TRUE(r.set("konto", konto).ok());
    ASSERT_TRUE(r.set("konto_k", konto_k).ok());
    ASSERT_TRUE(r.set("konto_nk", konto_nk).ok());
    ASSERT_TRUE(krst->append(r).ok());
  }

  void add_dzial(const std::string& kod, const std::string& n1, const std::string& n2, const std::string& konto_k = "",
                 const std::string& konto_nk = "") {
    data::Record r(dzialy->layout_ptr());
    ASSERT_TRUE(r.set("kod", kod).ok());
    ASSERT_TRUE(r.set("nazwa_1", n1).ok());
    ASSERT_TRUE(r.set("nazwa_2", n2).ok());
    ASSERT_TRUE(r.set("konto_k", konto_k).ok());
    ASSERT_TRUE(r.set("konto_nk", konto_nk).ok());
    ASSERT_TRUE(dzialy->append(r).ok());
  }

  void add_odpis(int pozycja, int rok, int miesiac, const char* kwota, const char* kwota_nk = "0",
                 const std::string& krst_code = "491-0000-00", const std::string& dzial = "ADM",
                 const char* stawka = "30") {
    OdpisRecord o;
    o.pozycja = pozycja;
    o.rok = rok;
    o.miesiac = miesiac;
    o.kwota = Money::parse(kwota).value();
    o.kwota_nk = Money::parse(kwota_nk).value();
    o.krst = krst_code;
    o.dzial = dzial;
    o.stawka = Decimal::parse(stawka).value();
    o.kat_1 = "K1";
    o.kat_2 = "K2";
    ASSERT_TRUE(append_odpis(*odpisy, o).ok());
  }

  std::unique_ptr<data::DbfTable> dzialy;
};

// Every cell of every sheet as "row|col|value" lines as xlrd reads them (numbers with two
// decimals), after a first line "biff N sheets N".
inline std::string xlrd_cells(const std::string& file) {
  const std::string script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1])\n"
      "print('biff', b.biff_version, 'sheets', b.nsheets)\n"
      "s = b.sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  for c in range(s.ncols):\n"
      "    x = s.cell(r, c)\n"
      "    v = x.value\n"
      "    if x.ctype == 2: v = '%.2f' % v\n"
      "    print('%d|%d|%s' % (r, c, v))\n";
  return test::run_command(
             "/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " + test::shell_quoted(file), true)
      .out;
}

// The first row of the first sheet, the names joined by commas.
inline std::string xlrd_header(const std::string& file) {
  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "print(','.join(str(v) for v in s.row_values(0)))\n"
      "print('rows', s.nrows - 1)\n";
  return test::run_command(
             "/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " + test::shell_quoted(file), true)
      .out;
}

// The table as dbfread reads it: "version V fields N", the field list "name type length decimals"
// one a line, then each record as "name=value|..." with the raw text of numbers kept.
inline std::string dbfread_dump(const std::string& file) {
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp1250', raw=True)\n"
      "print('version', t.header.dbversion, 'fields', len(t.fields))\n"
      "for f in t.fields: print(f.name.lower(), f.type, f.length, f.decimal_count)\n"
      "for r in t:\n"
      "  print('|'.join(k.lower() + '=' + v.decode('cp1250') for k, v in r.items()))\n";
  return test::run_command(
             "/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " + test::shell_quoted(file), true)
      .out;
}

}  // namespace irv::testing
