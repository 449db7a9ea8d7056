// The text view: the window that shows one text document in fixed character
// cells, with the parser's display formats, overlays (read-only lines, current
// line, selection, find match, braces, breakpoint colours), a left margin of
// line numbers, gutter images and fold marks, the caret and selection, keyboard
// and mouse navigation, scrolling by moving pixels, and clipboard copy.
//
// Coordinates: a document point is (byte offset, document line); a display
// point is (byte offset, display row), the row counting only unfolded lines.
// Cells are computed by the line cells unit (KXCells): a document whose bytes
// are valid UTF-8 with multi-byte sequences is shown one cell per character
// (two for wide ones) and every caret and selection point stays on a
// character start; any other document shows each byte in one cell.
//
// The view asks the document only for the rows it shows; a row of a very
// long line expands only the cells inside the window.
#pragma once

#include "dvvcl/DVViews.h"
#include "kxtextedit/KXCells.h"
#include "kxtextedit/KXCmds.h"
#include "kxtextedit/KXFoldHint.h"
#include "kxtextedit/KXTextDoc.h"
#include "platform/core/Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kx {

class TKXCommandList;
class TKXParser;
class TLineStates;
struct TFoldOnOpenStep;

class KXTextViewException : public vcl::Exception {
public:
    using vcl::Exception::Exception;
    const char* ClassName() const noexcept override { return "KXTextViewException"; }
};

using TKXUpdateCaretEvent = std::function<void(vcl::TObject* Sender, vcl::TPoint Pos)>;
using TKXFindEndEvent = std::function<void(vcl::TObject* Sender, bool& bAgain)>;

// Line-selection cursor id (registered from the view's own artwork).
constexpr vcl::TCursor crKXLineSelection = 1000;
// The auto-scroll timer.
constexpr unsigned kxAutoScrollTimer = 1001;
constexpr unsigned kxAutoScrollMs = 100;
// The timer that shows a fold hint when the mouse rests on a fold mark.
constexpr unsigned kxHintTimer = 1002;
// Lines the brace highlight of a caret update searches for a partner, so that
// a brace near the top of a huge file does not parse all of it; the jump to
// the partner searches without a limit.
constexpr int kxBraceHighlightLines = 20000;

class TCustomKXTextView : public dv::TCustomView, public IKXLinesShown {
    VCL_DECLARE_CLASS(TCustomKXTextView, dv::TCustomView)
public:
    explicit TCustomKXTextView(vcl::TComponent* AOwner = nullptr);
    ~TCustomKXTextView() override;
    void AfterConstruction() override;

    TKXTextDocument* Document() const;
    void SetDocument(dv::TCustomDocument* Doc) override;

    // ---- properties
    int GutterWidth() const { return FGutterWidth; }
    void SetGutterWidth(int v);
    bool ShowGutter() const { return FShowGutter; }
    void SetShowGutter(bool v);
    bool ShowRightEdge() const { return FShowRightEdge; }
    void SetShowRightEdge(bool v);
    bool ViewLineNumbers() const { return FViewLineNumbers; }
    void SetViewLineNumbers(bool v);
    bool ViewWhiteSpace() const { return FViewWhiteSpace; }
    void SetViewWhiteSpace(bool v);
    bool ViewLineEnds() const { return FViewLineEnds; }
    void SetViewLineEnds(bool v);
    int RightEdgeOffset() const { return FRightEdgeOffset; }
    void SetRightEdgeOffset(int v);
    int MaxCharsPerLine() const { return FMaxCharsPerLine; }
    void SetMaxCharsPerLine(int v);
    vcl::TCursor GutterCursor() const { return FGutterCursor; }
    void SetGutterCursor(vcl::TCursor c) { FGutterCursor = c; }
    vcl::TCursor LineSelectionCursor() const { return FLineSelectionCursor; }
    void SetLineSelectionCursor(vcl::TCursor c) { FLineSelectionCursor = c; }
    vcl::TCursor SelCursor() const { return FSelCursor; }
    void SetSelCursor(vcl::TCursor c) { FSelCursor = c; }
    vcl::TCursor FolderCursor() const { return FFolderCursor; }
    void SetFolderCursor(vcl::TCursor c) { FFolderCursor = c; }
    bool ExecShortCuts() const { return FExecShortCuts; }
    void SetExecShortCuts(bool v) { FExecShortCuts = v; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v) { FHideSelection = v; }
    bool Folding() const { return FFolding; }
    void SetFolding(bool v);
    bool FoldOnOpen() const { return FFoldOnOpen; }
    void SetFoldOnOpen(bool v);
    bool FindWordUnderCursor() const { return FFindWordUnderCursor; }
    void SetFindWordUnderCursor(bool v) { FFindWordUnderCursor = v; }
    bool HighlightCurrentLine() const { return FHighlightCurrentLine; }
    void SetHighlightCurrentLine(bool v);
    bool HighLightBraces() const { return FHighLightBraces; }
    void SetHighLightBraces(bool v);
    bool ShowBreakpoints() const { return FShowBreakpoints; }
    void SetShowBreakpoints(bool v);
    bool EnableBreakpoints() const { return FEnableBreakpoints; }
    void SetEnableBreakpoints(bool v);
    bool AutoScrollbars() const { return FAutoScrollbars; }
    void SetAutoScrollbars(bool v);
    int TabDefault() const { return FTabDefault; }
    void SetTabDefault(int v);
    bool BlockCursor() const { return FBlockCursor; }
    virtual void SetBlockCursor(bool v);

