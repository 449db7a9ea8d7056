// Framework actions. TDVAction carries a list of one- and two-stroke key
// entries (ExtShortCuts) and the modifiers it ignores; TDVCustomActionList
// resolves the strokes for its frame, keeps the pending state between the
// strokes of a sequence and reports it (OnMultiPendingChanged) so the main
// window can show it. A list owned by a frame is asked by the frame's
// shortcut test before anything else; a pending list is asked alone.
//
// The standard actions (new, open, save, close, clipboard, undo, split,
// window handling, printing, preferences) carry their default behaviour and
// their enabling rule: Execute runs the inherited execute first (an OnExecute
// handler has the first word), Update sets Enabled by the rule and then runs
// the inherited update (an OnUpdate handler has the last word).
#pragma once

#include "dvvcl/DVForms.h"
#include "dvvcl/DVKeyLst.h"
#include "platform/gui/ActnList.h"

#include <functional>

namespace dv {

class TCustomView;

// Removes Shift, Alt and Ctrl from Shift when they are in Ignored.
vcl::TShiftState DelIgnoreStates(vcl::TShiftState Shift, vcl::TShiftState Ignored);

class TDVAction : public vcl::TAction {
    VCL_DECLARE_CLASS(TDVAction, vcl::TAction)
public:
    explicit TDVAction(vcl::TComponent* AOwner = nullptr);
    ~TDVAction() override;
    bool Update() override { return TAction::Update(); }
    // Runs ExecuteWithShiftState with no modifiers (a menu click).
    bool Execute() override;
    // Runs the class's own Execute; subclasses use the shift state.
    virtual bool ExecuteWithShiftState(vcl::TShiftState Shift);

    TKeyList& ExtShortCuts() { return FExtShortCuts; }
    const TKeyList& ExtShortCuts() const { return FExtShortCuts; }
    void SetExtShortCuts(const TKeyList& Keys) { FExtShortCuts.Assign(&Keys); }
    vcl::TShiftState IgnoredShiftStates() const { return FIgnoredShiftStates; }
    void SetIgnoredShiftStates(vcl::TShiftState s) { FIgnoredShiftStates = s; }

    // The first stroke of entry 0 (0 for none). Writing sets entry 0 to the
    // value alone (or adds it) and the platform shortcut.
    vcl::TShortCut ShortCut() const;
    void SetShortCut(vcl::TShortCut Value);
    // The platform's own shortcut (menus, ordinary action lists): the first
    // stroke of the first one-stroke entry, 0 when every entry has two.
    vcl::TShortCut PlatformShortCut() const { return TAction::ShortCut(); }
    // Menus show entry 0: "Ctrl+T, Ctrl+C".
    std::string ShortCutText() const override;
    // A tool tip that shows shortcuts: "short hint (Ctrl+T, Ctrl+C)"; the
    // short hint alone without an entry.
    std::string ShortCutHint() const;

private:
    void KeysChanged();
    TKeyList FExtShortCuts;
    vcl::TShiftState FIgnoredShiftStates;
    bool FExecuting = false;
};

using TDVMultiPendingChangedEvent =
    std::function<void(vcl::TObject* Sender, bool PendingState, vcl::TShortCut Key)>;

class TDVCustomActionList : public vcl::TCustomActionList, public TDVShortCutHandler {
    VCL_DECLARE_CLASS(TDVCustomActionList, vcl::TCustomActionList)
public:
    explicit TDVCustomActionList(vcl::TComponent* AOwner = nullptr);
    // Whether the key (its virtual key and shift state) was consumed. A press
    // of a modifier key alone is never consumed and changes no state.
    bool IsExtShortCut(uint16_t Key, vcl::TShiftState Shift) override;
    bool IsPending() const override { return FPending; }
    bool Pending() const { return FPending; }
    vcl::TShortCut PendingKey() const { return FPendingKey; }
    TDVMultiPendingChangedEvent OnMultiPendingChanged;

protected:
    virtual void DoMultiPendingChanged();

private:
    bool FPending = false;
    vcl::TShortCut FPendingKey = 0;
};

class TDVActionList : public TDVCustomActionList {
    VCL_DECLARE_CLASS(TDVActionList, TDVCustomActionList)
public:
    using TDVCustomActionList::TDVCustomActionList;
};

// What the main window's status bar shows for the pending reports of its
// action lists: the first stroke while the list waits, an error for an
// unknown combination (white on red for ErrorMilliseconds), else the normal
// hint (the long part of the application's hint, or "Bereit").
class TDVPendingKeyStatus {
public:
    enum TKind : uint8_t { skPending, skError, skNormal };
    static constexpr int ErrorMilliseconds = 2000;
    struct TStatus {
        TKind Kind;
        std::string Text;
    };
    TStatus Changed(bool PendingState, vcl::TShortCut Key, std::string_view ApplicationHint);
    // The long part of a hint ("short|long"); the whole hint without a bar.
    static std::string LongHint(std::string_view Hint);

private:
    vcl::TShortCut FFirst = 0;
};

// ---- standard actions

// Whether the frame of View is (inside) the screen's active form.
bool ViewFormActive(TCustomView* View);

class TDVStdAction : public TDVAction {
    VCL_DECLARE_CLASS(TDVStdAction, TDVAction)
public:
    using TDVAction::TDVAction;
    bool Execute() override;
    bool Update() override;

protected:
    // The default behaviour, run when no handler took the action.
    virtual void DoDefault() = 0;
    // Sets Enabled from the rule; false for an action without a rule.
    virtual bool Rule(bool& Enabled) { return false; }
};

#define DV_STD_ACTION(Name, Base)                                                                  \
    class Name : public Base {                                                                     \
        VCL_DECLARE_CLASS(Name, Base)                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
                                                                                                   \
    protected:                                                                                     \
        void DoDefault() override;                                                                 \
        bool Rule(bool& Enabled) override;                                                         \
    }

DV_STD_ACTION(TDVNewAction, TDVStdAction);
DV_STD_ACTION(TDVSaveAsAction, TDVStdAction);
DV_STD_ACTION(TDVCloseAction, TDVStdAction);
DV_STD_ACTION(TDVCloseAllAction, TDVStdAction);
DV_STD_ACTION(TDVApplicationExitAction, TDVStdAction);
DV_STD_ACTION(TDVCutAction, TDVStdAction);
DV_STD_ACTION(TDVCopyAction, TDVStdAction);
DV_STD_ACTION(TDVPasteAction, TDVStdAction);
DV_STD_ACTION(TDVDeleteAction, TDVStdAction);
DV_STD_ACTION(TDVSelectAllAction, TDVStdAction);
DV_STD_ACTION(TDVUndoAction, TDVStdAction);
DV_STD_ACTION(TDVRedoAction, TDVStdAction);
DV_STD_ACTION(TDVSplitAction, TDVStdAction);
DV_STD_ACTION(TDVSplitVerticalAction, TDVStdAction);
DV_STD_ACTION(TDVSplitHorizontalAction, TDVStdAction);
DV_STD_ACTION(TDVNextPaneAction, TDVStdAction);
DV_STD_ACTION(TDVPrevPaneAction, TDVStdAction);
DV_STD_ACTION(TDVWindowNewAction, TDVStdAction);
DV_STD_ACTION(TDVFilePrintAction, TDVStdAction);
DV_STD_ACTION(TDVFilePrintDirectAction, TDVStdAction);
DV_STD_ACTION(TDVExtrasPreferences, TDVStdAction);

class TDVOpenAction : public TDVStdAction {
    VCL_DECLARE_CLASS(TDVOpenAction, TDVStdAction)
public:
    using TDVStdAction::TDVStdAction;
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v) { FMultiSelect = v; }

protected:
    void DoDefault() override;

private:
    bool FMultiSelect = false;
};

