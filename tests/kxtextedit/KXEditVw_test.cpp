// The edit view's editing operations as tables of (text, selection, command)
// -> (text, caret, anchor), then undo groups, read-only documents, UTF-8
// documents and the clipboard.
#include "EditViewFixture.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/KeyCodes.h"

#include <gtest/gtest.h>

#include <functional>

namespace kxtest {
namespace {

using kx::TKXEditView;
using vcl::TPoint;

// A row lists the anchor before the caret, while want names the caret before the anchor. Points
// are (column, line), counted from 0. In "backward selection replaced" the anchor is (4,0) and the
// caret (1,0), so the row covers the same four-to-one span as the forward case, reached from the
// other side.
struct EditCase {
    const char* name;
    std::string text;
    TPoint anchor, caret;
    std::function<void(EditFixture&)> command;
    // "text|caret|anchor"
    std::string want;
};

// A new fixture per row keeps modes such as overwrite or InsertTabs from leaking into the next
// row. The checks are EXPECTs, so a failing row is reported under its name and the rest still run.
// The clipboard is not part of the fixture, so a row that pastes has to fill it first.
void RunCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f(c.text);
        f.Select(c.anchor, c.caret);
        c.command(f);
        EXPECT_EQ(f.State(), c.want);
        EXPECT_EQ(f.Doc->CheckInvariants(), "");
    }
}

// The lambda copies keys because it runs long after this call has returned; a captured reference
// would dangle by then.
auto Type(const std::string& keys) {
    return [keys](EditFixture& f) { f.Type(keys); };
}
// Fits operations without parameters. One with an argument, such as EditIndent(false), needs its
// own lambda in the row.
auto Do(void (TKXEditView::*op)()) {
    return [op](EditFixture& f) { (f.V().*op)(); };
}

// The caret may stand beyond the end of a line. A blank typed there moves the caret and stores
// nothing; the next letter stores the gap in front of itself. In "letter beyond the end" the line
// has 2 characters and the caret is at 5, so three blanks go in, x lands at column 5 and the caret
// ends at 6.
TEST(KXEditVw, Typing) {
    RunCases({
        {"letter", "abc", {1, 0}, {1, 0}, Type("X"), "aXbc|(2,0)|(2,0)"},
        {"blank at the end stores nothing", "ab", {2, 0}, {2, 0}, Type(" "), "ab|(3,0)|(3,0)"},
        {"blank then letter fills the gap", "ab", {2, 0}, {2, 0}, Type(" x"), "ab x|(4,0)|(4,0)"},
        {"letter beyond the end", "ab", {5, 0}, {5, 0}, Type("x"), "ab   x|(6,0)|(6,0)"},
        {"selection replaced", "abcdef", {1, 0}, {4, 0}, Type("X"), "aXef|(2,0)|(2,0)"},
        {"backward selection replaced", "abcdef", {4, 0}, {1, 0}, Type("X"), "aXef|(2,0)|(2,0)"},
        {"overwrite", "abc", {1, 0}, {1, 0},
         [](EditFixture& f) {
             // X replaces b and Y replaces c, so the line keeps its length of 3.
             f.V().ToggleOvrMode();
             f.Type("XY");
         },
         "aXY|(3,0)|(3,0)"},
        {"overwrite at the end appends", "ab", {2, 0}, {2, 0},
         [](EditFixture& f) {
             f.V().ToggleOvrMode();
             f.Type("X");
         },
         "abX|(3,0)|(3,0)"},
        {"with InsertTabs the gap takes tabs", "", {10, 0}, {10, 0},
         [](EditFixture& f) {
             // With tab stops every 4 columns, the gap of 10 is two tabs (8 columns) and two
             // blanks. The expected caret is 5 because it counts the stored characters, not the
             // screen columns they cover.
             f.V().SetInsertTabs(true);
             f.Type("x");
         },
         "\t\t  x|(5,0)|(5,0)"},
        {"with InsertTabs a letter after a blank fills blanks only", "", {9, 0}, {9, 0},
         [](EditFixture& f) {
             // The typed blank moves the caret from 9 to 10 without storing anything. The x then
             // fills the gap with ten blanks, although InsertTabs is on, because it follows a
             // typed blank.
             f.V().SetInsertTabs(true);
             f.Type(" x");
         },
         "          x|(11,0)|(11,0)"},
        {"SaveSpaces keeps a typed blank", "ab", {2, 0}, {2, 0},
         [](EditFixture& f) {
             // With this option the blank is stored at once, so the text itself grows from 2 to 3
             // characters instead of the caret moving alone.
             f.V().SetSaveSpaces(true);
             f.Type(" ");
         },
         "ab |(3,0)|(3,0)"},
        {"zero-width column block is not deleted", "abc\ndef", {1, 0}, {1, 1},
         [](EditFixture& f) {
             f.V().SetColumnSelection(true);
             f.Type("X");
         },
         "abc\ndXef|(2,1)|(2,1)"},
    });
}

