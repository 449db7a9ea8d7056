// The bridge widgets: Qt events in, typed control handlers out.
#include "Bridge_p.h"
#include "Canvas.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <map>

namespace vcl {

// ---- text

QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string FromQString(const QString& s) {
    return s.toStdString();
}

QString MenuText(std::string_view caption, TShortCut sc) {
    QString t = ToQString(caption);
    // Qt shows the part after a tab in the menu's shortcut column and does not bind the key
    // through it.
    if (sc) t += QLatin1Char('\t') + ToQString(ShortCutToText(sc));
    return t;
}

// ---- keys

uint16_t QtKeyToVK(int k, bool keypad) {
    // Runs of consecutive codes are computed and the rest goes through the switch; 0 means that
    // the key has no code here. Virtual-key codes name keys, not characters, so both characters of
    // one key, such as ; and : on the US layout, share a result.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return uint16_t(k); // same codes
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return uint16_t(keypad ? int(VK_NUMPAD0) + (k - Qt::Key_0) : k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return uint16_t(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; the shift state tells the two apart later.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VK_MENU;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_LaunchMail:
        return VK_LAUNCH_MAIL;
    case Qt::Key_Asterisk:
        return keypad ? uint16_t(VK_MULTIPLY) : uint16_t('8');
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash:
        return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    // The decimal key of the keypad types a comma on layouts such as the German one.
    case Qt::Key_Comma:
        return keypad ? VK_DECIMAL : VK_OEM_COMMA;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    case Qt::Key_Less:
    case Qt::Key_Greater:
        return VK_OEM_102;
    case Qt::Key_Dead_Circumflex:
        return VK_OEM_5; // German layout: ^ left of 1
    case Qt::Key_Dead_Acute:
        return VK_OEM_6; // German layout: ´ left of Backspace
    // The German letter keys reuse codes of US punctuation keys: ü gives VK_OEM_1, as ; does.
    case Qt::Key_ssharp:
        return VK_OEM_4;
    case Qt::Key_Udiaeresis:
        return VK_OEM_1;
    case Qt::Key_Odiaeresis:
        return VK_OEM_3;
    case Qt::Key_Adiaeresis:
        return VK_OEM_7;
    case Qt::Key_NumberSign:
        return VK_OEM_2;
    // Shifted digits on US and German layouts: the key is the digit.
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_section:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    // ( and ) follow the US layout. On the German one they are Shift+8 and Shift+9, which
    // KeyEventToVK settles by key code.
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    default:
        // The key press is still dispatched with code 0, so its character is not lost.
        return 0;
    }
}

uint16_t KeyEventToVK(const QKeyEvent* e) {
    bool keypad = e->modifiers() & Qt::KeypadModifier;
    uint16_t vk = QtKeyToVK(e->key(), keypad);
    // Qt names a shifted digit key by its shifted character, which differs
    // between layouts (Shift+0 is ')' in the US layout, '=' in the German
    // one). On the desktop the top-row keys are the digits in every layout;
    // under X11 and Wayland their key codes are 10..19 (evdev 2..11 plus 8).
    static const bool xkbCodes = [] {
        QString p = QGuiApplication::platformName();
        return p == QLatin1String("xcb") || p.startsWith(QLatin1String("wayland"));
    }();
    quint32 scan = e->nativeScanCode();
    // Key code 10 gives '1', 18 gives '9' and 19 gives '0', since 0 stands right of 9. German
    // Shift+0 first maps from = to VK_OEM_PLUS and becomes '0' here. Keypad digits keep their own
    // codes.
    if (xkbCodes && !keypad && scan >= 10 && scan <= 19)
        vk = uint16_t(scan == 19 ? '0' : '1' + (scan - 10));
    return vk;
}

TShiftState ShiftFromModifiers(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s.Include(ssShift);
    if (m & Qt::ControlModifier) s.Include(ssCtrl);
    if (m & Qt::AltModifier) s.Include(ssAlt);
    if (b & Qt::LeftButton) s.Include(ssLeft);
    if (b & Qt::RightButton) s.Include(ssRight);
    if (b & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Returns an int so that crNone can give -1, which is no Qt shape and tells CursorFor to use the
// blank cursor. Unknown ids give the arrow.
int CursorShape(TCursor c) {
    switch (c) {
    case crNone:
        return -1;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

namespace {
// Cursors made by SetCursorImage. CursorFor looks here before the built-in shapes, so an image may
// replace a predefined id.
std::map<TCursor, QCursor>& CustomCursors() {
    static std::map<TCursor, QCursor> m;
    return m;
}
} // namespace

QCursor CursorFor(TCursor c) {
    auto it = CustomCursors().find(c);
    if (it != CustomCursors().end()) return it->second;
    int shape = CursorShape(c);
    return QCursor(shape >= 0 ? Qt::CursorShape(shape) : Qt::BlankCursor);
}

void TScreen::SetCursorImage(TCursor Id, const TBitmap& Image, int HotX, int HotY) {
    // QPixmap needs a QGuiApplication, so the application is brought up first.
    Application()->Initialize();
    QImage img = ToQImage(Image);
    if (Image.Transparent()) {
        TColor key = ColorToRGB(Image.TransparentColor());
        for (int y = 0; y < img.height(); ++y) {
            // Treats a row as 32-bit pixels, which the image from ToQImage must have. Pixels whose
            // red, green and blue match the key become 0, alpha included; the alpha is not
            // compared.
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if (qRed(line[x]) == GetRValue(key) && qGreen(line[x]) == GetGValue(key) &&
                    qBlue(line[x]) == GetBValue(key))
                    line[x] = 0;
        }
    }
    CustomCursors()[Id] = QCursor(QPixmap::fromImage(img), HotX, HotY);
}

bool TScreen::HasCursor(TCursor Id) const {
    return Id <= 0 || CustomCursors().count(Id) > 0;
}

QWidget* ClientWidgetOf(TWinControl* c) {
    c->HandleNeeded();
    return c->WinImpl()->Client;
}

QWidget* ChildParentWidget(TWinControl* c) {
    return c->WinImpl()->Client;
}

// ---- outer widget: non-client strip

TOuterWidget::TOuterWidget(TWinControl* c, QWidget* parent) : QWidget(parent), Control(c) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void TOuterWidget::Relayout() {
    if (!Control) return;
    auto* impl = Control->WinImpl();
    int w = width(), h = height();
    int top = 0;
    // The menu bar takes the top strip and the rest is measured below it. With 300 x 200, a menu
    // of 20 and both scroll bars of 16, the client gets 284 x 164 at y 20, the horizontal bar
    // starts at y 184 and the vertical one at x 284.
    if (impl->MenuBar) {
        int mh = impl->MenuBar->sizeHint().height();
        impl->MenuBar->setGeometry(0, 0, w, mh);
        top = mh;
    }
    if (impl->CtlBar) {
        // Such a bar fills what the menu leaves, so neither client nor scroll bars are placed.
        impl->CtlBar->setGeometry(0, top, w, h - top);
        return;
    }
    int sb = ScrollBarSize();
    const auto& hs = Control->ScrollBarState(SB_HORZ);
    const auto& vs = Control->ScrollBarState(SB_VERT);
    bool hv = hs.Visible && hs.Shown, vv = vs.Visible && vs.Shown;
    int cw = std::max(0, w - (vv ? sb : 0)), ch = std::max(0, h - top - (hv ? sb : 0));
    if (impl->Client) impl->Client->setGeometry(0, top, cw, ch);
    if (impl->Native) impl->Native->setGeometry(0, 0, cw, ch);
    if (auto* b = impl->Bars[SB_HORZ].data()) {
        b->setVisible(hv);
        b->setGeometry(0, top + ch, cw, sb);
    }
    if (auto* b = impl->Bars[SB_VERT].data()) {
        b->setVisible(vv);
        b->setGeometry(cw, top, sb, ch);
    }
}

void TOuterWidget::resizeEvent(QResizeEvent*) {
    Relayout();
    // SetBounds below may resize this widget again; InRelayout stops the echo after the layout has
    // been done.
    if (!Control || Control->WinImpl()->InRelayout) return;
    // Sizes already agree when the control itself asked for the change, so its children just need
    // aligning.
    if (width() == Control->Width() && height() == Control->Height()) {
        Control->AlignControls();
        return;
    }
    TWinControl* c = Control;
    c->WinImpl()->InRelayout = true;
    Application()->Guard(c, [&] { c->SetBounds(c->Left(), c->Top(), width(), height()); });
    // Control is read again, as the handlers run by SetBounds may have cleared it.
    if (Control) Control->WinImpl()->InRelayout = false;
}

void TOuterWidget::moveEvent(QMoveEvent*) {
    // A child widget is placed by its control, so just top-level windows report a position back.
    if (!Control || !isWindow() || Control->WinImpl()->InRelayout) return;
    TWinControl* c = Control;
    c->WinImpl()->InRelayout = true;
    Application()->Guard(c, [&] { c->SetBounds(x(), y(), c->Width(), c->Height()); });
    if (Control) Control->WinImpl()->InRelayout = false;
}

void TOuterWidget::closeEvent(QCloseEvent* e) {
    // The form decides (CloseQuery, close action); the window itself never
    // closes behind its back.
    e->ignore();
    if (auto* f = dynamic_cast<TCustomForm*>(Control))
        Application()->Guard(f, [&] { f->Perform(WM_CLOSE); });
}

void TOuterWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (!Control || e->type() != QEvent::ActivationChange || !isWindow()) return;
    auto* f = dynamic_cast<TCustomForm*>(Control);
    if (!f) return;
    Application()->Guard(f, [&] {
        if (isActiveWindow())
            f->Activate();
        else
            f->Deactivate();
    });
}

void TOuterWidget::keyPressEvent(QKeyEvent* e) {
    // Keys that reach the frame are passed on at once to the client, where they are decoded and
    // dispatched.
    if (Control && Control->WinImpl()->Client)
        QApplication::sendEvent(Control->WinImpl()->Client, e);
}

void TOuterWidget::keyReleaseEvent(QKeyEvent* e) {
    if (Control && Control->WinImpl()->Client)
        QApplication::sendEvent(Control->WinImpl()->Client, e);
}

// ---- client widget

TClientWidget::TClientWidget(TWinControl* c, QWidget* parent) : QWidget(parent), Control(c) {
    // Qt clears nothing before painting, which avoids flicker; paintEvent and the control must
    // between them cover the whole region.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, moves arrive only while a button is down, and the cursor could not follow
    // the mouse over the control.
    setMouseTracking(true);
}

bool TClientWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && Control) {
        // The tool tip is the short part of the control's hint ("short|long").
        const std::string& hint = Control->Hint();
        if (Control->ShowHint() && !hint.empty()) {
            // find gives npos when there is no bar, and substr then takes the whole hint;
            // "Open|Opens a file" shows Open.
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                               ToQString(hint.substr(0, hint.find('|'))), this);
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    // QWidget::event would spend Tab on moving the focus, so a control that wants the key gets it
    // here. Otherwise it goes on to Qt.
    if (e->type() == QEvent::KeyPress && Control) {
        auto* k = static_cast<QKeyEvent*>(e);
        uint32_t want = Control->WantKeys();
        bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && (want & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void TClientWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRegion(e->region());
    if (!Control) return;
    // An opaque control paints every pixel itself.
    if (!Control->ControlStyle().Contains(csOpaque))
        p.fillRect(e->rect(), ToQColor(Control->Color()));
    // The canvas borrows p for this event and is unbound after the handler, before p ends.
    TQtCanvas canvas;
    BindPainter(canvas, &p);
    // The qualified call runs TCanvas's own version: the painter keeps the exact region set above,
    // and the canvas is told its bounding rectangle.
    canvas.TCanvas::SetClipRect(FromQRect(e->region().boundingRect()));
    TWinControl* c = Control;
    Application()->Guard(c, [&] { c->PaintWindow(canvas); });
    BindPainter(canvas, nullptr);
    // Drawn last so that the caret lies over the control's picture.
    if (Control) PaintCaret(Control, p, e->region());
}

void TClientWidget::keyPressEvent(QKeyEvent* e) {
    if (!Control) return;
    uint16_t vk = KeyEventToVK(e);
    TShiftState shift = ShiftFromModifiers(e->modifiers(), Qt::NoButton);
    char32_t ch = 0;
    bool ctrl = shift.Contains(ssCtrl), alt = shift.Contains(ssAlt);
    // Control codes are computed from the key, whatever text Qt delivers: Ctrl+A gives 1 and
    // Ctrl+Z 26. With Alt as well the press may be AltGr and is left to the text branch.
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
        ch = char32_t(vk - 'A' + 1);
    } else if (!alt || ctrl) {
        // Alt alone gives menu accelerators, not characters (AltGr = Ctrl+Alt does).
        const QList<uint> t = e->text().toUcs4();
        // Takes the first code point, leaving 0 when there is none, and hands on a line feed as
        // the carriage return that Enter stands for.
        if (!t.isEmpty()) ch = t.at(0) == '\n' ? U'\r' : char32_t(t.at(0));
    }
    TWinControl* c = Control;
    Application()->Guard(c, [&] { c->DispatchKeyW(vk, shift, ch); });
}

void TClientWidget::keyReleaseEvent(QKeyEvent* e) {
    if (!Control) return;
    uint16_t vk = KeyEventToVK(e);
    TShiftState shift = ShiftFromModifiers(e->modifiers(), Qt::NoButton);
    TWinControl* c = Control;
    Application()->Guard(c, [&] { c->KeyUp(vk, shift); });
}

namespace {
TMouseButton ButtonOf(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}
} // namespace

void TClientWidget::mousePressEvent(QMouseEvent* e) {
    if (!Control) return;
    TWinControl* c = Control;
    QPoint p = e->position().toPoint();
    Application()->Guard(c, [&] {
        TMouseButton button = ButtonOf(e->button());
        TShiftState shift = ShiftFromModifiers(e->modifiers(), e->buttons());
        TMouseActivate ma = maDefault;
        // A control without the focus is asked what the click should do. maDefault takes the focus
        // just for a tab stop, the two Eat answers drop the press, and the focus is requested
        // before MouseDown runs.
        if (!hasFocus()) {
            ma = c->MouseActivate(button, shift, p.x(), p.y());
            bool take =
                ma == maActivate || ma == maActivateAndEat || (ma == maDefault && c->TabStop());
            if (take && c->CanFocus()) c->SetFocus();
        }
        if (ma == maActivateAndEat || ma == maNoActivateAndEat) return;
        c->MouseDown(button, shift, p.x(), p.y());
    });
}

void TClientWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!Control) return;
    TWinControl* c = Control;
    QPoint p = e->position().toPoint();
    Application()->Guard(c, [&] {
        // On release Qt's buttons() no longer holds the button let go, so the shift state lists
        // those still down.
        c->MouseUp(ButtonOf(e->button()), ShiftFromModifiers(e->modifiers(), e->buttons()), p.x(),
                   p.y());
        // Qt keeps sending to the pressed widget, so a release outside it must be ruled out here.
        if (e->button() == Qt::LeftButton && rect().contains(p)) c->Click();
    });
}

void TClientWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!Control) return;
    TWinControl* c = Control;
    QPoint p = e->position().toPoint();
    Application()->Guard(c, [&] {
        // Qt sends this event in place of the second press, so MouseDown has to be called here,
        // with ssDouble. The release that follows brings MouseUp and Click as usual.
        c->MouseDown(ButtonOf(e->button()),
                     ShiftFromModifiers(e->modifiers(), e->buttons()) + ssDouble, p.x(), p.y());
        c->DblClick();
    });
}

void TClientWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!Control) return;
    TWinControl* c = Control;
    QPoint p = e->position().toPoint();
    Application()->Guard(c, [&] {
        // A cursor set for the screen overrides the control's own; crDefault means that none is
        // set.
        TCursor cur =
            Screen()->Cursor() != crDefault ? Screen()->Cursor() : c->GetCursorAt(p.x(), p.y());
        setCursor(CursorFor(cur));
        c->MouseMove(ShiftFromModifiers(e->modifiers(), e->buttons()), p.x(), p.y());
    });
}