    int TopLine() const { return FTopLine; }
    void SetTopLine(int Line);
    int LeftChar() const { return FLeftChar; }
    void SetLeftChar(int Cell);
    int CaretColumn() const { return FCaretColumn; }
    vcl::TPoint CursorPos() { return GetCursorPos(); }
    void SetCursorPosProp(vcl::TPoint P) { SetCursorPos(P, true); }
    TKXTextRange FindRange() const { return FFindRange; }
    void SetFindRange(const TKXTextRange& R);
    TKXTextRange BraceRange() const { return FBraceRange; }
    bool BracesMatched() const { return FBracesMatched; }
    bool SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(bool On);
    bool ColumnSelection() const { return FColumnMode; }
    void SetColumnSelection(bool On);
    void SetColSelection(bool On);
    bool LineSelection() const { return FLineMode; }
    void SetLineSelection(bool On);
    bool WordMode() const { return FWordMode; }
    bool Tracking() const { return FTracking; }
    uint8_t LastEditKind() const { return FLastEditKind; }
    // The column block's first and last cell (after PrepareSelBounds).
    int SelColStart() const { return FSelColStart; }
    int SelColEnd() const { return FSelColEnd; }
    TLineStates* LineStates() const { return FLineStates.get(); }
    // The view's key table, filled with the default bindings.
    TKXCommandList* Commands() const { return FCommands.get(); }
    const TKXHintData& HintData() const { return FHintData; }
    // The gutter image strip (19 images of 9x9 side by side).
    const vcl::TBitmap& Images() const { return *FImages; }

    // ---- events
    TKXUpdateCaretEvent OnUpdateCaret;
    vcl::TNotifyEvent OnColumnModeChanged;
    vcl::TNotifyEvent OnToggleViewWhiteSpace;
    vcl::TNotifyEvent OnToggleViewLineNumbers;
    vcl::TNotifyEvent OnToggleViewLineEnds;
    TKXFindEndEvent OnFindEnd;
    // A search pattern that did not compile, with the library's message
    // (a message box when unassigned).
    std::function<void(vcl::TObject* Sender, const std::string& Message)> OnFindError;

    // ---- metrics and queries
    int GetCharWidth();
    int GetCharHeight();
    int GetLineHeight();
    int GetScreenLines();
    int GetScreenChars();
    int GetLineNumbersWidth();
    int GetGutterWidth() const { return FShowGutter ? FGutterWidth : 0; }
    int GetFoldersWidth() const { return FFolding ? kFolderWidth : 0; }
    int GetMarginWidth();
    int GetLineCount() const;
    int GetDisplayLineCount() const;
    const char* GetLineChars(int Line) const;
    int GetLineLength(int Line) const;
    const uint8_t* GetLineFormats(int Line) const;
    uint16_t GetLineFlags(int Line) const;
    int GetLineLengthWithTab(int Line) const;
    const char* GetDisplayLineChars(int Row) const { return GetLineChars(DocLine(Row)); }
    int GetDisplayLineLength(int Row) const { return GetLineLength(DocLine(Row)); }
    const uint8_t* GetDisplayLineFormats(int Row) const { return GetLineFormats(DocLine(Row)); }
    uint16_t GetDisplayLineFlags(int Row) const { return GetLineFlags(DocLine(Row)); }
    int GetDisplayLineLevel(int Row) const;
    int GetDisplayLineLengthWithTab(int Row) const { return GetLineLengthWithTab(DocLine(Row)); }
    uint8_t GetDisplayBreakpoints(int Row) const;
    uint8_t GetDisplayBookmarks(int Row) const;
    uint8_t GetDisplayValidCodes(int Row) const;
    int GetDisplayMaxLineLength();
    // The cells of a document line (the line must exist). UseFlags false:
    // from the text alone, without parsing the line for its tab flag.
    TKXCells LineCells(int Line, bool UseFlags = true) const;
    // Whether the document is shown as UTF-8.
    bool Utf8() const { return FUtf8; }