// The new line takes its indentation from the line being broken, or from the nearest non-empty
// line above. It is stored only when text follows the break: after "  \tab" the new line stays
// empty and the caret waits at column 4, the width of two blanks and a tab. A break at column 2 of
// four blanks copies two, which together with the two carried over leave "    abc" as it was.
TEST(KXEditVw, EnterAndAutoIndent) {
    RunCases({
        {"break splits the line", "abcdef", {3, 0}, {3, 0}, Type("\r"), "abc\ndef|(0,1)|(0,1)"},
        {"middle of an indented line copies the indentation", "    abcdef", {6, 0}, {6, 0},
         Type("\r"), "    ab\n    cdef|(4,1)|(4,1)"},
        {"end of an indented line: empty line, caret at the indentation", "  \tab", {5, 0},
         {5, 0}, Type("\r"), "  \tab\n|(4,1)|(4,1)"},
        {"indentation of the nearest non-empty line above", "  a\n\nb", {0, 1}, {0, 1},
         Type("\r"), "  a\n\n\nb|(0,2)|(0,2)"},
        {"column 0 of an empty line indents nothing", "  a\n", {0, 1}, {0, 1}, Type("\r"),
         "  a\n\n|(0,2)|(0,2)"},
        {"indentation limited to the break's column", "    abc", {2, 0}, {2, 0}, Type("\r"),
         "  \n    abc|(2,1)|(2,1)"},
        {"AutoIndent off", "    ab", {6, 0}, {6, 0},
         [](EditFixture& f) {
             // The break itself is unaffected; the caret goes to column 0 instead of under the
             // text.
             f.V().SetAutoIndent(false);
             f.Type("\r");
         },
         "    ab\n|(0,1)|(0,1)"},
        {"overwrite mode moves to the next line", "ab\ncd", {1, 0}, {1, 0},
         [](EditFixture& f) {
             // Here Enter stores no break: the text is unchanged and the caret goes to column 0 of
             // the line below.
             f.V().ToggleOvrMode();
             f.Type("\r");
         },
         "ab\ncd|(0,1)|(0,1)"},
        {"insert line does not indent", "  abc", {3, 0}, {3, 0}, Do(&TKXEditView::EditInsertLine),
         "  a\nbc|(0,1)|(0,1)"},
    });
}

