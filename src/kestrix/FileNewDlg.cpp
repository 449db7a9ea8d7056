/*
 * Shows the document templates in a list view and returns the chosen one to the document manager.
 * The form's constructor stores a template pointer with each list item, OkClick reads it back and
 * ends the modal loop, and Execute copies it into the dialog object. The view style takes another
 * path: four shared actions call SetViewStyle, which updates the list, the check marks and the
 * stored setting. Without a registered setting the form still works and starts with style 0.
 */
#include "kestrix/FileNewDlg.h"

#include "dvtoolbars/TBXToolbar.h"
#include "dvvcl/DVDocTemplates.h"
#include "dvvcl/DVPreferences.h"
#include "kestrix/DialogSetup.h"
#include "kestrix/DocManEvents.h"
#include "kestrix/MainFrm.h"
#include "kestrix/TemplateIcons.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TFileNewForm, vcl::TForm)
VCL_IMPLEMENT_CLASS(TFileNewDialog, dv::TCustomDVFileNewDialog)

namespace {

constexpr dv::TDVPreferenceDef kFileNewDialogPreferences[] = {
    {"ViewStyle", dv::pvtInteger, 0, nullptr},
};

// Null when the setting is not registered; both callers test for that and go on without storing.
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
    // The tag serves as array index, as TViewStyle value and as the stored number, so the order of
    // the captions and icons must match the style values.
    for (int tag = 0; tag < 4; ++tag) {
        auto* a = new vcl::TAction(this);
        a->SetCaption(captions[tag]);
        a->SetTag(tag);
        a->SetGroupIndex(1);
        // The tag is captured by value, so each action keeps its own number after the loop has
        // moved on.
        a->OnExecute = [this, tag](vcl::TObject*) { SetViewStyle(tag); };
        styles->AddAction(a);
        FStyles[tag] = a;
        // Toolbar button and popup item share one action, so a check mark set on the action stands
        // for both.
        bar->AddAction(a, icons[tag]);
        auto* item = new vcl::TMenuItem(this);
        item->SetAction(a);
        popup->Items()->Add(item);
    }

    FSmallImages = new vcl::TImageList(this);
    FSmallImages->SetSize(16, 16);
    FLargeImages = new vcl::TImageList(this);
    FLargeImages->SetSize(32, 32);
    FList = new vcl::TListView(this);
    FList->SetName("ListView1");
    FList->SetBounds(8, 32, 424, 250);
    FList->AddColumn("Name", 150);
    FList->AddColumn("Beschreibung", 200);
    FList->SetSmallImages(FSmallImages);
    FList->SetLargeImages(FLargeImages);
    FList->SetPopupMenu(popup);
    FList->OnSelectItem = [this](vcl::TObject*) { UpdateOk(); };
    // A double-click beside the items has no selection and is ignored. Otherwise it goes through
    // the Ok button, so the availability check applies here too.
    FList->OnDblClick = [this](vcl::TObject*) {
        if (FList->SelectedIndex() >= 0) FOk->Click();
    };
    // One entry per template of the application, in its order: the web
    // browser template too, which is not registered with the manager (its
    // name is empty), so that choosing it can say it is not available yet.
    if (TDocumentManagerEvents* ev = DocumentManagerEvents())
        for (int i = 0; i < ev->ComponentCount(); ++i)
            if (auto* t = dynamic_cast<dv::TDocTemplate*>(ev->Components(i))) {
                vcl::TBitmap small, large;
                TemplateIcon(*t, 16, small);
                TemplateIcon(*t, 32, large);
                // The item carries one image index for both sizes. Small and large pictures must
                // therefore be added in pairs, or the two image lists drift apart.
                const int image = FSmallImages->Add(small);
                FLargeImages->Add(large);
                FList->AddItem(t->FilterName(), {t->Description()}, image, t);
            }
    FList->SetParent(this);

    auto button = [this](const char* caption, int left, int result) {
        auto* b = new vcl::TButton(this);
        b->SetCaption(caption);
        b->SetBounds(left, 294, 77, 25);
        b->SetModalResult(result);
        b->SetParent(this);
        return b;
    };
    // Ok has no modal result of its own, so a click does not close the form by itself. OkClick
    // sets mrOk once the template has been accepted.
    FOk = button("Ok", 189, vcl::mrNone);
    FOk->SetDefault(true);
    FOk->OnClick = [this](vcl::TObject*) { OkClick(); };
    button("Abbrechen", 272, vcl::mrCancel)->SetCancel(true);
    button("&Hilfe", 355, vcl::mrNone)->SetVisible(false);
    UpdateOk();

    int stored = 0;
    if (dv::TDVPreferenceNode* n = ViewStylePref()) stored = n->GetAsInteger(dv::viValue);
    // A stored number outside the range is pulled in: 7 becomes 3 and -1 becomes 0. Executing the
    // action runs SetViewStyle, which also writes the corrected number back. It has to come after
    // the list and all four actions exist.
    FStyles[std::clamp(stored, 0, 3)]->Execute();
}

void TFileNewForm::SetViewStyle(int Tag) {
    FViewStyle = Tag;
    FList->SetViewStyle(vcl::TViewStyle(Tag));
    for (int i = 0; i < 4; ++i) FStyles[i]->SetChecked(i == Tag);
    if (dv::TDVPreferenceNode* n = ViewStylePref()) n->SetAsInteger(dv::viValue, Tag);
}

void TFileNewForm::UpdateOk() {
    FOk->SetEnabled(FList->SelectedIndex() >= 0);
}

void TFileNewForm::OkClick() {
    const int i = FList->SelectedIndex();
    if (i < 0) return;
    // The item data is the TDocTemplate pointer the constructor passed to AddItem, so the cast
    // returns to the same type.
    auto* t = static_cast<dv::TDocTemplate*>(FList->Items(i).Data);
    // On refusal the form stays open with its selection, and another template can be chosen.
    if (!CheckTemplateAvailable(t)) return;
    FTemplate = t;
    SetModalResult(vcl::mrOk);
}

// The current template is set on the form first and is replaced by an accepted choice. On Cancel,
// or with no template, the dialog's own template stays as it was. The form lives on the stack,
// while the templates belong to the event module and outlast it.
bool TFileNewDialog::Execute() {
    TFileNewForm form(nullptr);
    form.SetTemplate(GetTemplate());
    const bool ok = form.ShowModal() == vcl::mrOk && form.Template();
    if (ok) SetTemplate(form.Template());
    return ok;
}

void RegisterFileNewDialogPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "FileNewDialog", dv::pvtString, dv::psLocalOnly,
                            kFileNewDialogPreferences);
}

void RegisterFileNewDlg() {
    dv::RegisterFileNewDialog(TFileNewDialog::StaticClass());
}

} // namespace kestrix
