// The find and replace dialog: two tabs over one set of controls that edit
// the find options (search and replacement texts with their histories, the
// option boxes, start, range and direction) and fire the options' find,
// replace and replace-all events while the dialog stays open.
//
// The dialog talks only to its TKXFindOptions (the global FindOptions unless
// a test hands in another); the view that opened it hears the events it set
// on the options (TKXFindOptions::BindTarget). RegisterKXFindDialog makes
// ExecuteFind / ExecuteReplace show this dialog.
//
// The texts in the combo boxes are UTF-8 like every control text; the
// options hold document bytes (Windows-1252), converted here.
#pragma once

#include "kxtextedit/KXFindOpts.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

namespace kx {

class TKXFindDialog : public vcl::TForm {
    VCL_DECLARE_CLASS(TKXFindDialog, vcl::TForm)
public:
    explicit TKXFindDialog(vcl::TComponent* AOwner = nullptr, TKXFindOptions* Options = nullptr);

    // Select the find / replace tab, Init, show modally; the modal result.
    int ShowFind();
    int ShowReplace();
    // Controls from the options.
    void Init();
    // Options from the controls.
    void SetFindOptions();
    void UpdateHistoryLists();

    // Event handlers, named after the controls.
    void DocFormKeyPress(vcl::TObject* Sender, char& Key);
    void FindTextComboBoxChange(vcl::TObject* Sender);
    void TabControl1Change(vcl::TObject* Sender);
    void DocFormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void CloseButtonClick(vcl::TObject* Sender);
    void DocFormShow(vcl::TObject* Sender);
    void SelectCheckBoxClick(vcl::TObject* Sender);
    void SearchButtonClick(vcl::TObject* Sender);
    void ReplaceButtonClick(vcl::TObject* Sender);
    void ReplaceAllButtonClick(vcl::TObject* Sender);

    TKXFindOptions& Options() const { return *FOptions; }
    vcl::TTabControl* TabControl1 = nullptr;
    vcl::TPanel* ButtonPanel = nullptr;
    vcl::TButton* SearchButton = nullptr;
    vcl::TPanel* ReplaceReplaceAllPanel = nullptr;
    vcl::TButton* ReplaceButton = nullptr;
    vcl::TButton* ReplaceAllButton = nullptr;
    vcl::TButton* CloseButton = nullptr;
    vcl::TPanel* SearchTextPanel = nullptr;
    vcl::TLabel* SearchTextLabel = nullptr;
    vcl::TComboBox* FindTextComboBox = nullptr;
    vcl::TPanel* ReplaceTextPanel = nullptr;
    vcl::TLabel* ReplaceTextLabel = nullptr;
    vcl::TComboBox* ReplaceTextComboBox = nullptr;
    vcl::TGroupBox* OptionsGroupBox = nullptr;
    vcl::TCheckBox* MatchCaseCheckBox = nullptr;
    vcl::TCheckBox* WholeWordCheckBox = nullptr;
    vcl::TCheckBox* RegularExprCheckBox = nullptr;
    vcl::TCheckBox* SelectCheckBox = nullptr;
    vcl::TRadioGroup* StartRadioGroup = nullptr;
    vcl::TRadioGroup* RangeRadioGroup = nullptr;
    vcl::TRadioGroup* DirectionRadioGroup = nullptr;

private:
    // The three buttons that need a search text.
    void EnableSearchButtons();
    TKXFindOptions* FOptions;
};

// Makes TKXFindOptions::ExecuteFind / ExecuteReplace create this dialog,
// store it in the options' Dialog, show it and free it when it closes.
void RegisterKXFindDialog();

} // namespace kx
