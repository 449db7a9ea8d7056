// A dockable panel: a titled area in a dock that holds one window (the
// output or the workspace window), which fills it below the title bar. The
// title bar's close button hides the panel; the edge towards the document
// area drags the panel's docked width (left and right docks) or height (top
// and bottom docks).
#pragma once

#include "dvtoolbars/TBXToolbar.h"

namespace dv {

class TTBXDockablePanel : public TTBXDockable {
    VCL_DECLARE_CLASS(TTBXDockablePanel, TTBXDockable)
public:
    static constexpr int kTitleHeight = 18;
    static constexpr int kEdge = 4;
    static constexpr int kMinSize = 40;

    explicit TTBXDockablePanel(vcl::TComponent* AOwner = nullptr);

    int DockedWidth() const { return FDockedWidth; }
    void SetDockedWidth(int w);
    int DockedHeight() const { return FDockedHeight; }
    void SetDockedHeight(int h);
    int Thickness(bool Horizontal) const override {
        return Horizontal ? FDockedHeight : FDockedWidth;
    }
    int Length(bool) const override { return 0; }

    // The close button and the sizing edge, in the panel's coordinates.
    vcl::TRect CloseButtonRect() const;
    vcl::TRect SizingEdgeRect() const;

    // Runs after the panel was shown or hidden (also by its close button).
    vcl::TNotifyEvent OnVisibleChanged;
    void SetVisible(bool v) override;

    void AdjustClientRect(vcl::TRect& R) const override;
    void Paint() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    vcl::TCursor GetCursorAt(int X, int Y) override;

private:
    void SizeChanged();
    int FDockedWidth = 128, FDockedHeight = 128;
    bool FSizing = false, FClosePressed = false;
    vcl::TPoint FSizeStart;
    int FSizeFrom = 0;
};

} // namespace dv
