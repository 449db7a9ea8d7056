/*
 * Drives the document's undo history through real edits and checks the text, the selection, the
 * step counts and the modified state after each move. An edit normally runs as BeginUndoGroup,
 * then InsertText or DeleteText, then FlushUndoGroup, and whatever is recorded between the two
 * ends is one undo step; a change recorded with no group open is a step of its own. The modified
 * state depends on where the history stands relative to the save mark, which a successful save
 * moves. Later tests add views that react to notifications, edits made during a save, edits the
 * history does not know of, and limits small enough to drop steps.
 */
#include "TextDocFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// Types text one character at a time, each in its own group merged with the
// previous, as the edit view does.
void Type(TKXTextDocument& d, TPoint& caret, const std::string& text, bool merge = true) {
    // Only the first character obeys the caller's merge; from the second on it is true. "xyz" with
    // merge false therefore opens a new step and joins y and z to it, giving one step of three
    // entries. InsertText takes the caret as its last argument and moves it on, so each character
    // lands behind the previous one.
    for (char c : text) {
        d.BeginUndoGroup(urTyping, merge);
        char s[2] = {c, 0};
        d.InsertText(nullptr, {caret, caret}, true, urTyping, s, caret);
        d.FlushUndoGroup(nullptr);
        merge = true;
    }
}

// Records a selection without changing text. Inside an open group the entry joins that group; with
// none open it counts as a step of its own, which is how the find steps below arise.
void Select(TKXTextDocument& d, uint8_t reason, TPoint at) {
    d.AddUndoEntry(nullptr, 2, reason, "", {at, at}, {at, at});
}

TEST(KXUndo, MergedTypingUndoesAsOneGroupAndRestoresTheCaret) {
    DocPtr d = DocFrom("ab");
    TPoint caret(1, 0);
    Type(*d, caret, "xyz", false);
    EXPECT_EQ(TextOf(*d), "axyzb");
    EXPECT_EQ(d->GetUndoCount(), 1);
    // The points go both ways: Undo reads the current selection from them and writes back the one
    // to restore. The (4, 0) given here is kept and comes back from Redo, while Undo itself
    // answers (1, 0), where the typing began.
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
    // The caret is set back to (2, 0) because c still stands at (4, 0), behind the "cd" just
    // undone, where the line "ab" no longer reaches.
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
    // Typing, two finds and the paste. The selection records inside the typing and paste groups
    // add no steps; the finds were recorded outside any group and count singly. Step names are
    // indexed from the oldest, so 1 is the first find.
    EXPECT_EQ(d->GetUndoCount(), 4);
    EXPECT_EQ(d->GetUndoName(1), "Suchen");

    TPoint s, e;
    d->Undo(s, e); // the paste
    c = TPoint(3, 0);
    // A new edit drops the redo part, here the paste, and with it the find steps directly before
    // it, which changed no text. What stays is "abc" and the new "d", so two undos reach the empty
    // text.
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
    // The added line and "z". "y" went with the redo part, but the one-entry step before it holds
    // text and stays, unlike a find step in the same place. Two undos then lead back to the loaded
    // "x", where unmodified is true again.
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

    kxtest::TTempDir dir("kxundo");
    ASSERT_FALSE(dir.Path.empty());
    std::string name = dir / "f.txt";
    ASSERT_TRUE(d->DoSaveDocument(name)); // the mark moves to "ab"
    EXPECT_FALSE(d->Modified());
    // With the mark at "ab", one undo from "abc" returns to it and clears the modified state; the
    // next goes past it to "a" and sets it again, although "a" is what was first loaded.
    Type(*d, c = TPoint(2, 0), "c", false);
    EXPECT_TRUE(d->Modified());
    d->Undo(s, e);
    EXPECT_FALSE(d->Modified());
    d->Undo(s, e);
    EXPECT_TRUE(d->Modified());
}

