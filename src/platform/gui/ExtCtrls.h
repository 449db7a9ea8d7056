// TTimer: a component that calls OnTimer every Interval milliseconds while
// Enabled (and while OnTimer is assigned and Interval is above 0).
#pragma once

#include "platform/core/Classes.h"

#include <memory>

namespace vcl {

class TTimer : public TComponent {
    VCL_DECLARE_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* AOwner = nullptr);
    ~TTimer() override;
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    void SetOnTimer(TNotifyEvent e);
    // Whether the timer is running now.
    bool Running() const;
    // Test hook: one tick now.
    void Fire() {
        if (FOnTimer) FOnTimer(this);
    }

private:
    void UpdateTimer();
    unsigned FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vcl