void TClientWidget::wheelEvent(QWheelEvent* e) {
    if (!Control) return;
    TWinControl* c = Control;
    // Stays false if the control does not take the wheel; ignoring the event then lets Qt offer it
    // to the parent widget.
    bool handled = false;
    QPoint p = e->position().toPoint();
    Application()->Guard(c, [&] {
        handled = c->DoMouseWheel(ShiftFromModifiers(e->modifiers(), e->buttons()),
                                  e->angleDelta().y(), {p.x(), p.y()});
    });
    if (handled)
        e->accept();
    else
        e->ignore();
}

void TClientWidget::focusInEvent(QFocusEvent*) {
    if (!Control) return;
    TWinControl* c = Control;
    Application()->Guard(c, [&] {
        // The form learns its active control before the control's focus handlers run. A form that
        // takes the focus itself is not made its own active control.
        if (TCustomForm* f = c->GetParentForm(); f && f != c) f->SetActiveControl(c);
        c->Perform(WM_SETFOCUS);
        c->DoEnter();
    });
}

void TClientWidget::focusOutEvent(QFocusEvent*) {
    if (!Control) return;
    TWinControl* c = Control;
    Application()->Guard(c, [&] {
        if (GetCaptureControl() == c) {
            // Losing the focus ends a drag: the control is told, as on the desktop.
            c->ReleaseCapture();
            c->CaptureLost();
        }
        // Comes after the capture is given up, so the focus handlers find no drag in progress.
        c->Perform(WM_KILLFOCUS);
        c->DoExit();
    });
}

