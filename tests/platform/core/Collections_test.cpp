/*
 * Exercises the ownership, ordering and change reporting of TCollection through a named item class
 * and a collection that logs its virtual callbacks. Item edits and structural changes reach the
 * overridden Update and Notify, which append text to Log, so a test can compare both the content
 * and the exact order of reports. A global counter of live items shows when items are really
 * freed. Tests that read the counter zero it before creating items, and tests that check reports
 * start from a log emptied by the fill helper.
 */
#include "platform/core/Collections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;

namespace {

// Constructions minus destructions of TNamedItem; TOtherItem does not count here.
int gLiveItems = 0;

class TNamedItem : public TCollectionItem {
    VCL_DECLARE_CLASS(TNamedItem, TCollectionItem)
public:
    explicit TNamedItem(TCollection* C = nullptr) : TCollectionItem(C) { ++gLiveItems; }
    ~TNamedItem() override { --gLiveItems; }
    std::string Text;
    void SetText(std::string t) {
        Text = std::move(t);
        Changed(false);
    }
    // Copies the text without calling Changed, so the copy itself logs no item update; a source of
    // another class goes to the base.
    void Assign(const TPersistent* Source) override {
        if (auto* s = dynamic_cast<const TNamedItem*>(Source)) {
            Text = s->Text;
            return;
        }
        TCollectionItem::Assign(Source);
    }
};
VCL_IMPLEMENT_CLASS(TNamedItem, TCollectionItem)

class TOtherItem : public TCollectionItem {
    VCL_DECLARE_CLASS(TOtherItem, TCollectionItem)
};
VCL_IMPLEMENT_CLASS(TOtherItem, TCollectionItem)

// Records Update and Notify calls as text.
class TLoggingCollection : public TCollection {
public:
    // Passing TNamedItem as the item class is what makes the static_casts on the results of Add,
    // Insert and Items valid.
    TLoggingCollection() : TCollection(TNamedItem::StaticClass()) {}
    std::vector<std::string> Log;
    TNamedItem* Item(int i) const { return static_cast<TNamedItem*>(Items(i)); }
    std::string Texts() const {
        std::string s;
        // An item without text shows as "-", so it still takes a place in the result.
        for (int i = 0; i < Count(); ++i) s += Item(i)->Text.empty() ? "-" : Item(i)->Text;
        return s;
    }

protected:
    // A null Item means the whole collection changed, not one item.
    void Update(TCollectionItem* Item) override {
        Log.push_back(Item ? "update:" + static_cast<TNamedItem*>(Item)->Text : "update:all");
    }
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
        // Indexed by Action, so the order must match the values of TCollectionNotification.
        static const char* names[] = {"added", "extracting", "deleting"};
        Log.push_back(names[Action]);
    }
};

// Appends one item per character, writing Text directly to avoid update reports, then drops the
// "added" entries so the caller starts with an empty log.
TLoggingCollection* Filled(TLoggingCollection& c, std::string_view texts) {
    for (char ch : texts) static_cast<TNamedItem*>(c.Add())->Text = std::string(1, ch);
    c.Log.clear();
    return &c;
}

} // namespace

TEST(Collections, AddMakesItemsOfTheItemClassAndOwnsThem) {
    gLiveItems = 0;
    {
        TLoggingCollection c;
        TCollectionItem* a = c.Add();
        EXPECT_EQ(a->ClassType(), TNamedItem::StaticClass());
        EXPECT_EQ(a->Collection(), &c);
        EXPECT_EQ(c.Log, (std::vector<std::string>{"added", "update:all"}));
        c.Add();
        EXPECT_EQ(gLiveItems, 2);
        EXPECT_NE(c.Items(0)->ID(), c.Items(1)->ID());
        EXPECT_EQ(c.FindItemID(c.Items(1)->ID()), c.Items(1));
        EXPECT_EQ(c.FindItemID(12345), nullptr);
    }
    EXPECT_EQ(gLiveItems, 0) << "the collection frees its items";
}

