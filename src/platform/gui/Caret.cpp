/*
 * Holds a single caret state and one blink timer that the free functions share. Changing the caret
 * only edits that state and asks Qt to repaint the caret's rectangle; the drawing itself happens
 * in PaintCaret during the owner's paint. CreateCaret must come first, since without an owner the
 * other calls do nothing or return false.
 */
#include "Caret.h"

#include "Bridge_p.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace vcl {

namespace {

struct TCaret {
    TCaretState State;
    std::unique_ptr<QTimer> Blink;
};

TCaret& Caret() {
    static TCaret c;
    return c;
}

void InvalidateCaret() {
    const TCaretState& s = Caret().State;
    if (s.Owner && s.Owner->HandleAllocated())
        s.Owner->WinImpl()->Client->update(
            QRect(s.X, s.Y, std::max(s.Width, 1), std::max(s.Height, 1)));
}

// Begins a fresh visible phase, and stops the timer when the caret is hidden or no Qt application
// exists yet.
void RestartBlink() {
    TCaret& c = Caret();
    c.State.BlinkOn = true;
    if (!c.State.Visible() || !QCoreApplication::instance()) {
        if (c.Blink) c.Blink->stop();
        return;
    }
    if (!c.Blink) {
        c.Blink = std::make_unique<QTimer>();
        QObject::connect(c.Blink.get(), &QTimer::timeout, [] {
            Caret().State.BlinkOn = !Caret().State.BlinkOn;
            InvalidateCaret();
        });
    }
    int flash = 1060;
    if (auto* g = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        flash = g->styleHints()->cursorFlashTime();
    // The flash time covers a full on and off cycle, so each phase gets half: 1060 gives 530 ms.
    // The floor of 50 ms limits repaints.
    if (flash > 0)
        c.Blink->start(std::max(flash / 2, 50));
    else
        c.Blink->stop(); // blinking switched off: always on
}

} // namespace

bool CreateCaret(TWinControl* Owner, int Width, int Height) {
    if (!Owner) return false;
    DestroyCaret();
    TCaretState& s = Caret().State;
    s = TCaretState{};
    s.Owner = Owner;
    s.Width = Width > 0 ? Width : 1;
    s.Height = Height > 0 ? Height : 1;
    s.HideCount = 1;
    return true;
}

bool DestroyCaret() {
    TCaretState& s = Caret().State;
    if (!s.Owner) return false;
    // Must run before the reset, which wipes the owner and rectangle it needs.
    InvalidateCaret();
    s = TCaretState{};
    if (Caret().Blink) Caret().Blink->stop();
    return true;
}

bool ShowCaret(TWinControl* Owner) {
    TCaretState& s = Caret().State;
    // A null Owner matches whichever control holds the caret. After CreateCaret and one HideCaret
    // the count is 2, so two shows are needed.
    if (!s.Owner || (Owner && Owner != s.Owner) || s.HideCount == 0) return false;
    --s.HideCount;
    RestartBlink();
    InvalidateCaret();
    return true;
}

bool HideCaret(TWinControl* Owner) {
    TCaretState& s = Caret().State;
    if (!s.Owner || (Owner && Owner != s.Owner)) return false;
    InvalidateCaret();
    ++s.HideCount;
    RestartBlink();
    return true;
}

bool SetCaretPos(int X, int Y) {
    TCaretState& s = Caret().State;
    if (!s.Owner) return false;
    if (s.X == X && s.Y == Y) return true;
    // Repaints the old place; the second call below covers the new one.
    InvalidateCaret();
    s.X = X;
    s.Y = Y;
    RestartBlink(); // a moved caret shows at once
    InvalidateCaret();
    return true;
}

bool GetCaretPos(int& X, int& Y) {
    const TCaretState& s = Caret().State;
    if (!s.Owner) return false;
    X = s.X;
    Y = s.Y;
    return true;
}

TCaretState GetCaretState() {
    return Caret().State;
}

// Called by the bridge after the control painted.
void PaintCaret(TWinControl* c, QPainter& p, const QRegion& region) {
    const TCaretState& s = Caret().State;
    if (s.Owner != c || !s.Visible() || !s.BlinkOn) return;
    p.save();
    // Only where the control just painted: elsewhere the caret is already on screen.
    p.setClipRegion(region);
    // XOR with white inverts each channel (0x20 becomes 0xDF). A second pass over the same pixels
    // would undo it, hence the clip.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(s.X, s.Y, s.Width, s.Height), Qt::white);
    p.restore();
}

// A control that goes takes its caret along.
void ForgetCaret(TWinControl* c) {
    if (Caret().State.Owner == c) {
        Caret().State = TCaretState{};
        if (Caret().Blink) Caret().Blink->stop();
    }
}

} // namespace vcl
