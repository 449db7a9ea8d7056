// The workspace window ("Arbeitsbereich"): a borderless window that docks
// itself into the main window's panel of the same name and fills it, with a
// small toolbar and a tree view. It has no behaviour of its own beyond being
// shown and hidden with its panel (ViewWorkspace).
#pragma once

#include "platform/gui/Forms.h"

namespace vcl {
class TTreeView;
}

namespace dv {
class TTBXToolbar;
}

namespace kestrix {

class TWorkspaceForm : public vcl::TForm {
    VCL_DECLARE_CLASS(TWorkspaceForm, vcl::TForm)
public:
    explicit TWorkspaceForm(vcl::TComponent* AOwner = nullptr);
    ~TWorkspaceForm() override;
    vcl::TTreeView* Tree() const { return FTree; }
    dv::TTBXToolbar* Toolbar() const { return FToolbar; }

private:
    dv::TTBXToolbar* FToolbar = nullptr;
    vcl::TTreeView* FTree = nullptr;
};

// The workspace window once created, or nullptr.
TWorkspaceForm* WorkspaceForm();

} // namespace kestrix
