// The find and replace dialog, opened through the find options and answered
// through the dialog hook: pages, enabled states, the mapping of controls to
// options, the events it fires on the view, and its keys.
#include "DialogTestUtil.h"
#include "kxtextedit/KXFindDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

using namespace kx;
using kxtest::DialogFixture;

namespace {

// The view side: records what the dialog asked of it.
class RecordingTarget : public TKXFindTarget {
public:
    // Keeps a reference, not a copy, so Record sees the texts as they are when the dialog fires
    // the event.
    explicit RecordingTarget(TKXFindOptions& o) : Options(o) {}
    TKXFindOptions& Options;
    std::vector<std::string> Calls;
    // SetUp binds with the word lookup off, so this word must not turn up in the dialog.
    std::string FindTargetWord() override { return "wort"; }
    bool FindTargetHasSelection() override { return false; }
    void FindTargetFind() override { Record("find"); }
    void FindTargetReplace() override { Record("replace"); }
    void FindTargetReplaceAll() override { Record("all"); }
    void FindTargetHideDialog() override { Calls.push_back("hide"); }
    // An entry reads event:find>replace, such as "find:eins>zwei". It shows that the dialog had
    // written its controls to the options before it called the view.
    void Record(const std::string& what) {
        Calls.push_back(what + ":" + Options.FindText + ">" + Options.ReplaceText);
        Options.Start = 0; // as the view's search leaves it
    }
};

class KXFindDialogTest : public DialogFixture {
protected:
    TKXFindOptions Options;
    // Must stay below Options: members are initialised in the order of declaration, and this one
    // binds to it.
    RecordingTarget Target{Options};
    void SetUp() override {
        DialogFixture::SetUp();
        RegisterKXFindDialog();
        // The word under the cursor is not taken over, and the replace events are routed to the
        // target.
        Options.BindTarget(&Target, false, true);
    }
    void TearDown() override {
        // The factory is static and would outlive this test, so it is taken out again.
        TKXFindOptions::SetDialogFactory(nullptr);
        DialogFixture::TearDown();
    }
};

TEST_F(KXFindDialogTest, ReplaceCommandShowsReplaceControlsAndFindTabHidesThem) {
    Options.FindText = "alt";
    Options.ReplaceText = "neu";
    bool checked = false;
    // The callback is registered first and runs once ExecuteReplace shows the dialog, because that
    // call does not return until the dialog is finished.
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        EXPECT_EQ(d.Caption(), "Suchen und Ersetzen");
        EXPECT_EQ(Options.Dialog, &d);
        EXPECT_EQ(d.TabControl1->TabIndex(), 1);
        EXPECT_TRUE(d.ReplaceTextPanel->Visible());
        EXPECT_TRUE(d.ReplaceReplaceAllPanel->Visible());
        EXPECT_EQ(d.FindTextComboBox->Text(), "alt");
        EXPECT_EQ(d.ReplaceTextComboBox->Text(), "neu");
        EXPECT_TRUE(d.SearchButton->Enabled() && d.ReplaceButton->Enabled() &&
                    d.ReplaceAllButton->Enabled());
        // Tab 0 is the find page and tab 1 the replace page. Switching hides the replace controls
        // but must keep the text typed into them.
        d.TabControl1->WidgetChose(0); // the user picks "S&uchen"
        EXPECT_FALSE(d.ReplaceTextPanel->Visible());
        EXPECT_FALSE(d.ReplaceReplaceAllPanel->Visible());
        EXPECT_EQ(d.FindTextComboBox->Text(), "alt");
        EXPECT_EQ(d.ReplaceTextComboBox->Text(), "neu");
        EXPECT_EQ(Options.ExecuteFind(), vcl::mrNone); // no second dialog over this one
        EXPECT_EQ(Options.Dialog, &d);
        d.CloseButton->Click();
        // Checks inside the callback prove nothing if it does not run, so this flag is tested
        // afterwards.
        checked = true;
    });
    EXPECT_EQ(Options.ExecuteReplace(), vcl::mrCancel);
    EXPECT_TRUE(checked);
    // Closing detached the dialog and the view's handlers, after telling the view.
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"hide"}));
    // Closing undoes the binding, so the view has to bind again before another dialog can reach
    // it.
    EXPECT_EQ(Options.Dialog, nullptr);
    EXPECT_FALSE(Options.OnFind || Options.OnReplace || Options.OnReplaceAll ||
                 Options.OnHideDialog);
}

