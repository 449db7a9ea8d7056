#include "kestrix/DVWindowsDlg.h"

#include "dvvcl/DVDocuments.h"
#include "dvvcl/DVForms.h"
#include "kestrix/DialogSetup.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TDVWindowsDialog, vcl::TForm)

TDVWindowsDialog::TDVWindowsDialog(vcl::TComponent* AOwner) : TForm(AOwner) {
    SetUpDialog(*this, "DVWindowsDialog", "Fenster", 470, 260);
    FList = new vcl::TListBox(this);
    FList->SetName("ListView1");
    FList->SetBounds(8, 8, 350, 244);
    FList->SetMultiSelect(true);
    FList->SetParent(this);
    FList->OnSelectionChange = [this](vcl::TObject*) { UpdateButtons(); };
    auto button = [this](const char* name, const char* caption, int top, int result) {
        auto* b = new vcl::TButton(this);
        b->SetName(name);
        b->SetCaption(caption);
        b->SetBounds(366, top, 96, 25);
        b->SetModalResult(result);
        b->SetParent(this);
        return b;
    };
    FActivate = button("ActivateButton", "&Aktivieren", 8, vcl::mrNone);
    FActivate->SetDefault(true);
    FActivate->OnClick = [this](vcl::TObject*) { ActivateClick(); };
    FSave = button("SaveButton", "Speichern", 40, vcl::mrNone);
    FSave->OnClick = [this](vcl::TObject*) { SaveClick(); };
    FCloseWindows = button("CloseWindowsButton", "Fenster schließen", 72, vcl::mrNone);
    FCloseWindows->OnClick = [this](vcl::TObject*) { CloseWindowsClick(); };
    button("CloseButton", "Schließen", 104, vcl::mrCancel)->SetCancel(true);
    button("HelpButton", "Hilfe", 227, vcl::mrNone)->SetVisible(false);

    // One entry per document window, sorted by its text: the document's
    // title and file name for a frame, else the window's caption.
    vcl::TCustomForm* main = vcl::Application()->MainForm();
    std::vector<std::pair<std::string, vcl::TCustomForm*>> entries;
    if (main && main->FormStyle() == vcl::fsMDIForm)
        for (int i = 0; i < main->MDIChildCount(); ++i) {
            vcl::TCustomForm* f = main->MDIChildren(i);
            std::string text = f->Caption();
            if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(f))
                if (dv::TCustomDocument* d = frame->GetActiveDocument())
                    text = d->Title() + "\t" + d->Filename();
            entries.push_back({text, f});
        }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, form] : entries) {
        FList->Items()->AddObject(text, form);
        if (main && form == main->ActiveMDIChild()) FList->SetSelected(FList->Count() - 1, true);
    }
    UpdateButtons();
}

void TDVWindowsDialog::UpdateButtons() {
    const bool any = FList->SelCount() > 0;
    for (vcl::TButton* b : {FActivate, FSave, FCloseWindows}) b->SetEnabled(any);
}

namespace {

std::vector<vcl::TCustomForm*> SelectedForms(vcl::TListBox* List) {
    std::vector<vcl::TCustomForm*> r;
    for (int i = 0; i < List->Count(); ++i)
        if (List->Selected(i))
            r.push_back(static_cast<vcl::TCustomForm*>(List->Items()->GetObject(i)));
    return r;
}

} // namespace

void TDVWindowsDialog::ActivateClick() {
    std::vector<vcl::TCustomForm*> sel = SelectedForms(FList);
    if (sel.empty()) return;
    if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(sel.front()))
        frame->ShowFrame();
    else
        sel.front()->Show();
    SetModalResult(vcl::mrOk);
}

void TDVWindowsDialog::SaveClick() {
    for (vcl::TCustomForm* f : SelectedForms(FList))
        if (auto* frame = dynamic_cast<dv::TCustomDVForm*>(f))
            if (dv::TCustomDocument* d = frame->GetActiveDocument()) d->FileSave();
}

void TDVWindowsDialog::CloseWindowsClick() {
    for (vcl::TCustomForm* f : SelectedForms(FList)) f->Close();
    for (int i = FList->Count() - 1; i >= 0; --i)
        if (FList->Selected(i)) FList->Items()->Delete(i);
    UpdateButtons();
}

} // namespace kestrix
