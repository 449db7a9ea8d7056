// The File-New dialog ("Neu"): the document templates in a list, one of four
// view styles (kept in "FileNewDialog\ViewStyle"), and Ok for the selected
// template. The main window's "Neu..." shows it. RegisterFileNewDlg makes it
// the document manager's File-New dialog, which the start without a file
// would then show as well.
#pragma once

#include "dvvcl/DVDocManager.h"
#include "platform/gui/Forms.h"

namespace vcl {
class TAction;
class TButton;
class TListBox;
} // namespace vcl

namespace kestrix {

// The dialog's window.
class TFileNewForm : public vcl::TForm {
    VCL_DECLARE_CLASS(TFileNewForm, vcl::TForm)
public:
    explicit TFileNewForm(vcl::TComponent* AOwner = nullptr);
    vcl::TListBox* List() const { return FList; }
    vcl::TButton* OkButton() const { return FOk; }
    // "Große Symbole", "Kleine Symbole", "Liste", "Details" (tags 0 to 3).
    vcl::TAction* StyleAction(int Tag) const { return FStyles[Tag]; }
    int ViewStyle() const { return FViewStyle; }
    void SetViewStyle(int Tag);
    void UpdateOk();
    void OkClick();
    dv::TDocTemplate* Template() const { return FTemplate; }
    void SetTemplate(dv::TDocTemplate* t) { FTemplate = t; }

private:
    vcl::TListBox* FList = nullptr;
    vcl::TButton* FOk = nullptr;
    vcl::TAction* FStyles[4] = {};
    int FViewStyle = 0;
    dv::TDocTemplate* FTemplate = nullptr;
};

class TFileNewDialog : public dv::TCustomDVFileNewDialog {
    VCL_DECLARE_CLASS(TFileNewDialog, dv::TCustomDVFileNewDialog)
public:
    using TCustomDVFileNewDialog::TCustomDVFileNewDialog;
    bool Execute() override;
};

void RegisterFileNewDlg();

} // namespace kestrix
