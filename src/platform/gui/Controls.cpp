/*
 * Keeps controls' state in the control objects and mirrors it in Qt widgets that exist only while
 * a window is needed. CreateWnd builds an outer and a client widget from the stored bounds, text,
 * cursor and bars, and DestroyWnd drops them while the control lives on; most setters therefore
 * store first and touch the widget only if HandleAllocated. Input and notifications travel as
 * messages through Perform, either at once or by way of the messenger, which brings posted
 * messages and timers in from Qt's event loop. Changes of bounds, visibility or alignment lead to
 * the parent's AlignControls, which lays out the aligned children again. Scroll bars follow a
 * model: ApplyScrollInfo corrects it, the widget copies it, and the user's actions are offered to
 * the control before the bar settles.
 */
#include "Controls.h"

#include "Bridge_p.h"
#include "Canvas.h"
#include "Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <algorithm>
#include <mutex>

namespace vcl {

// ---- messenger: posted messages and window timers

QEvent::Type TPostedMessageEvent::EventType() {
    // Registered once, on the first call. The initialisation of a function static is thread-safe,
    // which matters because PostMessage may get here from a worker thread.
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

// Delivers a posted message on the messenger's thread. The event counts as handled even when
// Control is null, so messages still queued when the control went are swallowed.
bool TMessenger::event(QEvent* e) {
    if (e->type() == TPostedMessageEvent::EventType()) {
        if (Control) {
            auto* pm = static_cast<TPostedMessageEvent*>(e);
            TControl* c = Control;
            if (pm->Message.Msg == CM_RELEASE && dynamic_cast<TCustomForm*>(c)) {
                // The deferred release of a form: nothing of it runs afterwards.
                ++Dispatching;
                // The control's TImpl goes with it. Because Dispatching is not zero, ~TImpl only
                // schedules the messenger for deletion, and the decrement below still works on a
                // live object.
                Free(c);
                --Dispatching;
                return true;
            }
            // A handler may free its own control, so the count is raised here as well.
            ++Dispatching;
            Application()->Guard(
                c, [&] { c->Perform(pm->Message.Msg, pm->Message.WParam, pm->Message.LParam); });
            --Dispatching;
        }
        return true;
    }
    return QObject::event(e);
}

// Qt reports its own timer number; TimerIds turns it back into the Id given to SetTimer. A number
// that is no longer listed is ignored.
void TMessenger::timerEvent(QTimerEvent* e) {
    auto it = TimerIds.find(e->timerId());
    if (it == TimerIds.end() || !Control) return;
    TControl* c = Control;
    unsigned id = it->second;
    ++Dispatching;
    Application()->Guard(c, [&] { c->Perform(WM_TIMER, intptr_t(id), 0); });
    --Dispatching;
}

// Returns null while there is no application object. Nothing is stored in that case, so a later
// call tries again.
TMessenger* TControl::TImpl::EnsureMessenger(TControl* c) {
    // PostMessage may come from a worker thread (the file-change monitor's):
    // the messenger is made once, and lives on the GUI thread.
    std::lock_guard<std::mutex> lock(Lock);
    if (!Messenger && QCoreApplication::instance()) {
        // A QObject belongs to the thread that creates it and gets its posted events there. It is
        // moved before the pointer is handed out, so no message can be delivered on a worker
        // thread.
        Messenger = new TMessenger(c);
        if (Messenger->thread() != QCoreApplication::instance()->thread())
            Messenger->moveToThread(QCoreApplication::instance()->thread());
    }
    return Messenger;
}

TControl::TImpl::~TImpl() {
    if (!Messenger) return;
    // The messenger may outlive the control until the next loop turn; with Control null, event and
    // timerEvent do nothing for it.
    Messenger->Control = nullptr;
    for (auto& [id, t] : Messenger->Timers) t->stop();
    // Deleting the messenger inside its own event handler would pull the
    // object out from under Qt; it goes on the next loop turn instead.
    if (Messenger->Dispatching)
        Messenger->deleteLater();
    else
        delete Messenger;
}

// ---- TControl

VCL_IMPLEMENT_CLASS(TControl, TComponent)

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TImpl>()) {
    // Catches changes made inside the font object as well. The message goes out before the
    // repaint, so a control can adjust its measurements first.
    FFont.OnChange = [this](TObject*) {
        Perform(CM_FONTCHANGED);
        Invalidate();
    };
}

// By now the derived parts are gone, so the cast to TWinControl in RemoveControl yields null and
// just the list and the layout are updated. The window was already dropped in ~TWinControl.
TControl::~TControl() {
    if (FParent) FParent->RemoveControl(this);
}

// Leaving the old parent destroys the window of a windowed child; InsertControl makes a new one if
// the new parent has a window and the child is visible. Null leaves the control without a parent.
void TControl::SetParent(TWinControl* p) {
    if (p == FParent) return;
    if (p == this)
        throw EInvalidOperation("Ein Steuerelement kann nicht sein eigener Vorfahr sein");
    if (FParent) FParent->RemoveControl(this);
    if (p) p->InsertControl(this);
}

void TControl::SetHint(std::string_view h) {
    if (h == FHint) return;
    FHint = h;
    // A tip on the screen would go on showing the old text.
    if (QToolTip::isVisible()) QToolTip::hideText();
}

// Starts with the control itself, so a form returns itself. The result is null when the chain of
// parents ends without a form.
TCustomForm* TControl::GetParentForm() const {
    const TControl* c = this;
    while (c) {
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) {
            // An MDI child is the form of its controls; its parent (the MDI
            // client) belongs to the main form.
            return const_cast<TCustomForm*>(f);
        }
        c = c->Parent();
    }
    return nullptr;
}

