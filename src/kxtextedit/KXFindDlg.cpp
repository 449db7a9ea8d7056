/*
 * Shows the find options as a modal dialog and hands user commands back to them. The registered
 * factory builds a dialog on the options, shows it on one of its two tabs, then runs the close
 * steps and frees it. Init copies the options into the controls. A click on a search or replace
 * button goes the other way: SetFindOptions stores the controls, the options fire their event, and
 * Init runs again, because the event may have changed the histories or the options. The dialog
 * keeps no copy of the settings apart from its controls, so edits not followed by such a click are
 * lost when it closes.
 */
#include "kxtextedit/KXFindDlg.h"

#include <memory>

namespace kx {

namespace {

constexpr int kTop = vcl::TTabControl::kTabHeight + 8; // below the tabs

// Owner and Parent differ on purpose: the dialog owns every control, while Parent is the panel or
// group it sits in, and L and T_ count from that parent's corner. The parent is set last, once
// name, bounds and caption are in place. An empty Caption skips SetCaption.
template <typename T>
T* Make(vcl::TComponent* Owner, vcl::TWinControl* Parent, const char* Name,
        std::string_view Caption, int L, int T_, int W, int H) {
    auto* c = new T(Owner);
    c->SetName(Name);
    c->SetBounds(L, T_, W, H);
    if (!Caption.empty()) c->SetCaption(Caption);
    c->SetParent(Parent);
    return c;
}

void SetItems(vcl::TStrings* Items, std::initializer_list<const char*> Texts) {
    for (const char* t : Texts) Items->Add(t);
}

// The history (document bytes) as the combo box shows it.
void CopyHistory(const vcl::TStrings& History, vcl::TStrings& Items) {
    // Between BeginUpdate and EndUpdate the refill counts as one change, however many entries the
    // history holds.
    Items.BeginUpdate();
    Items.Clear();
    for (int i = 0; i < History.Count(); ++i) Items.Add(vcl::Cp1252ToUtf8(History.Get(i)));
    Items.EndUpdate();
}

} // namespace

VCL_IMPLEMENT_CLASS(TKXFindDialog, vcl::TForm)

TKXFindDialog::TKXFindDialog(vcl::TComponent* AOwner, TKXFindOptions* Options)
    : TForm(AOwner), FOptions(Options ? Options : &FindOptions()) {
    SetName("KXFindDialog");
    SetCaption("Suchen und Ersetzen");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poMainFormCenter);
    SetBounds(0, 0, 502, 271);
    // DocFormKeyPress depends on this: with key preview the form gets Enter and Escape before the
    // focused control does.
    SetKeyPreview(true);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(11);

    TabControl1 = Make<vcl::TTabControl>(this, this, "TabControl1", "", 0, 0, 502, 271);
    TabControl1->SetAlign(vcl::alClient);
    TabControl1->SetHotTrack(true);
    SetItems(TabControl1->Tabs(), {"S&uchen", "Ersetze&n"});
    TabControl1->SetTabIndex(0);

    ButtonPanel = Make<vcl::TPanel>(this, TabControl1, "ButtonPanel", "", 378, kTop, 116, 132);
    SearchButton =
        Make<vcl::TButton>(this, ButtonPanel, "SearchButton", "&Weitersuchen", 8, 0, 100, 25);
    SearchButton->SetDefault(true);
    SearchButton->SetEnabled(false);
    // Both replace buttons sit in a panel of their own, so one SetVisible switches them together.
    // The close button lies below it at 104 (the panel ends at 32 + 64 = 96) and stays put when
    // the panel is hidden.
    ReplaceReplaceAllPanel =
        Make<vcl::TPanel>(this, ButtonPanel, "ReplaceReplaceAllPanel", "", 0, 32, 116, 64);
    ReplaceReplaceAllPanel->SetVisible(false);
    ReplaceButton = Make<vcl::TButton>(this, ReplaceReplaceAllPanel, "ReplaceButton", "&Ersetzen",
                                       8, 0, 100, 25);
    ReplaceAllButton = Make<vcl::TButton>(this, ReplaceReplaceAllPanel, "ReplaceAllButton",
                                          "&Alles Ersetzen", 8, 32, 100, 25);
    CloseButton =
        Make<vcl::TButton>(this, ButtonPanel, "CloseButton", "Schließen", 8, 104, 100, 25);
    CloseButton->SetCancel(true);

