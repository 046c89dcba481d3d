// Both code dictionaries driven through their descriptions by one table of cases: the empty entry
// removed on opening for a choice, the name order then, the code look-up with the order kept, the
// header sort limited to the two orders, the cards of a code and deleting an entry.
#include "register/code_dict.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "register/dzialy_dict.h"
#include "register/krst_dict.h"
#include "register_fixture.h"

namespace irv {
namespace {

struct Case {
  reg::DictDesc desc;
  const char* code_a;  // sorts first by code, last by name
  const char* code_b;
  const char* missing;  // a code nobody has
};

TEST(CodeDict, BothDictionariesFollowTheirDescription) {
  const Case cases[] = {
      {reg::kKrstDict, "999-0000-01", "999-0000-02", "999-9999-99"},
      {reg::kDzialyDict, "QQA", "QQB", "QQZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc.alias);
    test::RegisterFixture f;
    const char* alias = c.desc.alias;
    const std::string code_field = c.desc.code_field;
    const std::uint32_t empty = f.add(alias, {{code_field, std::string()}, {"nazwa", std::string("PUSTY")}});
    const std::uint32_t a = f.add(alias, {{code_field, std::string(c.code_a)}, {"nazwa", std::string("ZZZETA")}});
    const std::uint32_t b = f.add(alias, {{code_field, std::string(c.code_b)}, {"nazwa", std::string("AAALFA")}});
    const std::uint32_t card = f.add_card({{"pozycja", 7}, {c.desc.card_field, std::string(c.code_a)}});
    (void)f.add_card({{"pozycja", 8}, {c.desc.card_field, std::string(c.code_b)}});
    ASSERT_TRUE(f.access.go(card, "BAZA"));

    reg::CodeDict d(f.access, c.desc);
    d.open(true);
    EXPECT_EQ(d.sort(), c.desc.name_tag);
    std::vector<std::uint32_t> order;
    d.each([&](const data::Record&, std::uint32_t r) { order.push_back(r); });
    // The empty entry is gone; the rest in name order, whatever else the register holds.
    EXPECT_EQ(std::find(order.begin(), order.end(), empty), order.end());
    const auto pa = std::find(order.begin(), order.end(), a);
    const auto pb = std::find(order.begin(), order.end(), b);
    ASSERT_NE(pa, order.end());
    ASSERT_NE(pb, order.end());
    EXPECT_LT(pb, pa);  // "AAALFA" before "ZZZETA"
    EXPECT_EQ(d.return_to(), card);

    EXPECT_EQ(d.find(c.code_a), a);
    EXPECT_EQ(d.find(std::string(" ") + c.code_b + " "), b);
    EXPECT_EQ(d.find(c.missing), 0u);
    EXPECT_EQ(d.find(""), 0u);
    EXPECT_EQ(d.sort(), c.desc.name_tag);  // the look-up keeps the order in use

    d.set_sort(c.desc.code_tag);
    EXPECT_EQ(d.sort(), c.desc.code_tag);
    d.set_sort(99);
    EXPECT_EQ(d.sort(), c.desc.code_tag);

    const std::vector<reg::DictCard> cards = d.cards(c.code_a);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].pozycja, 7);
    EXPECT_TRUE(d.cards(c.missing).empty());

    data::Record r;
    EXPECT_TRUE(d.read(a, r));
    EXPECT_FALSE(d.read(0, r));
    EXPECT_FALSE(d.read(999, r));
    EXPECT_TRUE(d.remove(a));
    EXPECT_EQ(d.find(c.code_a), 0u);
    EXPECT_FALSE(d.remove(0));

    (void)f.access.go_top("BAZA");
    d.close();
    EXPECT_EQ(f.access.recno("BAZA"), card);
  }
}

}  // namespace
}  // namespace irv
