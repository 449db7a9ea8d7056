// The go-to-line dialog, shown as a view's go-to command shows it and
// answered through the dialog hook; the digits-only field, typed and pasted.
#include "DialogTestUtil.h"
#include "kxtextedit/KXGotoDlg.h"
#include "platform/gui/Clipboard.h"

#include <QApplication>
#include <QLineEdit>
#include <string>

using namespace kx;
using kxtest::DialogFixture;

namespace {

class KXGotoDialogTest : public DialogFixture {};

TEST_F(KXGotoDialogTest, ShowsTheRangeAndTheCaretLineAndGoesToTheClampedLine) {
    struct Case {
        const char* Typed;
        // Counted from 0, while the dialog shows and takes numbers from 1: "500" is clamped to 120
        // and gives 119, "0" is clamped to 1 and gives 0.
        int Line; // -1: cancelled
    } cases[] = {{"42", 41}, {"120", 119}, {"500", 119}, {"0", 0}, {"1", 0}, {nullptr, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed ? c.Typed : "cancel");
        // The answer has to be registered before ExecuteGotoDialog, which returns only once the
        // dialog is closed.
        OnModal<TKXGotoDialog>([&](TKXGotoDialog& d) {
            EXPECT_EQ(d.Caption(), "Gehe zu Zeile");
            EXPECT_EQ(d.LineNumberLabel->Caption(), "Zeilennummer (1-120):");
            EXPECT_EQ(d.LineNumberEdit->Text(), "6");
            EXPECT_TRUE(d.OkButton->Enabled());
            if (!c.Typed) {
                d.CancelButton->Click();
                return;
            }
            d.LineNumberEdit->SetText(c.Typed);
            d.OkButton->Click();
        });
        int line = -1;
        EXPECT_EQ(ExecuteGotoDialog(120, 5, line), c.Line >= 0);
        EXPECT_EQ(line, c.Line);
    }
}

TEST_F(KXGotoDialogTest, EmptyFieldDisablesOk) {
    OnModal<TKXGotoDialog>([&](TKXGotoDialog& d) {
        d.LineNumberEdit->SetText("");
        EXPECT_FALSE(d.OkButton->Enabled());
        d.LineNumberEdit->SetText("7");
        EXPECT_TRUE(d.OkButton->Enabled());
        d.LineNumberEdit->SetText("");
    });
    int line = -1;
    EXPECT_FALSE(ExecuteGotoDialog(10, 0, line)); // nothing pressed: cancelled
}

TEST_F(KXGotoDialogTest, TypedCharactersOtherThanDigitsAreDiscarded) {
    TKXGotoDialog* d = vcl::NewObject<TKXGotoDialog>(nullptr);
    // A discarded key comes back as 0. Backspace and Ctrl+V (0x16) arrive as characters too and
    // must pass, or the field could be neither corrected nor pasted into.
    struct Case {
        char In, Out;
    } cases[] = {{'5', '5'}, {'0', '0'},  {'9', '9'},   {'a', 0},        {' ', 0},
                 {'-', 0},   {'\xE4', 0}, {'\b', '\b'}, {'\x16', '\x16'}};
    for (auto c : cases) {
        char k = c.In;
        d->LineNumberEdit->KeyPress(k); // the field's OnKeyPress
        // The cast keeps 0xE4 from being printed as a negative number where char is signed.
        EXPECT_EQ(k, c.Out) << int(static_cast<unsigned char>(c.In));
    }
    vcl::Free(d);
}

TEST_F(KXGotoDialogTest, PastedTextThatIsNoNumberIsRefused) {
    TKXGotoDialog* d = vcl::NewObject<TKXGotoDialog>(nullptr);
    d->LineNumberEdit->SetText("1");
    // Without a window and with one: the same refusal.
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "model");
        // The pass without a window has to come first, since the window made here stays for the
        // rest of the test.
        if (window) d->HandleNeeded();
        vcl::Clipboard()->SetAsText("12x");
        // The text is refused as a whole: the digits of "12x" are not kept.
        EXPECT_FALSE(d->LineNumberEdit->PasteFromClipboard());
        EXPECT_EQ(d->LineNumberEdit->Text(), "1");
        vcl::Clipboard()->SetAsText("23");
        EXPECT_TRUE(d->LineNumberEdit->PasteFromClipboard());
        EXPECT_EQ(d->LineNumberEdit->Text(), "123");
        d->LineNumberEdit->SetText("1");
    }
    // The widget's own paste (Ctrl+V) refuses it too.
    QLineEdit* edit = nullptr;
    // Finds the field's own widget by its validator; it exists only because the second pass above
    // created the window.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->validator()) edit = e;
    ASSERT_NE(edit, nullptr);
    vcl::Clipboard()->SetAsText("abc");
    // Puts the cursor at the end with nothing selected, so a paste appends: "1" and "45" give
    // "145".
    edit->end(false);
    edit->paste();
    EXPECT_EQ(d->LineNumberEdit->Text(), "1");
    vcl::Clipboard()->SetAsText("45");
    edit->paste();
    EXPECT_EQ(d->LineNumberEdit->Text(), "145");
    // Nine digits are at most 999999999, which still fits a 32-bit int.
    EXPECT_EQ(edit->maxLength(), 9);
    vcl::Free(d);
}

TEST_F(KXGotoDialogTest, ANonNumberSetByTheProgramKeepsTheDialogOpen) {
    OnModal<TKXGotoDialog>([&](TKXGotoDialog& d) {
        // SetText gets round the key and paste filters, so OK itself has to turn the text down.
        d.LineNumberEdit->SetText("x1");
        d.OkButton->Click();
        EXPECT_EQ(d.ModalResult(), vcl::mrNone);
        // With no number to read, Value() gives the caret line passed to ExecuteGotoDialog below.
        EXPECT_EQ(d.Value(), 2);
        // The refused OK left the dialog running, so it takes Cancel to end it and let the call
        // below return.
        d.CancelButton->Click();
    });
    int line = -1;
    EXPECT_FALSE(ExecuteGotoDialog(10, 2, line));
}

} // namespace