// Negative sizes become 0 before the comparison, so setting a width of -5 on a control of width 0
// counts as no change. Unchanged bounds cause no layout and no Resize.
void TControl::SetBounds(int l, int t, int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (l == FLeft && t == FTop && w == FWidth && h == FHeight) return;
    FLeft = l;
    FTop = t;
    FWidth = w;
    FHeight = h;
    BoundsChanged();
}

// An aligned control that changes size moves its siblings, so the parent lays out again and may
// correct these bounds at once; Resize then runs for the correction too. When the change comes
// from AlignControls itself, the nested call returns immediately.
void TControl::BoundsChanged() {
    if (FParent && FAlign != alNone) FParent->AlignControls();
    Resize();
}

// Climbs to the nearest control that has a window, adding offsets on the way, and lets Qt map the
// rest. For a windowless control at (10, 20) in a panel with a window, the point (3, 4) becomes
// (13, 24) in the panel and is mapped from there. With no window in the chain, the sum of the
// offsets is returned.
TPoint TControl::ClientToScreen(TPoint p) const {
    for (const TControl* c = this; c; c = c->Parent()) {
        if (auto* w = dynamic_cast<const TWinControl*>(c); w && w->HandleAllocated()) {
            QPoint q = w->WinImpl()->Client->mapToGlobal(QPoint(p.X, p.Y));
            return {q.x(), q.y()};
        }
        p.X += c->Left();
        p.Y += c->Top();
    }
    return p;
}

// The mapping is a plain shift, so the screen position of (0, 0) is enough to invert it: with the
// origin at (113, 224), the screen point (116, 228) gives (3, 4).
TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint origin = ClientToScreen({0, 0});
    return {p.X - origin.X, p.Y - origin.Y};
}

void TControl::SetVisible(bool v) {
    if (FVisible == v) return;
    FVisible = v;
    if (FParent) {
        // Hidden controls take no room in the layout, so the siblings move; the repaint covers the
        // whole parent for the same reason.
        FParent->AlignControls();
        FParent->Invalidate();
    }
}