TEST_F(KXFindDialogTest, FindCommandHidesReplaceControlsAndEmptyTextDisablesButtons) {
    // The buttons depend on the find text alone. The replace buttons follow it as well, even while
    // the find page hides them.
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        EXPECT_EQ(d.TabControl1->TabIndex(), 0);
        EXPECT_FALSE(d.ReplaceTextPanel->Visible());
        EXPECT_FALSE(d.SearchButton->Enabled());
        EXPECT_FALSE(d.ReplaceButton->Enabled());
        // The recorded calls show the effect: at the end there is just "hide" and no "find".
        d.DispatchKey(vcl::VK_RETURN, {}, '\r');    // does nothing
        d.FindTextComboBox->WidgetTextChanged("x"); // the user types
        EXPECT_TRUE(d.SearchButton->Enabled() && d.ReplaceAllButton->Enabled());
        d.FindTextComboBox->WidgetTextChanged("");
        EXPECT_FALSE(d.SearchButton->Enabled());
    });
    Options.ExecuteFind();
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"hide"}));
}

TEST_F(KXFindDialogTest, SelectOptionDisablesTheRangeGroup) {
    // The option is set before opening, so the dialog has to work out the enabled state while
    // loading and not just when the box is clicked.
    Options.Options = foSelect;
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        EXPECT_TRUE(d.SelectCheckBox->Checked());
        EXPECT_FALSE(d.RangeRadioGroup->Enabled()); // also when opened with it set
        d.SelectCheckBox->SetChecked(false);
        EXPECT_TRUE(d.RangeRadioGroup->Enabled());
        d.SelectCheckBox->SetChecked(true);
        EXPECT_FALSE(d.RangeRadioGroup->Enabled());
    });
    Options.ExecuteFind();
}

TEST_F(KXFindDialogTest, ControlsMapOntoTheOptions) {
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        // The controls hold UTF-8 and the options the document's single-byte text. The find text
        // shrinks from 7 bytes to 5 on the way, and the euro sign in the replace text becomes the
        // byte 80.
        d.FindTextComboBox->WidgetTextChanged("Größe"); // UTF-8 in the control
        d.ReplaceTextComboBox->WidgetTextChanged("Maß€");
        d.MatchCaseCheckBox->SetChecked(true);
        d.RegularExprCheckBox->SetChecked(true);
        d.RangeRadioGroup->WidgetChose(1);
        d.DirectionRadioGroup->WidgetChose(1);
        d.StartRadioGroup->WidgetChose(1);
        // Copies the controls to the options without searching. That is why Start is still 1
        // below, whereas a search would have set it back to 0.
        d.SetFindOptions();
    });
    Options.ExecuteReplace();
    // The literal is split before the e, which is a hex digit and would otherwise become part of
    // the escape.
    EXPECT_EQ(Options.FindText, "Gr\xF6\xDF"
                                "e"); // document bytes
    EXPECT_EQ(Options.ReplaceText, "Ma\xDF\x80");
    EXPECT_EQ(Options.Options, foMatchCase | foRegularExpr);
    EXPECT_EQ(Options.Range, 1);
    EXPECT_EQ(Options.Direction, 1);
    EXPECT_EQ(Options.Start, 1);
    // Opening again starts from these options.
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        EXPECT_EQ(d.FindTextComboBox->Text(), "Größe");
        EXPECT_TRUE(d.MatchCaseCheckBox->Checked());
        EXPECT_FALSE(d.WholeWordCheckBox->Checked());
        EXPECT_TRUE(d.RegularExprCheckBox->Checked());
        EXPECT_EQ(d.RangeRadioGroup->ItemIndex(), 1);
        EXPECT_EQ(d.DirectionRadioGroup->ItemIndex(), 1);
    });
    // Nothing was bound again for this second opening; the controls are filled from the options
    // alone.
    Options.ExecuteFind();
}

