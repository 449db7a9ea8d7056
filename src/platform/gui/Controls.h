// Controls: TControl (position, size, visibility, messages), TWinControl (a
// control with a window: children, focus, keys, own scroll bars, timers) and
// TCustomControl (a window control that paints itself).
//
// A TWinControl's window (a Qt widget behind the bridge) is created only when
// first needed: when the control is shown inside a shown parent, or when a
// caller asks for it (HandleNeeded). Until then every property lives in the
// control alone, so model code and tests make controls without a display.
//
// Messages: Perform sends a TMessage synchronously through WindowProc (a
// chainable std::function; empty means WndProc); PostMessage queues it on the
// event loop and drops it when the control dies first.
#pragma once

#include "KeyCodes.h"
#include "Messages.h"
#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TWinControl;
class TCustomForm;
class TPopupMenu;
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception);

using TWndMethod = std::function<void(TMessage&)>;

enum TControlStyleItem : uint8_t {
    csAcceptsControls,
    csCaptureMouse,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
};
// Of these only csOpaque has an effect here: the window is not cleared to
// Color before Paint.
using TControlStyle = TSet<TControlStyleItem>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// The answer to a click on a control that does not have the focus.
enum TMouseActivate : uint8_t {
    maDefault,
    maActivate,
    maActivateAndEat,
    maNoActivate,
    maNoActivateAndEat
};
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Cursor ids.
using TCursor = int16_t;
enum : TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
};

using TMouseEvent = std::function<void(TObject*, TMouseButton, TShiftState, int, int)>;
using TMouseMoveEvent = std::function<void(TObject*, TShiftState, int, int)>;
using TKeyEvent = std::function<void(TObject*, uint16_t&, TShiftState)>;
using TKeyPressEvent = std::function<void(TObject*, char&)>;

class TControl : public TComponent {
    VCL_DECLARE_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* p);
    // The form the control sits on (itself for a form); nullptr when none.
    TCustomForm* GetParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    // The area children and painting use, in the control's own coordinates.
    virtual TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign a);
    const std::string& Caption() const { return FText; }
    void SetCaption(std::string_view s) { SetText(s); }
    const std::string& Text() const { return FText; }
    virtual void SetText(std::string_view s);
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor c);
    TFont* Font() { return &FFont; }
    TCursor Cursor() const { return FCursor; }
    virtual void SetCursor(TCursor c);
    const std::string& Hint() const { return FHint; }
    // A changed hint takes down the tool tip showing the old one.
    void SetHint(std::string_view h);
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle s) { FControlStyle = s; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v) { FShowHint = v; }

    // Messages.
    intptr_t Perform(uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);
    TWndMethod WindowProc() const;
    void SetWindowProc(TWndMethod proc) { FWindowProc = std::move(proc); }
    virtual void WndProc(TMessage& Message);
    // Queues a message for the GUI thread (callable from any thread while the
    // control lives); false when there is no event loop to carry it.
    bool PostMessage(uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);

    virtual void Invalidate();
    virtual void Update() {}
    void Repaint() {
        Invalidate();
        Update();
    }

    // Answered true while the control is being destroyed.
    bool Destroying() const { return ComponentState().Contains(csDestroying); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Typed handlers the bridge calls; overridden by views.
    virtual void Resize() {
        if (OnResize) OnResize(this);
    }
    virtual void Click() {
        if (OnClick) OnClick(this);
    }
    virtual void DblClick() {
        if (OnDblClick) OnDblClick(this);
    }
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    }
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    }
    virtual void MouseMove(TShiftState Shift, int X, int Y) {
        if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    }
    // Delta: 120 per notch, positive away from the user; true when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) { return false; }
    // Asked before MouseDown when the click lands on a control without the
    // focus: whether it takes the focus, and whether the click goes on.
    virtual TMouseActivate MouseActivate(TMouseButton Button, TShiftState Shift, int X, int Y) {
        return maDefault;
    }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual TCursor GetCursorAt(int X, int Y) { return FCursor; }

    // The context menu; DoContextPopup comes first (Pos is (-1, -1) when the
    // keyboard asked), and the menu shows unless it set Handled.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* m);
    virtual void DoContextPopup(TPoint MousePos, bool& Handled) {
        if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
    }
    std::function<void(TObject*, TPoint, bool&)> OnContextPopup;
    // Runs DoContextPopup and shows the menu as a context-menu request does.
    void ContextPopup(TPoint MousePos);

