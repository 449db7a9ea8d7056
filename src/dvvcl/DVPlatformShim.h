// TEMPORARY: display-free stand-ins for the window classes of platform/gui
// until that layer lands; removed then. Same names and calls as the layer's plan.
#pragma once

#include "platform/core/Classes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

struct TMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};
enum : uint32_t { WM_CLOSE = 0x10, WM_HSCROLL = 0x114, WM_VSCROLL = 0x115, WM_DROPFILES = 0x233,
                  CM_RELEASE = 0xB021, CN_HSCROLL = 0xBD14, CN_VSCROLL = 0xBD15 };
constexpr int ScrollCode(intptr_t w) { return int(w & 0xFFFF); }
constexpr int ScrollPos(intptr_t w) { return int(w >> 16); }

class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TControl() override;
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* p);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v) { FVisible = v; }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    bool Focused() const { return false; }
    void SetFocus() {}
    void Invalidate() {}
    intptr_t Perform(uint32_t msg, intptr_t wp, intptr_t lp) {
        TMessage m{msg, wp, lp, 0};
        WndProc(m);
        return m.Result;
    }
    virtual void WndProc(TMessage& m) {}

private:
    TWinControl* FParent = nullptr;
    bool FVisible = true;
    bool FEnabled = true;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override {
        while (!FControls.empty()) FControls.back()->SetParent(nullptr);
    }
    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int i) const { return FControls.at(size_t(i)); }
    void Broadcast(TMessage& m) {
        for (TControl* c : std::vector<TControl*>(FControls)) c->WndProc(m);
    }
    void Realign() {}

private:
    friend class TControl;
    std::vector<TControl*> FControls;
};

inline TControl::~TControl() {
    if (FParent) SetParent(nullptr);
}
inline void TControl::SetParent(TWinControl* p) {
    if (FParent == p) return;
    if (FParent) {
        auto& l = FParent->FControls;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    FParent = p;
    if (p) p->FControls.push_back(this);
}

class TCustomControl : public TWinControl {
public:
    using TWinControl::TWinControl;
};

enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner = nullptr) : TWinControl(AOwner) { SetVisible(false); }
    const std::string& Caption() const { return FCaption; }
    virtual void SetCaption(std::string_view c) { FCaption = c; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle s) { FFormStyle = s; }
    virtual bool CloseQuery() { return OnCloseQuery ? OnCloseQuery(this) : true; }
    virtual void Close() {}
    virtual void Release() { Free(this); }
    void BringToFront() {}
    bool Modal() const { return false; }
    virtual void Activate() {}
    virtual void Deactivate() {}
    std::function<bool(TObject*)> OnCloseQuery;
    std::function<void(TObject*, TCloseAction&)> OnClose;

private:
    std::string FCaption;
    TFormStyle FFormStyle = fsNormal;
};

class THourGlass {};

} // namespace vcl