TEST(KXUndo, NamesAndCounts) {
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    Type(*d, c, "ab", false);
    d->BeginUndoGroup(urIndent, false);
    d->InsertText(nullptr, {c, c}, true, urIndent, "  ", c);
    d->FlushUndoGroup(nullptr);
    TKXTextRange r{TPoint(0, 0), TPoint(1, 0)};
    // The range is passed twice, once as the selection to record and once as the text to delete,
    // which the call may update. No group is open, so the cut is a step of its own, the third
    // after typing and indent.
    d->DeleteText(nullptr, r, true, urCut, r);
    EXPECT_EQ(d->GetUndoCount(), 3);
    EXPECT_EQ(d->GetUndoName(0), "Eingabe");
    EXPECT_EQ(d->GetUndoName(2), "Ausschneiden");
    // An index past the newest step gives an empty name and does not throw.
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
    // Of the two ranges, undo restores the second, (1, 0) to (3, 0). The step changes no text, so
    // undoing it must not count as moving away from the save mark.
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
        // Hints for text changes arrive here too, with other contexts; the cast lets only the
        // closing of a group through, and gives null for a null context.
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
    // Both views are attached during the insert, but the group's text goes only to the view passed
    // to FlushUndoGroup, so b must stay empty.
    d->InsertText(&a, {c, c}, true, urTyping, "\n", c);
    d->FlushUndoGroup(&a);
    EXPECT_EQ(a.Texts, (std::vector<std::string>{"\n"}));
    EXPECT_TRUE(b.Texts.empty());
    d->RemoveView(&a);
    d->RemoveView(&b);
}

TEST(KXUndo, UndoAfterSaveOffEmptiesTheHistory) {
    kxtest::TTempDir dir("kxundo");
    ASSERT_FALSE(dir.Path.empty());
    std::string name = dir / "f.txt";
    DocPtr d = DocFrom("a");
    TPoint c(1, 0);
    Type(*d, c, "b", false);
    d->SetUndoAfterSave(false);
    ASSERT_TRUE(d->DoSaveDocument(name));
    // A successful save with this setting clears the steps, yet the document must still count as
    // saved: the emptied history starts at the saved state.
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->Modified());
}

// While its text is being written, the document refuses typing, deleting,
// undo and redo with a note for the status bar; the file gets the text as it
// stood, and the history is whole afterwards.
TEST(KXUndo, EditsWaitWhileTheTextIsBeingSaved) {
    struct Services : dv::TDocServices {
        std::function<void()> Pump;
        std::vector<std::string> Status;
        int MessageBox(std::string_view, uint32_t) override { return dv::IDOK; }
        bool DoPromptFileName(std::string&, dv::TFileDialogKind, dv::TCustomDocument*,
                              dv::TCustomDocTemplate*) override {
            return false;
        }
        // Called by the document in the middle of a save; Pump lets the test try its edits at
        // exactly that moment.
        void ProcessMessages() override {
            if (Pump) Pump();
        }
        void ShowStatus(std::string_view t) override { Status.emplace_back(t); }
    } services;
    dv::SetDocServices(&services);
    // Small steps make the save come round to ProcessMessages while the text is still being
    // written. The setting is static and outlives the document, so it is set to large steps again
    // below.
    dv::TCustomDocument::SetSaveStep(16, 0);
    kxtest::TTempDir dir("kxundo");
    ASSERT_FALSE(dir.Path.empty());
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
    DocPtr d = DocFrom(text);
    d->SetTitle("f.txt");
    TPoint c(0, 0);
    Type(*d, c, "ab", false);
    const std::string before = TextOf(*d);
    int tries = 0;
    bool refused = true;
    services.Pump = [&] {
        ++tries;
        TPoint p(0, 5), s, e;
        TKXTextRange r{TPoint(0, 1), TPoint(3, 2)};
        // Once an attempt is accepted, or the text differs, refused stays false for all later
        // rounds. Refusal here is a false return, not the exception thrown for edits from inside a
        // notification.
        refused = refused && !d->InsertText(nullptr, {p, p}, true, urTyping, "x", p) &&
                  !d->DeleteText(nullptr, r, true, urDelete, r) && !d->Undo(s, e) &&
                  !d->Redo(s, e) && TextOf(*d) == before;
    };
    ASSERT_TRUE(d->DoSaveDocument(dir / "f.txt"));
    // Pump holds references to locals of this test, and the document code holds a pointer to
    // services; both are cleared before the remaining steps, so the undo below runs without them.
    services.Pump = nullptr;
    dv::TCustomDocument::SetSaveStep(size_t(4) << 20, 20);
    dv::SetDocServices(nullptr);
    EXPECT_GT(tries, 0);
    EXPECT_TRUE(refused);
    ASSERT_FALSE(services.Status.empty());
    EXPECT_EQ(services.Status[0],
              "f.txt wird gerade gespeichert; Änderungen sind erst danach wieder möglich.");
    EXPECT_EQ(kxtest::ReadFileBytes(dir / "f.txt"), "ab" + text);
    EXPECT_FALSE(d->Modified());
    // The "ab" typed before the save is still one step. Undoing it gives the original first line,
    // which now differs from the file, so the document is modified.
    TPoint s, e;
    ASSERT_TRUE(d->Undo(s, e));
    EXPECT_EQ(TextOf(*d).substr(0, 6), "line 0");
    EXPECT_TRUE(d->Modified());
}

