// TEMPORARY view of the editor's templates: shows a text document's lines,
// read-only, in the default font (Courier New 10 pt), with the vertical bar
// and the mouse wheel for scrolling. The text view (KXTextVw/KXEditVw)
// replaces it when it lands.
#pragma once

#include "dvvcl/DVViews.h"

namespace kestrix {

class TKXTempTextView : public dv::TCustomView {
    VCL_DECLARE_CLASS(TKXTempTextView, dv::TCustomView)
public:
    explicit TKXTempTextView(vcl::TComponent* AOwner = nullptr);

    int TopLine() const { return FTopLine; }
    void SetTopLine(int Line);
    // Lines that fit into the window (at least 1).
    int VisibleLines();

    void DoDraw(vcl::TCanvas& Canvas) override;
    void Resize() override;
    bool DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) override;
    void DoVScroll(int Code, int Pos, vcl::TControl* Bar) override;
    void DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context, uint32_t Flags) override;

    // Paints into any canvas (the window's during Paint; an image in tests).
    void PaintLines(vcl::TCanvas& Canvas, const vcl::TRect& Client);

private:
    int LineCount() const;
    int LineHeight();
    void UpdateScrollBar();
    int FTopLine = 0;
};

} // namespace kestrix
