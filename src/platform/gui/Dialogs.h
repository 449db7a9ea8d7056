// Message boxes, file dialogs and modal forms through one injectable hook.
//
// Every message box, file dialog and modal ShowModal asks the installed
// TDialogResponder first; without one the real Qt dialogs run (German button
// texts). Tests install a TQueuedResponder that answers from a queue and
// records what was asked, so the document manager's dialogs are tested
// without a window.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/MessageBoxes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TCustomForm;

// The answer a box gives when it is closed without a choice (Escape): Cancel
// when it has one, No for Yes/No, else OK.
int DefaultMessageBoxAnswer(uint32_t Flags);
// The German button texts of a box, in order ("OK", "Abbrechen", "&Ja", "&Nein", ...).
std::vector<std::string> MessageBoxButtons(uint32_t Flags);

enum TOpenOption : uint8_t {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden,
};
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog;

// Answers the dialogs. Each call is one dialog shown once.
class TDialogResponder {
public:
    virtual ~TDialogResponder() = default;
    // Returns the button pressed (IDOK, IDYES, ...).
    virtual int MessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags) = 0;
    // Fills the dialog's FileName (and Files) and returns whether it was confirmed.
    virtual bool FileDialog(TOpenDialog& Dialog) = 0;
    // A modal form: returns its modal result (the form is not shown).
    virtual int ShowModal(TCustomForm& Form) = 0;
};

// Installs a responder (nullptr: the real dialogs) and returns the previous one.
TDialogResponder* SetDialogResponder(TDialogResponder* r);
TDialogResponder* DialogResponder();

// The platform's message box: through the responder, else a Qt box.
int ShowMessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags);

// The names a file dialog shows for a filter "Text (*.a;*.b)|*.a;*.b|...":
// "Text (*.a *.b)", each pattern once, also where the text already names its
// patterns.
std::vector<std::string> FilterDisplayNames(const std::string& Filter);

// The open dialog; TSaveDialog asks OnCanClose when the user confirms and
// keeps the dialog up while it refuses.
class TOpenDialog : public TComponent {
    VCL_DECLARE_CLASS(TOpenDialog, TComponent)
public:
    explicit TOpenDialog(TComponent* AOwner = nullptr);
    ~TOpenDialog() override;
    std::string FileName;
    // "Text|*.a;*.b|Text|*.c", as the original's filter strings.
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string Title;
    std::string DefaultExt;
    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
    int HelpContext = 0;
    TStringList* Files() { return &FFiles; }
    virtual bool IsSaveDialog() const { return false; }
    // Shows the dialog; true when confirmed (and accepted by OnCanClose).
    virtual bool Execute();
    // Runs OnCanClose (true when unassigned).
    bool CanClose();
    std::function<void(TObject* Sender, bool& CanClose)> OnCanClose;

private:
    TStringList FFiles;
};

class TSaveDialog : public TOpenDialog {
    VCL_DECLARE_CLASS(TSaveDialog, TOpenDialog)
public:
    using TOpenDialog::TOpenDialog;
    bool IsSaveDialog() const override { return true; }
};

// Test seam: answers dialogs from queues and records each request.
class TQueuedResponder : public TDialogResponder {
public:
    struct TBoxRecord {
        std::string Text;
        std::string Caption;
        uint32_t Flags;
        int Answer;
    };
    struct TFileAnswer {
        bool Confirmed = false;
        std::vector<std::string> Names; // the first is FileName
    };
    struct TFileRecord {
        bool Save;
        std::string Title;
        std::string Filter;
        std::string FileName; // as handed in
        TOpenOptions Options;
    };
    std::deque<int> BoxAnswers;          // empty: DefaultMessageBoxAnswer
    std::deque<TFileAnswer> FileAnswers; // empty: Cancel
    // Empty: the modal result OnShowModal left on the form (a button it
    // clicked), else mrCancel.
    std::deque<int> ModalAnswers;
    // Optional: runs on the form before ShowModal answers (to fill its
    // fields, or to press one of its buttons).
    std::function<void(TCustomForm&)> OnShowModal;
    std::vector<TBoxRecord> Boxes;
    std::vector<TFileRecord> FileDialogs;
    std::vector<std::string> ModalForms; // class names

    int MessageBox(std::string_view Text, std::string_view Caption, uint32_t Flags) override;
    bool FileDialog(TOpenDialog& Dialog) override;
    int ShowModal(TCustomForm& Form) override;
};

// Installs a responder for the lifetime of the guard.
class TResponderScope {
public:
    explicit TResponderScope(TDialogResponder* r) : FPrev(SetDialogResponder(r)) {}
    ~TResponderScope() { SetDialogResponder(FPrev); }
    TResponderScope(const TResponderScope&) = delete;
    TResponderScope& operator=(const TResponderScope&) = delete;

private:
    TDialogResponder* FPrev;
};

} // namespace vcl
