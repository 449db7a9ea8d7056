#include "dvvcl/DVWinCtrl.h"

namespace dv {

VCL_IMPLEMENT_CLASS(TDVWinControl, vcl::TCustomControl)

TDVWinControl::TDVWinControl(vcl::TComponent* AOwner) : TCustomControl(AOwner) {}

void TDVWinControl::SetScrollbars(TDVScrollStyle s) {
    if (FScrollbars == s) return;
    FScrollbars = s;
    ScrollbarCtlChanged();
}

void TDVWinControl::EnableScrollBarCtrl(int Which, bool Enable) {
    // Which: 0 horizontal, 1 vertical, 3 both.
    auto one = [&](int w) {
        if (vcl::TControl* bar = GetScrollBarCtrl(w)) {
            bar->SetVisible(Enable);
            bar->SetEnabled(Enable);
        }
        // With a bar control the window's own bar stays hidden.
        bool own = Enable && !GetScrollBarCtrl(w);
        (w == 0 ? FHorzShown : FVertShown) = own;
    };
    if (Which == 3) {
        one(0);
        one(1);
    } else {
        one(Which);
    }
}

void TDVWinControl::ScrollbarCtlChanged() {
    EnableScrollBarCtrl(3, false);
    if (FScrollbars == ssHorizontal || FScrollbars == ssBoth) EnableScrollBarCtrl(0, true);
    if (FScrollbars == ssVertical || FScrollbars == ssBoth) EnableScrollBarCtrl(1, true);
}

void TDVWinControl::WndProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
    case vcl::WM_HSCROLL:
    case vcl::WM_VSCROLL:
    case vcl::CN_HSCROLL:
    case vcl::CN_VSCROLL: {
        // A scroll-bar control passes itself in LParam; the window's own bar passes none.
        auto* bar = reinterpret_cast<vcl::TControl*>(Message.LParam);
        int code = vcl::ScrollCode(Message.WParam);
        int pos = vcl::ScrollPos(Message.WParam);
        bool horz = Message.Msg == vcl::WM_HSCROLL || Message.Msg == vcl::CN_HSCROLL;
        if (horz) DoHScroll(code, pos, bar);
        else DoVScroll(code, pos, bar);
        Message.Result = 0;
        return;
    }
    default: TCustomControl::WndProc(Message);
    }
}

} // namespace dv
