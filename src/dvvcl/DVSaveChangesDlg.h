// The save-changes dialog: the one question the document manager asks before
// it closes several modified documents. It lists their titles, all selected;
// "Ja" saves the ones left selected, "Nein" saves nothing, "Abbrechen" keeps
// everything open.
//
// The unit registers the dialog with the manager (RegisterDVSaveChangesDlg,
// called at start-up); until then the manager asks document by document.
#pragma once

#include "dvvcl/DVDocManager.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <vector>

namespace dv {

class TDVSaveChangesDialog : public vcl::TForm, public TDVSaveChangesDialogBase {
    VCL_DECLARE_CLASS(TDVSaveChangesDialog, vcl::TForm)
public:
    explicit TDVSaveChangesDialog(vcl::TComponent* AOwner = nullptr);

    // Adds a document's title to the list (once per document).
    void AddDocument(TCustomDocument* Document) override;
    // Shows the list with every item selected and none focused; returns
    // mrYes, mrNo or mrCancel.
    int ShowModal() override;
    // The documents selected when "Ja" was pressed, in list order.
    std::vector<TCustomDocument*> Selected() const override { return FSelected; }

    vcl::TLabel* Label() const { return FLabel; }
    vcl::TListBox* ListBox() const { return FListBox; }
    vcl::TButton* YesButton() const { return FYesButton; }
    vcl::TButton* NoButton() const { return FNoButton; }
    vcl::TButton* CancelButton() const { return FCancelButton; }
    vcl::TButton* HelpButton() const { return FHelpButton; }

private:
    void YesButtonClick(vcl::TObject* Sender);
    vcl::TLabel* FLabel;
    vcl::TListBox* FListBox;
    vcl::TButton* FYesButton;
    vcl::TButton* FNoButton;
    vcl::TButton* FCancelButton;
    vcl::TButton* FHelpButton;
    std::vector<TCustomDocument*> FSelected;
    bool FCollected = false;
};

// Registers TDVSaveChangesDialog as the manager's save-changes dialog.
void RegisterDVSaveChangesDlg();

} // namespace dv