// Backspace and delete both take a selection first if there is one, and otherwise act at the
// caret. Deleting beyond the end pulls the next line up to the caret's column: with "ab" and the
// caret at 4, two blanks are filled in before "cd".
TEST(KXEditVw, BackspaceAndDelete) {
    RunCases({
        {"backspace", "abc", {2, 0}, {2, 0}, Do(&TKXEditView::EditDeleteBack), "ac|(1,0)|(1,0)"},
        {"backspace at line start joins", "ab\ncd", {0, 1}, {0, 1},
         Do(&TKXEditView::EditDeleteBack), "abcd|(2,0)|(2,0)"},
        {"backspace at line start with DisableBSAtSOL", "ab\ncd", {0, 1}, {0, 1},
         [](EditFixture& f) {
             // The option stops the join at the start of a line, and the caret does not move up
             // either.
             f.V().SetDisableBSAtSOL(true);
             f.V().EditDeleteBack();
         },
         "ab\ncd|(0,1)|(0,1)"},
        {"backspace beyond the end only moves", "ab", {5, 0}, {5, 0},
         Do(&TKXEditView::EditDeleteBack), "ab|(4,0)|(4,0)"},
        {"backspace with a selection deletes it", "abcd", {1, 0}, {3, 0},
         Do(&TKXEditView::EditDeleteBack), "ad|(1,0)|(1,0)"},
        {"delete", "abc", {1, 0}, {1, 0}, Do(&TKXEditView::EditDelete), "ac|(1,0)|(1,0)"},
        {"delete at the end joins", "ab\ncd", {2, 0}, {2, 0}, Do(&TKXEditView::EditDelete),
         "abcd|(2,0)|(2,0)"},
        {"delete beyond the end joins at the caret's column", "ab\ncd", {4, 0}, {4, 0},
         Do(&TKXEditView::EditDelete), "ab  cd|(4,0)|(4,0)"},
        {"delete at the end of the last line", "ab", {2, 0}, {2, 0}, Do(&TKXEditView::EditDelete),
         "ab|(2,0)|(2,0)"},
        {"delete over lines", "abc\ndef", {1, 0}, {2, 1}, Do(&TKXEditView::EditDelete),
         "af|(1,0)|(1,0)"},
        {"zero-width column block: delete takes the character", "abc\ndef", {1, 0}, {1, 1},
         [](EditFixture& f) {
             f.V().SetColumnSelection(true);
             f.V().EditDelete();
         },
         "abc\ndf|(1,1)|(1,1)"},
        {"column block delete", "abcd\nefgh\nij", {1, 0}, {1, 0},
         [](EditFixture& f) {
             // The row's own points are just a start; the block is selected here, once column mode
             // is on. It covers columns 1 and 2, so the lines lose "bc", "fg" and "j". The last
             // line ends inside the block and gives up what it has. The caret goes to the block's
             // left column on its last line.
             f.V().SetColumnSelection(true);
             f.Select({1, 0}, {3, 2});
             f.V().EditDelete();
         },
         "ad\neh\ni|(1,2)|(1,2)"},
    });
}

// Indenting and unindenting widen the selection to whole lines. It then starts at column 0 of the
// first line and ends at column 0 of the line after the last one, or at the end of the last line
// if none follows: (0,3) in the "unindent" row, (3,1) in the "indent command" row. Untab without a
// selection moves the caret to the previous stop and changes no text: 6 goes to 4, 4 to 0, and 9
// to 8 even beyond the end.
TEST(KXEditVw, TabAndUntab) {
    RunCases({
        {"tab inserts blanks to the next stop", "abc", {1, 0}, {1, 0}, Do(&TKXEditView::EditTab),
         "a   bc|(4,0)|(4,0)"},
        {"tab at the end only moves", "ab", {2, 0}, {2, 0}, Do(&TKXEditView::EditTab),
         "ab|(4,0)|(4,0)"},
        {"tab with InsertTabs", "abcdef", {1, 0}, {1, 0},
         [](EditFixture& f) {
             // One tab character is stored, so the caret moves by one character, from 1 to 2,
             // although the text shifts to the next stop.
             f.V().SetInsertTabs(true);
             f.V().EditTab();
         },
         "a\tbcdef|(2,0)|(2,0)"},
        // The width is measured after the selection is gone, so the caret
        // lands on a tab stop (column 4, not 3).
        {"tab over a selection without IndentWithTab", "abcdefgh", {1, 0}, {6, 0},
         [](EditFixture& f) {
             // Deleting columns 1 to 5 leaves "agh" with the caret at 1, and three blanks reach
             // column 4. Measured from the old caret at 6, the next stop would be 8, which gives
             // two blanks and a caret at 3.
             f.V().SetIndentWithTab(false);
             f.V().EditTab();
         },
         "a   gh|(4,0)|(4,0)"},
        {"tab over lines indents them, not an end at column 0 nor empty lines",
         "a\n\nb\nc", {1, 0}, {0, 3}, Do(&TKXEditView::EditTab), "\ta\n\n\tb\nc|(0,3)|(0,0)"},
        {"indent command with IndentCount blanks, last line to its end", "a\nb", {0, 0}, {1, 1},
         [](EditFixture& f) { f.V().EditIndent(false); }, "  a\n  b|(3,1)|(0,0)"},
        {"unindent", "    a\n \tb\nc\n", {2, 0}, {1, 2}, Do(&TKXEditView::EditUnIndent),
         "  a\nb\nc\n|(0,3)|(0,0)"},
        {"shift+tab over lines unindents", "  a\n  b", {0, 0}, {1, 1},
         Do(&TKXEditView::EditUnTab), "a\nb|(1,1)|(0,0)"},
        {"untab to the previous stop", "abcdefgh", {6, 0}, {6, 0}, Do(&TKXEditView::EditUnTab),
         "abcdefgh|(4,0)|(4,0)"},
        {"untab from a stop to the one before", "abcdefgh", {4, 0}, {4, 0},
         Do(&TKXEditView::EditUnTab), "abcdefgh|(0,0)|(0,0)"},
        {"untab beyond the end", "ab", {9, 0}, {9, 0}, Do(&TKXEditView::EditUnTab),
         "ab|(8,0)|(8,0)"},
        {"AutoTab aligns with the next word above", "ab    cd\n", {0, 1}, {0, 1},
         [](EditFixture& f) {
             // The word above starts at column 6, past the ordinary stop at 4. The line is empty,
             // so the caret moves there and nothing is stored.
             f.V().SetAutoTab(true);
             f.V().EditTab();
         },
         "ab    cd\n|(6,1)|(6,1)"},
        {"overwrite tab moves to the stop", "abcdefgh", {1, 0}, {1, 0},
         [](EditFixture& f) {
             // In overwrite mode a tab is a pure caret move: it passes over the characters up to
             // the stop and leaves them in place.
             f.V().ToggleOvrMode();
             f.V().EditTab();
         },
         "abcdefgh|(4,0)|(4,0)"},
        {"overwrite tab stops behind a tab", "a\tbc", {0, 0}, {0, 0},
         [](EditFixture& f) {
             // The tab character reaches from screen column 1 to the stop at 4. The caret counts
             // characters, so behind the tab it stands at 2.
             f.V().ToggleOvrMode();
             f.V().EditTab();
         },
         "a\tbc|(2,0)|(2,0)"},
    });
}