void TControl::SetEnabled(bool v) {
    if (FEnabled == v) return;
    FEnabled = v;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetAlign(TAlign a) {
    if (FAlign == a) return;
    FAlign = a;
    if (FParent) FParent->AlignControls();
}

void TControl::SetText(std::string_view s) {
    FText = s;
}

void TControl::SetColor(TColor c) {
    if (FColor == c) return;
    FColor = c;
    Invalidate();
}

void TControl::SetCursor(TCursor c) {
    FCursor = c;
}

// The notification request is what lets Notification clear FPopupMenu when the menu is freed
// first. The old menu's request is withdrawn before the pointer changes.
void TControl::SetPopupMenu(TPopupMenu* m) {
    if (FPopupMenu == m) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = m;
    if (m) m->FreeNotification(this);
}

void TControl::Notification(TComponent* c, TOperation op) {
    TComponent::Notification(c, op);
    if (op == opRemove && c == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::ContextPopup(TPoint MousePos) {
    bool handled = false;
    DoContextPopup(MousePos, handled);
    if (handled || !FPopupMenu) return;
    // (-1, -1) stands for a request without a mouse position; the menu then opens at the control's
    // top left corner.
    TPoint at =
        MousePos.X == -1 && MousePos.Y == -1 ? ClientToScreen({0, 0}) : ClientToScreen(MousePos);
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(at.X, at.Y);
}

// A procedure set in FWindowProc replaces WndProc entirely. To pass messages on, it has to call
// what WindowProc() returned before it was set. Result starts at 0, which callers here read as not
// handled.
intptr_t TControl::Perform(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    if (FWindowProc)
        FWindowProc(m);
    else
        WndProc(m);
    return m.Result;
}

// With nothing set, the result is a call of the virtual WndProc, so it can be saved and chained
// to. It holds a bare pointer to the control and must not be called after the control is gone.
TWndMethod TControl::WindowProc() const {
    if (FWindowProc) return FWindowProc;
    TControl* self = const_cast<TControl*>(this);
    return [self](TMessage& m) { self->WndProc(m); };
}

void TControl::WndProc(TMessage& Message) {}

// False means that no application object exists yet and nothing was queued. Otherwise Qt owns the
// event, and the result of the later Perform is dropped.
bool TControl::PostMessage(uint32_t Msg, intptr_t WParam, intptr_t LParam) {
    TMessenger* m = FImpl->EnsureMessenger(this);
    if (!m) return false;
    QCoreApplication::postEvent(m, new TPostedMessageEvent(TMessage{Msg, WParam, LParam, 0}));
    return true;
}

// A control without a window is drawn on its parent, so its rectangle there is marked. TWinControl
// overrides this for its own client widget.
void TControl::Invalidate() {
    if (FParent) FParent->InvalidateRect(BoundsRect());
}

// ---- scroll bar model

int ScrollBarSize() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

int WheelScrollLines() {
    // The desktop's default of three lines when no toolkit runs.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app ? std::max(1, QApplication::wheelScrollLines()) : 3;
}

// Takes over the fields named in fMask, then brings the position back into range and decides
// whether the bar shows. The returned position may differ from the one asked for: with the range
// 0..99 and a page of 10, the last position is 90, so 95 becomes 90.
int ApplyScrollInfo(TScrollBarState& st, const TScrollInfo& in) {
    TScrollInfo& cur = st.Info;
    if (in.fMask & SIF_RANGE) {
        cur.nMin = in.nMin;
        cur.nMax = std::max(in.nMax, in.nMin);
    }
    if (in.fMask & SIF_PAGE) {
        // Both ends of the range count: 0..99 has 100 units, so a page of 250 is cut to 100.
        long range = long(cur.nMax) - cur.nMin + 1;
        cur.nPage = unsigned(std::min<long>(in.nPage, range));
    }
    if (in.fMask & SIF_POS) cur.nPos = in.nPos;
    if (in.fMask & SIF_TRACKPOS) cur.nTrackPos = in.nTrackPos;
    // A page of 0 counts as 1, so nMax itself can be reached. If a page of 10 was kept while the
    // range shrank to 0..4, maxPos is -5; the inner max then gives nMin, as std::clamp requires an
    // upper bound not below the lower one.
    int maxPos = cur.nMax - int(std::max(cur.nPage, 1u)) + 1;
    cur.nPos = std::clamp(cur.nPos, cur.nMin, std::max(cur.nMin, maxPos));
    cur.fMask = SIF_ALL;
    // There is something to scroll only if the range exceeds the page: 0..99 with a page of 100
    // fits entirely. Such a bar disappears unless this very call carries SIF_DISABLENOSCROLL; the
    // flag is not remembered for the next one.
    bool canScroll = long(cur.nMax) - cur.nMin + 1 > long(cur.nPage) && cur.nMax > cur.nMin;
    if (canScroll) {
        st.Visible = true;
        st.Enabled = true;
    } else if (in.fMask & SIF_DISABLENOSCROLL) {
        st.Visible = true;
        st.Enabled = false;
    } else {
        st.Visible = false;
    }
    return cur.nPos;
}

namespace {
// At most one control holds the mouse capture. Callers assign through the returned reference.
TWinControl*& CaptureControl() {
    static TWinControl* c = nullptr;
    return c;
}

void ApplyBarToWidget(QScrollBar* bar, const TScrollBarState& st) {
    if (!bar) return;
    const TScrollInfo& i = st.Info;
    QSignalBlocker block(bar);
    int page = int(std::max(i.nPage, 1u));
    // The model's nMax is the last unit of the content, Qt's maximum the last position of the
    // slider: 0..99 with a page of 10 becomes 0..90.
    bar->setRange(i.nMin, std::max(i.nMin, i.nMax - page + 1));
    bar->setPageStep(int(i.nPage));
    bar->setSingleStep(1);
    bar->setValue(i.nPos);
    bar->setEnabled(st.Enabled);
}

// The vertical names serve for horizontal bars too. The result -1 tells the callers to ignore the
// action.
int QtActionToCode(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return -1;
    }
}
} // namespace

TWinControl* GetCaptureControl() {
    return CaptureControl();
}

// ---- TWinControl

VCL_IMPLEMENT_CLASS(TWinControl, TControl)

TWinControl::TWinControl(TComponent* AOwner)
    : TControl(AOwner), FWin(std::make_unique<TWinImpl>()) {}

TWinControl::~TWinControl() {
    // Children go first, as the original frees the controls it parents.
    while (!FControls.empty()) {
        TControl* c = FControls.back();
        Free(c); // removes itself from FControls
        // Makes sure the loop advances even if the child did not take itself off the list.
        if (!FControls.empty() && FControls.back() == c) FControls.pop_back();
    }
    // The shared capture pointer and the caret must not refer to this control once it is gone.
    if (CaptureControl() == this) CaptureControl() = nullptr;
    ForgetCaret(this);
    DestroyWnd();
}

// A second insertion does nothing. If this control has a window, a child's existing window is
// moved into it and a visible child without one gets it now; a hidden child waits for SetVisible.
// Without a window here, CreateWnd makes the children's windows later.
void TWinControl::InsertControl(TControl* c) {
    if (std::find(FControls.begin(), FControls.end(), c) != FControls.end()) return;
    FControls.push_back(c);
    c->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        if (HandleAllocated()) {
            if (w->HandleAllocated()) {
                w->FWin->Outer->setParent(ChildParentWidget(this));
                w->FWin->Outer->setGeometry(w->Left(), w->Top(), w->Width(), w->Height());
                // Qt hides a widget when its parent changes, so the visibility has to be set
                // again.
                w->FWin->Outer->setVisible(w->Visible());
            } else if (w->Visible()) {
                w->HandleNeeded();
            }
        }
    }
    AlignControls();
    Invalidate();
}

void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(FControls.begin(), FControls.end(), c);
    if (it == FControls.end()) return;
    FControls.erase(it);
    c->FParent = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->HandleAllocated() && !w->IsTopLevel()) {
        // A window cannot live without its parent window here; it is made
        // again when the control gets a new parent.
        w->DestroyWnd();
    }
    if (!Destroying()) {
        AlignControls();
        Invalidate();
    }
}

