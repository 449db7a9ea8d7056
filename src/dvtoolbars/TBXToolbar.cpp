/*
 * Draws and runs toolbars and lays them out, together with panels, in docks along a form's edges.
 * Item geometry is not stored: painting, hit testing and hosted controls all go through ItemRect,
 * which derives it from the item list. A mouse press records an item or starts a grip drag, and
 * the release clicks the item or hands the toolbar to a dock through Place. Changes to a dock's
 * members, their visibility or its bounds lead to Relayout, which turns the wanted DockRow and
 * DockPos into bounds and then sizes the dock. Saving and loading work on those wanted places, not
 * on the resulting bounds.
 */
#include "dvtoolbars/TBXToolbar.h"

#include "dvtoolbars/TBXDockablePanel.h"
#include "dvvcl/DVActions.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/ThemeIcons.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_ABSTRACT_CLASS(TTBXDockable, vcl::TCustomControl)
VCL_IMPLEMENT_CLASS(TTBXToolbar, TTBXDockable)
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

// Copies the icon in pale greys. The weighted brightness l runs from 0 to 255 and is squeezed into
// 150..240, so even black turns light: the fallback frame's RGB(60, 80, 130) gives l = 79 and grey
// 177.
void MakeDisabled(const vcl::TBitmap& Icon, vcl::TBitmap& Disabled) {
    Disabled.SetSize(Icon.Width(), Icon.Height());
    for (int y = 0; y < Icon.Height(); ++y)
        for (int x = 0; x < Icon.Width(); ++x) {
            vcl::TColor p = Icon.Pixel(x, y);
            // Transparent pixels are copied unchanged, since they must still match the transparent
            // colour set below.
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

// ---- dockable

TTBXDock* TTBXDockable::CurrentDock() const {
    return dynamic_cast<TTBXDock*>(Parent());
}

// The base call comes first because Relayout picks its members by Visible(). Outside a dock there
// is nothing to lay out again.
void TTBXDockable::SetVisible(bool v) {
    TCustomControl::SetVisible(v);
    if (TTBXDock* dock = CurrentDock()) dock->Relayout();
}

// ---- toolbar

TTBXToolbar::TTBXToolbar(vcl::TComponent* AOwner) : TTBXDockable(AOwner) {
    SetBounds(0, 0, 100, kButtonSize + 2);
    SetColor(vcl::clBtnFace);
    SetShowHint(true);
}

TTBXToolbar::~TTBXToolbar() {
    // The registered handlers capture this, so they must be gone before the toolbar is. The links
    // hold plain pointers: an action has to outlive each toolbar that shows it.
    for (auto& [a, id] : FActionLinks) a->UnRegisterChanges(id);
}

// Action must not be null. The returned reference stays valid as more items are added, because
// FItems owns each item through its own pointer; callers can use it to set DropDown and
// OnDropDown.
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

// Adds up widths from the grip to item i. An item with an invisible action keeps its index but
// gets width 0. Two plain buttons and a separator lie at 8..32, 32..56 and 56..64. An index of
// ItemCount() yields an empty rectangle at the end of the row, which RequiredWidth relies on: here
// 64 + 2 = 66.
vcl::TRect TTBXToolbar::ItemRect(int i) const {
    int x = kGripWidth;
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

// Right and bottom edges are exclusive, so neighbouring items never both match. Separators and
// hosted controls are found too; ClickItem ignores them because they have no action.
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
    // The arrow runs only its own handler, never the action. The menu point is the lower left
    // corner of the whole item, in screen coordinates.
    if (Arrow && it.DropDown) {
        if (!it.Action->Enabled() || !it.OnDropDown) return;
        vcl::TRect r = ItemRect(i);
        it.OnDropDown(ClientToScreen({r.Left, r.Bottom}));
        return;
    }
    // Update runs before the check so that Enabled reflects the present state rather than the last
    // one painted.
    it.Action->Update();
    if (it.Action->Enabled()) vcl::Application()->Guard(this, [&] { it.Action->Execute(); });
}

void TTBXToolbar::Changed() {
    Invalidate();
}

void TTBXToolbar::BoundsChanged() {
    TCustomControl::BoundsChanged();
    PlaceControls();
}

// Centres each hosted control in the button height and leaves one pixel free at either side. A
// control 20 high goes to y = 1 + (24 - 20) / 2 = 3; a taller one is cut to 24. Running it again
// changes nothing.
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
    // The grip: two dotted lines at the left end (in a dock only).
    for (int y = 5; CurrentDock() && y < Height() - 5; y += 3) {
        c->SetPixel(3, y, vcl::clBtnShadow);
        c->SetPixel(5, y + 1, vcl::clBtnShadow);
    }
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
        // Controls, separators and hidden items have been skipped by now, so Action is set from
        // here on.
        const bool enabled = it.Action->Enabled();
        // A disabled item gets no background, even when checked. The darker shade marks a checked
        // item, or a pressed one while the mouse is still over it.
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
            // An ampersand in a caption marks the access key and is not part of the text: "&Open"
            // gives "O".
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
            // Three shrinking lines of 5, 3 and 1 pixels, as LineTo leaves out its end point.
            for (int k = 0; k < 3; ++k) {
                c->MoveTo(ax - 2 + k, ay - 1 + k);
                c->LineTo(ax + 3 - k, ay - 1 + k);
            }
        }
    }
}