// Deleting a word removes the rest of it from the caret on and keeps the blank behind it, so "foo
// bar" at column 1 becomes "f bar". With the caret on the blank nothing happens. Case changes
// leave bytes outside ASCII alone and keep the anchor and caret, because the text keeps its
// length.
TEST(KXEditVw, LineOperationsAndCase) {
    RunCases({
        {"delete line", "a\nb\nc", {1, 1}, {1, 1}, Do(&TKXEditView::EditDeleteLine),
         "a\nc|(0,1)|(0,1)"},
        {"delete the last line empties it", "a\nb", {1, 1}, {1, 1},
         Do(&TKXEditView::EditDeleteLine), "a\n|(0,1)|(0,1)"},
        {"delete word", "foo bar", {1, 0}, {1, 0}, Do(&TKXEditView::EditDeleteWord),
         "f bar|(1,0)|(1,0)"},
        {"delete word off a word", "foo bar", {3, 0}, {3, 0}, Do(&TKXEditView::EditDeleteWord),
         "foo bar|(3,0)|(3,0)"},
        {"delete to the line end", "foo bar\nx", {2, 0}, {2, 0},
         Do(&TKXEditView::EditDeleteToLineEnd), "fo\nx|(2,0)|(2,0)"},
        {"upper case only ASCII", "abc \xDF\xE4 Def", {0, 0}, {10, 0},
         Do(&TKXEditView::EditUpperCase), "ABC \xDF\xE4 DEF|(10,0)|(0,0)"},
        {"lower case over lines keeps the selection", "AB\nCD", {1, 0}, {1, 1},
         Do(&TKXEditView::EditLowerCase), "Ab\ncD|(1,1)|(1,0)"},
        {"case without a selection", "ab", {1, 0}, {1, 0}, Do(&TKXEditView::EditUpperCase),
         "ab|(1,0)|(1,0)"},
    });
}

// ---- clipboard

void PutForeignColumn(const std::string& text) {
    // The clipboard stays open over these calls so that the text and the marker format belong to
    // one content rather than the second replacing the first.
    vcl::TClipboardScope open;
    vcl::Clipboard()->Clear();
    vcl::Clipboard()->SetAsText(text);
    // The format carries no data. Its presence beside the text is what makes the paste treat the
    // lines as rows of a column block.
    vcl::Clipboard()->SetAsHandle(vcl::RegisterClipboardFormat("MSDEVColumnSelect"), {});
}