TEST(KXUndo, TwoNewGroupsAfterUndoingPastTheSavePointStayModified) {
    kxtest::TTempDir dir("kxundo");
    ASSERT_FALSE(dir.Path.empty());
    std::string name = dir / "f.txt";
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
    // Two steps were saved as "ab", and two steps now stand for "xy". A mark compared by position
    // alone would match again after this undo and redo; the mark must be lost once the steps
    // leading to it are discarded.
    d->Undo(s, e);
    d->Redo(s, e);
    EXPECT_TRUE(d->Modified());
}

// ---- faults the history must survive

// A view that edits the document from inside the document's change
// notification, as a careless view might on a hint.
class MeddlingView : public dv::TView {
public:
    TKXTextDocument* Doc = nullptr;
    // Counts refused inserts only; the other calls below check their exception themselves. One is
    // added per text change notified, so it also tells how many hints went out.
    int Refused = 0;
    bool Armed = true;
    void DoUpdateView(dv::TView*, dv::TUpdateContext*, uint32_t flags) override {
        // Without the flag test, hints that change no text would be counted too. Armed lets the
        // test switch the view off once its counts are done.
        if (!Armed || !(flags & uhTextChanged)) return;
        TPoint p(0, 0);
        try {
            Doc->InsertText(nullptr, {p, p}, true, urTyping, "!", p);
        } catch (const EKXTextDocumentException&) {
            ++Refused;
        }
        TPoint s, e;
        EXPECT_THROW(Doc->Undo(s, e), EKXTextDocumentException);
        EXPECT_THROW(Doc->Redo(s, e), EKXTextDocumentException);
        TKXTextRange r{TPoint(0, 0), TPoint(1, 0)};
        EXPECT_THROW(Doc->DeleteText(nullptr, r, true, urDelete, r), EKXTextDocumentException);
        EXPECT_THROW(Load(*Doc, "loaded"), EKXTextDocumentException);
        EXPECT_THROW(Doc->EmptyUndoBuffer(), EKXTextDocumentException);
    }
};

TEST(KXUndo, RegressionEditFromInsideTheNotificationIsRefused) {
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    Type(*d, c, "ab", false);
    Type(*d, c, "cd", false);
    MeddlingView v;
    v.Doc = d.get();
    d->AddView(&v);
    TPoint s, e;
    ASSERT_TRUE(d->Undo(s, e));
    EXPECT_EQ(v.Refused, 2); // one hint per typed character undone
    EXPECT_EQ(TextOf(*d), "ab");
    EXPECT_EQ(d->GetRedoCount(), 1) << "the redo part survives";
    ASSERT_TRUE(d->Redo(s, e));
    EXPECT_EQ(TextOf(*d), "abcd");
    TKXTextRange r{TPoint(0, 0), TPoint(1, 0)};
    EXPECT_TRUE(d->DeleteText(nullptr, r, true, urDelete, r));
    // Two from the undo, two from the redo of "cd", and one from this deletion. The typing came
    // before AddView and adds nothing.
    EXPECT_EQ(v.Refused, 5);
    v.Armed = false;
    EXPECT_EQ(TextOf(*d), "bcd");
    EXPECT_EQ(d->CheckInvariants(), "");
    d->RemoveView(&v);
    EXPECT_FALSE(d->Notifying());
}

