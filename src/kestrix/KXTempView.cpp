/*
 * Paints the lines of a text document from the first visible line downwards and turns wheel and
 * scroll bar input into a new first line. Both kinds of input go through SetTopLine, which clamps
 * the line, refreshes the bar and asks for a repaint; painting then starts at FTopLine. The
 * document is looked up again at each use, so a view without a text document counts zero lines and
 * paints just its background.
 */
#include "kestrix/KXTempView.h"

#include "dvvcl/DVDocManager.h"
#include "kxtextedit/KXTextDoc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TKXTempTextView, dv::TCustomView)

TKXTempTextView::TKXTempTextView(vcl::TComponent* AOwner) : TCustomView(AOwner) {
    SetAlign(vcl::alClient);
    Font()->SetName("Courier New");
    Font()->SetSize(10);
    Font()->SetPitch(vcl::fpFixed);
}

int TKXTempTextView::LineCount() const {
    auto* doc = dynamic_cast<kx::TKXTextDocument*>(GetDocument());
    return doc ? doc->Count() : 0;
}

// The font has to be selected before the metrics are read. The minimum of 1 keeps VisibleLines
// from dividing by zero.
int TKXTempTextView::LineHeight() {
    Canvas()->SetFont(Font());
    return std::max(1, Canvas()->GetTextMetrics().tmHeight);
}

int TKXTempTextView::VisibleLines() {
    return std::max(1, ClientHeight() / LineHeight());
}

void TKXTempTextView::SetTopLine(int Line) {
    // With 100 lines and 30 visible, the top line stays within 0 to 70; a text shorter than the
    // window is held at 0.
    Line = std::clamp(Line, 0, std::max(0, LineCount() - VisibleLines()));
    if (Line == FTopLine) return;
    FTopLine = Line;
    UpdateScrollBar();
    Invalidate();
}

void TKXTempTextView::UpdateScrollBar() {
    vcl::TScrollInfo si;
    si.fMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, LineCount() - 1);
    si.nPage = unsigned(VisibleLines());
    si.nPos = FTopLine;
    SetScrollInfo(vcl::SB_VERT, si, true);
}

void TKXTempTextView::PaintLines(vcl::TCanvas& Canvas, const vcl::TRect& Client) {
    Canvas.SetFont(Font());
    Canvas.Brush()->SetColor(vcl::clWindow);
    Canvas.FillRect(Client);
    Canvas.SetTextColor(vcl::clWindowText);
    Canvas.SetBkColor(vcl::clWindow);
    auto* doc = dynamic_cast<kx::TKXTextDocument*>(GetDocument());
    if (!doc) return;
    const int h = std::max(1, Canvas.GetTextMetrics().tmHeight);
    int y = Client.Top;
    for (int i = FTopLine; i < doc->Count() && y < Client.Bottom; ++i, y += h)
        Canvas.TextOut(Client.Left + 2, y,
                       std::string_view(doc->GetpLine(i), size_t(doc->GetLength(i))));
}

void TKXTempTextView::DoDraw(vcl::TCanvas& Canvas) {
    PaintLines(Canvas, ClientRect());
    // The start-up benchmark asks to be told of the first painted document
    // view (one line on stdout) and then ends the program.
    static bool reported = false;
    // The static flag makes this happen once per process, whichever view paints first. The flush
    // comes before Terminate so that the waiting process gets the line at once.
    if (!reported && GetDocument() && std::getenv("KESTRIX_EXIT_AFTER_FIRST_PAINT")) {
        reported = true;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        dv::DocManager().Terminate();
    }
}

void TKXTempTextView::Resize() {
    TCustomView::Resize();
    UpdateScrollBar();
}

bool TKXTempTextView::DoMouseWheel(vcl::TShiftState, int WheelDelta, vcl::TPoint) {
    SetTopLine(FTopLine - WheelDelta / 120 * 3);
    return true;
}

void TKXTempTextView::DoVScroll(int Code, int Pos, vcl::TControl*) {
    switch (Code) {
    case vcl::SB_LINEUP:
        SetTopLine(FTopLine - 1);
        break;
    case vcl::SB_LINEDOWN:
        SetTopLine(FTopLine + 1);
        break;
    case vcl::SB_PAGEUP:
        SetTopLine(FTopLine - VisibleLines());
        break;
    case vcl::SB_PAGEDOWN:
        SetTopLine(FTopLine + VisibleLines());
        break;
    case vcl::SB_THUMBTRACK:
    case vcl::SB_THUMBPOSITION:
        SetTopLine(Pos);
        break;
    case vcl::SB_TOP:
        SetTopLine(0);
        break;
    case vcl::SB_BOTTOM:
        // The count lies beyond the limit on purpose: SetTopLine clamps it to the last full page.
        SetTopLine(LineCount());
        break;
    default:
        break;
    }
}

void TKXTempTextView::DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context, uint32_t Flags) {
    TCustomView::DoUpdateView(Source, Context, Flags);
    // The text may have shrunk: with the top at 70 and 40 lines left, the top becomes 39.
    FTopLine = std::min(FTopLine, std::max(0, LineCount() - 1));
    UpdateScrollBar();
    Invalidate();
}

} // namespace kestrix
