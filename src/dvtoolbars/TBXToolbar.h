// Toolbars, dockable panels and their docks. A toolbar is a row of items:
// buttons bound to actions (enabled and checked follow the action; a click
// executes it), an optional drop-down arrow beside a button, separators, and
// hosted controls (the search box). Button icons come from the desktop's icon
// theme by their freedesktop names, with a small glyph drawn in code where
// the theme has none. A toolbar's grip (its left end) drags it to another
// place in its dock or into another dock along the top or bottom edge.
//
// A dock sits along one edge of its form and lays its visible toolbars and
// panels out in rows (DockRow, then DockPos along the row); a toolbar that
// does not fit wraps into a row of its own. A dock without a visible member
// takes no room. Toolbars dock only along the top and bottom edges.
#pragma once

#include "platform/core/Graphics.h"
#include "platform/gui/Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TCustomAction;
}

namespace dv {

class TTBXToolbar;

struct TTBXItem {
    vcl::TCustomAction* Action = nullptr;
    bool Separator = false;
    vcl::TControl* Control = nullptr; // hosted, ControlWidth wide
    int ControlWidth = 0;
    // A drop-down arrow beside the button: a click on it runs OnDropDown with
    // the screen point under the arrow.
    bool DropDown = false;
    std::function<void(vcl::TPoint ScreenPos)> OnDropDown;
    vcl::TBitmap Icon;
    vcl::TBitmap DisabledIcon;
    bool IconFromTheme = false;
};

// Loads the themed icon of Name into Icon, or draws the fallback frame (the
// toolbar writes the caption's first letter into it); true when the theme had it.
bool LoadItemIcon(std::string_view Name, int Size, vcl::TBitmap& Icon);

class TTBXDock;

// What a dock holds: a toolbar or a dockable panel, with its caption and its
// place in the dock.
class TTBXDockable : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TTBXDockable, vcl::TCustomControl)
public:
    explicit TTBXDockable(vcl::TComponent* AOwner = nullptr) : TCustomControl(AOwner) {}
    // The caption the toolbars menu and the panel's title bar show ("Standard").
    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string_view c) {
        FCaption = c;
        Invalidate();
    }
    int DockRow() const { return FDockRow; }
    void SetDockRow(int r) { FDockRow = r; }
    int DockPos() const { return FDockPos; }
    void SetDockPos(int p) { FDockPos = p; }
    TTBXDock* CurrentDock() const;
    void SetVisible(bool v) override;
    // Room in a dock across its rows: a toolbar's height, a panel's docked
    // width or height.
    virtual int Thickness(bool Horizontal) const = 0;
    // Room along the row (0: the rest of the row).
    virtual int Length(bool Horizontal) const = 0;

private:
    std::string FCaption;
    int FDockRow = 0, FDockPos = 0;
};

class TTBXToolbar : public TTBXDockable {
    VCL_DECLARE_CLASS(TTBXToolbar, TTBXDockable)
public:
    static constexpr int kButtonSize = 24;
    static constexpr int kIconSize = 16;
    static constexpr int kArrowWidth = 11;
    static constexpr int kSeparatorWidth = 8;
    static constexpr int kGripWidth = 8;

    explicit TTBXToolbar(vcl::TComponent* AOwner = nullptr);
    ~TTBXToolbar() override;

    // Default dock mode: free to float and change docks (the menu bar is not).
    bool DefaultDockMode() const { return FDefaultDockMode; }
    void SetDefaultDockMode(bool v) { FDefaultDockMode = v; }

    TTBXItem& AddAction(vcl::TCustomAction* Action, std::string_view IconName);
    void AddSeparator();
    TTBXItem& AddControl(vcl::TControl* Control, int Width);
    int ItemCount() const { return int(FItems.size()); }
    TTBXItem& Items(int i) const { return *FItems.at(size_t(i)); }
    vcl::TRect ItemRect(int i) const;
    int ItemAt(int X, int Y) const;
    // The width all items need.
    int RequiredWidth() const;
    // A click on item i (on its arrow when Arrow): what the mouse does.
    void ClickItem(int i, bool Arrow = false);
    int Thickness(bool) const override { return kButtonSize + 2; }
    int Length(bool) const override { return RequiredWidth(); }

