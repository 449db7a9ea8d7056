/*
 * Creates the workspace form with its toolbar above a tree that takes the remaining space, docks
 * it, and publishes it through WorkspaceForm() from the start of the constructor until its
 * destruction.
 */
#include "kestrix/WorkspaceFrm.h"

#include "dvtoolbars/TBXToolbar.h"
#include "kestrix/MainFrm.h"
#include "platform/gui/ComCtrls.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TWorkspaceForm, vcl::TForm)

namespace {
TWorkspaceForm* gWorkspaceForm = nullptr;
}

TWorkspaceForm* WorkspaceForm() {
    return gWorkspaceForm;
}

TWorkspaceForm::TWorkspaceForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    gWorkspaceForm = this;
    SetName("WorkspaceForm");
    SetCaption("Arbeitsbereich");
    FToolbar = new dv::TTBXToolbar(this);
    FToolbar->SetName("WorkspaceToolbar");
    FToolbar->SetAlign(vcl::alTop);
    FToolbar->SetParent(this);
    FTree = new vcl::TTreeView(this);
    FTree->SetName("WorkspaceTree");
    FTree->SetAlign(vcl::alClient);
    FTree->SetParent(this);
    // Without a main form there is no panel to dock into, and DockIntoPanel gets nullptr for it.
    DockIntoPanel(*this, MainForm() ? MainForm()->WorkspacePanel() : nullptr);
}

TWorkspaceForm::~TWorkspaceForm() {
    if (gWorkspaceForm == this) gWorkspaceForm = nullptr;
}

} // namespace kestrix
