/*
 * Asks which of several documents to save before they are closed. The caller fills the list with
 * AddDocument and then calls ShowModal, which preselects every entry and leaves the chosen
 * documents in FSelected when the answer is yes. The list holds plain pointers, so the documents
 * must outlive the dialog's use of them.
 */
#include "dvvcl/DVSaveChangesDlg.h"

namespace dv {

VCL_IMPLEMENT_CLASS(TDVSaveChangesDialog, vcl::TForm)

TDVSaveChangesDialog::TDVSaveChangesDialog(vcl::TComponent* AOwner) : TForm(AOwner) {
    SetName("DVSaveChangesDialog");
    SetBorderStyle(vcl::bsDialog);
    SetPosition(vcl::poMainFormCenter);
    SetBounds(0, 0, 353, 211);
    SetCaption(DocManager().Title());

    FLabel = new vcl::TLabel(this);
    FLabel->SetName("Label1");
    FLabel->SetBounds(8, 8, 337, 17); // above the buttons too: the text is long
    FLabel->SetCaption("Än&derung in folgenden Dokumenten speichern?");
    FLabel->SetParent(this);

    FListBox = new vcl::TListBox(this);
    FListBox->SetName("ListBox1");
    FListBox->SetBounds(8, 28, 250, 175);
    FListBox->SetMultiSelect(true);
    FListBox->SetParent(this);
    // The label's access key, Alt+D, moves the focus to the list.
    FLabel->SetFocusControl(FListBox);

    auto button = [this](const char* name, const char* caption, int top, int result) {
        auto* b = new vcl::TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetBounds(268, top, 77, 25);
        b->SetModalResult(result);
        b->SetParent(this);
        return b;
    };
    FYesButton = button("YesButton", "&Ja", 28, vcl::mrYes);
    FYesButton->SetDefault(true);
    FYesButton->OnClick = [this](vcl::TObject* s) { YesButtonClick(s); };
    FNoButton = button("NoButton", "&Nein", 60, vcl::mrNo);
    FCancelButton = button("CancelButton", "Abbrechen", 92, vcl::mrCancel);
    FCancelButton->SetCancel(true);
    // mrNone would leave the dialog open on a click, unlike the three results above, which end it.
    FHelpButton = button("HelpButton", "&Hilfe", 178, vcl::mrNone);
    FHelpButton->SetEnabled(false);
    FHelpButton->SetVisible(false);

    // The list would make its first item the focused one on taking the focus;
    // the default button takes it instead, so Enter saves everything.
    OnShow = [this](vcl::TObject*) { FYesButton->SetFocus(); };
}

void TDVSaveChangesDialog::AddDocument(TCustomDocument* Document) {
    // Null and documents already listed are skipped, so none is collected twice.
    if (!Document || FListBox->Items()->IndexOfObject(Document) >= 0) return;
    FListBox->Items()->AddObject(Document->Title(), Document);
}

int TDVSaveChangesDialog::ShowModal() {
    // Clears the result of an earlier showing, so after a no or a cancel FSelected is empty.
    FSelected.clear();
    FCollected = false;
    FListBox->SelectAll();
    // Comes after SelectAll, which works on the entries present now; no entry is left as the
    // current one.
    FListBox->SetItemIndex(-1);
    int r = TForm::ShowModal();
    // A dialog hook may answer "Ja" without pressing the button.
    if (r == vcl::mrYes && !FCollected) YesButtonClick(FYesButton);
    return r;
}

void TDVSaveChangesDialog::YesButtonClick(vcl::TObject*) {
    FSelected.clear();
    for (int i = 0; i < FListBox->Count(); ++i)
        if (FListBox->Selected(i))
            FSelected.push_back(static_cast<TCustomDocument*>(FListBox->Items()->GetObject(i)));
    // Tells a yes with nothing selected from a yes whose handler never ran; FSelected is empty in
    // both cases.
    FCollected = true;
}

// Hands over the class, not an instance; must run before the dialog is first needed.
void RegisterDVSaveChangesDlg() {
    RegisterSaveChangesDialog(TDVSaveChangesDialog::StaticClass());
}

} // namespace dv
