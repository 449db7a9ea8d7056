#include "TextDocFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// Types text one character at a time, each in its own group merged with the
// previous, as the edit view does.
void Type(TKXTextDocument& d, TPoint& caret, const std::string& text, bool merge = true) {
    for (char c : text) {
        d.BeginUndoGroup(urTyping, merge);
        char s[2] = {c, 0};
        d.InsertText(nullptr, {caret, caret}, true, urTyping, s, caret);
        d.FlushUndoGroup(nullptr);
        merge = true;
    }
}

void Select(TKXTextDocument& d, uint8_t reason, TPoint at) {
    d.AddUndoEntry(nullptr, 2, reason, "", {at, at}, {at, at});
}

TEST(KXUndo, MergedTypingUndoesAsOneGroupAndRestoresTheCaret) {
    DocPtr d = DocFrom("ab");
    TPoint caret(1, 0);
    Type(*d, caret, "xyz", false);
    EXPECT_EQ(TextOf(*d), "axyzb");
    EXPECT_EQ(d->GetUndoCount(), 1);
    TPoint s(4, 0), e(4, 0);
    ASSERT_TRUE(d->Undo(s, e));
    EXPECT_EQ(TextOf(*d), "ab");
    EXPECT_EQ(s, TPoint(1, 0));
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->Modified());
    ASSERT_TRUE(d->Redo(s, e));
    EXPECT_EQ(TextOf(*d), "axyzb");
    EXPECT_EQ(s, TPoint(4, 0)); // the selection given to the first undo
    EXPECT_TRUE(d->Modified());
}

TEST(KXUndo, NewEditAfterUndoDropsTheRedoPart) {
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    Type(*d, c, "ab", false);
    Type(*d, c, "cd", false);
    TPoint s, e;
    d->Undo(s, e);
    EXPECT_TRUE(d->CanRedo());
    Type(*d, c = TPoint(2, 0), "Q", false);
    EXPECT_FALSE(d->CanRedo());
    EXPECT_EQ(TextOf(*d), "abQ");
}

TEST(KXUndo, FindStepsGoWithTheDiscardedPaste) {
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    // A typing group opened with a selection record, as views open groups.
    d->BeginUndoGroup(urTyping, false);
    Select(*d, urTyping, c);
    d->InsertText(nullptr, {c, c}, true, urTyping, "abc", c);
    d->FlushUndoGroup(nullptr);
    Select(*d, urFind, TPoint(1, 0));
    Select(*d, urFind, TPoint(2, 0));
    d->BeginUndoGroup(urPaste, false);
    Select(*d, urPaste, c);
    d->InsertText(nullptr, {c, c}, true, urPaste, "PASTE", c);
    d->FlushUndoGroup(nullptr);
    EXPECT_EQ(d->GetUndoCount(), 4);
    EXPECT_EQ(d->GetUndoName(1), "Suchen");

    TPoint s, e;
    d->Undo(s, e); // the paste
    c = TPoint(3, 0);
    Type(*d, c, "d", false);
    EXPECT_EQ(d->GetUndoCount(), 2); // both find steps are gone with the paste
    EXPECT_EQ(d->GetUndoName(0), "Eingabe");
    d->Undo(s, e);
    EXPECT_EQ(TextOf(*d), "abc");
    d->Undo(s, e);
    EXPECT_EQ(TextOf(*d), "");
    EXPECT_FALSE(d->CanUndo());
}

// A text change recorded outside any group forms a one-entry group: it must
// survive an undo followed by a new edit, or the document would show
// "unmodified" while differing from the file.
TEST(KXUndo, RegressionLoneTextGroupIsNotDiscarded) {
    DocPtr d = DocFrom("x");
    d->AddLine("\nline"); // one-entry group, no view group around it
    TPoint c(1, 0);
    Type(*d, c, "y", false);
    TPoint s, e;
    d->Undo(s, e);
    Type(*d, c = TPoint(1, 0), "z", false);
    EXPECT_EQ(d->GetUndoCount(), 2);
    d->Undo(s, e);
    d->Undo(s, e);
    EXPECT_EQ(TextOf(*d), "x");
    EXPECT_FALSE(d->Modified());
}

