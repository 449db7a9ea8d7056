// The window list ("Fenster"): every document window of the main window with
// its document's title and file name; activate, save or close the selected
// ones.
#pragma once

#include "platform/gui/Forms.h"

namespace vcl {
class TButton;
class TListView;
} // namespace vcl

namespace kestrix {

class TDVWindowsDialog : public vcl::TForm {
    VCL_DECLARE_CLASS(TDVWindowsDialog, vcl::TForm)
public:
    explicit TDVWindowsDialog(vcl::TComponent* AOwner = nullptr);
    vcl::TListView* List() const { return FList; }
    vcl::TButton* ActivateButton() const { return FActivate; }
    vcl::TButton* SaveButton() const { return FSave; }
    vcl::TButton* CloseWindowsButton() const { return FCloseWindows; }
    // The three action buttons follow whether an entry is selected.
    void UpdateButtons();
    void ActivateClick();
    void SaveClick();
    void CloseWindowsClick();

private:
    vcl::TListView* FList = nullptr;
    vcl::TButton* FActivate = nullptr;
    vcl::TButton* FSave = nullptr;
    vcl::TButton* FCloseWindows = nullptr;
};

} // namespace kestrix
