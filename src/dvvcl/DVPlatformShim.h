// TEMPORARY: display-free stand-ins for the window classes of platform/gui
// until that layer lands; removed then. Same names and calls as that layer.
#pragma once

#include "platform/core/Classes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

// WndProc returns nothing, so a handler's answer travels back to the sender in Result.
struct TMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};
// The two CN_ scroll codes are the WM_ codes plus 0xBC00: 0x114 + 0xBC00 = 0xBD14.
enum : uint32_t { WM_CLOSE = 0x10, WM_HSCROLL = 0x114, WM_VSCROLL = 0x115, WM_DROPFILES = 0x233,
                  CM_RELEASE = 0xB021, CN_HSCROLL = 0xBD14, CN_VSCROLL = 0xBD15 };
constexpr int ScrollCode(intptr_t w) { return int(w & 0xFFFF); }
// The scroll code sits in the low 16 bits and the position above it: 0x50004 gives code 4 and
// position 5. The shift keeps the sign, so a negative position survives.
constexpr int ScrollPos(intptr_t w) { return int(w >> 16); }
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

class TWinControl;
class TCustomForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TControl() override;
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* p);
    TCustomForm* GetParentForm() const;
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v) { FVisible = v; }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v) { FEnabled = v; }
    const std::string& Caption() const { return FText; }
    // Caption and text share one field, and both setters go through the virtual SetText, so an
    // override sees either call.
    void SetCaption(std::string_view s) { SetText(s); }
    const std::string& Text() const { return FText; }
    virtual void SetText(std::string_view s) { FText = s; }
    bool Destroying() const { return ComponentState().Contains(csDestroying); }
    // Runs the window procedure at once, without a queue. A message that nobody handles returns 0,
    // the initial Result.
    intptr_t Perform(uint32_t msg, intptr_t wp = 0, intptr_t lp = 0) {
        TMessage m{msg, wp, lp, 0};
        WndProc(m);
        return m.Result;
    }
    virtual void WndProc(TMessage& m) {}
    virtual void Invalidate() {}

protected:
    TWinControl* FParent = nullptr;
    bool FVisible = true;

private:
    bool FEnabled = true;
    std::string FText;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;
    // Children are detached, not deleted. Each SetParent(nullptr) takes the child out of
    // FControls, which is what ends the loop, so an override of SetParent must call the base
    // method.
    ~TWinControl() override {
        while (!FControls.empty()) FControls.back()->SetParent(nullptr);
    }
    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int i) const { return FControls.at(size_t(i)); }
    // Walks a copy of the list, because a child's WndProc may attach or detach controls and so
    // change FControls.
    void Broadcast(TMessage& m) {
        for (TControl* c : std::vector<TControl*>(FControls)) c->WndProc(m);
    }
    void AlignControls() {}
    bool Focused() const { return false; }
    virtual void SetFocus() {}
    virtual void DropFiles(const std::vector<std::string>& Files) {}
    void SetAcceptDrops(bool v) { FAcceptDrops = v; }
    bool AcceptDrops() const { return FAcceptDrops; }

private:
    // TControl::SetParent edits the parent's FControls directly.
    friend class TControl;
    std::vector<TControl*> FControls;
    bool FAcceptDrops = false;
};

inline TControl::~TControl() {
    // In a destructor the virtual call resolves to TControl's own SetParent, so overrides in
    // derived classes are not run here.
    if (FParent) SetParent(nullptr);
}
// Keeps both directions in step: the old parent's list loses this control before the new parent's
// list gains it at the end. Setting the same parent again returns early and so keeps the child's
// position.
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
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
public:
    // Forms start hidden, unlike other controls, until Show or SetVisible is called.
    explicit TCustomForm(TComponent* AOwner = nullptr) : TWinControl(AOwner) { FVisible = false; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle s) { FFormStyle = s; }
    virtual bool CloseQuery() {
        // Starts as true, so a form without a handler may close.
        bool can = true;
        if (OnCloseQuery) OnCloseQuery(this, can);
        return can;
    }
    virtual void Close() {}
    // Frees the form directly instead of going through a CM_RELEASE message, so the caller must
    // not touch it afterwards.
    void Release() { Free(this); }
    void Show() { SetVisible(true); }
    void BringToFront() {}
    bool Modal() const { return false; }
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift) { return false; }
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    virtual void DoClose(TCloseAction& Action) { if (OnClose) OnClose(this, Action); }

private:
    TFormStyle FFormStyle = fsNormal;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// The search starts at the control itself, so a form returns itself. The definition stands down
// here because the cast needs the complete TCustomForm.
inline TCustomForm* TControl::GetParentForm() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (auto* f = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(f);
    return nullptr;
}

// Has no members, so creating one has no effect.
class THourGlass {};

} // namespace vcl