// A stream paste leaves the caret behind the last pasted character. A column paste leaves it at
// the column where it started, on the last row pasted, as with (1,3) after three rows pasted at
// (1,1).
TEST(KXEditVw, Paste) {
    RunCases({
        {"stream text with gap filling", "ab", {4, 0}, {4, 0},
         [](EditFixture& f) {
             // The false marks stream text. The caret at 4 is beyond "ab", so two blanks are
             // stored before the X, and the Y starts a new line.
             f.V().PutToClipBoard("X\r\nY", false);
             f.V().EditPaste();
         },
         "ab  X\nY|(1,1)|(1,1)"},
        {"stream text over a selection", "abcd", {1, 0}, {3, 0},
         [](EditFixture& f) {
             f.V().PutToClipBoard("XY", false);
             f.V().EditPaste();
         },
         "aXYd|(3,0)|(3,0)"},
        // Three rows at the last line: two lines appended, each filled up to
        // the caret's column.
        {"column text below the last line", "ab\ncd", {1, 1}, {1, 1},
         [](EditFixture& f) {
             // Rows may end in LF or CRLF, mixed within one text. X goes into "cd", then Y and Z
             // each get an appended line with one blank, as the caret's column is 1.
             PutForeignColumn("X\nY\r\nZ");
             f.V().EditPaste();
         },
         "ab\ncXd\n Y\n Z|(1,3)|(1,3)"},
        {"column text into existing lines", "abc\ndef\nghi", {1, 0}, {1, 0},
         [](EditFixture& f) {
             // A lone CR also separates rows.
             PutForeignColumn("12\r34");
             f.V().EditPaste();
         },
         "a12bc\nd34ef\nghi|(1,1)|(1,1)"},
        // The editor's own block ends each row with a break; pasted at the
        // end it opens no empty line beyond its rows.
        {"own column block at the end", "ab\ncd", {0, 0}, {1, 1},
         [](EditFixture& f) {
             // The block holds "a" and "c". Column mode is switched off again before the paste,
             // which still inserts a block: what counts is how the text was copied, not the mode
             // at paste time. The c gets an appended line with two blanks in front.
             f.V().SetColumnSelection(true);
             f.V().Copy();
             f.V().SetColumnSelection(false);
             f.Caret({2, 1});
             f.V().EditPaste();
         },
         "ab\ncda\n  c|(2,2)|(2,2)"},
        {"cut", "abcd", {1, 0}, {3, 0},
         [](EditFixture& f) {
             f.V().EditCut();
             EXPECT_EQ(vcl::Clipboard()->AsText(), "bc");
         },
         "ad|(1,0)|(1,0)"},
    });
}

// ---- undo groups

TEST(KXEditVw, TypingGroupsUndoByWordsAndBlanks) {
    // "abc", the blank and "de" make three groups. The blank's group holds a caret move alone,
    // since the blank is stored when the d arrives. The first undo therefore removes " de" but
    // leaves the caret at 4, the second moves it to 3, and the third empties the line.
    EditFixture f("");
    f.Type("abc de");
    ASSERT_EQ(f.Text(), "abc de");
    EXPECT_EQ(f.Doc->UndoList().UndoGroupCount(), 3);
    EXPECT_EQ(f.V().GetUndoName(0), "Eingabe");
    f.V().EditUndo();
    EXPECT_EQ(f.State(), "abc|(4,0)|(4,0)") << "the blank was stored with the next word";
    f.V().EditUndo();
    EXPECT_EQ(f.State(), "abc|(3,0)|(3,0)");
    f.V().EditUndo();
    EXPECT_EQ(f.State(), "|(0,0)|(0,0)");
    f.V().EditRedo();
    f.V().EditRedo();
    f.V().EditRedo();
    EXPECT_EQ(f.Text(), "abc de");
}