    vcl::TPoint TextToClient(vcl::TPoint DisplayPoint);
    vcl::TPoint ClientToText(vcl::TPoint Pixel);
    vcl::TPoint AdjustTextPoint(int X, int Y) { return {X + GetCharWidth() / 2, Y}; }
    int CalculateActualOffset(int Line, int X) const;
    int InternalCalculateActualOffset(int Row, int X) const {
        return CalculateActualOffset(DocLine(Row), X);
    }
    int ApproxActualOffset(int Line, int Column) const;
    int InternalApproxActualOffset(int Row, int Column) const {
        return ApproxActualOffset(DocLine(Row), Column);
    }

    // Display <-> document coordinates.
    vcl::TPoint PointFromDisplay(vcl::TPoint P) const;
    vcl::TPoint PointFromDoc(vcl::TPoint P) const;
    TKXTextRange RangeFromDisplay(const TKXTextRange& R) const {
        return {PointFromDisplay(R.Start), PointFromDisplay(R.End)};
    }
    TKXTextRange RangeFromDoc(const TKXTextRange& R) const {
        return {PointFromDoc(R.Start), PointFromDoc(R.End)};
    }

    // ---- layout and painting
    void InvalidateLines(int First, int Last);
    virtual void ScrollToLine(int Line, bool Update, bool RecalcBar);
    virtual void ScrollToChar(int Cell, bool Update, bool RecalcBar);
    virtual void RecalcVertScrollBar(bool PositionOnly);
    virtual void RecalcHorzScrollBar(bool PositionOnly);
    virtual void SetFormatToCanvas(uint8_t Format, vcl::TCanvas& Canvas, bool Inverted);
    virtual void SetParserFont();
    void DoDraw(vcl::TCanvas& Canvas) override;
    // Paints the client area into Canvas as DoDraw would for Region.
    void PaintRegion(vcl::TCanvas& Canvas, const vcl::TRect& Region);
    virtual void ResetView();
    void DoUpdateView(dv::TView* Source, dv::TUpdateContext* Context, uint32_t Flags) override;
    // The document lines of the rows in the window (the re-parse after an
    // edit goes as far as them).
    bool LinesShown(int& First, int& Last) override;
    void InitialUpdate() override;

    // ---- caret and selection
    vcl::TPoint GetCursorPos() const { return PointFromDisplay(FCaret); }
    virtual void SetCursorPos(vcl::TPoint P, bool Show);
    void SetCursorPos(int X, int Y, bool Show) { SetCursorPos(vcl::TPoint{X, Y}, Show); }
    vcl::TPoint GetAnchor() const { return PointFromDisplay(FAnchor); }
    virtual void SetAnchor(vcl::TPoint P);
    // Normalized bounds in document coordinates.
    TKXTextRange GetSelection();
    // The two points as last set, in document coordinates.
    TKXTextRange GetCursorSelection() const { return RangeFromDisplay({FSel1, FSel2}); }
    void SetSelection(const TKXTextRange& R, bool Update);
    void SetInternalSelection(vcl::TPoint A, vcl::TPoint B, bool Update);
    void PrepareSelBounds();
    bool IsInsideSelBlock(vcl::TPoint P);
    virtual int64_t SelLength(bool AsSaved);
    bool HasSelection() override { return SelLength(false) > 0; }
    bool CanCopy() override { return HasSelection(); }
    bool CanPrint() override { return true; }
    void GetText(const TKXTextRange& R, bool AsSaved, std::string& Text);
    // The display-coordinate state (for tests and the edit view).
    vcl::TPoint Caret() const { return FCaret; }
    vcl::TPoint AnchorPoint() const { return FAnchor; }
    vcl::TPoint SelStart() const { return FSelStart; }
    vcl::TPoint SelEnd() const { return FSelEnd; }

    virtual void UpdateCaret();
    void ShowCaret(bool Show);
    virtual void EnsureVisiblePoint(vcl::TPoint P, bool Update);

