#include "kestrix/MainFrm.h"

#include "dvvcl/DVDocManager.h"
#include "platform/gui/Forms.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TMainForm, dv::TCustomDVForm)

namespace {

struct TMenuDef {
    const char* Name; // "" for a separator
    const char* Caption;
    vcl::TShortCut ShortCut;
    void (TMainForm::*Execute)();
};

// "&Datei" with the file actions this window offers so far.
const TMenuDef kFileMenu[] = {
    {"FileNew", "&Neu...", vcl::TShortCut(vcl::scCtrl | 'N'), &TMainForm::FileNewExecute},
    {"FileOpen", "Ö&ffnen...", vcl::TShortCut(vcl::scCtrl | 'O'), &TMainForm::FileOpenExecute},
    {"FileClose", "S&chließen", 0, &TMainForm::FileCloseExecute},
    {"", "-", 0, nullptr},
    {"FileSave", "&Speichern", vcl::TShortCut(vcl::scCtrl | 'S'), &TMainForm::FileSaveExecute},
    {"FileSaveAs", "Speichern &unter...", 0, &TMainForm::FileSaveAsExecute},
    {"", "-", 0, nullptr},
    {"FileApplicationExit", "Beenden", 0, &TMainForm::FileApplicationExitExecute},
};

} // namespace

TMainForm::TMainForm(vcl::TComponent* AOwner) : TCustomDVForm(AOwner) {
    SetFormStyle(vcl::fsMDIForm);
    SetName("MainForm");
    SetText("Kestrix");
    SetAcceptFiles(true);
    SetShowHint(true);
    SetBounds(0, 0, 749, 479);
    SetPosition(vcl::poScreenCenter);

    FMainMenu = new vcl::TMainMenu(this);
    auto* file = new vcl::TMenuItem(this);
    file->SetCaption("&Datei");
    FMainMenu->Items()->Add(file);
    for (const TMenuDef& d : kFileMenu) {
        auto* item = new vcl::TMenuItem(this);
        item->SetName(d.Name);
        item->SetCaption(d.Caption);
        item->SetShortCut(d.ShortCut);
        if (d.Execute) {
            auto exec = d.Execute;
            item->OnClick = [this, exec](vcl::TObject*) {
                vcl::Application()->Guard(this, [this, exec] { (this->*exec)(); });
            };
        }
        file->Add(item);
    }
    SetMenu(FMainMenu);
}

vcl::TMenuItem* TMainForm::FindAction(std::string_view Name) const {
    return dynamic_cast<vcl::TMenuItem*>(FindComponent(Name));
}

void TMainForm::FileNewExecute() {
    dv::DocManager().FileNew(nullptr);
}

void TMainForm::FileOpenExecute() {
    dv::DocManager().FileOpen(true, nullptr);
}

void TMainForm::FileCloseExecute() {
    if (dv::TCustomDocument* d = dv::DocManager().GetActiveDocument()) d->FileClose();
}

void TMainForm::FileSaveExecute() {
    if (dv::TCustomDocument* d = dv::DocManager().GetActiveDocument()) d->FileSave();
}

void TMainForm::FileSaveAsExecute() {
    if (dv::TCustomDocument* d = dv::DocManager().GetActiveDocument()) d->FileSaveAs();
}

void TMainForm::FileApplicationExitExecute() {
    Close();
}

} // namespace kestrix
