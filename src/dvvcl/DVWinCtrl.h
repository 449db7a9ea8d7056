// The window-control base of every view: scroll-bar plumbing (the window's own
// bars, or the shared bars of a splitter pane once panes exist), border style,
// and the split and pane operations a view forwards to its splitter pane.
#pragma once

#include "dvvcl/DVGuiBase.h"

namespace dv {

enum TDVScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TDVBorderStyle : uint8_t { bsNone, bsSingle };

class TDVWinControl : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TDVWinControl, vcl::TCustomControl)
public:
    explicit TDVWinControl(vcl::TComponent* AOwner = nullptr);

    TDVBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TDVBorderStyle s) { FBorderStyle = s; }
    TDVScrollStyle Scrollbars() const { return FScrollbars; }
    void SetScrollbars(TDVScrollStyle s);

    // Scroll requests; Bar is the scroll-bar control they came from, or
    // nullptr for the window's own bar. Views override them.
    virtual void DoHScroll(int Code, int Pos, vcl::TControl* Bar) {}
    virtual void DoVScroll(int Code, int Pos, vcl::TControl* Bar) {}
    // The splitter pane's shared bar for this view and direction (SB_HORZ or
    // SB_VERT); none without a pane (the panes arrive with their own unit).
    virtual vcl::TScrollBar* GetScrollBarCtrl(int Which) { return nullptr; }
    // On the pane's bar when there is one, else on the window's own bar.
    int SetScrollInfo(int Which, const vcl::TScrollInfo& Info, bool Redraw = true);
    bool GetScrollInfo(int Which, vcl::TScrollInfo& Info) const;
    virtual void EnableScrollBarCtrl(int Which, bool Enable);
    virtual void ScrollbarCtlChanged();
    virtual void InitialUpdate() {}
    // Split and pane operations; without a splitter pane they do nothing.
    virtual void Split() {}
    virtual void SplitVertical() {}
    virtual void SplitHorizontal() {}
    virtual bool CanSplit() { return false; }
    virtual bool CanSplitVertical() { return false; }
    virtual bool CanSplitHorizontal() { return false; }
    virtual void NextPane() {}
    virtual bool CanNextPane() { return false; }
    virtual void PrevPane() {}
    virtual bool CanPrevPane() { return false; }

protected:
    void WndProc(vcl::TMessage& Message) override;

private:
    TDVBorderStyle FBorderStyle = bsSingle;
    TDVScrollStyle FScrollbars = ssNone;
};

} // namespace dv
