/*
 * Lays out and draws a row of panels that the bar owns. Panel positions are not stored: PanelRect
 * works them out from the current width whenever they are needed, so a change only has to cause a
 * repaint. Changed does that, unless an update is in progress; the last EndUpdate then repaints
 * once for the whole batch.
 */
#include "dvtoolbars/TBXStatusBar.h"

#include "platform/gui/StdCtrls.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_CLASS(TTBXStatusBar, vcl::TCustomControl)

TTBXStatusBar::TTBXStatusBar(vcl::TComponent* AOwner) : TCustomControl(AOwner) {
    SetAlign(vcl::alBottom);
    SetBounds(0, 0, 200, 22);
    SetColor(vcl::clBtnFace);
}

TTBXStatusBar::~TTBXStatusBar() = default;

TTBXStatusPanel* TTBXStatusBar::Insert(int Index) {
    Index = std::clamp(Index, 0, PanelCount());
    // Each panel is a heap object of its own, so the returned pointer stays valid when others are
    // inserted or moved, until Remove destroys the panel.
    auto it = FPanels.insert(FPanels.begin() + Index, std::make_unique<TTBXStatusPanel>());
    Changed();
    return it->get();
}

int TTBXStatusBar::IndexOf(const TTBXStatusPanel* Panel) const {
    for (size_t i = 0; i < FPanels.size(); ++i)
        if (FPanels[i].get() == Panel) return int(i);
    return -1;
}

void TTBXStatusBar::Remove(TTBXStatusPanel* Panel) {
    int i = IndexOf(Panel);
    if (i < 0) return;
    FPanels.erase(FPanels.begin() + i);
    Changed();
}

void TTBXStatusBar::Move(TTBXStatusPanel* Panel, int NewIndex) {
    int i = IndexOf(Panel);
    if (i < 0) return;
    std::unique_ptr<TTBXStatusPanel> p = std::move(FPanels[size_t(i)]);
    FPanels.erase(FPanels.begin() + i);
    // NewIndex counts positions with the panel already taken out: in A B C D, moving A to 2 gives
    // B C A D.
    NewIndex = std::clamp(NewIndex, 0, PanelCount());
    FPanels.insert(FPanels.begin() + NewIndex, std::move(p));
    Changed();
}

void TTBXStatusBar::EndUpdate() {
    // A surplus call is ignored, so the count cannot drop below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TTBXStatusBar::Changed() {
    if (FUpdateCount == 0) Invalidate();
}

vcl::TRect TTBXStatusBar::PanelRect(int Index) const {
    // Fixed panels take their size; the rest of the width goes to the
    // stretching panels in proportion to their priority.
    const int width = ClientWidth();
    int fixed = 0, priorities = 0;
    for (const auto& p : FPanels) {
        if (p->StretchPriority > 0)
            priorities += p->StretchPriority;
        else
            fixed += std::max(p->Size, 0);
    }
    // When the fixed panels alone overfill the bar, the stretching ones get a width of 0.
    const int spare = std::max(width - fixed, 0);
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        const TTBXStatusPanel& p = *FPanels[size_t(i)];
        // With 400 pixels, 100 of them fixed, priorities 1 and 2 get 100 and 200. Division rounds
        // down, so a few pixels may stay free at the right. It cannot divide by zero, as a panel
        // that gets here has added its own priority to the sum.
        int w =
            p.StretchPriority > 0 ? spare * p.StretchPriority / priorities : std::max(p.Size, 0);
        if (i == Index) return {x, 0, x + w, ClientHeight()};
        x += w;
    }
    // An index outside the list gives an empty rectangle.
    return {};
}

int TTBXStatusBar::TextWidth(std::string_view Text) {
    vcl::TCanvas* c = Canvas();
    // The same font and conversion as in Paint, so the result matches the drawn caption.
    c->SetFont(Font());
    return c->TextWidth(vcl::Utf8ToCp1252(Text));
}

void TTBXStatusBar::Paint() {
    vcl::TCanvas* c = Canvas();
    c->SetFont(Font());
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    for (int i = 0; i < PanelCount(); ++i) {
        const TTBXStatusPanel& p = *FPanels[size_t(i)];
        vcl::TRect r = PanelRect(i);
        if (r.Width() <= 0) continue;
        if (p.Color != vcl::clNone) {
            c->Brush()->SetColor(p.Color);
            c->FillRect(r);
        }
        if (p.Framed) {
            c->Brush()->SetColor(vcl::clBtnShadow);
            c->FrameRect(r);
        }
        // Set for each panel, since the canvas font would otherwise keep the previous panel's
        // colour. clNone means the bar's own font colour.
        c->Font()->SetColor(p.TextColor != vcl::clNone ? p.TextColor : Font()->Color());
        c->SetBkMode(vcl::TRANSPARENT);
        vcl::TRect t = r;
        // With 3 pixels off each side, a caption needs a panel 6 pixels wider than its TextWidth
        // to show in full.
        t.Left += 3;
        t.Right -= 3;
        uint32_t align = p.Alignment == paCenter  ? vcl::DT_CENTER
                         : p.Alignment == paRight ? vcl::DT_RIGHT
                                                  : vcl::DT_LEFT;
        c->DrawText(vcl::Utf8ToCp1252(p.Caption), t,
                    align | vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX |
                        vcl::DT_END_ELLIPSIS);
    }
}

} // namespace dv