// Searches depth first: a child's whole subtree comes before its next sibling. Controls without a
// window are passed over.
TWinControl* TWinControl::FindChildControl(std::string_view Name) const {
    for (TControl* c : FControls) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w) continue;
        if (SameText(w->Name(), Name)) return w;
        if (TWinControl* d = w->FindChildControl(Name)) return d;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    // Handlers may add or remove children, which would upset a loop over FControls itself. The
    // first result other than 0 ends the round and becomes the result of the broadcast.
    std::vector<TControl*> copy = FControls;
    for (TControl* c : copy) {
        TMessage m = Message;
        m.Result = c->Perform(m.Msg, m.WParam, m.LParam);
        if (m.Result != 0) {
            Message.Result = m.Result;
            return;
        }
    }
}

bool TWinControl::HandleAllocated() const {
    return !FWin->Outer.isNull();
}

void TWinControl::HandleNeeded() {
    if (HandleAllocated()) return;
    if (FParent && !IsTopLevel()) FParent->HandleNeeded();
    Application()->Initialize();
    CreateWnd();
}

// Builds the widgets from the stored state. Outer and Client are stored before the children get
// their windows, since these are placed inside this control's widget.
void TWinControl::CreateWnd() {
    QWidget* parent = (FParent && !IsTopLevel()) ? ChildParentWidget(FParent) : nullptr;
    auto* outer = new TOuterWidget(this, parent);
    FWin->Outer = outer;
    auto* client = new TClientWidget(this, outer);
    FWin->Client = client;
    client->setAcceptDrops(FAcceptDrops);
    client->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::NoFocus);
    // For a TScrollBar a QScrollBar takes the place of the client widget, which stays hidden. It
    // works on slot 0 of FBars, whatever its direction.
    if (auto* sb = dynamic_cast<TScrollBar*>(this)) {
        auto* bar = new QScrollBar(sb->Kind() == sbVertical ? Qt::Vertical : Qt::Horizontal, outer);
        FWin->CtlBar = bar;
        client->hide();
        ApplyBarToWidget(bar, FBars[0]);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, sb, bar](int action) {
            int code = QtActionToCode(action);
            if (code < 0) return;
            sb->DoScroll(code, bar->sliderPosition());
            // Qt has moved the slider but not yet taken over the value. Setting it back to nPos
            // lets the bar move just as far as the OnScroll handler stored a new position. While
            // the thumb is dragged it stays under the mouse.
            if (code != SB_THUMBTRACK) {
                bar->setSliderPosition(FBars[0].Info.nPos);
                sb->DoScroll(SB_ENDSCROLL, FBars[0].Info.nPos);
            }
        });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, sb, bar] {
            sb->DoScroll(SB_THUMBPOSITION, bar->sliderPosition());
            bar->setSliderPosition(FBars[0].Info.nPos);
            sb->DoScroll(SB_ENDSCROLL, FBars[0].Info.nPos);
        });
    }
    if (!IsTopLevel())
        outer->setGeometry(Left(), Top(), Width(), Height());
    else
        outer->resize(std::max(Width(), 1), std::max(Height(), 1));
    outer->setWindowTitle(ToQString(Text()));
    outer->setEnabled(Enabled());
    client->setCursor(CursorFor(Cursor()));
    for (int b = 0; b < 2; ++b) UpdateBarWidget(b);
    outer->Relayout();
    // Children that are hidden get no window yet; SetVisible makes it. The control is shown after
    // this loop, so that it appears with its children in place, while a top-level window is not
    // shown here at all.
    for (TControl* c : FControls) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w && w->Visible() && !w->IsTopLevel()) w->HandleNeeded();
    }
    if (!IsTopLevel()) outer->setVisible(Visible());
}

