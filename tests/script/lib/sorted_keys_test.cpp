// The key order shared by saved tables and the engine's table views.
#include "script/lib/sorted_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_test_util.h"

namespace {

// Fills tables through the fixture's machine, asks gmSortedKeys for their keys and compares the
// result with a written order. Order turns the keys into display texts, so the first test can
// state what it expects as plain strings. The second test looks at key types and, for its two
// table keys, at object identity.
struct SortedKeysTest : ::testing::Test, ScriptFixtureBase {
  // The keys' display texts in the helper's order.
  std::vector<std::string> Order(gmTableObject* a_table) {
    std::vector<std::string> out;
    for (const gmVariable& key : gmSortedKeys(a_table)) out.push_back(Text(key));
    return out;
  }
};

// In the third case 10 comes before -1 although it is larger, because the type decides before the
// value does. In the last, "\xe9" must end the list; comparing bytes as signed chars would put it
// before "B".
TEST_F(SortedKeysTest, TypeFirstThenValueStringsBytewiseWithAPrefixFirst) {
  struct Case {
    const char* name;
    std::vector<gmVariable (*)(SortedKeysTest&)> keys;  // inserted in this order
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"ints by value, negatives first",
       {[](SortedKeysTest&) { return I(3); }, [](SortedKeysTest&) { return I(-7); },
        [](SortedKeysTest&) { return I(0); }},
       {"-7", "0", "3"}},
      {"ints before floats before strings, whatever the insertion order",
       {[](SortedKeysTest& t) { return t.S("a"); }, [](SortedKeysTest&) { return F(2.5f); },
        [](SortedKeysTest&) { return I(10); }, [](SortedKeysTest&) { return F(-1.0f); }},
       {"10", "-1", "2.5", "a"}},
      {"strings byte by byte, a prefix before its extensions, high bytes last",
       {[](SortedKeysTest& t) { return t.S("b"); }, [](SortedKeysTest& t) { return t.S("ab"); },
        [](SortedKeysTest& t) { return t.S("\xe9"); }, [](SortedKeysTest& t) { return t.S("a"); },
        [](SortedKeysTest& t) { return t.S("B"); }, [](SortedKeysTest& t) { return t.S(""); }},
       {"", "B", "a", "ab", "b", "\xe9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gmTableObject* table = machine.AllocTableObject();
    // Rooted before any key is made, so the table and the keys already in it stay reachable while
    // further strings are allocated.
    roots.push_back(gmVariable::Table(table));
    for (auto make : c.keys) table->Set(&machine, make(*this), I(1));
    EXPECT_EQ(Order(table), c.expected);
  }
}

TEST_F(SortedKeysTest, KeysOfOtherTypesFollowTheirTypeIdAndAllAppear) {
  gmTableObject* table = machine.AllocTableObject();
  roots.push_back(gmVariable::Table(table));
  const gmVariable t1 = NewTable(), t2 = NewTable();
  roots.push_back(t1);
  // Rooted on its own too, since the string "z" is allocated before t2 becomes a key.
  roots.push_back(t2);
  table->Set(&machine, t1, I(1));
  table->Set(&machine, S("z"), I(1));
  table->Set(&machine, t2, I(1));
  table->Set(&machine, I(5), I(1));
  const std::vector<gmVariable> keys = gmSortedKeys(table);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].m_type, GM_INT);
  EXPECT_EQ(keys[1].m_type, GM_STRING);
  EXPECT_EQ(keys[2].m_type, GM_TABLE);
  EXPECT_EQ(keys[3].m_type, GM_TABLE);
  // The order between two tables is left open; distinct objects show that neither was dropped or
  // listed twice.
  EXPECT_NE(keys[2].GetTableObject(), keys[3].GetTableObject());
}

}  // namespace
