/*
 * Drives a periodic event from a toolkit timer that is created only when first needed. The setters
 * end in UpdateTimer, the one place that starts the ticking, and each timeout runs the handler
 * through the application's Guard, so an exception is reported there instead of passing into the
 * toolkit.
 */
#include "ExtCtrls.h"

#include "Forms.h"

#include <QCoreApplication>
#include <QTimer>

namespace vcl {

struct TTimer::TImpl {
    std::unique_ptr<QTimer> Timer;
    std::shared_ptr<bool> InTick = std::make_shared<bool>(false);
};

VCL_IMPLEMENT_CLASS(TTimer, TComponent)

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TImpl>()) {}

TTimer::~TTimer() {
    if (!FImpl->Timer) return;
    FImpl->Timer->stop();
    // Freed by its own handler: the QTimer is still emitting and goes later.
    if (*FImpl->InTick) FImpl->Timer.release()->deleteLater();
}

void TTimer::SetInterval(unsigned ms) {
    if (ms == FInterval) return;
    FInterval = ms;
    UpdateTimer();
}

void TTimer::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent e) {
    FOnTimer = std::move(e);
    UpdateTimer();
}

bool TTimer::Running() const {
    return FImpl->Timer && FImpl->Timer->isActive();
}

void TTimer::UpdateTimer() {
    // Stopping first makes a change count from now: going from 1000 to 200 ms gives the next tick
    // 200 ms after the call.
    if (FImpl->Timer) FImpl->Timer->stop();
    if (!FEnabled || FInterval == 0 || !FOnTimer) return;
    Application()->Initialize();
    if (!FImpl->Timer) {
        FImpl->Timer = std::make_unique<QTimer>();
        QObject::connect(FImpl->Timer.get(), &QTimer::timeout, [this] {
            // A handler may free the timer (the splash timer does): take a copy.
            TNotifyEvent e = FOnTimer;
            // The shared flag outlives this object. If the handler destroys it, the destructor
            // reads true here, and the closure can still reset the flag afterwards.
            std::shared_ptr<bool> inTick = FImpl->InTick;
            *inTick = true;
            Application()->Guard(this, [&] {
                if (e) e(this);
            });
            *inTick = false;
        });
    }
    FImpl->Timer->start(int(FInterval));
}

} // namespace vcl