void TTBXToolbar::MouseDown(vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
    if (Button != vcl::mbLeft) return;
    if (X < kGripWidth && CurrentDock()) {
        FDragging = true;
        // With the capture the release reaches this toolbar even when it happens over another
        // dock.
        SetCapture();
        return;
    }
    FPressed = ItemAt(X, Y);
    Invalidate();
}

// Searches the components of the toolbar's own owner, so a dock owned elsewhere is no target.
// Vertical docks are passed over because Place would refuse a toolbar there. The slack is 12
// pixels: a dock 26 high accepts y from -12 to 37. Where two such zones overlap, the first dock in
// component order wins.
TTBXDock* TTBXToolbar::DropDock(vcl::TPoint Screen) const {
    vcl::TComponent* form = Owner();
    if (!form) return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* dock = dynamic_cast<TTBXDock*>(form->Components(i));
        if (!dock || !dock->Horizontal() || !dock->Parent()) continue;
        // An empty dock still takes a toolbar dropped near its edge.
        vcl::TPoint p = dock->ScreenToClient(Screen);
        const int slack = kButtonSize / 2;
        if (p.X >= 0 && p.X < dock->Width() && p.Y >= -slack && p.Y < dock->Height() + slack)
            return dock;
    }
    return nullptr;
}

void TTBXToolbar::MouseUp(vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
    if (Button != vcl::mbLeft) return;
    if (FDragging) {
        FDragging = false;
        ReleaseCapture();
        // The point is turned into screen coordinates before Place moves the toolbar, which would
        // shift its client origin.
        const vcl::TPoint screen = ClientToScreen({X, Y});
        if (TTBXDock* dock = DropDock(screen)) {
            const vcl::TPoint p = dock->ScreenToClient(screen);
            // Half the grip width is taken off so that the middle of the grip lands under the
            // pointer. With no dock at the point the toolbar stays where it was.
            dock->Place(this, dock->RowAt(p.Y), std::max(p.X - kGripWidth / 2, 0));
        }
        return;
    }
    const int i = ItemAt(X, Y), pressed = FPressed;
    FPressed = -1;
    Invalidate();
    // A click counts only when press and release hit the same item. The test for i < 0 is needed
    // since both are -1 when both missed.
    if (i < 0 || i != pressed) return;
    // A plain button is exactly kButtonSize wide, so only an item with a drop-down arrow can reach
    // this far right.
    ClickItem(i, X >= ItemRect(i).Left + kButtonSize);
}

void TTBXToolbar::MouseMove(vcl::TShiftState, int X, int Y) {
    if (FDragging) return;
    const int i = ItemAt(X, Y);
    // Hints and the highlight are refreshed only when the item under the mouse changes.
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
    // Forgetting the hot item also makes MouseMove set the hints again when the mouse returns to
    // the same item.
    FHot = -1;
    Invalidate();
    vcl::Application()->SetHint("");
}

// ---- dock

TTBXDock::TTBXDock(vcl::TComponent* AOwner, TTBXDockPosition Position)
    : TCustomControl(AOwner), FPosition(Position) {
    // Indexed by TTBXDockPosition, so the order must match that enum.
    constexpr vcl::TAlign aligns[] = {vcl::alTop, vcl::alBottom, vcl::alLeft, vcl::alRight};
    SetAlign(aligns[Position]);
    SetBounds(0, 0, 0, 0);
    SetColor(vcl::clBtnFace);
}

