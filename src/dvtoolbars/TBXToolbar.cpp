#include "dvtoolbars/TBXToolbar.h"

#include "dvvcl/DVActions.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/ThemeIcons.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_CLASS(TTBXToolbar, vcl::TCustomControl)
VCL_IMPLEMENT_CLASS(TTBXDock, vcl::TCustomControl)

namespace {

// A frame; the toolbar writes the caption's first letter into it (the
// bitmap's own canvas draws no text).
void DrawFallbackIcon(int Size, vcl::TBitmap& Icon) {
    Icon.SetSize(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const bool edge = x == 1 || y == 1 || x == Size - 2 || y == Size - 2;
            const bool inside = x > 1 && y > 1 && x < Size - 2 && y < Size - 2;
            Icon.SetPixel(x, y,
                          edge     ? vcl::RGB(60, 80, 130)
                          : inside ? vcl::RGB(220, 228, 245)
                                   : vcl::kIconTransparent);
        }
    Icon.SetTransparentColor(vcl::kIconTransparent);
    Icon.SetTransparent(true);
}

void MakeDisabled(const vcl::TBitmap& Icon, vcl::TBitmap& Disabled) {
    Disabled.SetSize(Icon.Width(), Icon.Height());
    for (int y = 0; y < Icon.Height(); ++y)
        for (int x = 0; x < Icon.Width(); ++x) {
            vcl::TColor p = Icon.Pixel(x, y);
            if (p != vcl::kIconTransparent) {
                const int l =
                    (vcl::GetRValue(p) * 3 + vcl::GetGValue(p) * 6 + vcl::GetBValue(p)) / 10;
                const int g = 150 + l * 90 / 255;
                p = vcl::RGB(g, g, g);
            }
            Disabled.SetPixel(x, y, p);
        }
    Disabled.SetTransparentColor(vcl::kIconTransparent);
    Disabled.SetTransparent(true);
}

} // namespace

bool LoadItemIcon(std::string_view Name, int Size, vcl::TBitmap& Icon) {
    if (!Name.empty() && vcl::LoadThemeIcon(Name, Size, Icon)) return true;
    DrawFallbackIcon(Size, Icon);
    return false;
}

// ---- toolbar

TTBXToolbar::TTBXToolbar(vcl::TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 100, kButtonSize + 2);
    SetColor(vcl::clBtnFace);
    SetShowHint(true);
}

TTBXToolbar::~TTBXToolbar() {
    for (auto& [a, id] : FActionLinks) a->UnRegisterChanges(id);
}

TTBXItem& TTBXToolbar::AddAction(vcl::TCustomAction* Action, std::string_view IconName) {
    auto item = std::make_unique<TTBXItem>();
    item->Action = Action;
    item->IconFromTheme = LoadItemIcon(IconName, kIconSize, item->Icon);
    MakeDisabled(item->Icon, item->DisabledIcon);
    FActionLinks.push_back({Action, Action->RegisterChanges([this](vcl::TObject*) { Changed(); })});
    FItems.push_back(std::move(item));
    Changed();
    return *FItems.back();
}

void TTBXToolbar::AddSeparator() {
    auto item = std::make_unique<TTBXItem>();
    item->Separator = true;
    FItems.push_back(std::move(item));
    Changed();
}

TTBXItem& TTBXToolbar::AddControl(vcl::TControl* Control, int Width) {
    auto item = std::make_unique<TTBXItem>();
    item->Control = Control;
    item->ControlWidth = Width;
    Control->SetParent(this);
    FItems.push_back(std::move(item));
    PlaceControls();
    Changed();
    return *FItems.back();
}

vcl::TRect TTBXToolbar::ItemRect(int i) const {
    int x = 2;
    for (int k = 0; k < ItemCount(); ++k) {
        const TTBXItem& it = *FItems[size_t(k)];
        const bool shown = !it.Action || it.Action->Visible();
        int w = !shown         ? 0
                : it.Separator ? kSeparatorWidth
                : it.Control   ? it.ControlWidth
                               : kButtonSize + (it.DropDown ? kArrowWidth : 0);
        if (k == i) return {x, 1, x + w, 1 + kButtonSize};
        x += w;
    }
    return {x, 1, x, 1 + kButtonSize};
}

int TTBXToolbar::RequiredWidth() const {
    return ItemRect(ItemCount()).Left + 2;
}

