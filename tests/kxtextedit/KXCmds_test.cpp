/*
 * Tests the table that turns keystrokes into editor commands, without a view. MatchCommand takes
 * the key by reference and sets it to 0 when the stroke was used. The first stroke of a two-stroke
 * binding is used but gives kxcNone, and leaves the table pending until the next real keystroke
 * completes or drops it. That state lives in the table itself, so strokes must reach the same
 * table in the order they are pressed.
 */
#include "kxtextedit/KXCmds.h"

#include <gtest/gtest.h>

#include <set>

using namespace kx;
using namespace vcl;

namespace {

// Presses one key on the table: the command and whether the key was used.
struct TPress {
    TKXCommand Command;
    bool Used;
};
TPress Press(TKXCommandList& l, uint16_t key, TShiftState shift = {}) {
    // MatchCommand may overwrite its key argument, so it works on a copy and the result can be
    // compared with the original key. A value other than 0 or the original would hand the caller a
    // key nobody pressed.
    uint16_t k = key;
    TKXCommand c = l.MatchCommand(k, shift);
    EXPECT_TRUE(k == 0 || k == key) << "the key is either used or left alone";
    return {c, k == 0};
}

// A stroke as pressed: the key and its modifiers from a shortcut.
TPress PressShortCut(TKXCommandList& l, TShortCut sc) {
    uint16_t key;
    TShiftState shift;
    ShortCutToKey(sc, key, shift);
    return Press(l, key, shift);
}

// Gives each test a freshly loaded default table, so a pending stroke or a cleared list cannot
// leak from one test into the next.
class KXCmds : public ::testing::Test {
protected:
    TKXCommandList Table;
    void SetUp() override { LoadDefaultCommands(&Table); }
};

TEST_F(KXCmds, TheDefaultTableHasEightyEntriesOneForEachCommandButSix) {
    ASSERT_EQ(80, Table.Count());
    // insert().second is false for a command seen before, so the loop fails on a second entry for
    // the same command.
    std::set<int> seen;
    for (int i = 0; i < Table.Count(); ++i)
        EXPECT_TRUE(seen.insert(Table.GetCommand(i)->Command()).second)
            << KXCommandName(Table.GetCommand(i)->Command());
    for (TKXCommand none : {kxcNone, kxcGotoErrorTag, kxcGotoIdentation, kxcToggleViewControlChars,
                            kxcToggleViewLineNumbers, kxcInsertCodeTemplate})
        EXPECT_EQ(0u, seen.count(none)) << KXCommandName(none);
    // The 80 distinct entries and the six unbound commands add up to this count. The names at 54
    // and 85 pin the numbering: a command added or removed further up would shift them.
    EXPECT_EQ(86, KXCommandCount);
    EXPECT_STREQ("kxcGotoMatchBrace", KXCommandName(TKXCommand(54)));
    EXPECT_STREQ("kxcInsertCodeTemplate", KXCommandName(TKXCommand(85)));
    LoadDefaultCommands(nullptr); // ignored
}

TEST_F(KXCmds, EveryDefaultBindingReachesItsCommand) {
    for (int i = 0; i < Table.Count(); ++i) {
        const TKXCommandEntry* e = Table.GetCommand(i);
        for (int k = 0; k < e->Keys().Count(); ++k) {
            TKeyEntry entry = e->Keys().GetKey(k);
            SCOPED_TRACE(std::string(KXCommandName(e->Command())) + " " +
                         ShortCutToText(FirstStroke(entry)));
            // The binding is pressed on the whole table, not looked up in its own entry, so a key
            // that another entry claims first shows up as the wrong command.
            TPress first = PressShortCut(Table, FirstStroke(entry));
            EXPECT_TRUE(first.Used);
            if (SecondStroke(entry)) {
                EXPECT_EQ(kxcNone, first.Command);
                EXPECT_TRUE(Table.Pending());
                TPress second = Press(Table, SecondStroke(entry));
                EXPECT_EQ(e->Command(), second.Command);
                EXPECT_TRUE(second.Used);
            } else {
                EXPECT_EQ(e->Command(), first.Command);
            }
            // All bindings run on one table, so it must be idle again here; a leftover first
            // stroke would swallow the next binding's key.
            EXPECT_FALSE(Table.Pending());
        }
    }
}

struct TStrokeCase {
    const char* Name;
    std::vector<std::pair<uint16_t, TShiftState>> Strokes;
    TKXCommand Command; // of the last stroke
    bool Used;          // the last stroke
};

// Shift is dropped when just the plain key is bound, as Shift+Right gives kxcRight, but a binding
// with Shift of its own wins, as Shift+Tab gives kxcUnTab. After Ctrl+K an unbound X ends the
// pending state and is reported as unused, so the caller can still treat it as an ordinary key.
TEST_F(KXCmds, KeystrokesResolveAsTheTableSays) {
    const TShiftState ctrl{ssCtrl}, shift{ssShift}, ctrlShift{ssCtrl, ssShift};
    const TStrokeCase cases[] = {
        {"Shift+Right finds Right", {{VK_RIGHT, shift}}, kxcRight, true},
        {"Ctrl+Shift+PageUp finds Ctrl+PageUp", {{VK_PRIOR, ctrlShift}}, kxcViewHome, true},
        {"Shift+Tab is UnTab", {{VK_TAB, shift}}, kxcUnTab, true},
        {"Shift+Insert pastes", {{VK_INSERT, shift}}, kxcPaste, true},
        {"Ctrl+Shift+3", {{'3', ctrlShift}}, kxcToggleBookmark3, true},
        {"Ctrl+K 5", {{'K', ctrl}, {'5', {}}}, kxcToggleBookmark5, true},
        {"Ctrl+K Ctrl+5: second modifiers ignored",
         {{'K', ctrl}, {'5', ctrl}},
         kxcToggleBookmark5,
         true},
        {"Ctrl+K, a lone Ctrl press, 1",
         {{'K', ctrl}, {VK_CONTROL, ctrl}, {'1', ctrl}},
         kxcToggleBookmark1,
         true},
        {"a lone Ctrl press is no keystroke", {{VK_CONTROL, ctrl}}, kxcNone, false},
        {"Ctrl+Q 7", {{'Q', ctrl}, {'7', {}}}, kxcGotoBookmark7, true},
        {"Ctrl+K O", {{'K', ctrl}, {'O', {}}}, kxcLowerCase, true},
        {"Ctrl+K X lets X through", {{'K', ctrl}, {'X', {}}}, kxcNone, false},
        {"after a miss the table is idle", {{'K', ctrl}, {'X', {}}, {VK_UP, {}}}, kxcUp, true},
        {"Ctrl with key 180", {{VK_LAUNCH_MAIL, ctrl}}, kxcGotoMatchBrace, true},
        {"Shift+Alt+Backspace", {{VK_BACK, TShiftState{ssShift, ssAlt}}}, kxcRedo, true},
        {"a plain letter is not used", {{'A', {}}}, kxcNone, false},
        {"Shift+F2 keeps Shift", {{VK_F2, shift}}, kxcGotoPrevBookmark, true},
    };
    for (const TStrokeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own table, so a sequence that ends badly cannot disturb the cases
        // after it.
        TKXCommandList t;
        LoadDefaultCommands(&t);
        TPress last{};
        for (auto [key, sh] : c.Strokes) last = Press(t, key, sh);
        EXPECT_EQ(c.Command, last.Command) << KXCommandName(last.Command);
        EXPECT_EQ(c.Used, last.Used);
        EXPECT_FALSE(t.Pending());
    }
}

TEST_F(KXCmds, EachTableKeepsItsOwnPendingState) {
    TKXCommandList other;
    other.Assign(&Table);
    EXPECT_TRUE(Press(Table, 'K', TShiftState{ssCtrl}).Used);
    EXPECT_TRUE(Table.Pending());
    EXPECT_EQ(uint16_t(scCtrl | 'K'), Table.PendingKey());
    EXPECT_FALSE(other.Pending());
    // For the other table '5' is an unbound first stroke. Pressing it there must not end the wait
    // in Table, where the same key then completes Ctrl+K 5.
    EXPECT_EQ(kxcNone, Press(other, '5').Command);
    EXPECT_EQ(kxcToggleBookmark5, Press(Table, '5').Command);
}

TEST_F(KXCmds, AssignCopiesDeeplyAndClearEmpties) {
    TKXCommandList copy;
    copy.Assign(&Table);
    ASSERT_EQ(Table.Count(), copy.Count());
    // The entries must be different objects, otherwise the Clear() below would take the copy's
    // bindings away too. Entry 16 is kxcCopy, and its second key, index 1, is Ctrl+Insert.
    EXPECT_NE(Table.GetCommand(16), copy.GetCommand(16));
    EXPECT_EQ(kxcCopy, copy.GetCommand(16)->Command());
    EXPECT_EQ(KeyEntry(scCtrl | VK_INSERT), copy.GetCommand(16)->Keys().GetKey(1));
    Table.Clear();
    EXPECT_EQ(0, Table.Count());
    EXPECT_EQ(kxcCopy, PressShortCut(copy, scCtrl | 'C').Command);
    // The copy still has 80 entries with indexes 0 to 79, so 80 is the first one out of range.
    EXPECT_THROW(copy.GetCommand(80), EListError);
    // A command that the default table leaves unbound can be added later, and its key works at
    // once.
    TKXCommandEntry* e = copy.Add(kxcInsertCodeTemplate, {KeyEntry(scAlt | 'J')});
    EXPECT_EQ(1, e->Keys().Count());
    EXPECT_EQ(kxcInsertCodeTemplate, PressShortCut(copy, scAlt | 'J').Command);
}

} // namespace