    // ---- movement (extend: the anchor stays)
    virtual void MoveDown(bool Extend);
    virtual void MoveLeft(bool Extend);
    virtual void MoveRight(bool Extend);
    virtual void MoveUp(bool Extend);
    virtual void MoveEnd(bool Extend);
    virtual void MoveHome(bool Extend);
    virtual void MovePageDown(bool Extend);
    virtual void MovePageUp(bool Extend);
    virtual void MoveWordLeft(bool Extend);
    virtual void MoveWordRight(bool Extend);
    virtual void MoveDocumentEnd(bool Extend);
    virtual void MoveDocumentStart(bool Extend);
    virtual void MoveViewHome(bool Extend);
    virtual void MoveViewEnd(bool Extend);
    virtual void ScrollDown();
    virtual void ScrollUp();
    virtual void EditCopy() { Copy(); }
    virtual void EditSelectAll() { SelectAll(); }
    virtual void EditSelectChar();
    virtual void EditSelectCharInclusive() {}
    virtual void EditSelectHighLight() {}
    virtual void EditSelectColumn();
    virtual void EditSelectLine();
    virtual void EditSelectSwapAnchor();
    virtual void EditSelectPara() {}
    void Copy() override;
    void SelectAll() override;

    // Word bounds (document points).
    vcl::TPoint WordToLeft(vcl::TPoint P) const;
    vcl::TPoint WordToRight(vcl::TPoint P) const;

    // ---- clipboard
    virtual void PutToClipBoard(const std::string& Text, bool Column);
    virtual bool TextInClipBoard();
    virtual bool ColumnTextInClipBoard();
    virtual bool GetTextFromClipBoard(std::string& Text);
    virtual bool GetColumnTextFromClipBoard(std::string& Text);

    // ---- editor commands (KXTextVw_Find.cpp)
    // Runs a command; Extend when Shift was held (the selection mode extends
    // too). A text view runs the commands that do not edit.
    virtual void ExecCommand(TKXCommand Command, bool Extend);
    // Whether a command is available now.
    virtual bool CommandActive(TKXCommand Command);

    // ---- search (KXTextVw_Find.cpp), on the global FindOptions
    virtual void EditFind();
    virtual void EditFindNext();
    virtual void FindHelper(TKXTextRange Range);
    virtual void DoFind();
    virtual void KXFindEvent();
    virtual void KXHideFindDialog();
    virtual void PrepareFindBounds();
    virtual bool IsInsideFindBlock(vcl::TPoint DisplayPoint);
    virtual void InitFindOptions();
    // The go-to dialog, then GotoLine with its answer.
    virtual void EditGotoLine();

    // ---- folding, bookmarks, breakpoints, braces, go to line
    virtual void GotoBookMark(int Number);
    virtual void ToggleBookmark(int Number);
    virtual void GotoMatchBrace(bool Select);
    virtual void GotoLine(int Line);
    void ToggleBreakPoint(int Row);
    virtual void UpdateBraceRange();
    bool MatchBraces(vcl::TPoint P, vcl::TPoint& Partner);
    void PrepareBraceBounds();
    void SetInternalBraceRange(const TKXTextRange& R);
    virtual void InternalFoldAll(bool Expand, bool WithSiblings);
    void FoldAll(bool Expand) { InternalFoldAll(Expand, true); }
    void ToggleContraction(int Row);
    virtual void EnsureVisibleLine(int Line, bool Repaint);
    virtual void InternalExpandLine(int Line, bool Expand, bool WithSiblings);
    void ExpandLine(int Line, bool Expand) { InternalExpandLine(Line, Expand, true); }
    void EditExpand();
    void EditCollapse();
    void EditExpandAll() { FoldAll(true); }
    void EditCollapseAll() { FoldAll(false); }
    void EditToggleContraction() { ToggleContraction(FCaret.Y); }
    // The fold hint text for a display row ("" when the row shows no hint).
    std::string FoldHintText(int Row);