TEST(KXEditVw, LineBreakAndTypedIndentationMergeWithTheirLike) {
    EditFixture f("x");
    f.V().SetAutoIndent(false);
    f.Caret({1, 0});
    f.Type("\r\r");
    // Tab and blanks store nothing on the empty line; they move the caret to 4 and then to 6. The
    // y stores the gap, so undoing the last two groups leaves just the two breaks, which go
    // together in one further undo.
    f.V().EditTab();
    f.Type("  y");
    // Breaks; tab and blanks; the word.
    EXPECT_EQ(f.Doc->UndoList().UndoGroupCount(), 3);
    f.V().EditUndo();
    f.V().EditUndo();
    EXPECT_EQ(f.Text(), "x\n\n");
    f.V().EditUndo();
    EXPECT_EQ(f.Text(), "x");
}

// Undo names are indexed from the oldest group, so the newest is at count minus one.
std::string LastUndoName(EditFixture& f) {
    return f.V().GetUndoName(f.V().GetUndoCount() - 1);
}

TEST(KXEditVw, UndoNamesAndMergedBackspaces) {
    EditFixture f("abcdef");
    f.Caret({6, 0});
    for (int i = 0; i < 3; ++i) f.V().EditDeleteBack();
    EXPECT_EQ(f.Doc->UndoList().UndoGroupCount(), 1);
    EXPECT_EQ(LastUndoName(f), "Backspace");
    f.Select({0, 0}, {1, 0});
    f.V().EditCut();
    EXPECT_EQ(LastUndoName(f), "Ausschneiden");
    f.V().EditPaste();
    EXPECT_EQ(LastUndoName(f), "Einfügen");
    // The paste left "abc" with the caret at 1, so these two take b and then c. They form the
    // fourth group, after the backspaces, the cut and the paste.
    f.V().EditDelete();
    f.V().EditDelete();
    EXPECT_EQ(LastUndoName(f), "Löschen");
    EXPECT_EQ(f.Doc->UndoList().UndoGroupCount(), 4) << "the deletes merged";
    f.V().MoveRight(false);
    f.V().EditDelete();
    EXPECT_EQ(f.Doc->UndoList().UndoGroupCount(), 5) << "a caret move ends the merge";
}

TEST(KXEditVw, UndoBringsBackTheSelection) {
    EditFixture f("abcdef");
    f.Select({1, 0}, {4, 0});
    f.Type("X");
    f.V().EditUndo();
    // Undo restores the direction of the selection too: the anchor is back at 1 and the caret at
    // 4.
    EXPECT_EQ(f.State(), "abcdef|(4,0)|(1,0)");
    f.V().EditRedo();
    EXPECT_EQ(f.Text(), "aXef");
}

// The lock can sit on the view or on the document, and the view must answer alike for both.
TEST(KXEditVw, ReadOnlyRefusesEditsAndKeepsCaretAndSelection) {
    for (bool documentFlag : {false, true}) {
        SCOPED_TRACE(documentFlag ? "document" : "view");
        EditFixture f("abc\ndef");
        // The clipboard is filled and text selected before the lock is set. Otherwise CanPaste,
        // CanCut and CanDelete could be false simply for want of something to work on.
        f.V().PutToClipBoard("X", false);
        f.Select({1, 0}, {2, 1});
        if (documentFlag)
            f.Doc->SetReadOnly(true);
        else
            f.V().SetReadOnly(true);
        EXPECT_TRUE(f.V().ReadOnly());
        EXPECT_FALSE(f.V().CanCut());
        EXPECT_FALSE(f.V().CanPaste());
        EXPECT_FALSE(f.V().CanDelete());
        f.Type("x\r");
        f.V().EditDelete();
        f.V().EditDeleteBack();
        f.V().EditPaste();
        f.V().EditCut();
        f.V().EditTab();
        f.V().EditUpperCase();
        f.V().EditDeleteLine();
        EXPECT_EQ(f.State(), "abc\ndef|(2,1)|(1,0)");
        // A refused edit must not leave an empty undo group behind either.
        EXPECT_FALSE(f.Doc->CanUndo());
    }
}

TEST(KXEditVw, WithoutDocumentNothingHappens) {
    EditFixture f("abc");
    // This detaches the document without destroying it; the fixture still holds it, which is why
    // its text can be compared at the end.
    f.V().SetDocument(nullptr);
    f.Type("x");
    f.V().EditPaste();
    f.V().EditUndo();
    EXPECT_FALSE(f.V().CanUndo());
    EXPECT_FALSE(f.V().CanDelete());
    EXPECT_EQ(f.V().GetUndoName(0), "");
    EXPECT_EQ(f.Text(), "abc");
}