    SearchTextPanel = Make<vcl::TPanel>(this, TabControl1, "SearchTextPanel", "", 8, kTop, 365, 26);
    SearchTextLabel =
        Make<vcl::TLabel>(this, SearchTextPanel, "SearchTextLabel", "&Suchen nach:", 0, 3, 92, 17);
    FindTextComboBox =
        Make<vcl::TComboBox>(this, SearchTextPanel, "FindTextComboBox", "", 96, 0, 265, 21);
    SearchTextLabel->SetFocusControl(FindTextComboBox);
    ReplaceTextPanel =
        Make<vcl::TPanel>(this, TabControl1, "ReplaceTextPanel", "", 8, kTop + 28, 365, 26);
    ReplaceTextPanel->SetVisible(false);
    ReplaceTextLabel = Make<vcl::TLabel>(this, ReplaceTextPanel, "ReplaceTextLabel",
                                         "Ersetzen &durch:", 0, 3, 92, 17);
    ReplaceTextComboBox =
        Make<vcl::TComboBox>(this, ReplaceTextPanel, "ReplaceTextComboBox", "", 96, 0, 265, 21);
    ReplaceTextLabel->SetFocusControl(ReplaceTextComboBox);

    // The replace row ends at kTop + 28 + 26 = kTop + 54, which leaves a gap of 6 above the
    // groups. The room for that row is kept on the find tab too, so nothing moves when the tab
    // changes.
    const int groups = kTop + 60;
    OptionsGroupBox =
        Make<vcl::TGroupBox>(this, TabControl1, "OptionsGroupBox", "&Optionen", 8, groups, 240, 96);
    MatchCaseCheckBox = Make<vcl::TCheckBox>(this, OptionsGroupBox, "MatchCaseCheckBox",
                                             "Groß-/&Kleinschreibung beachten", 8, 18, 226, 17);
    WholeWordCheckBox = Make<vcl::TCheckBox>(this, OptionsGroupBox, "WholeWordCheckBox",
                                             "Nur &ganze Wörter", 8, 36, 226, 17);
    RegularExprCheckBox = Make<vcl::TCheckBox>(this, OptionsGroupBox, "RegularExprCheckBox",
                                               "&Reguläre Ausdrücke verwenden", 8, 54, 226, 17);
    SelectCheckBox =
        Make<vcl::TCheckBox>(this, OptionsGroupBox, "SelectCheckBox", "Mark&ieren", 8, 72, 226, 17);
    SelectCheckBox->OnClick = [this](vcl::TObject* s) { SelectCheckBoxClick(s); };

    StartRadioGroup = Make<vcl::TRadioGroup>(this, TabControl1, "StartRadioGroup", "Be&ginn", 256,
                                             groups, 116, 58);
    // The item order is part of the data: Init and SetFindOptions use the item index itself as the
    // option value, so here 0 is the caret and 1 the start of the text. The same holds for the
    // range and direction items below; reordering them would change what a choice means.
    SetItems(StartRadioGroup->Items(), {"Ab &Cursor", "Te&xtanfang"});
    RangeRadioGroup = Make<vcl::TRadioGroup>(this, TabControl1, "RangeRadioGroup", "&Bereich", 8,
                                             groups + 100, 240, 58);
    SetItems(RangeRadioGroup->Items(), {"&Gesamter Text", "&Markierter Text"});
    DirectionRadioGroup = Make<vcl::TRadioGroup>(this, TabControl1, "DirectionRadioGroup",
                                                 "R&ichtung", 256, groups + 62, 116, 58);
    SetItems(DirectionRadioGroup->Items(), {"&Vorwärts", "Rückwär&ts"});