// Works from the innermost windows outwards, because Qt deletes child widgets along with their
// parent. The controls stay in FControls with their state.
void TWinControl::DestroyWnd() {
    if (!HandleAllocated()) return;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->IsTopLevel()) w->DestroyWnd();
    TOuterWidget* outer = FWin->Outer;
    // The widgets live on until deleteLater takes effect; without the back pointers, events
    // arriving in between find no control.
    outer->Control = nullptr;
    if (FWin->Client) FWin->Client->Control = nullptr;
    if (FWin->ModalLoop) FWin->ModalLoop = nullptr;
    FWin->Outer.clear();
    FWin->Client.clear();
    FWin->Native.clear();
    outer->hide();
    // The widget may be in the middle of one of its own event handlers.
    outer->deleteLater();
}

void TWinControl::RecreateWnd() {
    if (!HandleAllocated()) return;
    DestroyWnd();
    HandleNeeded();
}

// isHidden, not isVisible: a menu bar of a form not yet shown counts already.
TRect TWinControl::ClientRect() const {
    // Computed from the control's own size, so it also works without a window. A bar takes room
    // only if it is both Visible (set by the scroll model) and Shown (set by ShowScrollBar). With
    // a bar size of 17, a 200 x 100 control with a vertical bar leaves 183 x 100.
    int w = Width(), h = Height();
    if (FWin->MenuBar && !FWin->MenuBar->isHidden()) h -= FWin->MenuBar->sizeHint().height();
    if (FBars[SB_VERT].Visible && FBars[SB_VERT].Shown) w -= ScrollBarSize();
    if (FBars[SB_HORZ].Visible && FBars[SB_HORZ].Shown) h -= ScrollBarSize();
    return {0, 0, std::max(w, 0), std::max(h, 0)};
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
    TControl::SetBounds(l, t, w, h);
    if (HandleAllocated() && !FWin->InRelayout) {
        TOuterWidget* o = FWin->Outer;
        // Moving the widget can lead back into SetBounds through Qt's resize events; the flag
        // stops such a call from moving the widget again.
        FWin->InRelayout = true;
        if (IsTopLevel()) {
            o->move(Left(), Top());
            o->resize(std::max(Width(), 1), std::max(Height(), 1));
        } else {
            o->setGeometry(Left(), Top(), Width(), Height());
        }
        FWin->InRelayout = false;
        o->Relayout();
    }
}

void TWinControl::BoundsChanged() {
    // The children are placed first, so that Resize finds them at their new positions.
    AlignControls();
    TControl::BoundsChanged();
}

void TWinControl::SetVisible(bool v) {
    bool was = Visible();
    TControl::SetVisible(v);
    if (was == v) return;
    // A control that was hidden when its parent got a window has none yet. The base class has
    // already redone the layout, so the window comes up in its final place.
    if (v && FParent && FParent->HandleAllocated()) HandleNeeded();
    if (HandleAllocated()) FWin->Outer->setVisible(v);
}

void TWinControl::SetEnabled(bool v) {
    TControl::SetEnabled(v);
    if (HandleAllocated()) FWin->Outer->setEnabled(v);
}

void TWinControl::SetText(std::string_view s) {
    TControl::SetText(s);
    if (HandleAllocated()) FWin->Outer->setWindowTitle(ToQString(s));
}

void TWinControl::SetCursor(TCursor c) {
    TControl::SetCursor(c);
    if (!HandleAllocated()) return;
    FWin->Client->setCursor(CursorFor(c));
}

void TWinControl::Invalidate() {
    if (HandleAllocated()) FWin->Client->update();
}

