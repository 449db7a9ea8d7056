#include "kestrix/MainFrm.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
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

using dv::pvtBoolean;
using dv::pvtInteger;
using dv::pvtString;

constexpr dv::TDVPreferenceDef kMainFormPreferences[] = {
    {"Top", pvtInteger, 10, nullptr},
    {"Left", pvtInteger, 10, nullptr},
    {"Width", pvtInteger, 300, nullptr},
    {"Height", pvtInteger, 400, nullptr},
    {"Maximized", pvtBoolean, 0, nullptr},
    {"ShowMDITab", pvtBoolean, 1, nullptr},
    {"MDITabPos", pvtInteger, 1, nullptr},
    {"ShowMRU", pvtBoolean, 1, nullptr},
    {"FileMRU", pvtString, 0, ""},
    {"WorkspaceMRU", pvtString, 0, ""},
    {"MaxFileMRU", pvtInteger, 5, nullptr},
    {"MaxWorkspaceMRU", pvtInteger, 5, nullptr},
    {"ShowStatusbar", pvtBoolean, 1, nullptr},
    {"ShowClock", pvtBoolean, 0, nullptr},
    // The desktop here always counts as "XP or later".
    {"Style", pvtString, 0, "Default"},
    {"Toolbars", pvtString, 0, ""},
};

constexpr dv::TDVPreferenceDef kHistoryPreferences[] = {
    {"Find", pvtString, 0, ""},
    {"Replace", pvtString, 0, ""},
};

} // namespace

void RegisterMainFormPreferences(dv::TDVPreferenceNode& Root) {
    RegisterPreferenceTable(Root, "MainForm", dv::pvtNone, dv::psLocalOnly, kMainFormPreferences);
    RegisterPreferenceTable(Root, "History Lists", dv::pvtNone, dv::psLocalOnly,
                            kHistoryPreferences);
}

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

    // The document manager's backup switch follows "Common\CreateBackupFiles".
    FPrefLink = std::make_unique<dv::TDVPreferenceChangeLink>();
    FPrefLink->OnChange = [this](dv::TDVPreferenceChangeLink*, dv::TDVPreferenceNode* n) {
        OptChange(n);
    };
    if (dv::TDVPreferenceNode* n =
            dv::DocManager().Preferences().Find("Common.CreateBackupFiles")) {
        n->RegisterChanges(FPrefLink.get());
        OptChange(n);
    }
}

TMainForm::~TMainForm() = default;

void TMainForm::OptChange(dv::TDVPreferenceNode* Node) {
    if (Node->Name() == "CreateBackupFiles" && Node->Parent() && Node->Parent()->Name() == "Common")
        dv::DocManager().SetCreateBackupFiles(Node->GetAsBoolean(dv::viValue));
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