TEST_F(KXFindDialogTest, ButtonsFireTheEventsAndRefreshTheHistories) {
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        d.FindTextComboBox->WidgetTextChanged("eins");
        d.ReplaceTextComboBox->WidgetTextChanged("zwei");
        d.StartRadioGroup->WidgetChose(1); // "Te&xtanfang" for this one search
        d.SearchButton->Click();
        EXPECT_EQ(d.FindTextComboBox->Items()->Get(0), "eins");
        // The target set Start to 0 during the search, and the dialog reloads the group from the
        // options afterwards. The choice thus holds for one search.
        EXPECT_EQ(d.StartRadioGroup->ItemIndex(), 0); // back at "Ab &Cursor"
        d.FindTextComboBox->WidgetTextChanged("drei");
        d.ReplaceButton->Click();
        d.ReplaceAllButton->Click();
        // Replace and replace all both ran with "drei", yet it is entered once, ahead of the older
        // "eins".
        EXPECT_EQ(d.FindTextComboBox->Items()->ToVector(),
                  (std::vector<std::string>{"drei", "eins"}));
        EXPECT_EQ(d.ReplaceTextComboBox->Items()->ToVector(), (std::vector<std::string>{"zwei"}));
        EXPECT_EQ(d.FindTextComboBox->Text(), "drei");
        EXPECT_EQ(d.ModalResult(), vcl::mrNone); // the dialog stays open
        // Escape closes with mrCancel and fires no search; the view hears just the final "hide".
        d.DispatchKey(vcl::VK_ESCAPE, {}, '\x1b');
        EXPECT_EQ(d.ModalResult(), vcl::mrCancel);
    });
    EXPECT_EQ(Options.ExecuteReplace(), vcl::mrCancel);
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"find:eins>zwei", "replace:drei>zwei",
                                                      "all:drei>zwei", "hide"}));
}

TEST_F(KXFindDialogTest, EnterOnTheReplaceTabSearches) {
    Options.FindText = "x";
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        char key = '\r';
        // Called directly because key is passed by reference: the handler sets it to 0 to mark it
        // as handled. The dispatched Return below takes the whole route through the form, which
        // accounts for the second "find" in the list.
        d.DocFormKeyPress(&d, key);
        EXPECT_EQ(key, 0); // consumed
        d.DispatchKey(vcl::VK_RETURN, {}, '\r');
    });
    Options.ExecuteReplace();
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"find:x>", "find:x>", "hide"}));
}

TEST_F(KXFindDialogTest, ComboBoxWidgetsMirrorTheHistory) {
    // The histories keep document bytes too, so the single byte E4 must reach the widget as a
    // proper character.
    Options.FindHistory()->Add("\xE4rger"); // document bytes
    Options.FindHistory()->Add("zwei");
    OnModal<TKXFindDialog>([&](TKXFindDialog& d) {
        // Creates the real Qt widgets, which the search below depends on.
        d.HandleNeeded();
        QComboBox* box = nullptr;
        // The combo box is recognised by its two entries; the replace history is empty, so its box
        // does not match. If several matched, the last would win.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QComboBox*>(w); b && b->count() == 2) box = b;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->itemText(0), QString::fromUtf8("ärger"));
        // Changes the Qt widget itself, so the checks below cover the way from the widget back to
        // the control and its buttons.
        box->setEditText(QStringLiteral("getippt")); // as typing does
        EXPECT_EQ(d.FindTextComboBox->Text(), "getippt");
        EXPECT_TRUE(d.SearchButton->Enabled());
    });
    Options.ExecuteFind();
}

TEST_F(KXFindDialogTest, RealModalWindowSearchesAndCloses) {
    // Without a responder the dialog runs in a real event loop, and ExecuteFind blocks until
    // something closes it.
    vcl::TResponderScope real(nullptr); // the toolkit's own modal loop
    bool ran = false;
    // Queued before ExecuteFind, since no code after that call runs while the dialog is open. The
    // delay of 0 fires as soon as the modal loop handles events.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TKXFindDialog*>(Options.Dialog);
        // ASSERT leaves just this lambda, not the test. The dialog would then stay open until the
        // safety timer ends it.
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->HandleAllocated());
        d->FindTextComboBox->WidgetTextChanged("echt");
        // Finds the button by its caption, including the accelerator mark, and clicks the real
        // widget.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "&Weitersuchen")
                b->click();
        d->CloseButton->Click();
        ran = true;
    });
    QTimer safety;
    safety.setSingleShot(true);
    // If nothing closes the dialog within 3 seconds, this ends it with mrAbort. The test then
    // fails on the expected mrCancel instead of hanging.
    QObject::connect(&safety, &QTimer::timeout, [&] {
        if (auto* d = dynamic_cast<TKXFindDialog*>(Options.Dialog)) d->SetModalResult(vcl::mrAbort);
    });
    safety.start(3000);
    EXPECT_EQ(Options.ExecuteFind(), vcl::mrCancel);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{"find:echt>", "hide"}));
    EXPECT_EQ(Options.Dialog, nullptr);
}

} // namespace
