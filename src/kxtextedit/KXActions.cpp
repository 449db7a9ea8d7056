/*
 * Connects user-interface actions to editor commands of the active text view. Update asks the view
 * whether the action's command is available and sets Enabled; execution checks Enabled and passes
 * the command to the view that is active at that moment, so no view is remembered between the two.
 * The toggle classes fix their command in the constructor and derive Checked from the view's state
 * on each Update.
 */
#include "kxtextedit/KXActions.h"

#include "dvvcl/DVDocManager.h"
#include "kxtextedit/KXEditVw.h"
#include "kxtextedit/KXTextVw.h"
#include "platform/gui/Forms.h"

namespace kx {

VCL_IMPLEMENT_CLASS(TKXAction, dv::TDVAction)
VCL_IMPLEMENT_CLASS(TKXToggleOvrModeAction, TKXAction)
VCL_IMPLEMENT_CLASS(TKXToggleViewControlCharsAction, TKXAction)
VCL_IMPLEMENT_CLASS(TKXToggleViewLineNumbersAction, TKXAction)

TCustomKXTextView* TKXAction::ActiveTextView() {
    return dynamic_cast<TCustomKXTextView*>(dv::DocManager().GetActiveView());
}

// The inherited execution runs first and its result is dropped; the return value tells whether the
// command was passed to a view.
bool TKXAction::ExecuteWithShiftState(vcl::TShiftState Shift) {
    TDVAction::ExecuteWithShiftState(Shift);
    TCustomKXTextView* v = ActiveTextView();
    if (!Enabled() || !v) return false;
    v->ExecCommand(FCommand, Shift.Contains(vcl::ssShift));
    return true;
}

bool TKXAction::Update() {
    dv::TCustomView* active = dv::DocManager().GetActiveView();
    // The screen's active form is never an MDI child: a view in a child
    // frame counts when the child's main form is the active one.
    vcl::TCustomForm* form = active ? active->GetParentForm() : nullptr;
    vcl::TCustomForm* screen = vcl::Screen()->ActiveForm();
    const bool inActiveForm =
        form && (form == screen || (form->FormStyle() == vcl::fsMDIChild && screen &&
                                    screen->FormStyle() == vcl::fsMDIForm));
    // Here the view alone decides, and an active view of another kind disables the action. Outside
    // the active form the action is disabled first and the inherited Update supplies the result.
    if (inActiveForm) {
        TCustomKXTextView* v = dynamic_cast<TCustomKXTextView*>(active);
        SetEnabled(v && v->CommandActive(FCommand));
        return true;
    }
    SetEnabled(false);
    return TDVAction::Update();
}

TKXToggleOvrModeAction::TKXToggleOvrModeAction(vcl::TComponent* AOwner) : TKXAction(AOwner) {
    SetCommand(kxcToggleOvrMode);
}

// Replaces the inherited Update and its active-form test. OnUpdate runs first, so Enabled and
// Checked set by a handler are overwritten below.
bool TKXToggleOvrModeAction::Update() {
    if (OnUpdate) OnUpdate(this);
    auto* v = dynamic_cast<TCustomKXEditView*>(ActiveTextView());
    const bool enabled = v && v->CommandActive(Command());
    SetEnabled(enabled);
    SetChecked(enabled && v->OvrMode());
    return true;
}

TKXToggleViewControlCharsAction::TKXToggleViewControlCharsAction(vcl::TComponent* AOwner)
    : TKXAction(AOwner) {
    SetCommand(kxcToggleViewControlChars);
}

bool TKXToggleViewControlCharsAction::Update() {
    const bool r = TKXAction::Update();
    TCustomKXTextView* v = ActiveTextView();
    // Checked needs both white space and line ends shown; one of them alone leaves it off.
    SetChecked(v && v->CommandActive(Command()) && v->ViewWhiteSpace() && v->ViewLineEnds());
    return r;
}

TKXToggleViewLineNumbersAction::TKXToggleViewLineNumbersAction(vcl::TComponent* AOwner)
    : TKXAction(AOwner) {
    SetCommand(kxcToggleViewLineNumbers);
}

bool TKXToggleViewLineNumbersAction::Update() {
    const bool r = TKXAction::Update();
    TCustomKXTextView* v = ActiveTextView();
    SetChecked(v && v->CommandActive(Command()) && v->ViewLineNumbers());
    return r;
}

} // namespace kx