TEST(Collections, InsertDeleteAndIndexErrors) {
    gLiveItems = 0;
    TLoggingCollection c;
    Filled(c, "abc");
    static_cast<TNamedItem*>(c.Insert(1))->Text = "x";
    EXPECT_EQ(c.Texts(), "axbc");
    // Index 4 equals the count here, so the insert appends.
    static_cast<TNamedItem*>(c.Insert(4))->Text = "y";
    EXPECT_EQ(c.Texts(), "axbcy");
    c.Log.clear();
    c.Delete(0);
    EXPECT_EQ(c.Texts(), "xbcy");
    EXPECT_EQ(gLiveItems, 4);
    // The deleting notice comes before the item is extracted, and the update follows once it is
    // gone.
    EXPECT_EQ(c.Log, (std::vector<std::string>{"deleting", "extracting", "update:all"}));
    EXPECT_THROW(c.Delete(4), EListError);
    EXPECT_THROW(c.Insert(6), EListError);
    EXPECT_THROW(c.Items(-1), EListError);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(gLiveItems, 0);
}

TEST(Collections, IndexSetterMovesAndReportsTheWholeCollection) {
    struct Case {
        int from, to;
        // Targets out of range are clamped: 0 to 99 moves "a" last, 2 to -5 moves "c" first.
        // Moving 1 to 1 changes nothing and must log nothing.
        const char* result;
    } cases[] = {{0, 2, "bca"}, {2, 0, "cab"}, {1, 1, "abc"}, {0, 99, "bca"}, {2, -5, "cab"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
        TLoggingCollection c;
        Filled(c, "abc");
        c.Items(k.from)->SetIndex(k.to);
        EXPECT_EQ(c.Texts(), k.result);
        const bool moved = std::string(k.result) != "abc";
        EXPECT_EQ(c.Log,
                  moved ? std::vector<std::string>{"update:all"} : std::vector<std::string>{});
    }
}

TEST(Collections, ItemChangesAreReportedOnceOutsideAnUpdate) {
    TLoggingCollection c;
    Filled(c, "ab");
    c.Item(1)->SetText("z");
    EXPECT_EQ(c.Log, (std::vector<std::string>{"update:z"}));
    c.Log.clear();
    c.BeginUpdate();
    // Updates nest: the inner EndUpdate reports nothing, and the outer one folds the text change
    // and the add into a single "update:all". Notify is not held back, so "added" appears at once.
    c.BeginUpdate();
    c.Item(0)->SetText("q");
    c.Add();
    c.EndUpdate();
    EXPECT_EQ(c.Log, (std::vector<std::string>{"added"}));
    c.EndUpdate();
    EXPECT_EQ(c.Log, (std::vector<std::string>{"added", "update:all"}));
}

TEST(Collections, FreeingAnItemOrMovingItLeavesItsCollection) {
    gLiveItems = 0;
    TLoggingCollection a, b;
    Filled(a, "xyz");
    Free(a.Items(1));
    EXPECT_EQ(a.Texts(), "xz");
    TCollectionItem* z = a.Items(1);
    z->SetCollection(&b);
    EXPECT_EQ(a.Texts(), "x");
    EXPECT_EQ(b.Texts(), "z");
    EXPECT_EQ(z->Index(), 0);
    // Detaching does not free the item, so the test must. After that only "x" in the first
    // collection is alive.
    z->SetCollection(nullptr);
    EXPECT_EQ(z->Index(), -1);
    EXPECT_EQ(b.Count(), 0);
    Free(z);
    EXPECT_EQ(gLiveItems, 1);
}

TEST(Collections, ConstructingWithACollectionJoinsIt) {
    TLoggingCollection c;
    // The collection takes ownership, so there is no Free here.
    auto* item = new TNamedItem(&c);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Items(0), item);
}

TEST(Collections, RejectsItemsOfAnotherClass) {
    EXPECT_THROW(TCollection{TPersistent::StaticClass()}, EConvertError);
    TLoggingCollection c;
    auto* other = new TOtherItem();
    EXPECT_THROW(other->SetCollection(&c), EConvertError);
    EXPECT_EQ(c.Count(), 0);
    // The refused item never got an owner, so it is freed by hand.
    Free(other);
}

TEST(Collections, AssignCopiesEveryItem) {
    TLoggingCollection src, dst;
    Filled(src, "abc");
    Filled(dst, "zz");
    dst.Assign(&src);
    EXPECT_EQ(dst.Texts(), "abc");
    // The copies are new items, not shared pointers.
    EXPECT_NE(dst.Items(0), src.Items(0));
    // One report for the whole copy.
    EXPECT_EQ(std::count(dst.Log.begin(), dst.Log.end(), "update:all"), 1);
}
