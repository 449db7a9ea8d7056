// The find options: history rules, the events a dialog fires, and the view
// binding that fills the options and routes the dialog's events.
#include "kxtextedit/KXFindOpts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kx;

namespace {

std::vector<std::string> Items(const vcl::TStrings& s) {
    return s.ToVector();
}

TEST(KXFindOptions, HistoryTakesNewTextsOnceMostRecentFirst) {
    TKXFindOptions o;
    int changes = 0, changing = 0;
    // The sender is the options object, not the string list that changed.
    o.OnFindHistoryChange = [&](vcl::TObject* s) {
        EXPECT_EQ(s, &o);
        ++changes;
    };
    o.OnFindHistoryChanging = [&](vcl::TObject*) { ++changing; };
    struct Step {
        const char* Text;
        std::vector<std::string> History;
    } steps[] = {
        {"foo", {"foo"}},
        {"foo", {"foo"}}, // the same text as the last event: untouched
        {"bar", {"bar", "foo"}},
        {"FOO", {"FOO", "bar"}}, // differs only in case: replaces the older entry
        {"", {"FOO", "bar"}},    // empty: never entered
        {"bar", {"bar", "FOO"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Text);
        // The steps share one object, so their order matters. The empty step also sets
        // LastFindText to empty, and the "bar" after it counts as a new text: its old entry is
        // removed and it moves to the front.
        o.FindText = s.Text;
        o.FindEvent();
        EXPECT_EQ(Items(*o.FindHistory()), s.History);
        EXPECT_EQ(o.LastFindText, s.Text);
    }
    // Just the fact of a notification is checked, since one event may change the list more than
    // once.
    EXPECT_GT(changes, 0);
    EXPECT_GT(changing, 0);
    EXPECT_EQ(o.ReplaceHistory()->Count(), 0);
}

TEST(KXFindOptions, HistoryKeepsAtMostMaxHistoryEntries) {
    TKXFindOptions o;
    EXPECT_EQ(o.MaxHistory, 500);
    // Runs from 0 to 500, one text more than fits, so exactly the oldest is pushed out.
    for (int i = 0; i < 501; ++i) {
        o.FindText = vcl::Format("t%d", i); // "t" + to_string: a false -Wrestrict in g++ 12
        o.ReplaceText = vcl::Format("r%d", i);
        o.ReplaceAllEvent();
    }
    ASSERT_EQ(o.FindHistory()->Count(), 500);
    EXPECT_EQ(o.FindHistory()->Get(0), "t500");
    EXPECT_EQ(o.FindHistory()->Get(499), "t1"); // t0 dropped off
    ASSERT_EQ(o.ReplaceHistory()->Count(), 500);
    EXPECT_EQ(o.ReplaceHistory()->Get(499), "r1");
    // A lower limit takes effect with the next event, which cuts the list from 500 entries to 3 in
    // one go and keeps the newest.
    o.MaxHistory = 3;
    o.FindText = "new";
    o.FindEvent();
    EXPECT_EQ(Items(*o.FindHistory()), (std::vector<std::string>{"new", "t500", "t499"}));
}

TEST(KXFindOptions, EventsRunTheirHandlerBetweenHistoryAndLastText) {
    TKXFindOptions o;
    std::vector<std::string> log;
    // Each log entry shows the state while the handler runs: the new text is already at the top of
    // the history, but the last texts are still those of the event before. For "all", the top is c
    // while the last find text is a. A handler can thus tell a new search from a repeated one.
    auto handler = [&](const char* name) {
        return [&, name](vcl::TObject*) {
            log.push_back(std::string(name) + " top=" + o.FindHistory()->Get(0) +
                          " last=" + o.LastFindText + "/" + o.LastReplaceText);
        };
    };
    o.OnFind = handler("find");
    o.OnReplace = handler("replace");
    o.OnReplaceAll = handler("all");
    o.OnShowDialog = handler("show");
    o.OnHideDialog = handler("hide");
    o.FindText = "a";
    o.ReplaceText = "b";
    o.FindEvent();
    o.ReplaceEvent();
    o.FindText = "c";
    o.ReplaceAllEvent();
    // Both replace events ran with "b", and the second left the history untouched.
    EXPECT_EQ(Items(*o.ReplaceHistory()), (std::vector<std::string>{"b"}));
    o.ShowDialog();
    o.HideDialog();
    EXPECT_EQ(log, (std::vector<std::string>{"find top=a last=/", "replace top=a last=a/",
                                             "all top=c last=a/b", "show top=c last=c/b",
                                             "hide top=c last=c/b"}));
    // ClearEvents detaches the dialog's handlers, not the history relays.
    int relayed = 0;
    o.OnFindHistoryChange = [&](vcl::TObject*) { ++relayed; };
    o.ClearEvents();
    log.clear();
    o.FindText = "d";
    o.FindEvent();
    o.ReplaceEvent();
    o.ReplaceAllEvent();
    o.ShowDialog();
    o.HideDialog();
    EXPECT_TRUE(log.empty());
    // "d" enters the history with the first event; the two that follow carry the same text and
    // change nothing.
    EXPECT_EQ(relayed, 1);
}

TEST(KXFindOptions, ExecuteClearsLastTextsAndShowsTheRegisteredDialog) {
    TKXFindOptions o;
    std::vector<bool> shown;
    // The factory receives the options and whether the replace page is wanted, and Execute passes
    // its result on. The check inside shows that the last find text is cleared before the dialog
    // opens, so the first search in it counts as new.
    TKXFindOptions::SetDialogFactory([&](TKXFindOptions& opts, bool replace) {
        EXPECT_EQ(&opts, &o);
        EXPECT_EQ(opts.LastFindText, "");
        shown.push_back(replace);
        return replace ? 2 : 1;
    });
    o.LastFindText = "x";
    o.LastReplaceText = "y";
    EXPECT_EQ(o.ExecuteFind(), 1);
    EXPECT_EQ(o.LastReplaceText, "y"); // the find page leaves the replace text alone
    o.LastFindText = "x";
    EXPECT_EQ(o.ExecuteReplace(), 2);
    EXPECT_EQ(o.LastReplaceText, "");
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    // The factory is static and captures locals of this test by reference, so it must be gone
    // before they are. Without a factory, Execute returns 0.
    TKXFindOptions::SetDialogFactory(nullptr);
    EXPECT_EQ(o.ExecuteFind(), 0);
}

class FakeTarget : public TKXFindTarget {
public:
    std::string Word = "word";
    bool Selection = false;
    std::vector<std::string> Calls;
    std::string FindTargetWord() override { return Word; }
    bool FindTargetHasSelection() override { return Selection; }
    void FindTargetFind() override { Calls.push_back("find"); }
    void FindTargetReplace() override { Calls.push_back("replace"); }
    void FindTargetReplaceAll() override { Calls.push_back("all"); }
    void FindTargetHideDialog() override { Calls.push_back("hide"); }
};

TEST(KXFindOptions, BindTargetFillsTheOptionsAndRoutesTheEvents) {
    TKXFindOptions o;
    FakeTarget t;
    o.FindText = "old";
    t.Selection = true;
    // The flags say whether to take the word under the cursor and whether the view can replace.
    // Range follows the selection: 1 with one, 0 without.
    o.BindTarget(&t, false, false);
    EXPECT_EQ(o.FindText, "old"); // FindWordUnderCursor off
    EXPECT_EQ(o.Range, 1);
    o.FindEvent();
    o.ReplaceEvent(); // a view without replace: nothing to call
    o.HideDialog();
    EXPECT_EQ(t.Calls, (std::vector<std::string>{"find", "hide"}));

    t.Calls.clear();
    t.Selection = false;
    // Binding again overwrites the earlier setup: FindText becomes "word", and the replace events,
    // silent before, now reach the target.
    o.BindTarget(&t, true, true);
    EXPECT_EQ(o.FindText, "word");
    EXPECT_EQ(o.Range, 0);
    o.ReplaceEvent();
    o.ReplaceAllEvent();
    EXPECT_EQ(t.Calls, (std::vector<std::string>{"replace", "all"}));
}

TEST(KXFindOptions, OneGlobalObject) {
    EXPECT_EQ(&FindOptions(), &FindOptions());
    EXPECT_EQ(FindOptions().MaxHistory, 500);
}

} // namespace