std::vector<TTBXToolbar*> TTBXDock::Toolbars() const {
    std::vector<TTBXToolbar*> r;
    for (TTBXDockable* m : FMembers)
        if (auto* t = dynamic_cast<TTBXToolbar*>(m)) r.push_back(t);
    return r;
}

// The position follows the furthest end in the chosen row plus a gap of 2: after a toolbar at 0
// with length 66 it is 68. Hidden members count as well. In an empty dock the row is 0 even when a
// new row is asked for.
bool TTBXDock::Add(TTBXDockable* Member, bool NewRow) {
    int row = 0;
    for (TTBXDockable* m : FMembers) row = std::max(row, m->DockRow() + (NewRow ? 1 : 0));
    int pos = 0;
    for (TTBXDockable* m : FMembers)
        if (m->DockRow() == row) pos = std::max(pos, m->DockPos() + m->Length(Horizontal()) + 2);
    return Place(Member, row, pos);
}

bool TTBXDock::Place(TTBXDockable* Member, int Row, int Pos) {
    // The refusal comes before any change, so a refused toolbar stays in its present dock.
    if (dynamic_cast<TTBXToolbar*>(Member) && !Horizontal()) return false;
    // Leaving the old dock first keeps a member from being listed, and laid out, by two docks. A
    // member already here only gets a new row and position.
    if (TTBXDock* from = Member->CurrentDock(); from && from != this) from->Remove(Member);
    if (std::find(FMembers.begin(), FMembers.end(), Member) == FMembers.end()) {
        FMembers.push_back(Member);
        Member->FreeNotification(this);
        Member->SetParent(this);
    }
    Member->SetDockRow(std::max(Row, 0));
    Member->SetDockPos(std::max(Pos, 0));
    Relayout();
    return true;
}

void TTBXDock::Remove(TTBXDockable* Member) {
    auto it = std::find(FMembers.begin(), FMembers.end(), Member);
    if (it == FMembers.end()) return;
    FMembers.erase(it);
    Member->RemoveFreeNotification(this);
    if (Member->Parent() == this) Member->SetParent(nullptr);
    Relayout();
}

void TTBXDock::Notification(vcl::TComponent* c, vcl::TOperation op) {
    TCustomControl::Notification(c, op);
    // The component is being destroyed; a pointer left in the list would be used by the next
    // Relayout.
    if (op == vcl::opRemove)
        FMembers.erase(std::remove(FMembers.begin(), FMembers.end(), c), FMembers.end());
}

// With rows ending at 26 and 52, y = 30 gives the second row's DockRow and y = 60 a new row. The
// new number counts hidden members too, so it does not fall on a row that one of them still holds.
// An empty dock gives 0.
int TTBXDock::RowAt(int Y) const {
    for (const auto& [end, row] : FRows)
        if (Y < end) return row;
    int last = -1;
    for (TTBXDockable* m : FMembers) last = std::max(last, m->DockRow());
    return last + 1;
}

void TTBXDock::BoundsChanged() {
    TCustomControl::BoundsChanged();
    Relayout();
}

void TTBXDock::Relayout() {
    // The flag stops a layout from starting inside another while members are being moved.
    if (FInLayout || Destroying()) return;
    FInLayout = true;
    const bool horz = Horizontal();
    const int length = horz ? Width() : Height();
    std::vector<TTBXDockable*> shown;
    for (TTBXDockable* m : FMembers)
        if (m->Visible()) shown.push_back(m);
    // The sort is stable, so members with equal row and position keep the order in which they
    // came.
    std::stable_sort(shown.begin(), shown.end(), [](TTBXDockable* a, TTBXDockable* b) {
        return a->DockRow() != b->DockRow() ? a->DockRow() < b->DockRow()
                                            : a->DockPos() < b->DockPos();
    });
    // DockRow and DockPos are where the user put a member; a member that
    // does not fit into the dock's length wraps into a row of its own
    // without changing them.
    FRows.clear();
    int across = 0, along = 0, thickness = 0, row = 0;
    bool first = true;
    for (TTBXDockable* m : shown) {
        const int len = m->Length(horz);
        const int want = std::max(m->DockPos(), along);
        // A member of length 0 takes the rest of a row and so never fits behind another; it starts
        // a row and fills it.
        const bool fits = len > 0 && want + len <= length;
        // The along > 0 test lets the first member of a row stay even if it is longer than the
        // dock. In a dock 300 long, a toolbar of 200 at 0 leaves along at 202; one of 150 in the
        // same DockRow would end at 352, so it wraps and is placed at 150. Later members of that
        // DockRow continue in the wrapped row.
        if (first || m->DockRow() != row || (along > 0 && !fits)) {
            if (!first) FRows.push_back({across += thickness, row});
            first = false;
            along = thickness = 0;
            row = m->DockRow();
        }
        const int at = len == 0     ? 0
                       : along == 0 ? std::min(m->DockPos(), std::max(length - len, 0))
                                    : want;
        const int size = len == 0 ? std::max(length - at, 0) : len;
        const int t = m->Thickness(horz);
        if (horz)
            m->SetBounds(at, across, size, t);
        else
            m->SetBounds(across, at, t, size);
        along = at + size + 2;
        thickness = std::max(thickness, t);
    }
    // The loop closes a row only when the next one starts, so the last is closed here. With no
    // visible member across stays 0 and the dock collapses.
    if (!first) FRows.push_back({across += thickness, row});
    // Cleared before the dock resizes itself, so that a Relayout from BoundsChanged is not turned
    // away.
    FInLayout = false;
    if (across != (horz ? Height() : Width())) {
        if (horz)
            SetBounds(Left(), Top(), Width(), across);
        else
            SetBounds(Left(), Top(), across, Height());
        // The dock's thickness has changed, so the parent must align its other controls around it
        // anew.
        if (Parent()) Parent()->AlignControls();
    }
}

