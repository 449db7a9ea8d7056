// Private to kx_gui: the Qt side of the controls. Each TWinControl owns an
// outer widget (non-client strip: menu bar, own scroll bars) and a client
// widget (painting, input, children). Each control may own a messenger
// QObject that carries posted messages and window timers without a widget.
// Never include this from outside src/platform/gui.
#pragma once

#include "Canvas.h"
#include "Controls.h"
#include "Forms.h"
#include "platform/core/CodePage.h"

#include <QBasicTimer>
#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>

class QKeyEvent;
class QEventLoop;

namespace vcl {

// Posted TMessage; dropped with its messenger when the control dies first.
class TPostedMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit TPostedMessageEvent(const TMessage& m) : QEvent(EventType()), Message(m) {}
    TMessage Message;
};

class TMessenger : public QObject {
public:
    explicit TMessenger(TControl* c) : Control(c) {}
    TControl* Control;
    int Dispatching = 0;
    std::map<int, unsigned> TimerIds; // Qt timer id -> window timer id
    std::map<unsigned, std::unique_ptr<QBasicTimer>> Timers;

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
};

struct TControl::TImpl {
    std::mutex Lock;
    TMessenger* Messenger = nullptr; // owned; deleteLater while dispatching
    TMessenger* EnsureMessenger(TControl* c);
    ~TImpl();
};

class TClientWidget;

class TOuterWidget : public QWidget {
public:
    TOuterWidget(TWinControl* c, QWidget* parent);
    TWinControl* Control;
    void Relayout();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Keys for a window with no focused control go to its client.
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

class TClientWidget : public QWidget {
public:
    TClientWidget(TWinControl* c, QWidget* parent);
    TWinControl* Control;
    bool PressedUnfocused = false;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

struct TWinControl::TWinImpl {
    QPointer<TOuterWidget> Outer;
    QPointer<TClientWidget> Client;
    std::array<QPointer<QScrollBar>, 2> Bars;
    QPointer<QScrollBar> CtlBar; // TScrollBar's own widget
    // A toolkit control (button, label, list) filling the client; the client
    // hands it the focus.
    QPointer<QWidget> Native;
    QPointer<QMenuBar> MenuBar;
    QEventLoop* ModalLoop = nullptr;
    bool InRelayout = false;
};

// The client widget of a control, creating the window when needed.
QWidget* ClientWidgetOf(TWinControl* c);
// The widget children of c are placed in.
QWidget* ChildParentWidget(TWinControl* c);

// Puts a toolkit widget into the control's (just made) window, filling the
// client, and returns it.
template <typename W> W* HostNative(TWinControl* c, W* w, bool takesFocus) {
    auto* impl = c->WinImpl();
    impl->Native = w;
    if (takesFocus)
        impl->Client->setFocusProxy(w);
    else
        w->setFocusPolicy(Qt::NoFocus);
    w->show();
    impl->Outer->Relayout();
    return w;
}

template <typename W> W* NativeOf(const TWinControl* c) {
    return c->HandleAllocated() ? qobject_cast<W*>(c->WinImpl()->Native.data()) : nullptr;
}

// Whether the control behind a widget is still there to hear from it (the
// window outlives the control by one turn of the event loop).
inline bool Alive(const QPointer<TOuterWidget>& outer) {
    return outer && outer->Control;
}

// Qt <-> platform conversions.
QString ToQString(std::string_view utf8);
std::string FromQString(const QString& s);
// Ampersand captions ("&Datei") keep their meaning in Qt; "&&" stays a literal "&".
QString MenuText(std::string_view caption, TShortCut sc);
uint16_t QtKeyToVK(int qtKey, bool keypad);
uint16_t KeyEventToVK(const QKeyEvent* e);
TShiftState ShiftFromModifiers(Qt::KeyboardModifiers m, Qt::MouseButtons b);
int CursorShape(TCursor c); // Qt::CursorShape, -1 = blank
// The cursor for an id: a registered image (TScreen::SetCursorImage) or a built-in shape.
QCursor CursorFor(TCursor c);

void BuildMenuBar(TCustomForm* form, QMenuBar* bar);
void PaintCaret(TWinControl* c, QPainter& p, const QRegion& region);
void ForgetCaret(TWinControl* c);

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
QFont ToQFont(const TFont& f);
QImage ToQImage(const TBitmap& b);
// An icon of the bitmap; with Transparent set, its transparent colour is see-through.
QIcon ToQIcon(const TBitmap& b);
QString Cp1252ToQString(std::string_view bytes);
// Binds a canvas to a painter for the duration of a paint (nullptr unbinds).
void BindPainter(TQtCanvas& canvas, QPainter* painter);

// Rectangles: right and bottom exclusive on both sides.
inline QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}
inline TRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace vcl
