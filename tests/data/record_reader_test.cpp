// The typed readers of ODPISY and OBROTY: the fields by the schema's enum, decoded in place from a
// record's bytes exactly as the record's own getters read them, written through the record's
// setters; a table lacking a field is refused rather than read at a wrong place.
#include "data/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "data/schema.h"

namespace irv::data {
namespace {

std::shared_ptr<const RecordLayout> layout_of(const char* table) {
  return std::make_shared<const RecordLayout>(find_table_def(table)->fields);
}

TEST(RecordReader, DecodesAsTheRecordsGettersAndWritesThroughItsSetters) {
  const auto l = layout_of(odpisy::kName);
  const OdpisyReader rd(*l);
  ASSERT_TRUE(rd.ok().ok());
  using F = odpisy::Field;
  Record r(l);
  ASSERT_TRUE(rd.set(r, F::pozycja, 42).ok());
  ASSERT_TRUE(rd.set(r, F::krst, std::string("491-0000-00")).ok());
  ASSERT_TRUE(rd.set(r, F::dzial, std::string("ŻÓŁ")).ok());
  ASSERT_TRUE(rd.set(r, F::kwota, Money::from_grosze(-12345)).ok());
  ASSERT_TRUE(rd.set(r, F::stawka, Decimal(1850, 2)).ok());
  ASSERT_TRUE(rd.set(r, F::rok, 2024).ok());
  // A number another program wrote in its own way (left-aligned) reads as the getters read it.
  ASSERT_TRUE(r.set_raw(rd.index(F::miesiac), "3 ").ok());
  const std::string& b = r.bytes();
  EXPECT_EQ(rd.number(b, F::pozycja), 42);
  EXPECT_EQ(rd.text(b, F::krst), r.text(rd.index(F::krst)));
  EXPECT_EQ(rd.text(b, F::dzial), "ŻÓŁ");
  EXPECT_EQ(rd.raw_text(b, F::dzial), utf8_to_cp1250("ŻÓŁ"));
  EXPECT_EQ(rd.money(b, F::kwota), Money::from_grosze(-12345));
  EXPECT_EQ(rd.money(b, F::kwota_nk), Money());
  EXPECT_EQ(rd.decimal(b, F::stawka), r.decimal(rd.index(F::stawka)));
  EXPECT_EQ(rd.integer(b, F::miesiac), r.integer(rd.index(F::miesiac)));
  EXPECT_EQ(rd.number(b, F::rok), 2024);
  EXPECT_EQ(rd.text(b, F::kat_1), "");

  const auto ol = layout_of(obroty::kName);
  const ObrotyReader ord(*ol);
  ASSERT_TRUE(ord.ok().ok());
  Record o(ol);
  ASSERT_TRUE(ord.set(o, obroty::Field::data, Date::ymd(2024, 3, 14)).ok());
  EXPECT_EQ(ord.date(o.bytes(), obroty::Field::data), Date::ymd(2024, 3, 14));
  EXPECT_TRUE(ord.date(o.bytes(), obroty::Field::do_dnia).empty());
}

TEST(RecordReader, FindsFieldsByNameInAnotherOrderAndRefusesALayoutWithoutOne) {
  std::vector<FieldDef> fields = find_table_def(odpisy::kName)->fields;
  std::reverse(fields.begin(), fields.end());
  const auto reversed = std::make_shared<const RecordLayout>(fields);
  const OdpisyReader rd(*reversed);
  ASSERT_TRUE(rd.ok().ok());
  Record r(reversed);
  ASSERT_TRUE(r.set("kwota", Money::from_grosze(700)).ok());
  EXPECT_EQ(rd.money(r.bytes(), odpisy::Field::kwota), Money::from_grosze(700));

  fields.erase(fields.begin());  // kat_2
  const RecordLayout lacking(fields);
  const OdpisyReader refused(lacking);
  EXPECT_EQ(refused.ok().cond(), Cond::bad_format);
  EXPECT_NE(refused.ok().detail().find("kat_2"), std::string::npos);
}

}  // namespace
}  // namespace irv::data
