#include "engine/core/OrderedMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::OrderedMap;

namespace {

std::vector<std::string> Order(const OrderedMap<std::string, int>& m) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : m)
        keys.push_back(k + "=" + std::to_string(v));
    return keys;
}

} // namespace

TEST(OrderedMapTest, IteratesInInsertionOrderAndReplacesValuesInPlace) {
    OrderedMap<std::string, int> m;
    m.Set("b", 1);
    m.Set("a", 2);
    m.Set("c", 3);
    m.Set("a", 20);
    EXPECT_FALSE(m.Add("c", 99));
    m["d"] += 4;
    EXPECT_EQ(Order(m), (std::vector<std::string>{"b=1", "a=20", "c=3", "d=4"}));
    EXPECT_EQ(*m.Find("c"), 3);
    EXPECT_EQ(m.Find("zz"), nullptr);
}

TEST(OrderedMapTest, ANewKeyTakesTheMostRecentlyFreedSlotFirst) {
    OrderedMap<std::string, int> m;
    for (const char* k : {"k0", "k1", "k2", "k3", "k4"})
        m.Set(k, 0);
    m.Remove("k1");
    m.Remove("k3");
    m.Set("x", 1); // takes k3's slot, freed last
    m.Set("y", 2); // then k1's
    m.Set("z", 3); // then the end
    EXPECT_EQ(Order(m), (std::vector<std::string>{"k0=0", "y=2", "k2=0", "x=1", "k4=0", "z=3"}));

    // Removing and re-adding the same key moves it into its own freed slot, not to the end.
    m.Remove("k0");
    m.Set("k0", 7);
    EXPECT_EQ(Order(m).front(), "k0=7");
    EXPECT_FALSE(m.Remove("missing"));

    m.Clear();
    m.Set("after", 1);
    EXPECT_EQ(Order(m), (std::vector<std::string>{"after=1"}));
}
