#include "kestrix/FileNewDlg.h"

#include "dvtoolbars/TBXToolbar.h"
#include "dvvcl/DVDocTemplates.h"
#include "dvvcl/DVPreferences.h"
#include "kestrix/DialogSetup.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TFileNewForm, vcl::TForm)
VCL_IMPLEMENT_CLASS(TFileNewDialog, dv::TCustomDVFileNewDialog)

namespace {

dv::TDVPreferenceNode* ViewStylePref() {
    return dv::DocManager().Preferences().Find("FileNewDialog.ViewStyle");
}

} // namespace

TFileNewForm::TFileNewForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    SetUpDialog(*this, "FileNewDialog", "Neu", 440, 330);
    auto* label = new vcl::TLabel(this);
    label->SetCaption("Vorlagen:");
    label->SetBounds(8, 10, 100, 17);
    label->SetParent(this);

    auto* styles = new vcl::TActionList(this);
    auto* bar = new dv::TTBXToolbar(this);
    bar->SetBounds(330, 4, 102, dv::TTBXToolbar::kButtonSize + 2);
    bar->SetParent(this);
    auto* popup = new vcl::TPopupMenu(this);
    const char* captions[4] = {"Große Symbole", "Kleine Symbole", "Liste", "Details"};
    const char* icons[4] = {"view-list-icons", "view-list-compact", "view-list",
                            "view-list-details"};
    for (int tag = 0; tag < 4; ++tag) {
        auto* a = new vcl::TAction(this);
        a->SetCaption(captions[tag]);
        a->SetTag(tag);
        a->SetGroupIndex(1);
        a->OnExecute = [this, tag](vcl::TObject*) { SetViewStyle(tag); };
        styles->AddAction(a);
        FStyles[tag] = a;
        bar->AddAction(a, icons[tag]);
        auto* item = new vcl::TMenuItem(this);
        item->SetAction(a);
        popup->Items()->Add(item);
    }

    // The list shows "Name<Tab>Beschreibung" per template.
    FList = new vcl::TListBox(this);
    FList->SetName("ListView1");
    FList->SetBounds(8, 32, 424, 250);
    FList->SetParent(this);
    FList->SetPopupMenu(popup);
    FList->OnSelectionChange = [this](vcl::TObject*) { UpdateOk(); };
    FList->OnDblClick = [this](vcl::TObject*) {
        if (FList->ItemIndex() >= 0) OkClick();
    };
    if (TDocumentManagerEvents* ev = DocumentManagerEvents())
        for (int i = 0; i < ev->ComponentCount(); ++i)
            if (auto* t = dynamic_cast<dv::TDocTemplate*>(ev->Components(i)))
                FList->Items()->AddObject(t->FilterName() + "\t" + t->Description(), t);

    auto button = [this](const char* caption, int left, int result) {
        auto* b = new vcl::TButton(this);
        b->SetCaption(caption);
        b->SetBounds(left, 294, 77, 25);
        b->SetModalResult(result);
        b->SetParent(this);
        return b;
    };
    FOk = button("Ok", 189, vcl::mrNone);
    FOk->SetDefault(true);
    FOk->OnClick = [this](vcl::TObject*) { OkClick(); };
    button("Abbrechen", 272, vcl::mrCancel)->SetCancel(true);
    button("&Hilfe", 355, vcl::mrNone)->SetVisible(false);
    UpdateOk();

    int stored = 0;
    if (dv::TDVPreferenceNode* n = ViewStylePref()) stored = n->GetAsInteger(dv::viValue);
    FStyles[std::clamp(stored, 0, 3)]->Execute();
}

void TFileNewForm::SetViewStyle(int Tag) {
    // The list box of the platform shows one look; the choice is kept.
    FViewStyle = Tag;
    for (int i = 0; i < 4; ++i) FStyles[i]->SetChecked(i == Tag);
    if (dv::TDVPreferenceNode* n = ViewStylePref()) n->SetAsInteger(dv::viValue, Tag);
}

void TFileNewForm::UpdateOk() {
    FOk->SetEnabled(FList->ItemIndex() >= 0 && FList->Selected(FList->ItemIndex()));
}

void TFileNewForm::OkClick() {
    const int i = FList->ItemIndex();
    if (i < 0) return;
    auto* t = static_cast<dv::TDocTemplate*>(FList->Items()->GetObject(i));
    if (!CheckTemplateAvailable(t)) return;
    FTemplate = t;
    SetModalResult(vcl::mrOk);
}

bool TFileNewDialog::Execute() {
    TFileNewForm form(nullptr);
    form.SetTemplate(GetTemplate());
    const bool ok = form.ShowModal() == vcl::mrOk && form.Template();
    if (ok) SetTemplate(form.Template());
    return ok;
}

void RegisterFileNewDlg() {
    dv::RegisterFileNewDialog(TFileNewDialog::StaticClass());
}

} // namespace kestrix