protected:
    // Called by the messenger for posted messages and by Perform.
    friend class TWinControl;
    virtual void BoundsChanged();
    void Notification(TComponent* c, TOperation op) override;
    TWinControl* FParent = nullptr;
    bool FVisible = true; // forms start hidden

private:
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    std::string FText;
    TColor FColor = clBtnFace;
    TFont FFont;
    TCursor FCursor = crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    std::string FHint;
    bool FShowHint = false;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TWndMethod FWindowProc;

public:
    // Bridge state (messenger, timers); defined in the .cpp.
    struct TImpl;
    TImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TImpl> FImpl;
};

// The parts of a scroll bar, as SetScrollInfo takes them.
enum : uint32_t {
    SIF_RANGE = 0x1,
    SIF_PAGE = 0x2,
    SIF_POS = 0x4,
    SIF_DISABLENOSCROLL = 0x8,
    SIF_TRACKPOS = 0x10,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};

struct TScrollInfo {
    uint32_t fMask = 0;
    int nMin = 0;
    int nMax = 0;
    unsigned nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// A scroll bar's full state (the model behind SetScrollInfo).
struct TScrollBarState {
    TScrollInfo Info;
    bool Visible = false;
    bool Enabled = true;
    bool Shown = true; // ShowScrollBar's answer; false hides it whatever the range
};

// Width of a scroll bar in pixels (GetSystemMetrics SM_CXVSCROLL).
int ScrollBarSize();
// Rows one notch of the mouse wheel scrolls (the system setting).
int WheelScrollLines();

// Merges the parts of Info named by its mask into State, clamps the position
// into [nMin, nMax - max(nPage, 1) + 1] and decides visibility: a bar shows
// when it can scroll (nMax - nMin + 1 > nPage), or disabled with
// SIF_DISABLENOSCROLL. Returns the new position.
int ApplyScrollInfo(TScrollBarState& State, const TScrollInfo& Info);

class TWinControl : public TControl {
    VCL_DECLARE_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner = nullptr);
    ~TWinControl() override;

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int i) const { return FControls.at(size_t(i)); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    // The first descendant window control named Name (ignoring case), depth first.
    TWinControl* FindChildControl(std::string_view Name) const;
    // Sends a message to every child control (not deeper).
    void Broadcast(TMessage& Message);

    // Window.
    bool HandleAllocated() const;
    void HandleNeeded();
    void RecreateWnd();
    TRect ClientRect() const override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void SetText(std::string_view s) override;
    void SetCursor(TCursor c) override;
    void Invalidate() override;
    void InvalidateRect(const TRect& r);
    void Update() override;
    // Moves the pixels of R (the client area when null) by (DX, DY) and repaints
    // only the strip that became uncovered.
    void ScrollWindow(int DX, int DY, const TRect* R = nullptr);
    void AlignControls();
    // Room kept free around the aligned children.
    virtual void AdjustClientRect(TRect& R) const {}

    // Focus.
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();
    virtual void DoEnter() {
        if (OnEnter) OnEnter(this);
    }
    virtual void DoExit() {
        if (OnExit) OnExit(this);
    }

    // Keys: KeyDown with the virtual key (set to 0 to swallow it), KeyPress
    // with the cp1252 character, KeyUp. WantKeys answers the dialog code.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift) {
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
    }
    virtual void KeyUp(uint16_t& Key, TShiftState Shift) {
        if (OnKeyUp) OnKeyUp(this, Key, Shift);
    }
    virtual void KeyPress(char& Key) {
        if (OnKeyPress) OnKeyPress(this, Key);
    }
    // The typed character as Unicode, before KeyPress: by default its cp1252
    // byte goes on to KeyPress (a character without one is dropped). A
    // control that takes text beyond the code page overrides it.
    virtual void KeyPressW(char32_t& Ch);
    virtual uint32_t WantKeys() const { return 0; }
    // Runs the key pipeline for one key press as the bridge does: CN_KEYDOWN
    // (application hooks, then the form's IsShortCut), KeyDown, then KeyPress
    // with Ch (0 = none). Returns true when a shortcut consumed the key.
    bool DispatchKey(uint16_t Key, TShiftState Shift, char Ch);
    // The same with the typed character as Unicode (through KeyPressW).
    bool DispatchKeyW(uint16_t Key, TShiftState Shift, char32_t Ch);

    // Own scroll bars.
    int SetScrollInfo(int Bar, const TScrollInfo& Info, bool Redraw = true);
    bool GetScrollInfo(int Bar, TScrollInfo& Info) const;
    void ShowScrollBar(int Bar, bool Show);
    void EnableScrollBar(int Bar, bool Enable);
    const TScrollBarState& ScrollBarState(int Bar) const { return FBars[size_t(Bar & 1)]; }

    // Window timers: WM_TIMER with the id in WParam, delivered to TimerEvent.
    bool SetTimer(unsigned Id, unsigned Ms);
    bool KillTimer(unsigned Id);
    virtual void TimerEvent(unsigned Id) {}
    // Test hook: delivers the timer tick now.
    void FireTimerNow(unsigned Id) { Perform(WM_TIMER, intptr_t(Id), 0); }

    // Mouse capture.
    void SetCapture();
    void ReleaseCapture();
    virtual void CaptureLost() {}
    // Files dropped on the window, in drop order.
    virtual void DropFiles(const std::vector<std::string>& Files) {}
    bool AcceptDrops() const { return FAcceptDrops; }
    void SetAcceptDrops(bool v);

    void WndProc(TMessage& Message) override;

    // Hooks around the window's life.
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Paints the client area (the bridge binds a canvas first).
    virtual void PaintWindow(TCanvas& Canvas) {}
    // Renders the client area as it would appear on screen into Bitmap
    // (creates the window when needed).
    void PaintTo(TBitmap& Bitmap);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    struct TWinImpl;
    TWinImpl* WinImpl() const { return FWin.get(); }

