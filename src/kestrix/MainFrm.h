// The main window: an MDI parent that hosts the document frames, accepts
// dropped files, answers the single-instance channel and carries the "&Datei"
// menu. (The full window with toolbars, status bar and action lists comes
// later; the menu items stand in for their actions until then.)
#pragma once

#include "dvvcl/DVForms.h"

#include <string>

namespace vcl {
class TMainMenu;
class TMenuItem;
} // namespace vcl

#include <memory>

namespace dv {
class TDVPreferenceNode;
class TDVPreferenceChangeLink;
} // namespace dv

namespace kestrix {

// The main window's settings: "MainForm" (position, size, tabs, recent files,
// status bar, clock, theme, toolbars) and the string lists of "History Lists".
void RegisterMainFormPreferences(dv::TDVPreferenceNode& Root);

class TMainForm : public dv::TCustomDVForm {
    VCL_DECLARE_CLASS(TMainForm, dv::TCustomDVForm)
public:
    explicit TMainForm(vcl::TComponent* AOwner = nullptr);
    ~TMainForm() override;

    // The menu item of an action by its name ("FileNew", ...), or nullptr.
    vcl::TMenuItem* FindAction(std::string_view Name) const;

    void FileNewExecute();
    void FileOpenExecute();
    void FileCloseExecute();
    void FileSaveExecute();
    void FileSaveAsExecute();
    void FileApplicationExitExecute();

    // Applies a changed setting the window follows.
    void OptChange(dv::TDVPreferenceNode* Node);

private:
    vcl::TMainMenu* FMainMenu = nullptr;
    std::unique_ptr<dv::TDVPreferenceChangeLink> FPrefLink;
};

} // namespace kestrix
