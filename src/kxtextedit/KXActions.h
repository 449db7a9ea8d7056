// Framework actions bound to one editor command each: executing the action
// runs its command on the document manager's active view when that is a text
// view (with Shift passed on as extend), and the action is enabled exactly
// when that view says the command is available. Three toggles also show
// their state as Checked: overwrite mode, control characters, line numbers.
#pragma once

#include "dvvcl/DVActions.h"
#include "kxtextedit/KXCmds.h"

namespace kx {

class TCustomKXTextView;

class TKXAction : public dv::TDVAction {
    VCL_DECLARE_CLASS(TKXAction, dv::TDVAction)
public:
    explicit TKXAction(vcl::TComponent* AOwner = nullptr) : TDVAction(AOwner) {}
    TKXCommand Command() const { return FCommand; }
    void SetCommand(TKXCommand c) { FCommand = c; }
    bool Update() override;
    bool ExecuteWithShiftState(vcl::TShiftState Shift) override;

protected:
    // The active view when it is a text view, else nullptr.
    static TCustomKXTextView* ActiveTextView();

private:
    TKXCommand FCommand = kxcNone;
};

class TKXToggleOvrModeAction : public TKXAction {
    VCL_DECLARE_CLASS(TKXToggleOvrModeAction, TKXAction)
public:
    explicit TKXToggleOvrModeAction(vcl::TComponent* AOwner = nullptr);
    bool Update() override;
};

class TKXToggleViewControlCharsAction : public TKXAction {
    VCL_DECLARE_CLASS(TKXToggleViewControlCharsAction, TKXAction)
public:
    explicit TKXToggleViewControlCharsAction(vcl::TComponent* AOwner = nullptr);
    bool Update() override;
};

class TKXToggleViewLineNumbersAction : public TKXAction {
    VCL_DECLARE_CLASS(TKXToggleViewLineNumbersAction, TKXAction)
public:
    explicit TKXToggleViewLineNumbersAction(vcl::TComponent* AOwner = nullptr);
    bool Update() override;
};

} // namespace kx