TEST(KXEditVw, OvrModeEventBlockCursorAndReset) {
    EditFixture f("abc");
    int events = 0;
    // The event reports real changes made by toggling or setting the mode. Setting a mode that is
    // already on stays silent, so the count remains 1.
    f.V().OnOvrModeChanged = [&](vcl::TObject*) { ++events; };
    f.V().ToggleOvrMode();
    EXPECT_TRUE(f.V().OvrMode());
    EXPECT_TRUE(f.V().BlockCursor());
    f.V().SetOvrMode(true);
    EXPECT_EQ(events, 1) << "no event without a change";
    f.V().ResetView();
    EXPECT_FALSE(f.V().OvrMode());
    EXPECT_EQ(events, 1) << "ResetView switches it off silently";
    EXPECT_EQ(f.V().LastEditKind(), kx::ekReset);
}

TEST(KXEditVw, KeysReachTheOperations) {
    EditFixture f("abc");
    f.Caret({3, 0});
    f.V().DispatchKey('D', {vcl::ssShift}, 'D');
    f.V().DispatchKey(vcl::VK_BACK, {}, 8);
    f.V().DispatchKey(vcl::VK_BACK, {}, 8);
    f.V().DispatchKey(vcl::VK_RETURN, {}, '\r');
    // On the new empty line Tab only moves the caret to column 4. The first Ctrl+Z takes back that
    // move and the second the line break, which leaves "ab".
    f.V().DispatchKey(vcl::VK_TAB, {}, '\t');
    EXPECT_EQ(f.Text(), "ab\n");
    EXPECT_EQ(PointText(f.V().GetCursorPos()), "(4,1)");
    f.V().DispatchKey('Z', {vcl::ssCtrl}, 26);
    f.V().DispatchKey('Z', {vcl::ssCtrl}, 26);
    EXPECT_EQ(f.Text(), "ab");
    f.V().DispatchKey(vcl::VK_INSERT, {}, 0);
    EXPECT_TRUE(f.V().OvrMode());
    // Pressing a key hides the mouse pointer over the view, and the next mouse move brings it
    // back.
    EXPECT_TRUE(f.V().PointerHidden());
    EXPECT_EQ(f.V().GetCursorAt(100, 10), vcl::crNone);
    f.V().MouseMove({}, 100, 10);
    EXPECT_FALSE(f.V().PointerHidden());
}

TEST(KXEditVw, SaveSpacesReachesTheDocument) {
    EditFixture f("a");
    f.V().SetSaveSpaces(true);
    EXPECT_TRUE(f.Doc->SaveSpaces());
    // SaveSpaces lives in the document, and the view passes its setting on both when it changes
    // and when a document is attached.
    auto other = DocFrom("b");
    f.V().SetDocument(other.get());
    EXPECT_TRUE(other->SaveSpaces());
    // other is declared after the fixture and so destroyed before it. Detaching first keeps the
    // view from holding a pointer to a dead document.
    f.V().SetDocument(nullptr);
}

// ---- UTF-8 documents

TEST(KXEditVw, Utf8DocumentTakesWholeCharacters) {
    // The literal is split because a hex escape would take the b as a further digit. Columns count
    // bytes: a has one and the umlaut two, so column 3 is just before the b.
    EditFixture f("a\xC3\xA4" "b");
    ASSERT_TRUE(f.V().Utf8());
    f.Caret({3, 0});
    char32_t oe = U'\u00F6';
    f.V().KeyPressW(oe);
    char32_t cyr = U'\u0416';
    f.V().KeyPressW(cyr);
    EXPECT_EQ(f.Text(), "a\xC3\xA4\xC3\xB6\xD0\x96" "b");
    // Removes both bytes of the last character; taking one would leave a broken sequence.
    f.V().EditDeleteBack();
    EXPECT_EQ(f.Text(), "a\xC3\xA4\xC3\xB6" "b");
    f.Caret({1, 0});
    f.V().EditDelete();
    EXPECT_EQ(f.Text(), "a\xC3\xB6" "b");
    f.V().ToggleOvrMode();
    // The one-byte x replaces a two-byte character, so the line shrinks from 4 bytes to 3 while
    // the caret moves from 1 to 2.
    f.Type("x");
    EXPECT_EQ(f.State(), "axb|(2,0)|(2,0)");
    f.Select({0, 0}, {2, 0});
    f.V().Copy();
    EXPECT_EQ(vcl::Clipboard()->AsUtf8Text(), "ax");
    f.V().PutToClipBoard("\xE2\x82\xAC", false); // the euro sign
    f.Caret({3, 0});
    f.V().EditPaste();
    EXPECT_EQ(f.Text(), "axb\xE2\x82\xAC");
}