class TDVSaveAction : public TDVStdAction {
    VCL_DECLARE_CLASS(TDVSaveAction, TDVStdAction)
public:
    using TDVStdAction::TDVStdAction;
    bool DisableIfNotModified() const { return FDisableIfNotModified; }
    void SetDisableIfNotModified(bool v) { FDisableIfNotModified = v; }

protected:
    void DoDefault() override;
    bool Rule(bool& Enabled) override;

private:
    bool FDisableIfNotModified = false;
};

class TDVSaveAllAction : public TDVSaveAction {
    VCL_DECLARE_CLASS(TDVSaveAllAction, TDVSaveAction)
public:
    using TDVSaveAction::TDVSaveAction;

protected:
    void DoDefault() override;
    bool Rule(bool& Enabled) override;
};

// Base of the window actions: enabled while the main form has MDI children.
class TDVWindowAction : public TDVStdAction {
    VCL_DECLARE_CLASS(TDVWindowAction, TDVStdAction)
public:
    using TDVStdAction::TDVStdAction;

protected:
    bool Rule(bool& Enabled) override;
};

#define DV_WINDOW_ACTION(Name)                                                                     \
    class Name : public TDVWindowAction {                                                          \
        VCL_DECLARE_CLASS(Name, TDVWindowAction)                                                   \
    public:                                                                                        \
        using TDVWindowAction::TDVWindowAction;                                                    \
                                                                                                   \
    protected:                                                                                     \
        void DoDefault() override;                                                                 \
    }

DV_WINDOW_ACTION(TDVWindowCascadeAction);
DV_WINDOW_ACTION(TDVWindowTileVerticalAction);
DV_WINDOW_ACTION(TDVWindowTileHorizontalAction);
DV_WINDOW_ACTION(TDVWindowNextAction);
DV_WINDOW_ACTION(TDVWindowPrevAction);
DV_WINDOW_ACTION(TDVWindowClose);
DV_WINDOW_ACTION(TDVWindowCloseAll);

#undef DV_STD_ACTION
#undef DV_WINDOW_ACTION

// The tile request's WParam.
enum : int { MDITILE_VERTICAL = 0, MDITILE_HORIZONTAL = 1 };

} // namespace dv
