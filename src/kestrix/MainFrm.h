// The main window: an MDI parent that hosts the document frames, accepts
// dropped files and answers the single-instance channel. It carries the
// seven menus, the main and the editor action lists (the editor's keys in a
// text view are these actions, running their commands on the active view), the status bar with its
// message label, editor panels, clock and spacer, and keeps its bounds in "MainForm".
//
// The docks along the four edges hold the toolbars and the two dockable
// panels, "Ausgabe" (bottom, for the output window) and "Arbeitsbereich"
// (left, for the workspace window); ViewOutput and ViewWorkspace show and
// hide them. Where every toolbar and panel is, whether it is shown and a
// panel's docked size are kept in MainForm\Toolbars.
//
// Pieces whose units come later (external tools, printing, the preferences
// dialog, the web browser) have their actions and menu entries here, disabled.
#pragma once

#include "dvvcl/DVActions.h"
#include "dvvcl/DVForms.h"
#include "kxtextedit/KXCmds.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
class TComboBox;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TTimer;
} // namespace vcl

namespace dv {
class TDVPreferenceNode;
class TDVPreferenceChangeLink;
class TTBXStatusBar;
struct TTBXStatusPanel;
class TTBXDock;
class TTBXToolbar;
class TTBXDockablePanel;
class TDocTemplate;
class TDVTBXMRUList;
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

    // An action of the main, editor or web action list by its name, or nullptr.
    dv::TDVAction* FindAction(std::string_view Name) const;
    dv::TDVActionList* MainActionList() const { return FMainActionList; }
    dv::TDVActionList* EditorActionList() const { return FEditorActionList; }
    dv::TDVActionList* WebActionList() const { return FWebActionList; }
    vcl::TMainMenu* MainMenu() const { return FMainMenu; }
    // A top-level menu by its caption ("&Datei"), or nullptr.
    vcl::TMenuItem* FindMenu(std::string_view Caption) const;

    // ---- toolbars, docks and panels
    dv::TTBXDock* TopDock() const { return FTopDock; }
    dv::TTBXDock* BottomDock() const { return FBottomDock; }
    dv::TTBXDock* LeftDock() const { return FLeftDock; }
    dv::TTBXDock* RightDock() const { return FRightDock; }
    // "Ausgabe" and "Arbeitsbereich".
    dv::TTBXDockablePanel* OutputPanel() const { return FOutputPanel; }
    dv::TTBXDockablePanel* WorkspacePanel() const { return FWorkspacePanel; }
    // The toolbars in the order they were made.
    const std::vector<dv::TTBXToolbar*>& Toolbars() const { return FToolbars; }
    // A toolbar by its caption ("Standard"), or nullptr.
    dv::TTBXToolbar* FindToolbar(std::string_view Caption) const;
    // Loads the toolbar layout from MainForm\Toolbars (SaveToolbars writes
    // it there when the window goes).
    void SetToolbars();
    void SaveToolbars();
    // Checks the toolbars submenu's entries of the visible toolbars.
    void UpdateToolbarsMenu();
    vcl::TMenuItem* ToolbarsMenu() const { return FToolbarsMenu; }
    // The File-New drop-down's menu: one entry per document template.
    vcl::TPopupMenu* FileNewPopup() const { return FFileNewPopup; }
    // The undo (or redo) drop-down's menu, filled from the active view.
    vcl::TPopupMenu* UndoPopup(bool Redo) const { return Redo ? FRedoPopup : FUndoPopup; }
    void FillUndoPopup(bool Redo);
    // The drop-down's label for entry Index: "Rückgängig 3 Aktionen".
    static std::string UndoLabel(bool Redo, int Index);
    vcl::TComboBox* SearchBox() const { return FSearchBox; }
    // Accepting a text in the search box.
    void SearchBoxAccept(const std::string& Text);
    void FileNewWithTemplate(dv::TDocTemplate* Template);
    // Opens a web address in the web browser document kind.
    void NewBrowserForm(const std::string& URL);

    // ---- recent files
    dv::TDVTBXMRUList* MRUList() const { return FMRUList; }
    // The menu entries of the recent files, in list order.
    std::vector<vcl::TMenuItem*> MRUMenuItems() const;
    // A click on recent-files entry Index.
    void MRUClick(int Index);
    // The window menu's entries of the document windows ("&1 a.c"), the
    // active one checked; rebuilt when the windows changed.
    void UpdateWindowList();
    const std::vector<vcl::TMenuItem*>& WindowMenuItems() const { return FWindowItems; }