void TClientWidget::enterEvent(QEnterEvent*) {
    if (Control) Control->MouseEnter();
}

void TClientWidget::leaveEvent(QEvent*) {
    if (Control) Control->MouseLeave();
}

void TClientWidget::contextMenuEvent(QContextMenuEvent* e) {
    if (!Control) return;
    TWinControl* c = Control;
    // A menu asked for by key has no mouse position; (-1, -1) says so, as WM_CONTEXTMENU does on
    // Windows.
    TPoint pos = e->reason() == QContextMenuEvent::Keyboard ? TPoint(-1, -1)
                                                            : TPoint(e->pos().x(), e->pos().y());
    Application()->Guard(c, [&] { c->ContextPopup(pos); });
}

void TClientWidget::dragEnterEvent(QDragEnterEvent* e) {
    // Without acceptance here Qt delivers no drop. One local file among the URLs is enough;
    // dropEvent leaves out those that are not local.
    if (!Control || !Control->AcceptDrops() || !e->mimeData()->hasUrls()) return;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) {
            e->acceptProposedAction();
            return;
        }
}

void TClientWidget::dropEvent(QDropEvent* e) {
    if (!Control) return;
    std::vector<std::string> files;
    // encodeName gives the bytes the file system expects, which need not be UTF-8.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files.push_back(QFile::encodeName(u.toLocalFile()).toStdString());
    e->acceptProposedAction();
    TWinControl* c = Control;
    Application()->Guard(c, [&] { c->DropFiles(files); });
}

} // namespace vcl