void TWinControl::InvalidateRect(const TRect& r) {
    if (HandleAllocated()) FWin->Client->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TWinControl::Update() {
    // Draws before returning, whereas the update() used by Invalidate only marks the area and
    // leaves the painting to the event loop.
    if (HandleAllocated()) FWin->Client->repaint();
}

// Moves the pixels already drawn and repaints just the strip laid bare: a DY of -20 shifts the
// picture up and leaves the bottom 20 rows to paint. Without R Qt moves the child widgets along,
// with R it leaves them where they are.
void TWinControl::ScrollWindow(int DX, int DY, const TRect* R) {
    if (!HandleAllocated()) return;
    if (R)
        FWin->Client->scroll(DX, DY, QRect(R->Left, R->Top, R->Width(), R->Height()));
    else
        FWin->Client->scroll(DX, DY);
}

void TWinControl::PaintTo(TBitmap& b) {
    QWidget* w = ClientWidgetOf(this);
    // RGB32 makes each pixel one QRgb, which the loop below relies on. The image is measured in
    // device pixels, so on a display scaled by 2 a 100 x 50 client gives a 200 x 100 bitmap.
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    b.SetPixelFormat(pf32bit);
    b.SetSize(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            b.SetPixel(
                x, y,
                RGB(uint8_t(qRed(line[x])), uint8_t(qGreen(line[x])), uint8_t(qBlue(line[x]))));
    }
}

// Hands out the client area edge by edge, and alClient gets what is left. In 200 x 100, a top
// control 20 high gets (0, 0, 200, 20), a left one 50 wide (0, 20, 50, 100) and the client control
// (50, 20, 200, 100). Controls of the same alignment follow their order in FControls. FAligning
// blocks the calls that come back from the children's BoundsChanged.
void TWinControl::AlignControls() {
    if (Destroying() || FAligning) return;
    FAligning = true;
    // Lowers the flag even if a Resize handler throws; otherwise this control would never be laid
    // out again.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FAligning};
    TRect r = ClientRect();
    AdjustClientRect(r);
    static constexpr TAlign Order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign a : Order) {
        for (TControl* c : FControls) {
            if (c->Align() != a || !c->Visible()) continue;
            if (auto* f = dynamic_cast<TCustomForm*>(c); f && f->FormStyle() == fsMDIChild)
                continue;
            TRect b;
            switch (a) {
            case alTop:
                b = {r.Left, r.Top, r.Right, r.Top + c->Height()};
                r.Top = b.Bottom;
                break;
            case alBottom:
                b = {r.Left, r.Bottom - c->Height(), r.Right, r.Bottom};
                r.Bottom = b.Top;
                break;
            case alLeft:
                b = {r.Left, r.Top, r.Left + c->Width(), r.Bottom};
                r.Left = b.Right;
                break;
            case alRight:
                b = {r.Right - c->Width(), r.Top, r.Right, r.Bottom};
                r.Right = b.Left;
                break;
            case alClient:
                // The remaining area is not reduced, so several alClient controls lie on top of
                // each other.
                b = r;
                break;
            case alNone:
                break;
            }
            c->SetBoundsRect(b);
        }
    }
}

void TWinControl::SetTabStop(bool v) {
    FTabStop = v;
    if (HandleAllocated()) FWin->Client->setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus);
}

bool TWinControl::Focused() const {
    return HandleAllocated() && FWin->Client->hasFocus();
}

// One hidden or disabled ancestor is enough to rule out the focus. A window is not required.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    // The form learns of its active control before the widget gets the focus. A form that focuses
    // itself is left out.
    if (TCustomForm* f = GetParentForm(); f && f != this) f->SetActiveControl(this);
    HandleNeeded();
    FWin->Client->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::DispatchKey(uint16_t Key, TShiftState Shift, char Ch) {
    // The byte is read as Windows-1252, so 0x80 becomes U+20AC. A 0 means the key has no
    // character.
    return DispatchKeyW(Key, Shift, Ch ? Cp1252ToUnicode(static_cast<unsigned char>(Ch)) : 0);
}

// Shortcuts come first: if CN_KEYDOWN is answered, the result is true and neither KeyDown nor
// KeyPressW runs. A modifier key alone is not offered as a shortcut. The shift state travels as
// bits in LParam and is unpacked in WndProc.
bool TWinControl::DispatchKeyW(uint16_t Key, TShiftState Shift, char32_t Ch) {
    if (!IsModifierKey(Key)) {
        intptr_t shiftBits = intptr_t(Shift.Bits());
        if (Perform(CN_KEYDOWN, Key, shiftBits) != 0) return true;
    }
    uint16_t k = Key;
    if (k) KeyDown(k, Shift);
    if (Ch) {
        char32_t c = Ch;
        KeyPressW(c);
    }
    return false;
}

void TWinControl::KeyPressW(char32_t& Ch) {
    char c;
    // Characters that Windows-1252 does not contain, and the null character, do not reach
    // KeyPress.
    if (!UnicodeToCp1252(Ch, c) || c == 0) return;
    KeyPress(c);
}

int TWinControl::SetScrollInfo(int Bar, const TScrollInfo& Info, bool Redraw) {
    // The lowest bit picks the slot: SB_HORZ 0, SB_VERT 1, and SB_CTL, which is 2, shares slot 0,
    // the one a TScrollBar uses.
    int b = Bar & 1;
    TScrollBarState& st = FBars[size_t(b)];
    bool wasVisible = st.Visible && st.Shown;
    int pos = ApplyScrollInfo(st, Info);
    UpdateBarWidget(b);
    // Just a bar that appears or vanishes changes the client area, so a mere change of position
    // costs no layout. A Resize handler may thus set the scroll info again without coming back
    // here each time.
    if (wasVisible != (st.Visible && st.Shown)) BarsChanged();
    return pos;
}

