// Labels, buttons and list boxes: the list model without a window, and the
// toolkit widgets behind them on Qt's offscreen platform.
#include "GuiFixture.h"
#include "platform/gui/Bridge_p.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Clipboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#ifdef KX_HAVE_QTTEST
#include <QTest>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// "a* b c*": the items, selected ones marked.
std::string Dump(const TListBox& l) {
    std::string s;
    for (int i = 0; i < l.Count(); ++i) {
        if (i) s += ' ';
        s += l.Items()->Get(i) + (l.Selected(i) ? "*" : "");
    }
    return s;
}

// The list box has no parent and no window here, so selection, focus and attached objects must all
// be kept by the model itself.
TEST(ListBoxModel, SelectionAndFocusFollowTheirItemsThroughInsertAndDelete) {
    TListBox l;
    l.SetMultiSelect(true);
    TObject tag;
    for (const char* s : {"a", "b", "c", "d"}) l.Items()->Add(s);
    l.Items()->PutObject(3, &tag);
    l.SetSelected(1, true);
    l.SetSelected(3, true);
    // With multiple selection the focus is separate from the selection: "c" gets the focus and
    // stays unselected.
    l.SetItemIndex(2);
    EXPECT_EQ(Dump(l), "a b* c d*");
    // Inserting in front moves everything up by one: the focus goes from 2 to 3 with "c", and the
    // tag from 3 to 4 with "d".
    l.Items()->Insert(0, "x");
    EXPECT_EQ(Dump(l), "x a b* c d*");
    EXPECT_EQ(l.ItemIndex(), 3);
    EXPECT_EQ(l.Items()->GetObject(4), &tag);
    // Index 2 is now "b". Its selection goes with it, and the focus slips from 3 to 2 so that it
    // stays on "c".
    l.Items()->Delete(2);
    EXPECT_EQ(Dump(l), "x a c d*");
    EXPECT_EQ(l.ItemIndex(), 2);
    // This removes "c" itself. The focus does not pass to a neighbour but becomes -1, while "d"
    // keeps its selection.
    l.Items()->Delete(2);
    EXPECT_EQ(l.ItemIndex(), -1) << "the focused item went";
    EXPECT_EQ(l.SelCount(), 1);
    l.SelectAll();
    EXPECT_EQ(Dump(l), "x* a* d*");
    l.ClearSelection();
    EXPECT_EQ(l.SelCount(), 0);
    // Three items are left, so 3 is the first index past the end. Reading or setting the selection
    // of an item outside the list throws.
    EXPECT_THROW(l.Selected(3), EListError);
    EXPECT_THROW(l.SetSelected(-1, true), EListError);
    l.Items()->Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.ItemIndex(), -1);
}

// In single selection, selecting an item moves ItemIndex to it and deselects the former one, and
// deselecting it sets ItemIndex to -1. There is no second state that could disagree.
TEST(ListBoxModel, SingleSelectionIsTheFocusedItem) {
    TListBox l;
    for (const char* s : {"a", "b", "c"}) l.Items()->Add(s);
    l.SetItemIndex(1);
    EXPECT_EQ(Dump(l), "a b* c");
    l.SetSelected(2, true);
    EXPECT_EQ(Dump(l), "a b c*");
    EXPECT_EQ(l.ItemIndex(), 2);
    l.SetSelected(2, false);
    EXPECT_EQ(l.ItemIndex(), -1);
    EXPECT_EQ(l.SelCount(), 0);
    // Unlike Selected and SetSelected, which throw on a bad index, SetItemIndex takes 7 in a list
    // of three as "no item".
    l.SetItemIndex(7);
    EXPECT_EQ(l.ItemIndex(), -1) << "out of range: none";
    // Leaving multiple selection keeps only the focused item selected.
    l.SetMultiSelect(true);
    l.SelectAll();
    l.SetItemIndex(0);
    l.SetMultiSelect(false);
    EXPECT_EQ(Dump(l), "a* b c");
}

class GuiStdCtrls : public GuiFixture {
protected:
    // Gives the toolkit widget behind a control as the class the test expects. The result is null
    // if the widget is of another class or not there yet, so call it only after the form has been
    // shown.
    template <typename W> static W* Native(TWinControl* c) {
        return qobject_cast<W*>(c->WinImpl()->Native.data());
    }
};

