/*
 * Draws a panel's title bar and close cross, and turns a drag on one edge into a new docked size.
 * SizingEdgeRect chooses that edge from the dock's position, and the client area, title, button
 * and mouse handling are all derived from it, so they stay in step. A left press starts either a
 * close or a sizing, never both, and MouseUp ends it. New sizes pass through the setters, which
 * have the dock lay itself out again.
 */
#include "dvtoolbars/TBXDockablePanel.h"

#include "platform/gui/StdCtrls.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_CLASS(TTBXDockablePanel, TTBXDockable)

TTBXDockablePanel::TTBXDockablePanel(vcl::TComponent* AOwner) : TTBXDockable(AOwner) {
    SetColor(vcl::clBtnFace);
    SetBounds(0, 0, FDockedWidth, FDockedHeight);
}

void TTBXDockablePanel::SetDockedWidth(int w) {
    // Clamped before the comparison, so dragging on below the minimum asks for 40 again and again
    // without a new layout.
    w = std::max(w, kMinSize);
    if (w == FDockedWidth) return;
    FDockedWidth = w;
    SizeChanged();
}

void TTBXDockablePanel::SetDockedHeight(int h) {
    h = std::max(h, kMinSize);
    if (h == FDockedHeight) return;
    FDockedHeight = h;
    SizeChanged();
}

void TTBXDockablePanel::SizeChanged() {
    // Without a dock the new size is only remembered.
    if (TTBXDock* dock = CurrentDock()) dock->Relayout();
}

void TTBXDockablePanel::SetVisible(bool v) {
    // Read before the base class changes it, so that setting the same state again raises no event.
    const bool was = Visible();
    TTBXDockable::SetVisible(v);
    if (was != v && OnVisibleChanged) OnVisibleChanged(this);
}

vcl::TRect TTBXDockablePanel::SizingEdgeRect() const {
    const TTBXDock* dock = CurrentDock();
    const int w = Width(), h = Height();
    // Without a dock the panel is treated as docked left. At a width of 128 the edge is then 124
    // to 128.
    switch (dock ? dock->Position() : dpLeft) {
    case dpLeft:
        return {w - kEdge, 0, w, h};
    case dpRight:
        return {0, 0, kEdge, h};
    case dpTop:
        return {0, h - kEdge, w, h};
    case dpBottom:
        return {0, 0, w, kEdge};
    }
    return {};
}

void TTBXDockablePanel::AdjustClientRect(vcl::TRect& R) const {
    const vcl::TRect e = SizingEdgeRect();
    // The full-width test has to come first: a strip along the top or bottom also starts at Left 0
    // and would otherwise be taken for the left edge.
    if (e.Left == 0 && e.Right == Width()) {
        if (e.Top == 0)
            R.Top = e.Bottom;
        else
            R.Bottom = e.Top;
    } else if (e.Left == 0) {
        R.Left = e.Right;
    } else {
        R.Right = e.Left;
    }
    // Added after the edge is taken off, so in a bottom dock the title lies below the sizing
    // strip.
    R.Top += kTitleHeight;
}

vcl::TRect TTBXDockablePanel::CloseButtonRect() const {
    vcl::TRect r{0, 0, Width(), Height()};
    AdjustClientRect(r);
    // R.Top is now below the title, so this goes back up to it. The button is 14 pixels square:
    // docked left at a width of 128, it is {108, 2, 122, 16}.
    const int top = r.Top - kTitleHeight + 2;
    return {r.Right - kTitleHeight + 2, top, r.Right - 2, top + kTitleHeight - 4};
}

void TTBXDockablePanel::Paint() {
    vcl::TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    vcl::TRect r{0, 0, Width(), Height()};
    AdjustClientRect(r);
    vcl::TRect title{r.Left, r.Top - kTitleHeight, r.Right, r.Top};
    c->Brush()->SetColor(vcl::clBtnShadow);
    c->FrameRect({title.Left, title.Top + 1, title.Right, title.Bottom - 1});
    c->Font()->Assign(Font());
    c->Font()->SetColor(vcl::clBtnText);
    c->SetBkMode(vcl::TRANSPARENT);
    vcl::TRect text{title.Left + 4, title.Top, title.Right - kTitleHeight, title.Bottom};
    c->DrawText(vcl::Utf8ToCp1252(Caption()), text,
                vcl::DT_LEFT | vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX |
                    vcl::DT_END_ELLIPSIS);
    // The close button: a cross.
    const vcl::TRect x = CloseButtonRect();
    c->Pen()->SetColor(FClosePressed ? vcl::clBtnShadow : vcl::clBtnText);
    // Each diagonal is drawn twice, one pixel apart, to make the strokes thicker.
    for (int k = 0; k < 2; ++k) {
        c->MoveTo(x.Left + 3 + k, x.Top + 3);
        c->LineTo(x.Right - 3 + k, x.Bottom - 2);
        c->MoveTo(x.Right - 4 + k, x.Top + 3);
        c->LineTo(x.Left + 2 + k, x.Bottom - 2);
    }
}

void TTBXDockablePanel::MouseDown(vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
    if (Button != vcl::mbLeft) return;
    if (vcl::PtInRect(CloseButtonRect(), {X, Y})) {
        // Only marks the press; hiding waits for MouseUp over the button, so moving off it before
        // release cancels.
        FClosePressed = true;
        Invalidate();
    } else if (vcl::PtInRect(SizingEdgeRect(), {X, Y}) && CurrentDock()) {
        FSizing = true;
        // Screen coordinates, because the panel's own origin can move while it is resized.
        FSizeStart = ClientToScreen({X, Y});
        FSizeFrom = CurrentDock()->Horizontal() ? FDockedHeight : FDockedWidth;
        // Keeps the moves coming once the pointer has left the 4-pixel strip.
        SetCapture();
    }
}

void TTBXDockablePanel::MouseMove(vcl::TShiftState, int X, int Y) {
    if (!FSizing || !CurrentDock()) return;
    const vcl::TPoint p = ClientToScreen({X, Y});
    switch (CurrentDock()->Position()) {
    case dpLeft:
        SetDockedWidth(FSizeFrom + p.X - FSizeStart.X);
        break;
    case dpRight:
        // A right dock grows to the left, so the sign is reversed: from 128, moving 20 pixels left
        // gives 128 - (-20) = 148.
        SetDockedWidth(FSizeFrom - (p.X - FSizeStart.X));
        break;
    case dpTop:
        SetDockedHeight(FSizeFrom + p.Y - FSizeStart.Y);
        break;
    case dpBottom:
        SetDockedHeight(FSizeFrom - (p.Y - FSizeStart.Y));
        break;
    }
}

void TTBXDockablePanel::MouseUp(vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
    if (Button != vcl::mbLeft) return;
    if (FSizing) {
        FSizing = false;
        ReleaseCapture();
        return;
    }
    if (!FClosePressed) return;
    FClosePressed = false;
    Invalidate();
    if (vcl::PtInRect(CloseButtonRect(), {X, Y})) SetVisible(false);
}

vcl::TCursor TTBXDockablePanel::GetCursorAt(int X, int Y) {
    // The same condition as in MouseDown, so the sizing cursor shows only where a drag can start.
    if (!vcl::PtInRect(SizingEdgeRect(), {X, Y}) || !CurrentDock()) return Cursor();
    return CurrentDock()->Horizontal() ? vcl::crVSplit : vcl::crHSplit;
}

} // namespace dv
