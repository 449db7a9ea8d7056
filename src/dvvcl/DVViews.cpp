/*
 * Connects a document's view to the frame window around it. CreateNew attaches document and
 * parent; from then on the view finds its frame by walking up the parents and talks to it by
 * messages. Activation runs both ways: DoActivateView reports to the frame, while DVActivateFrame
 * arrives in WndProc and activates the view without reporting back. On destruction the frame is
 * told first, then the document is released.
 */
#include "dvvcl/DVViews.h"

#include "dvvcl/DVDocTemplates.h"
#include "dvvcl/DVForms.h"

namespace dv {

VCL_IMPLEMENT_CLASS(TCustomView, TDVWinControl)

TCustomView::TCustomView(vcl::TComponent* AOwner) : TDVWinControl(AOwner) {
    // Views are made invisible; the frame shows them once they are placed.
    SetVisible(false);
    SetBounds(0, 0, 150, 100);
    SetColor(vcl::clWindow);
    SetTabStop(true);
}

void TCustomView::Paint() {
    DoDraw(*Canvas());
    TDVWinControl::Paint();
}

void TCustomView::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    if (!Focused()) DoActivateView(true, true);
    TDVWinControl::MouseDown(Button, Shift, X, Y);
}

TCustomView::~TCustomView() {
    FDestroying = true;
    if (TCustomDVForm* f = GetParentFrame()) f->ViewDestroyed(this);
    // Detach while this is still a whole view, so that the document's
    // renumbering does not reach a half-destroyed window.
    if (GetDocument()) SetDocument(nullptr);
}

// InitView is called here, not in the constructor, where an override in a derived class would not
// be reached. OnCreate comes last and finds the view initialised.
void TCustomView::AfterConstruction() {
    TDVWinControl::AfterConstruction();
    InitView();
    if (OnCreate) OnCreate(this);
}

void TCustomView::BeforeDestruction() {
    FDestroying = true;
    if (OnDestroy) OnDestroy(this);
    TDVWinControl::BeforeDestruction();
}

// Does nothing at all unless parent, record and document are all given. The document is set first,
// so the view already has it when it enters the parent.
void TCustomView::CreateNew(TCreateViewRec* CreateRec, vcl::TWinControl* Parent) {
    if (Parent && CreateRec && CreateRec->Document) {
        SetDocument(CreateRec->Document);
        SetParent(Parent);
    }
}

void TCustomView::DoActivateView(bool Activate, bool NotifyFrame) {
    // A plain deactivation is not reported to the frame; only a view being destroyed sends 0.
    // Otherwise WParam carries a TCustomView pointer, not a TView one, and must be cast back to
    // that type.
    if (NotifyFrame && (Activate || FDestroying))
        if (TCustomDVForm* f = GetParentFrame())
            f->Perform(DVSetActiveView, Activate ? reinterpret_cast<intptr_t>(this) : 0,
                       NotifyFrame);
    if (Activate) {
        TCustomDVForm* f = GetParentFrame();
        // A view whose window is still being made takes the focus once it shows.
        if (f && f->Visible() && HandleAllocated() && !Focused()) SetFocus();
        if (OnActivate) OnActivate(this);
    } else if (OnDeactivate) {
        OnDeactivate(this);
    }
}

// The nearest ancestor that answers DVIsFrameControl with nonzero ends the search, even if the
// cast then yields nullptr.
TCustomDVForm* TCustomView::GetParentFrame() const {
    for (vcl::TWinControl* p = Parent(); p; p = p->Parent())
        if (p->Perform(DVIsFrameControl, 0, 0) != 0) return dynamic_cast<TCustomDVForm*>(p);
    return nullptr;
}

const void* TCustomView::ParentFrameId() const {
    return GetParentFrame();
}

intptr_t TCustomView::PerformFrame(uint32_t msg, intptr_t wparam, intptr_t lparam) {
    TCustomDVForm* f = GetParentFrame();
    return f ? f->Perform(msg, wparam, lparam) : 0;
}

bool TCustomView::ReleaseFrame() {
    TCustomDVForm* f = GetParentFrame();
    if (!f) return false;
    f->FreeFrame();
    return true;
}

// Both messages end here without reaching the base class. DVActivateFrame carries the on/off flag
// in WParam and the frame in LParam.
void TCustomView::WndProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
    case DVInitialUpdate:
        InitialUpdate();
        return;
    case DVActivateFrame:
        DoActivateFrame(Message.WParam != 0, reinterpret_cast<TCustomDVForm*>(Message.LParam));
        return;
    default:
        TDVWinControl::WndProc(Message);
    }
}

// Casts across from the document-side base to the window class; a null View or one that is no
// TCustomView gives nullptr.
TCustomDVForm* FrameOfView(TView* View) {
    auto* v = dynamic_cast<TCustomView*>(View);
    return v ? v->GetParentFrame() : nullptr;
}

} // namespace dv