int TTBXToolbar::ItemAt(int X, int Y) const {
    for (int i = 0; i < ItemCount(); ++i) {
        vcl::TRect r = ItemRect(i);
        if (r.Width() > 0 && X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return i;
    }
    return -1;
}

void TTBXToolbar::ClickItem(int i, bool Arrow) {
    if (i < 0 || i >= ItemCount()) return;
    TTBXItem& it = *FItems[size_t(i)];
    if (!it.Action) return;
    if (Arrow && it.DropDown) {
        if (!it.Action->Enabled() || !it.OnDropDown) return;
        vcl::TRect r = ItemRect(i);
        it.OnDropDown(ClientToScreen({r.Left, r.Bottom}));
        return;
    }
    it.Action->Update();
    if (it.Action->Enabled()) vcl::Application()->Guard(this, [&] { it.Action->Execute(); });
}

void TTBXToolbar::SetVisible(bool v) {
    TCustomControl::SetVisible(v);
    if (auto* dock = dynamic_cast<TTBXDock*>(Parent())) dock->Relayout();
}

void TTBXToolbar::Changed() {
    Invalidate();
}

void TTBXToolbar::BoundsChanged() {
    TCustomControl::BoundsChanged();
    PlaceControls();
}

void TTBXToolbar::PlaceControls() {
    for (int i = 0; i < ItemCount(); ++i)
        if (vcl::TControl* c = FItems[size_t(i)]->Control) {
            vcl::TRect r = ItemRect(i);
            const int h = std::min(c->Height(), kButtonSize);
            c->SetBounds(r.Left + 1, r.Top + (kButtonSize - h) / 2, r.Width() - 2, h);
        }
}

void TTBXToolbar::Paint() {
    vcl::TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    for (int i = 0; i < ItemCount(); ++i) {
        const TTBXItem& it = *FItems[size_t(i)];
        vcl::TRect r = ItemRect(i);
        if (r.Width() <= 0 || it.Control) continue;
        if (it.Separator) {
            c->Pen()->SetColor(vcl::clBtnShadow);
            c->MoveTo(r.Left + r.Width() / 2, r.Top + 3);
            c->LineTo(r.Left + r.Width() / 2, r.Bottom - 3);
            continue;
        }
        const bool enabled = it.Action->Enabled();
        if (enabled && (i == FHot || it.Action->Checked())) {
            c->Brush()->SetColor(i == FPressed || it.Action->Checked() ? vcl::RGB(190, 205, 235)
                                                                       : vcl::RGB(215, 225, 245));
            c->FillRect(r);
            c->Brush()->SetColor(vcl::RGB(90, 110, 170));
            c->FrameRect(r);
        }
        const vcl::TBitmap& icon = enabled ? it.Icon : it.DisabledIcon;
        const int ix = r.Left + (kButtonSize - kIconSize) / 2,
                  iy = r.Top + (kButtonSize - kIconSize) / 2;
        c->DrawTransparent(icon, {ix, iy, ix + kIconSize, iy + kIconSize},
                           {0, 0, kIconSize, kIconSize}, vcl::kIconTransparent);
        if (!it.IconFromTheme) {
            std::string letter;
            for (char ch : it.Action->Caption())
                if (ch != '&') {
                    letter = std::string(1, ch);
                    break;
                }
            c->Font()->Assign(Font());
            c->Font()->SetSize(7);
            c->Font()->SetColor(enabled ? vcl::RGB(30, 40, 90) : vcl::clGray);
            c->SetBkMode(vcl::TRANSPARENT);
            vcl::TRect lr{ix, iy, ix + kIconSize, iy + kIconSize};
            c->DrawText(vcl::Utf8ToCp1252(letter), lr,
                        vcl::DT_CENTER | vcl::DT_VCENTER | vcl::DT_SINGLELINE | vcl::DT_NOPREFIX);
        }
        if (it.DropDown) {
            // A small downward triangle right of the button.
            const int ax = r.Left + kButtonSize + kArrowWidth / 2, ay = r.Top + kButtonSize / 2;
            c->Pen()->SetColor(enabled ? vcl::clBlack : vcl::clGray);
            for (int k = 0; k < 3; ++k) {
                c->MoveTo(ax - 2 + k, ay - 1 + k);
                c->LineTo(ax + 3 - k, ay - 1 + k);
            }
        }
    }
}

void TTBXToolbar::MouseDown(vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
    if (Button != vcl::mbLeft) return;
    FPressed = ItemAt(X, Y);
    Invalidate();
}

void TTBXToolbar::MouseUp(vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
    if (Button != vcl::mbLeft) return;
    const int i = ItemAt(X, Y), pressed = FPressed;
    FPressed = -1;
    Invalidate();
    if (i < 0 || i != pressed) return;
    ClickItem(i, X >= ItemRect(i).Left + kButtonSize);
}

void TTBXToolbar::MouseMove(vcl::TShiftState, int X, int Y) {
    const int i = ItemAt(X, Y);
    if (i == FHot) return;
    FHot = i;
    Invalidate();
    vcl::TCustomAction* a = i >= 0 ? FItems[size_t(i)]->Action : nullptr;
    // The tool tip shows the short hint with the keys, the status bar the long one.
    auto* dva = dynamic_cast<TDVAction*>(a);
    SetHint(dva ? dva->ShortCutHint() : a ? a->Caption() : "");
    vcl::Application()->SetHint(a ? a->Hint() : "");
}

void TTBXToolbar::MouseLeave() {
    FHot = -1;
    Invalidate();
    vcl::Application()->SetHint("");
}

// ---- dock

TTBXDock::TTBXDock(vcl::TComponent* AOwner) : TCustomControl(AOwner) {
    SetAlign(vcl::alTop);
    SetBounds(0, 0, 200, TTBXToolbar::kButtonSize + 2);
    SetColor(vcl::clBtnFace);
}

void TTBXDock::AddToolbar(TTBXToolbar* Toolbar) {
    FToolbars.push_back(Toolbar);
    Toolbar->SetParent(this);
    Relayout();
}

void TTBXDock::BoundsChanged() {
    TCustomControl::BoundsChanged();
    Relayout();
}

void TTBXDock::Relayout() {
    if (FInLayout) return;
    FInLayout = true;
    const int rowHeight = TTBXToolbar::kButtonSize + 2;
    int x = 0, y = 0, rows = 0;
    for (TTBXToolbar* t : FToolbars) {
        if (!t->Visible()) continue;
        const int w = t->RequiredWidth();
        if (rows == 0) rows = 1;
        if (x > 0 && x + w > Width()) {
            x = 0;
            y += rowHeight;
            ++rows;
        }
        t->SetBounds(x, y, w, rowHeight);
        x += w + 2;
    }
    const int h = std::max(rows, 1) * rowHeight;
    FInLayout = false;
    if (h != Height()) {
        SetBounds(Left(), Top(), Width(), h);
        if (Parent()) Parent()->AlignControls();
    }
}

} // namespace dv