TEST_F(GuiStdCtrls, ListWidgetMirrorsTheModelAndReportsTheUser) {
    auto* form = new TForm(&Root);
    auto* l = new TListBox(&Root);
    l->SetMultiSelect(true);
    for (const char* s : {"a.c", "Unbenannt1", "Größe.txt"}) l->Items()->Add(s);
    // The selection is made before any widget exists, so creating the window has to carry both the
    // items and their selected state over.
    l->SelectAll();
    l->SetParent(form);
    form->Show();
    auto* w = Native<QListWidget>(l);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(w->count(), 3);
    EXPECT_EQ(w->item(2)->text(), QString::fromUtf8("Größe.txt"));
    EXPECT_EQ(w->selectedItems().size(), 3);
    // Selecting all items set no ItemIndex, so the widget must not have a current item either.
    EXPECT_FALSE(w->currentIndex().isValid());
    // The model's changes reach the widget.
    l->SetSelected(0, false);
    // Adding an item must not disturb the selection in the widget: "Unbenannt1" stays selected and
    // the new fourth row comes in unselected.
    l->Items()->Add("neu");
    EXPECT_EQ(w->count(), 4);
    EXPECT_FALSE(w->item(0)->isSelected());
    EXPECT_TRUE(w->item(1)->isSelected());
    EXPECT_FALSE(w->item(3)->isSelected());
    // The user's changes reach the model.
    int changes = 0;
    l->OnSelectionChange = [&](TObject*) { ++changes; };
    w->item(1)->setSelected(false);
    w->item(3)->setSelected(true);
    EXPECT_EQ(Dump(*l), "a.c Unbenannt1 Größe.txt* neu*");
    // NoUpdate moves the current row without touching the selection, so this checks that the focus
    // alone reaches ItemIndex.
    w->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(l->ItemIndex(), 0);
    // One deselection, one selection and one move of the current row make at least three calls. It
    // is a lower bound, so a change may be reported more than once.
    EXPECT_GE(changes, 3);
    l->SetMultiSelect(false);
    EXPECT_EQ(w->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(GuiStdCtrls, LabelAndButtonShowTheirCaptions) {
    auto* form = new TForm(&Root);
    auto* label = new TLabel(&Root);
    label->SetCaption("Än&derung && mehr");
    label->SetParent(form);
    // The same kind of caption without a focus control: the single & is dropped and && becomes one
    // &, because the widget then shows the text as it is.
    auto* free = new TLabel(&Root);
    free->SetCaption("&Datei && mehr");
    free->SetParent(form);
    auto* list = new TListBox(&Root);
    list->SetParent(form);
    label->SetFocusControl(list);
    auto* b = new TButton(&Root);
    b->SetCaption("&Ja");
    b->SetParent(form);
    auto* hidden = new TButton(&Root);
    hidden->SetVisible(false);
    hidden->SetParent(form);
    form->Show();
    // With a control to focus the letter stays marked; without one it is plain text.
    EXPECT_EQ(Native<QLabel>(label)->text(), QString::fromUtf8("Än&derung && mehr"));
    EXPECT_EQ(Native<QLabel>(label)->buddy(), list->WinImpl()->Client.data());
    EXPECT_EQ(Native<QLabel>(free)->text(), QString("Datei & mehr"));
    EXPECT_EQ(Native<QPushButton>(b)->text(), QString("&Ja"));
    EXPECT_FALSE(hidden->HandleAllocated()) << "a hidden button makes no window";
    b->SetCaption("&Nein");
    EXPECT_EQ(Native<QPushButton>(b)->text(), QString("&Nein"));
    // Focusing the control focuses its widget.
    form->BringToFront();
    // The focus may arrive only after events have run, so the next line polls for it instead of
    // testing it at once.
    list->SetFocus();
    EXPECT_TRUE(WaitFor([&] { return list->Focused(); }));
    EXPECT_EQ(QApplication::focusWidget(), Native<QListWidget>(list));
}

TEST_F(GuiStdCtrls, ButtonsEndAModalFormWithTheirResult) {
    auto* dlg = new TForm(&Root);
    std::vector<std::string> clicks;
    // Makes one button of the dialog. Its handler logs the caption with the form's ModalResult at
    // the moment of the click, so "&Nein 7" shows that mrNo was already stored when OnClick ran.
    auto button = [&](const char* caption, int result, bool isDefault, bool isCancel) {
        auto* b = new TButton(&Root);
        b->SetCaption(caption);
        b->SetModalResult(result);
        b->SetDefault(isDefault);
        b->SetCancel(isCancel);
        b->SetParent(dlg);
        b->OnClick = [&clicks, caption, dlg](TObject*) {
            clicks.push_back(std::string(caption) + " " + std::to_string(dlg->ModalResult()));
        };
        return b;
    };
    TButton* yes = button("&Ja", mrYes, true, false);
    TButton* no = button("&Nein", mrNo, false, false);
    button("Abbrechen", mrCancel, false, true);
    no->SetLeft(80);
    // Runs the form modally while act plays the user; should act not end it,
    // the form ends with mrAbort after a while.
    auto runModal = [dlg](std::function<void()> act) {
        // Both timers must be started before ShowModal, which returns only when the form has
        // ended. As locals they die with the call, so a safety timer still pending cannot end the
        // next run. No test expects mrAbort, so a hanging dialog shows up as a failure.
        QTimer user, safety;
        user.setSingleShot(true);
        safety.setSingleShot(true);
        QObject::connect(&user, &QTimer::timeout, act);
        QObject::connect(&safety, &QTimer::timeout, [dlg] { dlg->SetModalResult(mrAbort); });
        user.start(10);
        safety.start(3000);
        return dlg->ShowModal();
    };
    EXPECT_EQ(runModal([&] { Native<QPushButton>(no)->click(); }), mrNo);
#ifdef KX_HAVE_QTTEST
    // Keys as the window system sends them (shortcuts first), to the
    // window's focused widget.
    auto key = [dlg](int k) {
        // Before any control has the focus, the window itself gets the key.
        QWidget* window = dlg->WinImpl()->Outer;
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key(k));
    };
    // The same form is shown modally again, so the mrNo of the run before must not survive into
    // this one.
    EXPECT_EQ(runModal([&] { key(Qt::Key_Return); }), mrYes) << "Enter presses the default button";
    EXPECT_EQ(runModal([&] { key(Qt::Key_Escape); }), mrCancel)
        << "Escape presses the cancel button";
    // Enter on another button that has the focus presses that one.
    EXPECT_EQ(runModal([&] {
                  // The focus is moved inside the modal loop, right before the key, so Enter has
                  // to prefer the focused button over "&Ja", which is still the default.
                  no->SetFocus();
                  key(Qt::Key_Return);
              }),
              mrNo);
    EXPECT_EQ(clicks, (std::vector<std::string>{"&Nein 7", "&Ja 6", "Abbrechen 2", "&Nein 7"}))
        << "the modal result is set before OnClick";
#else
    // Without Qt Test only the direct click on "&Nein" has run, so the log holds that one entry.
    EXPECT_EQ(clicks, (std::vector<std::string>{"&Nein 7"}));
    GTEST_SKIP() << "Enter and Escape need Qt Test to arrive as the window system sends them";
#endif
    (void)yes;
}

TEST_F(GuiStdCtrls, CheckBoxRadioGroupAndTabsMirrorTheModelAndReportTheUser) {
    auto* form = new TForm(&Root);
    auto* check = new TCheckBox(&Root);
    check->SetCaption("Mark&ieren");
    check->SetParent(form);
    auto* radio = new TRadioGroup(&Root);
    radio->SetCaption("R&ichtung");
    for (const char* s : {"&Vorwärts", "Rückwär&ts"}) radio->Items()->Add(s);
    radio->SetItemIndex(1);
    radio->SetParent(form);
    auto* tabs = new TTabControl(&Root);
    for (const char* s : {"S&uchen", "Ersetze&n"}) tabs->Tabs()->Add(s);
    tabs->SetParent(form);
    // Collects the events of all three controls in order. Comparing it once at the end also proves
    // which changes made no event.
    std::vector<std::string> log;
    check->OnClick = [&](TObject*) { log.push_back(check->Checked() ? "check on" : "check off"); };
    radio->OnClick = [&](TObject*) {
        log.push_back("radio " + std::to_string(radio->ItemIndex()));
    };
    tabs->OnChange = [&](TObject*) { log.push_back("tab " + std::to_string(tabs->TabIndex())); };
    form->Show();

    auto* cb = Native<QCheckBox>(check);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->text(), QString::fromUtf8("Mark&ieren"));
    cb->click(); // the user
    EXPECT_TRUE(check->Checked());
    check->SetChecked(false); // the program: the widget follows, OnClick runs as in a click
    EXPECT_FALSE(cb->isChecked());

    auto* group = Native<QGroupBox>(radio);
    ASSERT_NE(group, nullptr);
    auto buttons = group->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QString::fromUtf8("&Vorwärts"));
    // Index 1 was set before the window existed, so the button must come up checked.
    EXPECT_TRUE(buttons[1]->isChecked());
    buttons[0]->click();
    EXPECT_EQ(radio->ItemIndex(), 0);
    radio->SetItemIndex(1); // no OnClick
    EXPECT_TRUE(buttons[1]->isChecked());

    // The tab bar is looked up below the client widget, as it is a child there and not the widget
    // that stands for the control.
    auto* bar = tabs->WinImpl()->Client->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), TTabControl::kTabHeight);
    // TabIndex was never set: with tabs present the first one is the current one.
    EXPECT_EQ(tabs->TabIndex(), 0);
    ASSERT_EQ(bar->count(), 2);
    bar->setCurrentIndex(1); // as a click on the tab
    EXPECT_EQ(tabs->TabIndex(), 1);
    tabs->SetTabIndex(0); // no OnChange
    EXPECT_EQ(bar->currentIndex(), 0);
    // The click and SetChecked each logged a check entry. SetItemIndex(1) and SetTabIndex(0)
    // logged nothing, so a handler on those two hears only the user.
    EXPECT_EQ(log, (std::vector<std::string>{"check on", "check off", "radio 0", "tab 1"}));
}