protected:
    void BoundsChanged() override;
    // Whether the bridge window of this control is a top-level window.
    virtual bool IsTopLevel() const { return false; }

private:
    void UpdateBarWidget(int Bar);
    void BarsChanged();
    std::vector<TControl*> FControls;
    bool FTabStop = false;
    bool FAcceptDrops = false;
    bool FAligning = false;
    std::array<TScrollBarState, 2> FBars;
    std::unique_ptr<TWinImpl> FWin;
};

// The control that captured the mouse (nullptr when none).
TWinControl* GetCaptureControl();

// A window control that paints itself through Canvas() in Paint.
class TCustomControl : public TWinControl {
    VCL_DECLARE_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner = nullptr);
    ~TCustomControl() override;
    // The canvas bound to the window during Paint (and an offscreen canvas
    // for measuring outside it).
    TCanvas* Canvas();
    virtual void Paint() {
        if (OnPaint) OnPaint(this);
    }
    void PaintWindow(TCanvas& Canvas) override;
    TNotifyEvent OnPaint;

private:
    TCanvas* FPaintCanvas = nullptr;
    std::unique_ptr<TCanvas> FMeasureCanvas;
};

// A stand-alone scroll bar control (the splitter panes' shared bars).
enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

class TScrollBar : public TWinControl {
    VCL_DECLARE_CLASS(TScrollBar, TWinControl)
public:
    explicit TScrollBar(TComponent* AOwner = nullptr);
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind k);
    int SetScrollInfo(const TScrollInfo& Info, bool Redraw = true) {
        return TWinControl::SetScrollInfo(SB_CTL, Info, Redraw);
    }
    bool GetScrollInfo(TScrollInfo& Info) const { return TWinControl::GetScrollInfo(SB_CTL, Info); }
    int Position() const;
    // Code and position of each scroll action (SB_LINEUP...SB_ENDSCROLL).
    std::function<void(TObject* Sender, int Code, int Pos)> OnScroll;
    // Delivers a scroll action as the widget would (also for tests).
    void DoScroll(int Code, int Pos);

private:
    TScrollBarKind FKind = sbHorizontal;
};

} // namespace vcl