void TWinControl::BarsChanged() {
    // The client area changed size, as after a resize.
    if (HandleAllocated()) FWin->Outer->Relayout();
    AlignControls();
    Resize();
}

// Copies the model to the widget. A window's own bar is made the first time it has to be seen and
// is then kept.
void TWinControl::UpdateBarWidget(int b) {
    if (!HandleAllocated()) return;
    if (FWin->CtlBar) {
        ApplyBarToWidget(FWin->CtlBar, FBars[0]);
        return;
    }
    const TScrollBarState& st = FBars[size_t(b)];
    QPointer<QScrollBar>& bar = FWin->Bars[size_t(b)];
    if (!bar && st.Visible && st.Shown) {
        bar = new QScrollBar(b ? Qt::Vertical : Qt::Horizontal, FWin->Outer);
        QScrollBar* qb = bar;
        uint32_t msg = b ? WM_VSCROLL : WM_HSCROLL;
        QObject::connect(qb, &QAbstractSlider::actionTriggered, qb, [this, b, msg, qb](int action) {
            int code = QtActionToCode(action);
            if (code < 0) return;
            Application()->Guard(this, [&] {
                // The control answers by calling SetScrollInfo. On a step down from 5 Qt proposes
                // 6; if the control leaves nPos at 5, the slider goes back to 5.
                Perform(msg, MakeScrollWParam(code, qb->sliderPosition()), 0);
                if (code != SB_THUMBTRACK) {
                    // The control decides where the bar goes.
                    qb->setSliderPosition(FBars[size_t(b)].Info.nPos);
                    Perform(msg, MakeScrollWParam(SB_ENDSCROLL, 0), 0);
                }
            });
        });
        QObject::connect(qb, &QAbstractSlider::sliderReleased, qb, [this, b, msg, qb] {
            Application()->Guard(this, [&] {
                Perform(msg, MakeScrollWParam(SB_THUMBPOSITION, qb->sliderPosition()), 0);
                qb->setSliderPosition(FBars[size_t(b)].Info.nPos);
                Perform(msg, MakeScrollWParam(SB_ENDSCROLL, 0), 0);
            });
        });
    }
    ApplyBarToWidget(bar, st);
}

bool TWinControl::GetScrollInfo(int Bar, TScrollInfo& Info) const {
    const TScrollInfo& cur = FBars[size_t(Bar & 1)].Info;
    // A mask of 0 asks for everything.
    uint32_t mask = Info.fMask ? Info.fMask : SIF_ALL;
    if (mask & SIF_RANGE) {
        Info.nMin = cur.nMin;
        Info.nMax = cur.nMax;
    }
    if (mask & SIF_PAGE) Info.nPage = cur.nPage;
    if (mask & SIF_POS) Info.nPos = cur.nPos;
    if (mask & SIF_TRACKPOS) {
        Info.nTrackPos = cur.nTrackPos;
        if (HandleAllocated()) {
            QScrollBar* b = FWin->CtlBar ? FWin->CtlBar.data() : FWin->Bars[size_t(Bar & 1)].data();
            // During a drag the slider runs ahead of nPos, so the live position is taken from the
            // widget. The stored nTrackPos serves when there is none.
            if (b) Info.nTrackPos = b->sliderPosition();
        }
    }
    return true;
}

void TWinControl::ShowScrollBar(int Bar, bool Show) {
    bool changed = false;
    for (int b = 0; b < 2; ++b) {
        // SB_BOTH needs its own test, since its lowest bit alone would pick just the vertical bar.
        if (Bar != SB_BOTH && (Bar & 1) != b) continue;
        TScrollBarState& st = FBars[size_t(b)];
        bool was = st.Visible && st.Shown;
        st.Shown = Show;
        // A bar shown with nothing to scroll appears disabled, until the next SetScrollInfo
        // decides afresh.
        if (Show && !st.Visible) {
            st.Visible = true;
            st.Enabled = false;
        }
        UpdateBarWidget(b);
        changed |= was != (st.Visible && st.Shown);
    }
    if (changed) BarsChanged();
}

// Changes just the enabled state, not the room the bar takes. A later SetScrollInfo with something
// to scroll enables the bar again.
void TWinControl::EnableScrollBar(int Bar, bool Enable) {
    for (int b = 0; b < 2; ++b) {
        if (Bar != SB_BOTH && (Bar & 1) != b) continue;
        FBars[size_t(b)].Enabled = Enable;
        if (HandleAllocated()) {
            QScrollBar* q = FWin->CtlBar ? FWin->CtlBar.data() : FWin->Bars[size_t(b)].data();
            if (q) q->setEnabled(Enable);
        }
    }
}