    // ---- window
    void Resize() override;
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
    uint32_t WantKeys() const override { return 135; }
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    bool DoMouseWheel(vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos) override;
    vcl::TCursor GetCursorAt(int X, int Y) override;
    void TimerEvent(unsigned Id) override;
    void CaptureLost() override;
    void DoHScroll(int Code, int Pos, vcl::TControl* Bar) override;
    void DoVScroll(int Code, int Pos, vcl::TControl* Bar) override;
    void DoActivateView(bool Activate, bool NotifyFrame) override;
    void CreateWnd() override;
    void SetColor(vcl::TColor c) override;
    // Font changes: the parser's formats follow, caches are cleared.
    void FontChanged();
    // System colours or settings changed: formats rebuilt, repaint.
    void SysColorChange();
    // The other text views of the same document whose scrolling follows this
    // one (split panes with shared scroll bars); none until panes exist.
    virtual std::vector<TCustomKXTextView*> SiblingViews(bool SameRow);

    // Whether the view counts as focused (tests may force it).
    bool ViewFocused() const;
    void SetFocusOverride(int v) { FFocusOverride = v; }
    // Whether the application counts as active (tests may force it).
    bool AppActive() const;
    void SetAppActiveOverride(int v) { FAppActiveOverride = v; }

protected:
    void WndProc(vcl::TMessage& Message) override;
    void SetLastEditKind(uint8_t Kind) { FLastEditKind = Kind; }
    // Clears the find options' handlers when they are this view's.
    void ForgetFindOptions();
    // Margin and row painting, in the order of the paint pipeline.
    virtual void PaintTextMargin(vcl::TCanvas& C, const vcl::TRect& R, int Row);
    virtual void PaintLineNumbers(vcl::TCanvas& C, const vcl::TRect& R, int Row);
    virtual void PaintGutter(vcl::TCanvas& C, const vcl::TRect& R, int Row);
    virtual void PaintFolders(vcl::TCanvas& C, const vcl::TRect& R, int Row);
    virtual void DrawMargin(vcl::TCanvas& C, const vcl::TRect& R, int Row);
    virtual void DrawSingleLine(vcl::TCanvas& C, const vcl::TRect& R, int Row);
    // The overlay chain: layer 0 (read-only line) .. 4 (braces), 5 draws.
    virtual void DrawSection(vcl::TCanvas& C, int Layer, int Row, int Start, int Count,
                             const vcl::TRect& R, bool Selected);
    void DrawSection5(vcl::TCanvas& C, int Row, int Start, int Count, const vcl::TRect& R);

    static constexpr int kTextMargin = 3;
    static constexpr int kLineNumberInset = 3;
    static constexpr int kFolderWidth = 16;
    static constexpr int kFolderInset = 3;

private:
    // Display row <-> document line through the line table.
    int DocLine(int Row) const;
    int DispRow(int Line) const;
    void ClearMetrics();
    void ClearMaxLineLength() { FMaxLineLength = -1; }
    void ViewDefaults(vcl::TCanvas& C);
    void CorrectFontColors(vcl::TCanvas& C, int Line, bool Inverted);
    void SelectionColors(vcl::TCanvas& C);
    bool SelectionShown() const;
    bool SelectionShownAtEol() const;
    // The part of a layer's range on Row, as byte offsets [A, B).
    bool LayerRange(int Layer, int Row, int& A, int& B);
    void ApplyLayer(vcl::TCanvas& C, int Layer, int Row, bool Selected);
    void DrawBitmapFormat(vcl::TCanvas& C, uint8_t Format, int Left, int Right, int Bottom,
                          int SrcTop, int Top);
    void Changed(); // repaint and caret update
    void AfterMove(bool Extend, bool Update);
    void SyncSiblingsVert();
    void SyncSiblingsHorz();
    int ClampRow(int Row) const;
    int MaxRowLength(int Row) const;
    void StartTracking(bool WordMode);
    void StopTracking();
    void TrackTo(vcl::TPoint P, int PixelX, int PixelY);
    vcl::TPoint MouseTextPoint(int X, int Y);
    // Region of the margin under pixel X: 0 line numbers, 1-3 gutter thirds,
    // 4 fold column, 5 text margin, 6 text.
    int MarginRegion(int X);
    bool InLineArea(int Region, int Row);
    void CheckUtf8();
    void UpdateLineNumbersWidth();
    // Caret and anchor (Keep[0]) and the selection (Keep[1]), taken in
    // document coordinates before a fold change, back in display coordinates.
    void RestorePositions(const TKXTextRange (&Keep)[2]);
    // After rows appeared or went: caches, the vertical bar, a repaint.
    void FoldChanged();
    // Folding every block on open, in steps: through document line Line, or
    // as far as the window shows (before painting), and what a step that
    // collapsed blocks leaves to the view. Painting: the canvas is painting
    // the whole client area already.
    void FoldOnOpenThrough(int Line);
    void FoldOnOpenFill(bool Painting);
    void FoldOnOpenArrived(const TFoldOnOpenStep& Step, int Top, int FirstShown, int LastShown,
                           bool Painting);
    void ShowFoldHint(int Row);
    void HideFoldHint();