TEST(KXEditVw, SingleByteDocumentClipboardIsWindows1252) {
    // In Windows-1252 the byte 80 is the euro sign. Copying turns it into three UTF-8 bytes and
    // pasting turns it back into one, so the text simply doubles.
    EditFixture f("\x80 \xE4");
    ASSERT_FALSE(f.V().Utf8());
    f.Select({0, 0}, {3, 0});
    f.V().Copy();
    EXPECT_EQ(vcl::Clipboard()->AsUtf8Text(), "\xE2\x82\xAC \xC3\xA4");
    f.Caret({3, 0});
    f.V().EditPaste();
    EXPECT_EQ(f.Text(), "\x80 \xE4\x80 \xE4");
    char32_t ae = U'\u00E4';
    f.V().KeyPressW(ae);
    char32_t cyr = U'\u0416'; // no Windows-1252 byte: dropped
    f.V().KeyPressW(cyr);
    EXPECT_EQ(f.Text(), "\x80 \xE4\x80 \xE4\xE4");
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

// Random edit runs through the view's operations (fixed seed): the line
// store and the view's line table stay consistent after every step, and
// undoing everything gives back the text the run started with.
TEST(KXEditVw, RandomOperationsUndoToTheStart) {
    const std::string start = "int main() {\n    return 0;\n}\n\tx = 1;\n";
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        EditFixture f(start);
        // Undo is compared with the text as the fixture holds it, not with the literal.
        const std::string before = f.Text();
        // Even seeds start with a column block on the clipboard, odd ones with stream text. A
        // later cut may replace it.
        f.V().PutToClipBoard("a\r\nb", seed % 2 == 0);
        uint32_t r = seed;
        // A small generator of our own gives the same steps on every platform, so a failing seed
        // and step can be replayed. It uses the upper bits because the low bits of such a
        // generator repeat after short periods. The 32-bit unsigned overflow is well defined.
        auto next = [&r](uint32_t n) {
            r = r * 1103515245u + 12345u;
            return (r >> 16) % n;
        };
        for (int step = 0; step < 300; ++step) {
            const int lines = f.Doc->Count();
            const int y = int(next(uint32_t(lines)));
            // The column runs from 0 to two beyond the line's end; an empty line gives 0 to 2.
            // That brings gap filling into the runs.
            const TPoint p{int(next(uint32_t(f.Doc->GetLength(y) + 3))), y};
            switch (next(12)) {
            case 0: f.Caret(p); break;
            case 1: f.Select(f.V().GetCursorPos(), p); break;
            case 2: f.Type("ab "); break;
            case 3: f.Type("\r"); break;
            case 4: f.V().EditDeleteBack(); break;
            case 5: f.V().EditDelete(); break;
            case 6: f.V().EditTab(); break;
            case 7: f.V().EditUnTab(); break;
            case 8: f.V().EditPaste(); break;
            case 9: f.V().EditCut(); break;
            case 10: f.V().EditUpperCase(); break;
            // Flipping column mode lets the other operations meet both stream and block
            // selections.
            default: f.V().SetColumnSelection(!f.V().ColumnSelection()); break;
            }
            // ASSERT ends the test at the first broken step, because later steps would only report
            // the consequences.
            ASSERT_EQ(f.Doc->CheckInvariants(), "") << "step " << step;
            ASSERT_EQ(f.V().LineStates()->CheckInvariants(), "") << "step " << step;
        }
        // Without this check a run of refused or empty operations would pass the undo comparison
        // for nothing.
        EXPECT_NE(f.Text(), before) << "the run changed the text";
        while (f.Doc->CanUndo()) f.V().EditUndo();
        EXPECT_EQ(f.Text(), before);
    }
}

} // namespace
} // namespace kxtest
