/*
 * Shows a short text in a frameless tool tip window that stays out of the focus. A caller measures
 * the text with CalcHintRect, moves the rectangle to its place on the screen and passes it to
 * ActivateHint. ReleaseHint hides the window but keeps its widget, so the next hint can use it
 * again.
 */
#include "HintWindow.h"

#include "Bridge_p.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(THintWindow, TCustomControl)

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clInfoBk);
    Font()->SetColor(clInfoText);
    FVisible = false;
}

void THintWindow::CreateWnd() {
    TCustomControl::CreateWnd();
    QWidget* outer = WinImpl()->Outer;
    outer->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    outer->setAttribute(Qt::WA_ShowWithoutActivating);
}

TRect THintWindow::CalcHintRect(int MaxWidth, std::string_view Text) {
    TCanvas* c = Canvas();
    c->SetFont(Font());
    TRect r{0, 0, MaxWidth, 0};
    c->DrawText(Text, r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // The 6 by 2 extra pixels make room for the offset of 2 at the left and top in Paint: a text
    // measured as 100 by 13 gives 106 by 15.
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(const TRect& R, std::string_view Text) {
    SetText(Text);
    HandleNeeded(); // a top-level window takes its position once it exists
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
    FShowing = true;
    SetVisible(true);
    if (QWidget* outer = WinImpl()->Outer) {
        outer->show();
        outer->raise();
    }
    Invalidate();
}

void THintWindow::ReleaseHint() {
    if (!FShowing) return;
    FShowing = false;
    SetVisible(false);
    if (HandleAllocated())
        if (QWidget* outer = WinImpl()->Outer) outer->hide();
}

void THintWindow::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->SetFont(Font());
    c->SetBkMode(TRANSPARENT);
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += 2;
    c->DrawText(Text(), r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
}

} // namespace vcl
