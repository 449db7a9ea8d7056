// The File-New dialog ("Neu"): the document templates in a list view with
// their icons and descriptions, one of four view styles (kept in
// "FileNewDialog\ViewStyle"), and Ok for the selected template.
// RegisterFileNewDlg makes it the document manager's File-New dialog: "Neu..."
// and the start without a file show it (Cancel there leaves the editor
// running without a document).
#pragma once

#include "dvvcl/DVDocManager.h"
#include "platform/gui/Forms.h"

namespace vcl {
class TAction;
class TButton;
class TImageList;
class TListView;
} // namespace vcl

namespace kestrix {

// The dialog's window.
class TFileNewForm : public vcl::TForm {
    VCL_DECLARE_CLASS(TFileNewForm, vcl::TForm)
public:
    explicit TFileNewForm(vcl::TComponent* AOwner = nullptr);
    vcl::TListView* List() const { return FList; }
    vcl::TImageList* SmallImages() const { return FSmallImages; }
    vcl::TImageList* LargeImages() const { return FLargeImages; }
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
    vcl::TListView* FList = nullptr;
    vcl::TImageList* FSmallImages = nullptr;
    vcl::TImageList* FLargeImages = nullptr;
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

// "FileNewDialog\ViewStyle" (0 large icons, 1 small icons, 2 list, 3 details).
void RegisterFileNewDialogPreferences(dv::TDVPreferenceNode& Root);
// Makes the dialog the document manager's File-New dialog (after its
// setting is registered).
void RegisterFileNewDlg();

} // namespace kestrix