TEST(KXUndo, SavePointClearsAndSetsModified) {
    DocPtr d = DocFrom("a");
    TPoint c(1, 0);
    Type(*d, c, "b", false);
    d->DoSaveDocument("/nonexistent-dir/x"); // fails: the save mark must not move
    EXPECT_TRUE(d->Modified());
    TPoint s, e;
    d->Undo(s, e);
    EXPECT_FALSE(d->Modified()); // back at the loaded state
    d->Redo(s, e);
    EXPECT_TRUE(d->Modified());

    char dir[] = "/tmp/kxundoXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string name = std::string(dir) + "/f.txt";
    ASSERT_TRUE(d->DoSaveDocument(name)); // the mark moves to "ab"
    EXPECT_FALSE(d->Modified());
    Type(*d, c = TPoint(2, 0), "c", false);
    EXPECT_TRUE(d->Modified());
    d->Undo(s, e);
    EXPECT_FALSE(d->Modified());
    d->Undo(s, e);
    EXPECT_TRUE(d->Modified());
    std::remove(name.c_str());
    rmdir(dir);
}

TEST(KXUndo, NamesAndCounts) {
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    Type(*d, c, "ab", false);
    d->BeginUndoGroup(urIndent, false);
    d->InsertText(nullptr, {c, c}, true, urIndent, "  ", c);
    d->FlushUndoGroup(nullptr);
    TKXTextRange r{TPoint(0, 0), TPoint(1, 0)};
    d->DeleteText(nullptr, r, true, urCut, r);
    EXPECT_EQ(d->GetUndoCount(), 3);
    EXPECT_EQ(d->GetUndoName(0), "Eingabe");
    EXPECT_EQ(d->GetUndoName(2), "Ausschneiden");
    EXPECT_EQ(d->GetUndoName(3), "");
    TPoint s, e;
    d->Undo(s, e);
    EXPECT_EQ(d->GetRedoCount(), 1);
    EXPECT_EQ(d->GetRedoName(0), "Ausschneiden");
    EXPECT_EQ(UndoReasonText(23), std::string("Hinzufügen"));
    d->EmptyUndoBuffer();
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->CanRedo());
}

TEST(KXUndo, SelectionOnlyGroupRestoresTheSelectionAndLeavesModifiedAlone) {
    DocPtr d = DocFrom("abc");
    d->BeginUndoGroup(urSelection, false);
    d->AddUndoEntry(nullptr, 2, urSelection, "", {TPoint(0, 0), TPoint(2, 0)},
                    {TPoint(1, 0), TPoint(3, 0)});
    d->FlushUndoGroup(nullptr);
    TPoint s, e;
    ASSERT_TRUE(d->Undo(s, e));
    EXPECT_EQ(s, TPoint(1, 0));
    EXPECT_EQ(e, TPoint(3, 0));
    EXPECT_FALSE(d->Modified());
}

class FlushView : public dv::TView {
public:
    std::vector<std::string> Texts;
    void DoUpdateView(dv::TView*, dv::TUpdateContext* c, uint32_t flags) override {
        if (auto* f = dynamic_cast<TKXFlushUndoGroupContext*>(c)) {
            EXPECT_EQ(flags, uhFlushUndoGroup);
            Texts.push_back(f->Text);
        }
    }
};

TEST(KXUndo, FlushTellsOnlyTheClosingView) {
    DocPtr d = DocFrom("");
    FlushView a, b;
    d->AddView(&a);
    d->AddView(&b);
    TPoint c(0, 0);
    d->BeginUndoGroup(urTyping, false);
    d->InsertText(&a, {c, c}, true, urTyping, "\n", c);
    d->FlushUndoGroup(&a);
    EXPECT_EQ(a.Texts, (std::vector<std::string>{"\n"}));
    EXPECT_TRUE(b.Texts.empty());
    d->RemoveView(&a);
    d->RemoveView(&b);
}

TEST(KXUndo, UndoAfterSaveOffEmptiesTheHistory) {
    char dir[] = "/tmp/kxundoXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string name = std::string(dir) + "/f.txt";
    DocPtr d = DocFrom("a");
    TPoint c(1, 0);
    Type(*d, c, "b", false);
    d->SetUndoAfterSave(false);
    ASSERT_TRUE(d->DoSaveDocument(name));
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->Modified());
    std::remove(name.c_str());
    rmdir(dir);
}

TEST(KXUndo, TwoNewGroupsAfterUndoingPastTheSavePointStayModified) {
    char dir[] = "/tmp/kxundoXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string name = std::string(dir) + "/f.txt";
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    Type(*d, c, "a", false);
    Type(*d, c, "b", false);
    ASSERT_TRUE(d->DoSaveDocument(name));
    TPoint s, e;
    d->Undo(s, e);
    d->Undo(s, e);
    c = TPoint(0, 0);
    Type(*d, c, "x", false);
    Type(*d, c, "y", false);
    d->Undo(s, e);
    d->Redo(s, e);
    EXPECT_TRUE(d->Modified());
    std::remove(name.c_str());
    rmdir(dir);
}

} // namespace
