/*
 * Pins down a list that finds preference nodes by string key: its hash values, exact key
 * comparison, error texts and growth. Entries keep the order in which they were added, so the
 * index Add returns is also the one for Items, Delete and the IndexOf lookups.
 */
#include "dvvcl/DVHashLists.h"

#include <gtest/gtest.h>

using namespace dv;

namespace {

struct THashCase {
    const char* Key;
    bool CaseInsensitive;
    uint32_t Hash;
};

TEST(DVHashLists, CalcHashIsTheElfHashOverTheLowerCasedKeyWhenAsked) {
    // Values computed independently; the long keys fold the high nibble back in.
    const THashCase cases[] = {
        {"", false, 0},
        {"a", false, 97},
        {"MainForm", false, 134403005},
        {"ShowLineNumnbers", false, 137321379},
        {"FindWordUnderCursor", false, 51138178},
        {"FindWordUnderCursor", true, 225210018},
        {"findwordundercursor", true, 225210018},
    };
    for (const THashCase& c : cases) {
        SCOPED_TRACE(c.Key);
        TDVHashList l(c.CaseInsensitive);
        EXPECT_EQ(c.Hash, l.CalcHash(c.Key));
    }
}

TEST(DVHashLists, KeysCompareExactlyEvenWhenTheHashIgnoresCase) {
    TDVHashList l(true);
    // Made-up addresses: the list may store and compare node pointers but must neither follow nor
    // free them.
    auto* a = reinterpret_cast<TDVPreferenceNode*>(0x10);
    auto* b = reinterpret_cast<TDVPreferenceNode*>(0x20);
    EXPECT_EQ(0, l.Add("Rev", a));
    EXPECT_EQ(1, l.Add("rev", b)); // same hash, another key
    EXPECT_EQ(a, l.Find("Rev"));
    EXPECT_EQ(b, l.Find("rev"));
    EXPECT_EQ(nullptr, l.Find("REV"));
    EXPECT_EQ(1, l.IndexOfNode(b));
}

TEST(DVHashLists, ErrorsCarryTheirGermanTexts) {
    TDVHashList l(true);
    auto* a = reinterpret_cast<TDVPreferenceNode*>(0x10);
    l.Add("Left", a);
    // Turns a missing exception into a text that matches no expectation; an exception of another
    // type escapes and fails the test.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const vcl::EListError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ("Schlüssel \"Left\" existiert schon", message([&] { l.Add("Left", a); }));
    // With one entry only index 0 is valid. The maximum in the text is the count, 1, not the
    // capacity, which is already 4 after the first Add.
    EXPECT_EQ("Der Index (1) der Liste überschreitet das Maximum (1)",
              message([&] { l.Items(1); }));
    EXPECT_EQ("Der Index (-1) der Liste überschreitet das Maximum (1)",
              message([&] { l.Delete(-1); }));
    EXPECT_EQ("Die Kapazität der Liste ist erschöpft (134217728)",
              message([&] { l.SetCapacity(TDVHashList::MaxListSize + 1); }));
    EXPECT_EQ("Die Kapazität der Liste ist erschöpft (0)", message([&] { l.SetCapacity(0); }));
    EXPECT_EQ(1, l.Count()); // nothing lost on the way
}

TEST(DVHashLists, GrowsByFourThenSixteenThenAQuarterAndDeleteClosesTheGap) {
    TDVHashList l;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        l.Add("k" + std::to_string(i), nullptr);
        if (capacities.empty() || capacities.back() != l.Capacity())
            capacities.push_back(l.Capacity());
    }
    // Steps of 4 lead to 12, steps of 16 to 76, then a quarter rounded down is added: 76 + 19 =
    // 95, 95 + 23 = 118, enough for 100 entries.
    EXPECT_EQ((std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}), capacities);
    l.Delete(0);
    EXPECT_EQ("k1", l.Items(0).Key);
    EXPECT_EQ(0, l.IndexOfKey("k1"));
    EXPECT_EQ(98, l.IndexOfKey("k99"));
}

} // namespace