    // Properties.
    int FGutterWidth = 30;
    bool FShowGutter = true;
    bool FShowRightEdge = true;
    bool FViewLineNumbers = false;
    bool FViewWhiteSpace = false;
    bool FViewLineEnds = false;
    int FRightEdgeOffset = 80;
    int FMaxCharsPerLine = 2000;
    vcl::TCursor FGutterCursor = vcl::crDefault;
    vcl::TCursor FLineSelectionCursor = crKXLineSelection;
    vcl::TCursor FSelCursor = vcl::crDefault;
    vcl::TCursor FFolderCursor = vcl::crHandPoint;
    bool FExecShortCuts = false;
    bool FHideSelection = true;
    bool FFolding = false;
    bool FFoldOnOpen = false;
    bool FFindWordUnderCursor = true;
    bool FHighlightCurrentLine = true;
    bool FHighLightBraces = true;
    bool FShowBreakpoints = false;
    bool FEnableBreakpoints = false;
    bool FAutoScrollbars = false;
    int FTabDefault = 4;
    bool FBlockCursor = false;

    // Scroll position, caret, anchor, selection (display coordinates).
    int FTopLine = 0;
    int FLeftChar = 0;
    vcl::TPoint FCaret;
    int FCaretColumn = 0;
    vcl::TPoint FAnchor;
    vcl::TPoint FSel1, FSel2;
    vcl::TPoint FSelStart, FSelEnd; // normalized
    int FSelColStart = 0, FSelColEnd = 0; // column mode: the block's cells
    TKXTextRange FFindRange{{-1, -1}, {-1, -1}};
    TKXTextRange FFindDisplay{{-1, -1}, {-1, -1}};
    TKXTextRange FBraceRange{{-1, -1}, {-1, -1}};
    TKXTextRange FBraceDisplay{{-1, -1}, {-1, -1}};
    bool FBracesMatched = false;
    bool FSelectionMode = false;
    bool FColumnMode = false;
    bool FLineMode = false;
    bool FWordMode = false;
    bool FTracking = false;
    bool FPressInsideSel = false;
    bool FCaretCreated = false;
    uint8_t FLastEditKind = 0;
    int64_t FSelLengthCache = -1;
    int FFocusOverride = -1;
    int FAppActiveOverride = -1;
    vcl::TPoint FLastMouse;
    int FHintRow = -1;
    bool FFindColumnMode = false; // column mode before the find dialog
    bool FFindWrapped = false;    // this search wrapped around already

    // Metric caches (-1: out of date).
    int FScreenLines = -1;
    int FScreenChars = -1;
    int FCharHeight = -1;
    int FCharWidth = -1;
    int FLineNumbersWidth = -1;
    int FPrevLineNumbersWidth = -1;
    int FMaxLineLength = -1;
    bool FUtf8 = false;
    // Whether a long line is shown as UTF-8, by document line (until the text changes).
    mutable std::unordered_map<int, bool> FUtf8Lines;
    bool KeepsUtf8(const TKXDeleteContext* Edit, uint32_t Flags) const;
    // Column marks of long lines with tabs or UTF-8 text, by document line
    // (TKXCellMarks; a change drops the marks after it).
    mutable std::unordered_map<int, TKXCellMarks> FCellMarks;
    // Painting state of the row being drawn: the byte and column the next
    // run piece starts at and the pen (runs are drawn left to right), and the
    // buffers of one text output (cells, glyphs, advances; every cell is one
    // character width, a wide character two).
    int FPaintByte = 0, FPaintCol = 0, FPaintPen = 0;
    std::u32string FCellBuf, FGlyphBuf;
    std::vector<int> FDxBuf;

    std::unique_ptr<TKXCommandList> FCommands;
    std::unique_ptr<TLineStates> FLineStates;
    TKXHintData FHintData;
    std::unique_ptr<vcl::TBitmap> FImages;
    std::unique_ptr<vcl::TCustomControl> FHintWindow;
};

class TKXTextView : public TCustomKXTextView {
    VCL_DECLARE_CLASS(TKXTextView, TCustomKXTextView)
public:
    explicit TKXTextView(vcl::TComponent* AOwner = nullptr) : TCustomKXTextView(AOwner) {}
};

} // namespace kx