    void Paint() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;

protected:
    void BoundsChanged() override;

private:
    void PlaceControls();
    void Changed();
    // The dock (of the same form) and place under a screen point while the
    // grip is dragged.
    TTBXDock* DropDock(vcl::TPoint Screen) const;
    bool FDefaultDockMode = true;
    bool FDragging = false;
    std::vector<std::unique_ptr<TTBXItem>> FItems;
    std::vector<std::pair<vcl::TCustomAction*, int>> FActionLinks;
    int FHot = -1, FPressed = -1;
};

enum TTBXDockPosition : uint8_t { dpTop, dpBottom, dpLeft, dpRight };

class TTBXDock : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TTBXDock, vcl::TCustomControl)
public:
    explicit TTBXDock(vcl::TComponent* AOwner = nullptr, TTBXDockPosition Position = dpTop);
    TTBXDockPosition Position() const { return FPosition; }
    bool Horizontal() const { return FPosition == dpTop || FPosition == dpBottom; }
    // Places the visible members in rows and sets the dock's size.
    void Relayout();
    // Members in the order they came.
    const std::vector<TTBXDockable*>& Members() const { return FMembers; }
    // The toolbars among them.
    std::vector<TTBXToolbar*> Toolbars() const;
    // Adds a member at the end of the last row (a new row when asked); a
    // toolbar goes only into a top or bottom dock (false when refused).
    bool Add(TTBXDockable* Member, bool NewRow = false);
    void AddToolbar(TTBXToolbar* Toolbar) { Add(Toolbar); }
    // Takes Member into row Row (after the last row: a new one) at Pos.
    bool Place(TTBXDockable* Member, int Row, int Pos);
    // The DockRow at a point across the dock (below the last: a new row).
    int RowAt(int Y) const;
    void Remove(TTBXDockable* Member);

protected:
    void BoundsChanged() override;
    void Notification(vcl::TComponent* c, vcl::TOperation op) override;

private:
    TTBXDockPosition FPosition;
    std::vector<TTBXDockable*> FMembers;
    // Each row as placed: where it ends across the dock, and its DockRow.
    std::vector<std::pair<int, int>> FRows;
    bool FInLayout = false;
};

// Writes and reads one value of a toolbar's layout by toolbar and value name.
using TToolbarWriteInt =
    std::function<void(std::string_view Toolbar, std::string_view Value, int32_t Data)>;
using TToolbarWriteStr =
    std::function<void(std::string_view Toolbar, std::string_view Value, std::string_view Data)>;
using TToolbarReadInt =
    std::function<int32_t(std::string_view Toolbar, std::string_view Value, int32_t Default)>;
using TToolbarReadStr = std::function<std::string(std::string_view Toolbar, std::string_view Value,
                                                  std::string_view Default)>;

// The layout revision; a stored layout of another revision is not applied.
constexpr int32_t kToolbarLayoutRev = 2000;

// Every toolbar and panel Form owns: "Rev", "Visible", "DockedTo" and
// "LastDock" (the dock's name), "DockRow", "DockPos", "FloatLeft" and
// "FloatTop" (nothing floats here: 0); a panel also "DockedWidth" and
// "DockedHeight".
void SaveToolbarPositions(vcl::TComponent& Form, const TToolbarWriteInt& WriteInt,
                          const TToolbarWriteStr& WriteStr);
// Puts each of them back as stored (a value not stored keeps its current
// state; a dock name Form does not own leaves the member where it is).
void LoadToolbarPositions(vcl::TComponent& Form, const TToolbarReadInt& ReadInt,
                          const TToolbarReadStr& ReadStr);

} // namespace dv
