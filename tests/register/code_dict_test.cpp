// Both code dictionaries driven through their descriptions by one table of cases: the empty entry
// removed on opening for a choice, the name order then, the code look-up with the order kept, the
// header sort limited to the two orders, the cards of a code and deleting an entry; the save in
// both modes, with the audit fields and the renaming correction where the description asks.
#include "register/code_dict.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "register_fixture.h"

namespace irv {
namespace {

struct Case {
  reg::DictDesc desc;
  const char* code_a;  // sorts first by code, last by name
  const char* code_b;
  const char* missing;  // a code nobody has
};

const Case kCases[] = {
    {reg::kKrstDict, "999-0000-01", "999-0000-02", "999-9999-99"},
    {reg::kDzialyDict, "QQA", "QQB", "QQZ"},
};

TEST(CodeDict, BothDictionariesFollowTheirDescription) {
  for (const Case& c : kCases) {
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

TEST(CodeDict, SavesFollowTheirDescription) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.desc.alias);
    test::RegisterFixture f;
    const char* alias = c.desc.alias;
    const std::string code_field = c.desc.code_field;
    reg::CodeDict d(f.access, c.desc);
    d.open(false);
    const reg::DictAuthor ania{*DateTime::from_parts(2024, 5, 6, 7, 8, 9), "ANIA"};
    const reg::DictAuthor ola{*DateTime::from_parts(2024, 6, 1, 10, 0, 0), "OLA"};
    auto typed = [&](const std::string& code, const std::string& name) {
      return std::vector<data::FieldChange>{{code_field, code}, {"nazwa", name}, {"konto_k", std::string("402-A")}};
    };
    const std::uint32_t before = f.access.reccount(alias);

    // A new entry: the code trimmed, the name plain and upper case.
    const std::uint32_t a = d.save('N', typed(std::string("  ") + c.code_a + " ", "Łódź"), 0, ania);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(f.access.reccount(alias), before + 1);
    EXPECT_EQ(f.text(alias, a, c.desc.code_field), c.code_a);
    EXPECT_EQ(f.text(alias, a, "nazwa"), "LODZ");
    EXPECT_EQ(f.text(alias, a, "konto_k"), "402-A");
    if (c.desc.audit) {
      EXPECT_EQ(f.text(alias, a, "user_rej"), "ANIA");
      EXPECT_EQ(f.text(alias, a, "data_rej"), "2024.05.06");
      EXPECT_EQ(f.text(alias, a, "time_rej"), "2024.05.06 07:08:09");
      EXPECT_EQ(f.text(alias, a, "user_upd"), "ANIA");
    }

    // A new entry with an existing code updates it, creation data kept.
    EXPECT_EQ(d.save('N', typed(c.code_a, "Kraków"), 0, ola), a);
    EXPECT_EQ(f.access.reccount(alias), before + 1);
    EXPECT_EQ(f.text(alias, a, "nazwa"), "KRAKOW");
    if (c.desc.audit) {
      EXPECT_EQ(f.text(alias, a, "user_rej"), "ANIA");
      EXPECT_EQ(f.text(alias, a, "user_upd"), "OLA");
      EXPECT_EQ(f.text(alias, a, "time_upd"), "2024.06.01 10:00:00");
    }

    // A correction to a code nobody has: renamed, or a new entry beside the old one.
    const std::uint32_t k = d.save('K', typed(c.code_b, "Gdańsk"), a, ola);
    ASSERT_NE(k, 0u);
    EXPECT_EQ(f.text(alias, k, "nazwa"), "GDANSK");
    EXPECT_EQ(d.find(c.code_b), k);
    if (c.desc.correction_renames) {
      EXPECT_EQ(k, a);
      EXPECT_EQ(f.access.reccount(alias), before + 1);
      EXPECT_EQ(d.find(c.code_a), 0u);
      // Without the entry corrected nothing is stored.
      EXPECT_EQ(d.save('K', typed(c.missing, "X"), 0, ola), 0u);
      EXPECT_EQ(d.find(c.missing), 0u);
    } else {
      EXPECT_NE(k, a);
      EXPECT_EQ(f.access.reccount(alias), before + 2);
      EXPECT_EQ(f.text(alias, a, "nazwa"), "KRAKOW");
    }
    // Display mode saves nothing.
    EXPECT_EQ(d.save('S', typed(c.missing, "X"), 0, ola), 0u);
    EXPECT_EQ(d.find(c.missing), 0u);
  }
}

}  // namespace
}  // namespace irv