// Text changed without recording undo: the recorded range no longer holds
// the recorded text. Undo of the typing and redo of a deletion must fail
// with the document's error, not delete what is not there.
TEST(KXUndo, RegressionUndoOverUnrecordedEditFailsCleanly) {
    // Each case shifts the text under a recorded range. Typed "ab" is recorded at (0, 0) to (2,
    // 0): after "\n" that line is empty, and after "xy" the range holds "xy". For the redo cases
    // "q" gives "qab", where deleting the range would take "qa".
    struct Case {
        const char* name;
        bool deletion;          // recorded: delete "ab" (else: type "ab")
        const char* unrecorded; // then inserted at (0, 0) without undo
    } cases[] = {
        {"undo: line break before the typed text", false, "\n"},
        {"undo: text before the typed text", false, "xy"},
        {"redo: line break before the deleted text", true, "\n\n"},
        {"redo: text before the deleted text", true, "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocPtr d = DocFrom(c.deletion ? "ab" : "");
        TPoint s, e;
        if (c.deletion) {
            TKXTextRange r{TPoint(0, 0), TPoint(2, 0)};
            d->DeleteText(nullptr, r, true, urDelete, r);
            ASSERT_TRUE(d->Undo(s, e));
        } else {
            TPoint p(0, 0);
            d->InsertText(nullptr, {p, p}, true, urTyping, "ab", p);
        }
        TPoint p(0, 0);
        d->InsertText(nullptr, {p, p}, false, urTyping, c.unrecorded, p);
        const std::string before = TextOf(*d);
        if (c.deletion) {
            EXPECT_THROW(d->Redo(s, e), EKXTextDocumentException);
        } else {
            EXPECT_THROW(d->Undo(s, e), EKXTextDocumentException);
        }
        EXPECT_EQ(TextOf(*d), before);
        // After such a failure no recorded position can be relied on, so both directions are
        // emptied. The text stays as it was, and the document stays modified because its saved
        // state can no longer be reached by undo.
        EXPECT_FALSE(d->CanUndo());
        EXPECT_FALSE(d->CanRedo());
        EXPECT_TRUE(d->Modified());
        EXPECT_EQ(d->CheckInvariants(), "");
    }
}

TEST(KXUndo, RegressionGroupClosesWhenAnEditThrows) {
    DocPtr d = DocFrom("abc");
    d->BeginUndoGroup(urTyping, false);
    EXPECT_THROW(d->BeginUndoGroup(urTyping, false), EKXTextDocumentException)
        << "groups do not nest";
    // The refused second Begin leaves the first group open, so it still needs this flush. Having
    // no entries, it leaves no step behind, as the count of two at the end shows.
    d->FlushUndoGroup(nullptr);

    FlushView v;
    d->AddView(&v);
    try {
        TKXUndoGroup group(*d, &v, urPaste, false);
        TPoint p(1, 0);
        d->InsertText(&v, {p, p}, true, urPaste, "x", p);
        TPoint bad(0, 7);
        d->InsertText(&v, {bad, bad}, true, urPaste, "y", bad);
        FAIL() << "the bad line index must throw";
    } catch (const EKXTextDocumentException&) {
    }
    EXPECT_FALSE(d->UndoList().GroupOpen());
    EXPECT_TRUE(v.Texts.empty()) << "no flush notification on the way out by an exception";
    {
        TKXUndoGroup group(*d, &v, urTyping, false); // opens: the group was closed
        TPoint p(0, 0);
        d->InsertText(&v, {p, p}, true, urTyping, "-", p);
    }
    EXPECT_EQ(v.Texts, (std::vector<std::string>{"-"}));
    EXPECT_EQ(d->GetUndoCount(), 2);
    EXPECT_EQ(d->GetUndoName(1), "Eingabe") << "the typing did not merge into the paste group";
    d->RemoveView(&v);
}

TEST(KXUndo, LimitDropsTheOldestGroupsWhole) {
    DocPtr d = DocFrom("");
    EXPECT_EQ(d->UndoList().Limit(), 65535);
    d->SetUndoLimit(5);
    TPoint c(0, 0);
    Type(*d, c, "ab", false); // one group of two entries
    Type(*d, c, "c", false);
    Type(*d, c, "d", false);
    Type(*d, c, "e", false); // five entries
    // The sixth entry exceeds the limit of five. Dropping "a" alone would be enough, but would
    // leave half a step, so "ab" goes whole and four entries remain. Undoing them all stops at
    // "ab", never at the empty loaded text.
    Type(*d, c, "f", false); // the first group goes whole
    EXPECT_EQ(d->UndoList().Count(), 4);
    EXPECT_TRUE(d->UndoList().Entries(0).GroupStart());
    TPoint s, e;
    while (d->CanUndo()) d->Undo(s, e);
    EXPECT_EQ(TextOf(*d), "ab");
    EXPECT_TRUE(d->Modified()) << "the save point was dropped with the oldest group";
}

TEST(KXUndo, AnOpenGroupReachingTheLimitStaysOneStep) {
    DocPtr d = DocFrom("x");
    d->SetUndoLimit(5);
    TPoint c(0, 0);
    Type(*d, c, "ab", false); // an older step of two entries
    {
        TKXUndoGroup group(*d, nullptr, urReplace, false);
        // Two older entries and three new ones fill the limit; the fourth makes six, so the older
        // step is dropped while the group is still open. Its own four entries fit and remain one
        // step.
        for (int i = 0; i < 4; ++i) { // the older step leaves at the fourth
            TPoint p(0, 0);
            d->InsertText(nullptr, {p, p}, true, urReplace, "-", p);
        }
    }
    EXPECT_EQ(d->GetUndoCount(), 1);
    TPoint s, e;
    EXPECT_TRUE(d->Undo(s, e));
    EXPECT_EQ(TextOf(*d), "abx") << "the whole step is undone at once";
    EXPECT_FALSE(d->CanUndo());
}

TEST(KXUndo, AGroupLargerThanTheLimitIsNotHalfUndone) {
    DocPtr d = DocFrom("x");
    d->SetUndoLimit(5);
    TPoint c(0, 0);
    Type(*d, c, "a", false); // an earlier step
    {
        TKXUndoGroup group(*d, nullptr, urReplace, false);
        // The fifth insert pushes out the step "a", and the sixth exceeds the limit with this
        // group alone. As a group is never cut, nothing of it can be kept, and the steps before it
        // cannot be undone without it.
        for (int i = 0; i < 8; ++i) { // eight entries in one step
            TPoint p(0, 0);
            d->InsertText(nullptr, {p, p}, true, urReplace, "-", p);
        }
    }
    EXPECT_EQ(TextOf(*d), "--------ax");
    EXPECT_FALSE(d->CanUndo()) << "neither the step nor what came before it can be undone";
    TPoint s, e;
    EXPECT_FALSE(d->Undo(s, e));
    EXPECT_EQ(TextOf(*d), "--------ax");
    EXPECT_TRUE(d->Modified());
    // c still stands at (1, 0) from typing "a", as the loop moved only its own p. "b" lands behind
    // the first dash, and its undo must restore precisely the text the oversized step left.
    Type(*d, c, "b", false); // recording goes on with the next step
    EXPECT_TRUE(d->Undo(s, e));
    EXPECT_EQ(TextOf(*d), "--------ax");
}

TEST(KXUndo, DefaultLimitKeeps65535Entries) {
    DocPtr d = DocFrom("");
    TPoint c(0, 0);
    // Three more than the limit, each a step of one entry, so exactly the three oldest are dropped
    // and the entry and step counts agree.
    for (int i = 0; i < 65535 + 3; ++i)
        d->AddUndoEntry(nullptr, 2, urFind, "", {c, c}, {c, c}); // one-entry groups
    EXPECT_EQ(d->UndoList().Count(), 65535);
    EXPECT_EQ(d->GetUndoCount(), 65535);
}

} // namespace