    // These handlers are connected after all controls exist, so nothing set up above can run them
    // while a control they use, such as ReplaceTextPanel, is still nullptr.
    TabControl1->OnChange = [this](vcl::TObject* s) { TabControl1Change(s); };
    FindTextComboBox->OnChange = [this](vcl::TObject* s) { FindTextComboBoxChange(s); };
    SearchButton->OnClick = [this](vcl::TObject* s) { SearchButtonClick(s); };
    ReplaceButton->OnClick = [this](vcl::TObject* s) { ReplaceButtonClick(s); };
    ReplaceAllButton->OnClick = [this](vcl::TObject* s) { ReplaceAllButtonClick(s); };
    CloseButton->OnClick = [this](vcl::TObject* s) { CloseButtonClick(s); };
    OnKeyPress = [this](vcl::TObject* s, char& k) { DocFormKeyPress(s, k); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { DocFormClose(s, a); };
}

// The tab is chosen before Init, because Init calls TabControl1Change, which reads the tab index
// to show or hide the replace controls. DocFormShow is called directly, so the options'
// OnShowDialog runs before the modal loop starts.
int TKXFindDialog::ShowFind() {
    TabControl1->SetTabIndex(0);
    Init();
    DocFormShow(this);
    return ShowModal();
}

int TKXFindDialog::ShowReplace() {
    TabControl1->SetTabIndex(1);
    Init();
    DocFormShow(this);
    return ShowModal();
}

// Init calls this as well, before the form is on screen; the CanFocus test skips the focus change
// while the box cannot take it.
void TKXFindDialog::TabControl1Change(vcl::TObject*) {
    const bool replace = TabControl1->TabIndex() == 1;
    ReplaceTextPanel->SetVisible(replace);
    ReplaceReplaceAllPanel->SetVisible(replace);
    if (FindTextComboBox->CanFocus()) FindTextComboBox->SetFocus();
}

void TKXFindDialog::UpdateHistoryLists() {
    CopyHistory(*FOptions->FindHistory(), *FindTextComboBox->Items());
    CopyHistory(*FOptions->ReplaceHistory(), *ReplaceTextComboBox->Items());
}

// The replace buttons are switched even while their panel is hidden, so a change of tab needs no
// update here.
void TKXFindDialog::EnableSearchButtons() {
    const bool any = !FindTextComboBox->Text().empty();
    SearchButton->SetEnabled(any);
    ReplaceButton->SetEnabled(any);
    ReplaceAllButton->SetEnabled(any);
}

// The lists are refilled before the texts are set, so clearing the items cannot disturb the text
// shown. EnableSearchButtons is called explicitly and does not rely on SetText to fire the change
// event.
void TKXFindDialog::Init() {
    TabControl1Change(TabControl1);
    UpdateHistoryLists();
    FindTextComboBox->SetText(vcl::Cp1252ToUtf8(FOptions->FindText));
    ReplaceTextComboBox->SetText(vcl::Cp1252ToUtf8(FOptions->ReplaceText));
    EnableSearchButtons();
    const uint8_t o = FOptions->Options;
    MatchCaseCheckBox->SetChecked(o & foMatchCase);
    WholeWordCheckBox->SetChecked(o & foWholeWord);
    RegularExprCheckBox->SetChecked(o & foRegularExpr);
    SelectCheckBox->SetChecked(o & foSelect);
    RangeRadioGroup->SetItemIndex(FOptions->Range);
    DirectionRadioGroup->SetItemIndex(FOptions->Direction);
    StartRadioGroup->SetItemIndex(FOptions->Start);
    RangeRadioGroup->SetEnabled(!SelectCheckBox->Checked());
}

void TKXFindDialog::FindTextComboBoxChange(vcl::TObject*) {
    EnableSearchButtons();
}

// Replace All resets Range to the whole text when foSelect is set, so the range group is disabled
// while this box is checked.
void TKXFindDialog::SelectCheckBoxClick(vcl::TObject*) {
    RangeRadioGroup->SetEnabled(!SelectCheckBox->Checked());
}

// The option bits are rebuilt from 0, so a cleared box drops its bit: match case with regular
// expressions gives 1 | 4 = 5. Range is stored even while its group is disabled.
void TKXFindDialog::SetFindOptions() {
    FOptions->FindText = vcl::Utf8ToCp1252(FindTextComboBox->Text());
    FOptions->ReplaceText = vcl::Utf8ToCp1252(ReplaceTextComboBox->Text());
    uint8_t o = 0;
    if (MatchCaseCheckBox->Checked()) o |= foMatchCase;
    if (WholeWordCheckBox->Checked()) o |= foWholeWord;
    if (RegularExprCheckBox->Checked()) o |= foRegularExpr;
    if (SelectCheckBox->Checked()) o |= foSelect;
    FOptions->Options = o;
    // A group without a choice reads as its first item.
    auto index = [](vcl::TRadioGroup* g) { return uint8_t(std::max(g->ItemIndex(), 0)); };
    // Without the clamp in index, an item index of -1 would be stored as 255, which is no valid
    // choice.
    FOptions->Range = index(RangeRadioGroup);
    FOptions->Direction = index(DirectionRadioGroup);
    FOptions->Start = index(StartRadioGroup);
}

// The controls must be stored first, since the event's handler searches with the options and not
// with the controls. Init afterwards shows the history with the new text in it.
void TKXFindDialog::SearchButtonClick(vcl::TObject*) {
    SetFindOptions();
    FOptions->FindEvent();
    Init();
}

void TKXFindDialog::ReplaceButtonClick(vcl::TObject*) {
    SetFindOptions();
    FOptions->ReplaceEvent();
    Init();
}

// Here Init also shows a Range that the handler changed: Replace All sets it to 0 when there is no
// selection.
void TKXFindDialog::ReplaceAllButtonClick(vcl::TObject*) {
    SetFindOptions();
    FOptions->ReplaceAllEvent();
    Init();
}

// Enter searches on both tabs and never replaces. Setting Key to 0 marks the key as handled, also
// when the search text is empty and nothing is searched.
void TKXFindDialog::DocFormKeyPress(vcl::TObject*, char& Key) {
    if (Key == '\r') {
        if (!FindTextComboBox->Text().empty()) SearchButton->Click();
        Key = 0;
    } else if (Key == '\x1b') {
        CloseButton->Click();
        Key = 0;
    }
}

void TKXFindDialog::CloseButtonClick(vcl::TObject*) {
    Close();
}

void TKXFindDialog::DocFormShow(vcl::TObject*) {
    FOptions->ShowDialog();
}

// HideDialog has to come first, because ClearEvents drops the OnHideDialog handler it calls.
// ClearEvents also resets the options' Dialog, so they hold no pointer to a form about to be
// freed.
void TKXFindDialog::DocFormClose(vcl::TObject*, vcl::TCloseAction& Action) {
    Action = vcl::caFree;
    FOptions->HideDialog();
    FOptions->ClearEvents();
}

void RegisterKXFindDialog() {
    TKXFindOptions::SetDialogFactory([](TKXFindOptions& Options, bool Replace) {
        // One dialog at a time: a find command from inside the open dialog's
        // events shows no second one.
        if (Options.Dialog) return int(vcl::mrNone);
        // A modal form ends without its close event: the dialog's close
        // steps run here, and the dialog goes with this call.
        auto* dlg = vcl::NewObject<TKXFindDialog>(nullptr, &Options);
        // The guard runs on every way out, including an exception from a handler. On a normal
        // return the modal result is computed before the destructor frees the dialog. The action
        // value is there only because DocFormClose takes one.
        struct TFree {
            TKXFindDialog* D;
            ~TFree() {
                vcl::TCloseAction a = vcl::caFree;
                D->DocFormClose(D, a);
                vcl::Free(D);
            }
        } free{dlg};
        // Set before the dialog is shown, so the test at the top of this function sees it during
        // the modal loop.
        Options.Dialog = dlg;
        return Replace ? dlg->ShowReplace() : dlg->ShowFind();
    });
}

} // namespace kx