// Starts timer Id or restarts it with a new interval. False means that no application object
// exists yet.
bool TWinControl::SetTimer(unsigned Id, unsigned Ms) {
    TMessenger* m = Impl()->EnsureMessenger(this);
    if (!m) return false;
    auto& t = m->Timers[Id];
    if (!t) t = std::make_unique<QBasicTimer>();
    // Starting gives the timer a new Qt number, so the old entry must go first: if Id 7 ran as 12
    // and restarts as 13, 12 is removed and 13 leads to 7. A leftover entry could match another
    // timer, as Qt reuses its numbers.
    if (t->isActive()) m->TimerIds.erase(t->timerId());
    t->start(int(Ms), m);
    m->TimerIds[t->timerId()] = Id;
    return true;
}

bool TWinControl::KillTimer(unsigned Id) {
    TMessenger* m = Impl()->Messenger;
    if (!m) return false;
    auto it = m->Timers.find(Id);
    if (it == m->Timers.end() || !it->second->isActive()) return false;
    // Must come before stop(), which resets the timer's number. The stopped timer object stays in
    // Timers for the next SetTimer.
    m->TimerIds.erase(it->second->timerId());
    it->second->stop();
    return true;
}

void TWinControl::SetCapture() {
    TWinControl* old = CaptureControl();
    // The new owner is entered before the old one hears of its loss, so a ReleaseCapture called
    // from CaptureLost finds another owner and leaves the new capture alone.
    CaptureControl() = this;
    if (old && old != this) {
        if (old->HandleAllocated()) old->FWin->Client->releaseMouse();
        old->CaptureLost();
    }
    if (HandleAllocated()) FWin->Client->grabMouse();
}

void TWinControl::ReleaseCapture() {
    // A control that no longer holds the capture cannot take it from the one that does. Giving it
    // up this way does not call CaptureLost.
    if (CaptureControl() != this) return;
    CaptureControl() = nullptr;
    if (HandleAllocated()) FWin->Client->releaseMouse();
}

void TWinControl::SetAcceptDrops(bool v) {
    FAcceptDrops = v;
    if (HandleAllocated()) FWin->Client->setAcceptDrops(v);
}

void TWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_TIMER:
        TimerEvent(unsigned(m.WParam));
        break;
    // Asks the application's key hooks, then the control's own form, then the main form if that is
    // another one, so the main form's shortcuts also work from other windows. The first to accept
    // sets Result to 1, and DispatchKeyW stops there.
    case CN_KEYDOWN: {
        uint16_t key = uint16_t(m.WParam);
        TShiftState shift = TShiftState::FromBits(uint64_t(m.LParam));
        if (Application()->RunKeyHooks(key, shift)) {
            m.Result = 1;
            break;
        }
        TCustomForm* form = GetParentForm();
        if (form && form->IsShortCut(key, shift)) {
            m.Result = 1;
            break;
        }
        TCustomForm* main = Application()->MainForm();
        if (main && main != form && main->IsShortCut(key, shift)) m.Result = 1;
        break;
    }
    case WM_CANCELMODE:
        CaptureLost();
        break;
    default:
        TControl::WndProc(m);
    }
}

// ---- TCustomControl

VCL_IMPLEMENT_CLASS(TCustomControl, TWinControl)

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;

// Inside Paint this is the canvas being painted on, otherwise a private one made on first use and
// kept. The pointer obtained during Paint must not be stored, as the canvas belongs to the caller
// of PaintWindow.
TCanvas* TCustomControl::Canvas() {
    if (FPaintCanvas) return FPaintCanvas;
    if (!FMeasureCanvas) FMeasureCanvas = std::make_unique<TQtCanvas>();
    return FMeasureCanvas.get();
}

// Makes C the result of Canvas() while Paint runs, starting with the control's own font and
// colour. The previous canvas is put back afterwards, even if Paint throws, so nested painting
// works.
void TCustomControl::PaintWindow(TCanvas& C) {
    TCanvas* saved = FPaintCanvas;
    FPaintCanvas = &C;
    C.SetFont(Font());
    C.Brush()->SetColor(Color());
    struct TRestore {
        TCanvas*& Slot;
        TCanvas* Saved;
        ~TRestore() { Slot = Saved; }
    } restore{FPaintCanvas, saved};
    Paint();
}

// ---- TScrollBar

VCL_IMPLEMENT_CLASS(TScrollBar, TWinControl)

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, ScrollBarSize());
}

void TScrollBar::SetKind(TScrollBarKind k) {
    if (k == FKind) return;
    FKind = k;
    // Turning the bar swaps its sides: 121 x 17 becomes 17 x 121. The window is then made anew
    // because the QScrollBar gets its direction in CreateWnd.
    SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

int TScrollBar::Position() const {
    return ScrollBarState(SB_CTL).Info.nPos;
}

// Only reports the scroll. The handler has to store the new position, as the caller sets the
// slider back to the stored one afterwards.
void TScrollBar::DoScroll(int Code, int Pos) {
    if (OnScroll) OnScroll(this, Code, Pos);
}

} // namespace vcl
