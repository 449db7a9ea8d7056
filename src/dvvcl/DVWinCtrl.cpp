/*
 * Routes scroll-bar work either to a separate bar control or to the window's own bar.
 * GetScrollBarCtrl decides this anew on each call and for each direction, so an override alone
 * switches the target. Style changes run from SetScrollbars through ScrollbarCtlChanged to
 * EnableScrollBarCtrl; scroll messages come in through WndProc and end in DoHScroll or DoVScroll.
 */
#include "dvvcl/DVWinCtrl.h"

namespace dv {

VCL_IMPLEMENT_CLASS(TDVWinControl, vcl::TCustomControl)

TDVWinControl::TDVWinControl(vcl::TComponent* AOwner) : TCustomControl(AOwner) {}

void TDVWinControl::SetScrollbars(TDVScrollStyle s) {
    // A new control already has ssNone, so setting ssNone on it leaves the bars untouched.
    if (FScrollbars == s) return;
    FScrollbars = s;
    ScrollbarCtlChanged();
}

int TDVWinControl::SetScrollInfo(int Which, const vcl::TScrollInfo& Info, bool Redraw) {
    vcl::TScrollBar* bar = GetScrollBarCtrl(Which);
    if (!bar) return TCustomControl::SetScrollInfo(Which, Info, Redraw);
    // Merge the given parts into the bar's values; the bar is enabled exactly
    // when it can scroll.
    vcl::TScrollInfo cur;
    // The mask asks for all fields, so that parts missing from Info keep the bar's present values
    // when everything is written back.
    cur.fMask = vcl::SIF_ALL;
    bar->GetScrollInfo(cur);
    if (Info.fMask & vcl::SIF_RANGE) {
        cur.nMin = Info.nMin;
        cur.nMax = Info.nMax;
    }
    if (Info.fMask & vcl::SIF_PAGE) cur.nPage = Info.nPage;
    if (Info.fMask & vcl::SIF_POS) cur.nPos = Info.nPos;
    if (Info.fMask & vcl::SIF_TRACKPOS) cur.nTrackPos = Info.nTrackPos;
    cur.fMask = vcl::SIF_ALL;
    int pos = bar->SetScrollInfo(cur, Redraw);
    // nMax is inclusive: range 0 to 99 with page 100 gives 99 >= 100, false, and disables the bar;
    // page 20 enables it as long as the position lies in the range.
    bool can =
        cur.nMax - cur.nMin >= int(cur.nPage) && cur.nMin <= cur.nPos && cur.nPos <= cur.nMax;
    bar->SetEnabled(can);
    bar->Perform(vcl::CM_ENABLEDCHANGED);
    return pos;
}

bool TDVWinControl::GetScrollInfo(int Which, vcl::TScrollInfo& Info) const {
    // The cast is needed because GetScrollBarCtrl is not const.
    if (vcl::TScrollBar* bar = const_cast<TDVWinControl*>(this)->GetScrollBarCtrl(Which))
        return bar->GetScrollInfo(Info);
    return TCustomControl::GetScrollInfo(Which, Info);
}

void TDVWinControl::EnableScrollBarCtrl(int Which, bool Enable) {
    auto one = [&](int w) {
        if (vcl::TScrollBar* bar = GetScrollBarCtrl(w)) {
            // The window's own bar is hidden even when Enable is true, since the separate control
            // takes its place.
            ShowScrollBar(w, false);
            bar->SetVisible(Enable);
            bar->SetEnabled(Enable);
        } else {
            ShowScrollBar(w, Enable);
            EnableScrollBar(w, Enable);
        }
    };
    // Split into single directions because GetScrollBarCtrl takes one at a time; one direction may
    // have a control while the other uses the window's bar.
    if (Which == vcl::SB_BOTH) {
        one(vcl::SB_HORZ);
        one(vcl::SB_VERT);
    } else {
        one(Which);
    }
}

void TDVWinControl::ScrollbarCtlChanged() {
    // Everything goes off first, so a bar of the previous style does not remain: from ssBoth to
    // ssVertical, both vanish and the vertical one returns.
    EnableScrollBarCtrl(vcl::SB_BOTH, false);
    if (FScrollbars == ssHorizontal || FScrollbars == ssBoth)
        EnableScrollBarCtrl(vcl::SB_HORZ, true);
    if (FScrollbars == ssVertical || FScrollbars == ssBoth) EnableScrollBarCtrl(vcl::SB_VERT, true);
}

void TDVWinControl::WndProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
    case vcl::WM_HSCROLL:
    case vcl::WM_VSCROLL:
    case vcl::CN_HSCROLL:
    case vcl::CN_VSCROLL: {
        // A scroll-bar control passes itself in LParam; the window's own bar passes none.
        auto* bar = reinterpret_cast<vcl::TControl*>(Message.LParam);
        // Scroll code and position are both packed into WParam.
        int code = vcl::ScrollCode(Message.WParam);
        int pos = vcl::ScrollPos(Message.WParam);
        bool horz = Message.Msg == vcl::WM_HSCROLL || Message.Msg == vcl::CN_HSCROLL;
        if (horz)
            DoHScroll(code, pos, bar);
        else
            DoVScroll(code, pos, bar);
        // The message counts as handled; the base class does not see it.
        Message.Result = 0;
        return;
    }
    default:
        TCustomControl::WndProc(Message);
    }
}

} // namespace dv