    // ---- status bar
    dv::TTBXStatusBar* StatusBar() const { return FStatusBar; }
    dv::TTBXStatusPanel* MessagePanel() const { return FMessagePanel; }
    dv::TTBXStatusPanel* ClockPanel() const { return FClockPanel; }
    dv::TTBXStatusPanel* SpacerPanel() const { return FSpacerPanel; }
    vcl::TTimer* ErrorTimer() const { return FErrorTimer; }
    vcl::TTimer* ClockTimer() const { return FClockTimer; }
    bool ClockShown() const { return FShowClock; }
    void ShowStatusError(std::string_view Text);
    void ShowStatusHint(std::string_view Text);
    // A save's progress (Done of Total bytes; Done -1: it ended).
    void ShowSaveProgress(dv::TCustomDocument* Doc, int64_t Done, int64_t Total, bool Ok);
    // Refreshes the message label by its rules.
    void DoHint();
    void StatusBarResize();
    void ClockTimerTimer();
    void ErrorTimerTimer();

    // ---- window state
    void DVFormShow();
    void DVFormResize();

    // Applies a changed setting the window follows.
    void OptChange(dv::TDVPreferenceNode* Node);

private:
    void CreateActions();
    void CreateMenus();
    void CreateStatusBar();
    void CreateToolbars();
    void CreatePanels();
    void FillFindHistory();
    void RebuildMRUMenu();
    void ReadHistories();
    void WriteHistories();
    void PendingChanged(bool PendingState, vcl::TShortCut Key);
    void UpdateUndoCaption(dv::TDVAction* Action, bool Redo);
    vcl::TMainMenu* FMainMenu = nullptr;
    dv::TDVActionList* FMainActionList = nullptr;
    dv::TDVActionList* FEditorActionList = nullptr;
    dv::TDVActionList* FWebActionList = nullptr;
    std::unique_ptr<dv::TDVPreferenceChangeLink> FPrefLink;
    dv::TTBXDock* FTopDock = nullptr;
    dv::TTBXDock* FBottomDock = nullptr;
    dv::TTBXDock* FLeftDock = nullptr;
    dv::TTBXDock* FRightDock = nullptr;
    dv::TTBXDockablePanel* FOutputPanel = nullptr;
    dv::TTBXDockablePanel* FWorkspacePanel = nullptr;
    std::vector<dv::TTBXToolbar*> FToolbars;
    vcl::TMenuItem* FToolbarsMenu = nullptr;
    vcl::TPopupMenu* FFileNewPopup = nullptr;
    vcl::TPopupMenu* FUndoPopup = nullptr;
    vcl::TPopupMenu* FRedoPopup = nullptr;
    vcl::TComboBox* FSearchBox = nullptr;
    dv::TDVTBXMRUList* FMRUList = nullptr;
    vcl::TMenuItem* FMRUAnchor = nullptr;
    std::vector<vcl::TMenuItem*> FMRUItems;
    std::vector<vcl::TMenuItem*> FWindowItems;
    std::vector<std::pair<vcl::TCustomForm*, std::string>> FWindowListState;
    vcl::TCustomForm* FWindowListActive = nullptr;
    dv::TTBXStatusBar* FStatusBar = nullptr;
    dv::TTBXStatusPanel* FMessagePanel = nullptr;
    dv::TTBXStatusPanel* FClockPanel = nullptr;
    dv::TTBXStatusPanel* FSpacerPanel = nullptr;
    vcl::TTimer* FErrorTimer = nullptr;
    vcl::TTimer* FClockTimer = nullptr;
    vcl::TTimer* FRecentTimer = nullptr;
    bool FShowClock = false;
    bool FClockBlink = false;
    bool FKeyPending = false;
    vcl::TShortCut FFirstKey = 0;
    bool FShowError = false, FShowStatusHint = false;
    bool FSaveShown = false; // a save's progress is in the message label
    std::string FErrorText, FStatusHintText;
    bool FShowing = false;
};

// The main window once created, or nullptr.
TMainForm* MainForm();

// A borderless window that fills Panel (when there is one) and shows and
// hides with it.
void DockIntoPanel(vcl::TCustomForm& Form, dv::TTBXDockablePanel* Panel);

// The start's windows in their order: the main window, then the output
// window and the workspace window, which dock into its panels.
void CreateMainWindows(TMainForm*& Main);

// Whether the template's document kind can be made; when not, says so.
bool CheckTemplateAvailable(dv::TDocTemplate* Template);

// When the benchmark's recent-files click (KESTRIX_OPEN_RECENT) happened.
std::chrono::steady_clock::time_point& RecentClickTime();

} // namespace kestrix