TEST_F(GuiStdCtrls, EditAndComboBoxTextsAndTypedKeys) {
    auto* form = new TForm(&Root);
    auto* edit = new TEdit(&Root);
    edit->SetMaxLength(3);
    edit->SetParent(form);
    auto* combo = new TComboBox(&Root);
    combo->Items()->Add("Größe");
    // Set before OnChange is assigned, so this text leaves no entry in the log.
    combo->SetText("alt");
    combo->SetParent(form);
    std::vector<std::string> log;
    edit->OnChange = [&](TObject*) { log.push_back("edit " + edit->Text()); };
    combo->OnChange = [&](TObject*) { log.push_back("combo " + combo->Text()); };
    // The form previews typed characters; the field's OnKeyPress comes next.
    form->SetKeyPreview(true);
    // Setting the character to 0 swallows it. The form drops "x" before the field sees it, the
    // field drops "y", and so "axyb" arrives as "ab".
    form->OnKeyPress = [&](TObject*, char& k) {
        if (k == 'x') k = 0;
    };
    edit->OnKeyPress = [&](TObject*, char& k) {
        if (k == 'y') k = 0;
    };
    form->Show();

    auto* le = Native<QLineEdit>(edit);
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(le->maxLength(), 3);
    for (char c : std::string("axyb")) {
        // Each event has the same key code and differs only in its text, so the typed character
        // must be taken from the text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(le, &press);
    }
    EXPECT_EQ(edit->Text(), "ab");
    // A text set by the program also runs OnChange, which is where "edit neu" in the log comes
    // from.
    edit->SetText("neu");
    EXPECT_EQ(le->text(), QStringLiteral("neu"));

    auto* box = Native<QComboBox>(combo);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QString::fromUtf8("Größe"));
    EXPECT_EQ(box->currentText(), QStringLiteral("alt"));
    combo->Items()->Insert(0, "eins"); // the list follows, the text stays
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("alt"));
    // "Größe" has moved to index 1 because "eins" was inserted before it.
    box->setCurrentIndex(1); // the user picks an item
    EXPECT_EQ(combo->Text(), "Größe");
    EXPECT_EQ(log, (std::vector<std::string>{"edit a", "edit ab", "edit neu", "combo Größe"}));
}

// A paste is taken or refused as a whole: "3a" leaves "12" untouched instead of adding the 3.
// Digits that are too many are no reason to refuse: "12" and "345" give "12345", cut to "1234",
// and the call still returns true.
TEST(EditModel, NumbersOnlyAndTheCodePageOfDocumentTexts) {
    TEdit e;
    e.SetNumbersOnly(true);
    e.SetMaxLength(4);
    Clipboard()->SetAsText("12");
    EXPECT_TRUE(e.PasteFromClipboard());
    Clipboard()->SetAsText("3a");
    EXPECT_FALSE(e.PasteFromClipboard());
    Clipboard()->SetAsText("345");
    EXPECT_TRUE(e.PasteFromClipboard());
    EXPECT_EQ(e.Text(), "1234"); // cut at MaxLength
    // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
    // the "e" would become part of it.
    EXPECT_EQ(Cp1252ToUtf8("Gr\xF6\xDF"
                           "e \x80"),
              "Größe €");
    // The omega has no place in cp1252 and becomes a question mark, so this direction can lose
    // characters.
    EXPECT_EQ(Utf8ToCp1252("Größe € Ω"), "Gr\xF6\xDF"
                                         "e \x80 ?");
}

} // namespace
