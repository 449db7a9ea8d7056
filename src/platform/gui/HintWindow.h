// A hint window: a small frameless top-level window that shows a text near
// the mouse, above every other window, without taking the focus.
#pragma once

#include "Controls.h"

#include <string>
#include <string_view>

namespace vcl {

class THintWindow : public TCustomControl {
    VCL_DECLARE_CLASS(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent* AOwner = nullptr);
    // The rectangle (at 0, 0) the text needs, word-wrapped within MaxWidth,
    // tabs expanded, no accelerator prefixes, plus 6 pixels of width and 2
    // of height.
    virtual TRect CalcHintRect(int MaxWidth, std::string_view Text);
    // Shows Text in the screen rectangle R.
    virtual void ActivateHint(const TRect& R, std::string_view Text);
    void ReleaseHint();
    bool Showing() const { return FShowing; }
    void Paint() override;

protected:
    bool IsTopLevel() const override { return true; }
    void CreateWnd() override;

private:
    bool FShowing = false;
};

} // namespace vcl