// ---- layout in the settings

namespace {

std::vector<TTBXDockable*> DockablesOf(vcl::TComponent& Form) {
    std::vector<TTBXDockable*> r;
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (auto* d = dynamic_cast<TTBXDockable*>(Form.Components(i))) r.push_back(d);
    return r;
}

} // namespace

// Stores the wanted DockRow and DockPos, so a wrap forced by a narrow window is not saved as the
// user's choice. Values are keyed by component name, which therefore has to be distinct and stay
// the same between runs.
void SaveToolbarPositions(vcl::TComponent& Form, const TToolbarWriteInt& WriteInt,
                          const TToolbarWriteStr& WriteStr) {
    for (TTBXDockable* d : DockablesOf(Form)) {
        const std::string& name = d->Name();
        const std::string dock = d->CurrentDock() ? d->CurrentDock()->Name() : "";
        WriteInt(name, "Rev", kToolbarLayoutRev);
        WriteInt(name, "Visible", d->Visible() ? 1 : 0);
        WriteStr(name, "DockedTo", dock);
        WriteStr(name, "LastDock", dock);
        WriteInt(name, "DockRow", d->DockRow());
        WriteInt(name, "DockPos", d->DockPos());
        WriteInt(name, "FloatLeft", 0);
        WriteInt(name, "FloatTop", 0);
        if (auto* p = dynamic_cast<TTBXDockablePanel*>(d)) {
            WriteInt(name, "DockedWidth", p->DockedWidth());
            WriteInt(name, "DockedHeight", p->DockedHeight());
        }
    }
}

void LoadToolbarPositions(vcl::TComponent& Form, const TToolbarReadInt& ReadInt,
                          const TToolbarReadStr& ReadStr) {
    std::vector<TTBXDock*> docks;
    for (TTBXDockable* d : DockablesOf(Form)) {
        const std::string& name = d->Name();
        // A toolbar without a stored revision reads 0 and is skipped as well, keeping its current
        // state.
        if (ReadInt(name, "Rev", 0) != kToolbarLayoutRev) continue;
        // Panel sizes are set before Place, whose layout pass asks the member for its size.
        if (auto* p = dynamic_cast<TTBXDockablePanel*>(d)) {
            p->SetDockedWidth(ReadInt(name, "DockedWidth", p->DockedWidth()));
            p->SetDockedHeight(ReadInt(name, "DockedHeight", p->DockedHeight()));
        }
        TTBXDock* dock = d->CurrentDock();
        const std::string to = ReadStr(name, "DockedTo", dock ? dock->Name() : "");
        if (auto* named = dynamic_cast<TTBXDock*>(Form.FindComponent(to)))
            if (named->Place(d, ReadInt(name, "DockRow", d->DockRow()),
                             ReadInt(name, "DockPos", d->DockPos())))
                dock = named;
        d->SetVisible(ReadInt(name, "Visible", d->Visible()) != 0);
        if (dock && std::find(docks.begin(), docks.end(), dock) == docks.end())
            docks.push_back(dock);
    }
    // Earlier passes ran while later members still had their old places; this one sees them all
    // restored.
    for (TTBXDock* dock : docks) dock->Relayout();
}

} // namespace dv
