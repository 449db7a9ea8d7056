// Toolbars and their dock. A toolbar is a row of items: buttons bound to
// actions (enabled and checked follow the action; a click executes it), an
// optional drop-down arrow beside a button, separators, and hosted controls
// (the search box). Button icons come from the desktop's icon theme by their
// freedesktop names, with a small glyph drawn in code where the theme has
// none. The dock lays its visible toolbars out left to right and wraps them
// into rows.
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

class TTBXToolbar : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TTBXToolbar, vcl::TCustomControl)
public:
    static constexpr int kButtonSize = 24;
    static constexpr int kIconSize = 16;
    static constexpr int kArrowWidth = 11;
    static constexpr int kSeparatorWidth = 8;

    explicit TTBXToolbar(vcl::TComponent* AOwner = nullptr);
    ~TTBXToolbar() override;

    // The caption the toolbars menu shows ("Standard").
    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string_view c) { FCaption = c; }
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

    void SetVisible(bool v) override;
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
    std::string FCaption;
    bool FDefaultDockMode = true;
    std::vector<std::unique_ptr<TTBXItem>> FItems;
    std::vector<std::pair<vcl::TCustomAction*, int>> FActionLinks;
    int FHot = -1, FPressed = -1;
};

class TTBXDock : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TTBXDock, vcl::TCustomControl)
public:
    explicit TTBXDock(vcl::TComponent* AOwner = nullptr);
    // Places the visible toolbars in rows and sets the dock's height.
    void Relayout();
    // Toolbars in the order they were added.
    const std::vector<TTBXToolbar*>& Toolbars() const { return FToolbars; }
    void AddToolbar(TTBXToolbar* Toolbar);

protected:
    void BoundsChanged() override;

private:
    std::vector<TTBXToolbar*> FToolbars;
    bool FInLayout = false;
};

} // namespace dv
