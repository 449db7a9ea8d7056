/*
 * Turns key strokes and menu clicks into commands on the document manager, the active document or
 * the active view. A stroke enters through the action list, which matches it against the key
 * entries of its actions and runs the match with its shift state; a click enters through the
 * action's Execute. Both ways meet in the platform's execute, and a standard action adds its
 * default when that reports nothing done. The macros further down generate most standard actions
 * from a default statement and an enabling rule.
 */
#include "dvvcl/DVActions.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
#include "dvvcl/DVViews.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"

namespace dv {

using vcl::TShiftState;
using vcl::TShortCut;

VCL_IMPLEMENT_CLASS(TDVAction, vcl::TAction)
VCL_IMPLEMENT_CLASS(TDVCustomActionList, vcl::TCustomActionList)
VCL_IMPLEMENT_CLASS(TDVActionList, TDVCustomActionList)

TShiftState DelIgnoreStates(TShiftState Shift, TShiftState Ignored) {
    for (vcl::TShiftStateItem s : {vcl::ssShift, vcl::ssAlt, vcl::ssCtrl})
        if (Ignored.Contains(s)) Shift.Exclude(s);
    return Shift;
}

// ---- TDVAction

TDVAction::TDVAction(vcl::TComponent* AOwner) : TAction(AOwner) {
    FExtShortCuts.OnChange = [this](vcl::TObject*) { KeysChanged(); };
}

TDVAction::~TDVAction() = default;

namespace {
// Sets a flag for the length of a block, on every path out.
struct TFlagScope {
    bool& F;
    explicit TFlagScope(bool& f) : F(f) { F = true; }
    ~TFlagScope() { F = false; }
};
} // namespace

// Execute and ExecuteWithShiftState call each other, and FExecuting ends the circle: the second
// one to be entered runs the platform's execute. A click goes Execute, ExecuteWithShiftState,
// TAction::Execute. A key goes ExecuteWithShiftState, the class's own Execute, TAction::Execute,
// so a subclass may override either one. Without the flag the two would recurse without end.
bool TDVAction::Execute() {
    if (FExecuting) return TAction::Execute();
    TFlagScope scope(FExecuting);
    return ExecuteWithShiftState({});
}

bool TDVAction::ExecuteWithShiftState(TShiftState) {
    if (FExecuting) return TAction::Execute();
    TFlagScope scope(FExecuting);
    return Execute(); // the class's own execute, which now runs the platform's
}

TShortCut TDVAction::ShortCut() const {
    return FExtShortCuts.Count() ? KeyEntryFirst(FExtShortCuts.GetKey(0)) : 0;
}

void TDVAction::SetShortCut(TShortCut Value) {
    if (FExtShortCuts.Count())
        FExtShortCuts.SetKey(0, KeyEntry(Value));
    else
        FExtShortCuts.Add(Value, 0);
    // Written last, so that Value stands as the platform shortcut whatever the list's change
    // notification has chosen.
    TAction::SetShortCut(Value);
}

std::string TDVAction::ShortCutText() const {
    return FExtShortCuts.Count() ? KeyEntryToText(FExtShortCuts.GetKey(0)) : std::string();
}

std::string TDVAction::ShortCutHint() const {
    std::string_view hint = Hint();
    std::string shortHint(hint.substr(0, hint.find('|')));
    if (!FExtShortCuts.Count()) return shortHint;
    return vcl::Format("%s (%s)", shortHint, KeyEntryToText(FExtShortCuts.GetKey(0)));
}

// Picks the platform shortcut, which holds a single stroke: with the entries (Ctrl+T, Ctrl+C) and
// (F5) it becomes F5, and with two-stroke entries alone it is cleared to 0. An emptied list
// returns early and leaves the platform shortcut as it was.
void TDVAction::KeysChanged() {
    if (!FExtShortCuts.Count()) return;
    TShortCut sc = 0;
    for (int i = 0; i < FExtShortCuts.Count() && !sc; ++i)
        if (!KeyEntrySecond(FExtShortCuts.GetKey(i))) sc = KeyEntryFirst(FExtShortCuts.GetKey(i));
    TAction::SetShortCut(sc);
}

// ---- TDVCustomActionList

TDVCustomActionList::TDVCustomActionList(vcl::TComponent* AOwner) : TCustomActionList(AOwner) {}

void TDVCustomActionList::DoMultiPendingChanged() {
    if (OnMultiPendingChanged) OnMultiPendingChanged(this, FPending, FPendingKey);
}

// Resolves one stroke in one of two states. Idle, it looks for an entry that begins with the
// stroke; waiting, for one whose first stroke is FPendingKey and whose second is this one. For the
// entry (Ctrl+T, Ctrl+C), Ctrl+T starts the wait and is consumed, and Ctrl+C ends it and runs the
// action. The first match in list order wins, so a two-stroke entry hides a later one-stroke entry
// with the same first stroke.
bool TDVCustomActionList::IsExtShortCut(uint16_t Key, TShiftState Shift) {
    // Holding Ctrl down for the second stroke sends a key press of its own, which must not count
    // as an unknown second stroke and end the wait.
    if (vcl::IsModifierKey(Key)) return false;
    std::vector<TDVAction*> actions;
    for (int i = 0; i < ActionCount(); ++i)
        if (auto* a = dynamic_cast<TDVAction*>(Actions(i))) actions.push_back(a);
    if (!FPending) {
        for (TDVAction* a : actions) {
            // The stroke is rebuilt for each action, because each has its own ignored modifiers:
            // where Ctrl is ignored, Ctrl+F5 matches the entry F5.
            TShortCut c = vcl::ShortCut(Key, DelIgnoreStates(Shift, a->IgnoredShiftStates()));
            for (int k = 0; k < a->ExtShortCuts().Count(); ++k) {
                TKeyEntry e = a->ExtShortCuts().GetKey(k);
                if (KeyEntryFirst(e) != c) continue;
                // The action's own answer decides whether the key counts as consumed; a disabled
                // standard action gives false unless the inherited execute took it.
                if (!KeyEntrySecond(e)) return a->ExecuteWithShiftState(Shift);
                FPending = true;
                FPendingKey = c;
                DoMultiPendingChanged();
                return true;
            }
        }
        return false;
    }
    FPending = false;
    for (TDVAction* a : actions) {
        TShortCut c = vcl::ShortCut(Key, DelIgnoreStates(Shift, a->IgnoredShiftStates()));
        for (int k = 0; k < a->ExtShortCuts().Count(); ++k) {
            TKeyEntry e = a->ExtShortCuts().GetKey(k);
            if (KeyEntryFirst(e) != FPendingKey || KeyEntrySecond(e) != c) continue;
            // Key 0 in the report stands for a completed sequence and brings back the normal
            // status text. State and report are settled before the action runs, so an action that
            // pumps messages finds the list idle.
            FPendingKey = 0;
            DoMultiPendingChanged();
            a->ExecuteWithShiftState(Shift);
            return true;
        }
    }
    // The second stroke of an unknown combination is swallowed and reported.
    FPendingKey = vcl::ShortCut(Key, Shift);
    // A nonzero key while FPending is false marks the error; FPendingKey keeps this stroke until
    // the next sequence begins.
    DoMultiPendingChanged();
    return true;
}

// ---- status texts

std::string TDVPendingKeyStatus::LongHint(std::string_view Hint) {
    size_t bar = Hint.find('|');
    return std::string(bar == std::string_view::npos ? Hint : Hint.substr(bar + 1));
}

// Tells the reports apart by two values: pending is the first stroke, not pending with a key is an
// unknown combination, not pending with 0 is the normal state. The first stroke is kept in FFirst
// because the error report brings the second one alone.
TDVPendingKeyStatus::TStatus TDVPendingKeyStatus::Changed(bool PendingState, TShortCut Key,
                                                          std::string_view ApplicationHint) {
    if (PendingState) {
        FFirst = Key;
        return {skPending, "(" + vcl::ShortCutToText(Key) +
                               ") wurde gedrückt. Warte auf die zweite Eingabe der Kombination"};
    }
    if (Key)
        return {skError, "Die Tastenkombination (" + vcl::ShortCutToText(FFirst) + ", " +
                             vcl::ShortCutToText(Key) + ") ist kein Kommando."};
    std::string hint = LongHint(ApplicationHint);
    return {skNormal, hint.empty() ? "Bereit" : hint};
}

// ---- standard actions

namespace {

TCustomDocument* ActiveDocument() {
    TDocManager* dm = DocManagerInstance(); // rules never create the manager
    return dm ? dm->GetActiveDocument() : nullptr;
}

TCustomView* ActiveView() {
    TDocManager* dm = DocManagerInstance();
    return dm ? dm->GetActiveView() : nullptr;
}

// The active view when its form is active, else nullptr.
TCustomView* ActiveViewOfActiveForm() {
    TCustomView* v = ActiveView();
    return ViewFormActive(v) ? v : nullptr;
}

int OpenDocuments() {
    TDocManager* dm = DocManagerInstance();
    return dm ? dm->GetOpenDocumentCount() : 0;
}

vcl::TCustomForm* MainForm() {
    return vcl::Application()->MainForm();
}

} // namespace

// Takes the frame, or the parent form where there is no frame, and compares it with the screen's
// active form. An MDI child is replaced by the main form, so a view in any child passes while the
// main form is active.
bool ViewFormActive(TCustomView* View) {
    if (!View) return false;
    vcl::TCustomForm* form = View->GetParentFrame();
    if (!form) form = View->GetParentForm();
    // An MDI child is inside its main form, which is the screen's active form.
    if (form && form->FormStyle() == vcl::fsMDIChild) form = MainForm();
    return form && form == vcl::Screen()->ActiveForm();
}

VCL_IMPLEMENT_ABSTRACT_CLASS(TDVStdAction, TDVAction)

bool TDVStdAction::Execute() {
    // True means the inherited execute has dealt with the action, and the default must not run on
    // top of it.
    if (TDVAction::Execute()) return true;
    if (!Enabled()) return false;
    DoDefault();
    return true;
}

bool TDVStdAction::Update() {
    bool enabled = Enabled();
    // Without a rule Enabled keeps the value given from outside; with one, each update overwrites
    // it before the inherited update runs.
    if (Rule(enabled)) SetEnabled(enabled);
    TDVAction::Update();
    return true;
}

// Writes DoDefault and Rule for one action. Both arguments are pasted in as statements, so they
// may hold semicolons and declarations, but a comma outside parentheses would split them into
// further macro arguments.
#define DV_IMPLEMENT(Name, Base, Default, EnabledRule)                                             \
    VCL_IMPLEMENT_CLASS(Name, Base)                                                                \
    void Name::DoDefault() {                                                                       \
        Default;                                                                                   \
    }                                                                                              \
    bool Name::Rule(bool& Enabled) {                                                               \
        EnabledRule;                                                                               \
    }
#define DV_NO_RULE return false
#define DV_RULE(cond)                                                                              \
    Enabled = (cond);                                                                              \
    return true
// Default and rule look at different views: the default acts on the manager's active view, while
// the rule also asks that the view's form is active. Cut is thus disabled while another form is
// the screen's active one, though the view still exists.
#define DV_VIEW_ACTION(Name, Call, Can)                                                            \
    DV_IMPLEMENT(Name, TDVStdAction, if (TCustomView* v = ActiveView()) v->Call,                   \
                 TCustomView* v = ActiveViewOfActiveForm();                                        \
                 DV_RULE(v && v->Can()))

DV_IMPLEMENT(TDVNewAction, TDVStdAction, DocManager().FileNew(nullptr), DV_NO_RULE)
DV_IMPLEMENT(TDVSaveAsAction, TDVStdAction, if (auto* d = ActiveDocument()) d->FileSaveAs(),
             DV_RULE(ActiveDocument() != nullptr))
DV_IMPLEMENT(TDVCloseAction, TDVStdAction, if (auto* d = ActiveDocument()) d->FileClose(),
             DV_RULE(ActiveDocument() != nullptr))
DV_IMPLEMENT(TDVCloseAllAction, TDVStdAction,
             if (DocManager().SaveAllModified()) DocManager().CloseAllDocuments(false),
             DV_RULE(OpenDocuments() > 0))
DV_IMPLEMENT(
    TDVApplicationExitAction, TDVStdAction,
    if (DocManager().SaveAllModified()) {
        DocManager().CloseAllDocuments(false);
        DocManager().Terminate();
    },
    DV_RULE(true))
DV_VIEW_ACTION(TDVCutAction, Cut(), CanCut)
DV_VIEW_ACTION(TDVCopyAction, Copy(), CanCopy)
DV_VIEW_ACTION(TDVPasteAction, Paste(), CanPaste)
DV_VIEW_ACTION(TDVDeleteAction, Delete(), CanDelete)
DV_IMPLEMENT(TDVSelectAllAction, TDVStdAction, if (TCustomView* v = ActiveView()) v->SelectAll(),
             DV_RULE(ActiveViewOfActiveForm() != nullptr))
DV_VIEW_ACTION(TDVUndoAction, Undo(), CanUndo)
DV_VIEW_ACTION(TDVRedoAction, Redo(), CanRedo)
DV_VIEW_ACTION(TDVSplitAction, Split(), CanSplit)
DV_VIEW_ACTION(TDVSplitVerticalAction, SplitVertical(), CanSplitVertical)
DV_VIEW_ACTION(TDVSplitHorizontalAction, SplitHorizontal(), CanSplitHorizontal)
DV_VIEW_ACTION(TDVNextPaneAction, NextPane(), CanNextPane)
DV_VIEW_ACTION(TDVPrevPaneAction, PrevPane(), CanPrevPane)
DV_VIEW_ACTION(TDVFilePrintAction, FilePrint(false), CanPrint)
DV_VIEW_ACTION(TDVFilePrintDirectAction, FilePrint(true), CanPrint)
DV_IMPLEMENT(TDVWindowNewAction, TDVStdAction, DocManager().WindowNew(),
             TCustomView* v = ActiveViewOfActiveForm();
             TCustomDocument* d = v ? v->GetDocument() : nullptr;
             DV_RULE(d && (d->Options() & doAllowMultipleViews)))
DV_IMPLEMENT(TDVExtrasPreferences, TDVStdAction, DocManager().Preferences().ShowDialog(),
             DV_NO_RULE)

VCL_IMPLEMENT_CLASS(TDVOpenAction, TDVStdAction)
void TDVOpenAction::DoDefault() {
    DocManager().FileOpen(FMultiSelect, nullptr);
}

VCL_IMPLEMENT_CLASS(TDVSaveAction, TDVStdAction)
void TDVSaveAction::DoDefault() {
    if (auto* d = ActiveDocument()) d->FileSave();
}
bool TDVSaveAction::Rule(bool& Enabled) {
    TCustomDocument* d = ActiveDocument();
    Enabled = d && !d->ReadOnly() && (!FDisableIfNotModified || d->Modified());
    return true;
}

VCL_IMPLEMENT_CLASS(TDVSaveAllAction, TDVSaveAction)
void TDVSaveAllAction::DoDefault() {
    DocManager().SaveAll();
}
bool TDVSaveAllAction::Rule(bool& Enabled) {
    TDocManager* dm = DocManagerInstance();
    // The inherited switch chooses the count: three open documents, none of them modified, give
    // enabled without it and disabled with it.
    Enabled = dm && (DisableIfNotModified() ? dm->GetModifiedDocumentCount() > 0
                                            : dm->GetOpenDocumentCount() > 0);
    return true;
}

VCL_IMPLEMENT_ABSTRACT_CLASS(TDVWindowAction, TDVStdAction)
bool TDVWindowAction::Rule(bool& Enabled) {
    Enabled = MainForm() && MainForm()->MDIChildCount() > 0;
    return true;
}

namespace {
void SendToClient(uint32_t Msg, intptr_t WParam) {
    if (MainForm() && MainForm()->ClientHandle())
        MainForm()->ClientHandle()->Perform(Msg, WParam, 0);
}
TCustomDVForm* FrameworkMainForm() {
    return dynamic_cast<TCustomDVForm*>(MainForm());
}
} // namespace

#define DV_WINDOW_IMPLEMENT(Name, Default)                                                         \
    VCL_IMPLEMENT_CLASS(Name, TDVWindowAction)                                                     \
    void Name::DoDefault() {                                                                       \
        Default;                                                                                   \
    }

DV_WINDOW_IMPLEMENT(TDVWindowCascadeAction, SendToClient(vcl::WM_MDICASCADE, 0))
DV_WINDOW_IMPLEMENT(TDVWindowTileVerticalAction, SendToClient(vcl::WM_MDITILE, MDITILE_VERTICAL))
DV_WINDOW_IMPLEMENT(TDVWindowTileHorizontalAction,
                    SendToClient(vcl::WM_MDITILE, MDITILE_HORIZONTAL))
DV_WINDOW_IMPLEMENT(TDVWindowNextAction,
                    if (auto* f = FrameworkMainForm()) TCustomDVForm::FocusNextMDIChild(f))
DV_WINDOW_IMPLEMENT(TDVWindowPrevAction,
                    if (auto* f = FrameworkMainForm()) TCustomDVForm::FocusPrevMDIChild(f))
DV_WINDOW_IMPLEMENT(TDVWindowClose,
                    if (auto* c = MainForm()->ActiveMDIChild()) c->Perform(vcl::WM_CLOSE))

VCL_IMPLEMENT_CLASS(TDVWindowCloseAll, TDVWindowAction)
void TDVWindowCloseAll::DoDefault() {
    if (auto* f = FrameworkMainForm()) {
        TCustomDVForm::CloseAllChildren(f);
        return;
    }
    // Another main form: close the first child until none is left or one stays.
    vcl::TCustomForm* m = MainForm();
    // The count must fall in every round or the loop ends: with three children, of which the
    // second refuses to close, it goes from 3 to 2 and stops there. Messages are processed before
    // the count is read again, since a close may take effect only then.
    while (m && m->MDIChildCount() > 0) {
        int before = m->MDIChildCount();
        m->MDIChildren(0)->Perform(vcl::WM_CLOSE);
        vcl::Application()->ProcessMessages();
        if (m->MDIChildCount() >= before) break;
    }
}

#undef DV_IMPLEMENT
#undef DV_NO_RULE
#undef DV_RULE
#undef DV_VIEW_ACTION
#undef DV_WINDOW_IMPLEMENT

} // namespace dv
