/*
 * Carries a document frame from view creation to closing. Requests mostly arrive as messages in
 * WndProc, which hands them to the method that does the work; FActiveView is the state they share,
 * and through it a frame finds its document, its caption and whom to ask before closing. An MDI
 * container asks its active child frame for the document instead. The document manager keeps the
 * list of frames and the active one, so construction, activation and destruction each report to
 * it. Once FDestroying is set, activation and view changes are ignored.
 */
#include "dvvcl/DVForms.h"

#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVDocTemplates.h"
#include "dvvcl/DVViews.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <algorithm>

namespace dv {

using vcl::Format;

VCL_IMPLEMENT_CLASS(TCustomDVForm, vcl::TForm)

TCustomDVForm::TCustomDVForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    // Paired with RemoveForm in the destructor.
    DocManager().AddForm(this);
}

TCustomDVForm::~TCustomDVForm() {
    // Set before any view is freed, so that DoSetActiveView, Activate, Deactivate and
    // ActiveMDIFrame leave this half-dismantled frame alone while the views go.
    FDestroying = true;
    // Views go while the frame is whole: their documents renumber and re-caption
    // the remaining frames through it. Other components go with the form.
    for (int i = ComponentCount() - 1; i >= 0; --i)
        if (i < ComponentCount())
            if (auto* v = dynamic_cast<TCustomView*>(Components(i))) vcl::Free(v);
    FActiveView = nullptr;
    // The manager may already be gone here, hence the test. The frame is unregistered before the
    // application title is refreshed.
    if (TDocManager* m = DocManagerInstance()) {
        m->RemoveForm(this);
        m->RefreshAppTitle();
    }
}

// ---- views

int TCustomDVForm::ViewCount() const {
    int n = 0;
    for (int i = 0; i < ComponentCount(); ++i)
        if (dynamic_cast<TCustomView*>(Components(i))) ++n;
    return n;
}

// Only drops the pointer and sends no Activate(false), because the view is already being
// destroyed.
void TCustomDVForm::ViewDestroyed(TCustomView* View) {
    if (FActiveView == View) FActiveView = nullptr;
}

TCustomDocument* TCustomDVForm::GetActiveDocument() const {
    // A container answers with its active child's document, asked by message; the pointer comes
    // back as the message result. Without an active child frame there is no document.
    if (IsMDIContainer()) {
        TCustomDVForm* child = ActiveMDIFrame();
        return child ? reinterpret_cast<TCustomDocument*>(child->Perform(DVGetActiveDocument, 0, 0))
                     : nullptr;
    }
    return FActiveView ? FActiveView->GetDocument() : nullptr;
}

namespace {
// Depth first, in child order: the first window control named Name (ignoring case).
vcl::TWinControl* FindPane(vcl::TWinControl* parent, std::string_view name) {
    // The parent itself is not tested, and a control's own name is compared before its children
    // are searched.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* w = dynamic_cast<vcl::TWinControl*>(parent->Controls(i));
        if (!w) continue;
        if (vcl::SameText(w->Name(), name)) return w;
        if (vcl::TWinControl* found = FindPane(w, name)) return found;
    }
    return nullptr;
}

// Sends the message to each control below parent, but not to parent itself. Every control gets a
// fresh message, so no result flows back into m.
void BroadcastDeep(vcl::TWinControl* parent, vcl::TMessage& m) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        vcl::TControl* c = parent->Controls(i);
        c->Perform(m.Msg, m.WParam, m.LParam);
        if (auto* w = dynamic_cast<vcl::TWinControl*>(c)) BroadcastDeep(w, m);
    }
}
} // namespace

bool TCustomDVForm::DoCreateView(TCreateViewRec* Rec) {
    // A record without a view class is no failure: the frame simply stays without a new view.
    // False is kept for a class that is not a view.
    if (!Rec || !Rec->ViewClass) return true;
    if (!Rec->ViewClass->InheritsFrom(TCustomView::StaticClass())) return false;
    vcl::TWinControl* parent = FindPane(this, Rec->PaneName);
    // An unknown pane name puts the view directly on the frame.
    if (!parent) parent = this;
    vcl::TObject* obj = Rec->ViewClass->Create(this);
    auto* view = dynamic_cast<TCustomView*>(obj);
    if (!view) {
        vcl::Free(obj);
        return false;
    }
    // The view must be set up in its parent before it is aligned, shown and activated. Rec->View
    // is filled in only on this path, so a caller that gets true should still check it.
    view->CreateNew(Rec, parent);
    Rec->View = view;
    AlignControls();
    view->SetVisible(true);
    view->Activate(true);
    return true;
}

void TCustomDVForm::DoSetActiveView(TCustomView* View, bool Notify) {
    // The equality test also ends recursion: FActiveView is set before View->Activate(true), so a
    // request for the same view from inside that call returns at once.
    if (FDestroying || View == FActiveView) return;
    TCustomView* old = FActiveView;
    // Cleared before the old view is told, so that a non-null value afterwards can only come from
    // a nested call, which then wins. The old view is told whatever Notify says.
    FActiveView = nullptr;
    if (old) old->Activate(false);
    if (FActiveView) return; // another view became active meanwhile
    FActiveView = View;
    if (View && Notify) View->Activate(true);
}

void TCustomDVForm::InitialUpdateFrame(TCustomDocument* Document, bool MakeVisible) {
    if (MakeVisible) {
        // The views get their initial update before the frame is shown. With MakeVisible false
        // only the document's frame counts are refreshed.
        vcl::TMessage m{DVInitialUpdate, 0, 0, 0};
        BroadcastDeep(this, m);
        if (FActiveView) FActiveView->Perform(DVActivateFrame, 0, reinterpret_cast<intptr_t>(this));
        ShowFrame();
        if (FActiveView) FActiveView->Activate(true);
    }
    if (Document) Document->UpdateFrameCounts();
}

// ---- captions

std::string TCustomDVForm::FrameTitle() const {
    // A modified, read-only document titled "Plan" in frame 2 gives "Plan* (ro):2". Frame number 0
    // adds no suffix, and without a document the title is empty.
    TCustomDocument* doc = GetActiveDocument();
    if (!doc) return {};
    std::string t = doc->Title();
    if (doc->Modified()) t += "*";
    if (doc->ReadOnly()) t += " (ro)";
    // The main frame shows its active child's number.
    int n = FFrameNumber;
    if (IsMDIContainer())
        if (TCustomDVForm* child = ActiveMDIFrame()) n = child->FrameNumber();
    if (n != 0) t += ":" + vcl::IntToStr(n);
    return t;
}

std::string TCustomDVForm::FullFrameTitle() const {
    TCustomDocument* doc = GetActiveDocument();
    if (!doc) return {};
    return doc->PathName() + FrameTitle();
}

void TCustomDVForm::DoUpdateFrameTitle(bool FromDocument) {
    TCustomDocument* doc = GetActiveDocument();
    if (FromDocument && doc && !IsMDIContainer()) {
        std::string t = FFullPathInTitle ? FullFrameTitle() : FrameTitle();
        // The template's window title is added only for a top-level frame, not for an MDI child.
        if (!IsMDIChild()) {
            if (auto* templ = dynamic_cast<TDocTemplate*>(doc->Template()))
                t += templ->WindowTitle();
        }
        // The base method is called by name on purpose: the override would store the composed
        // caption in FText and call back into this method without end.
        TForm::SetText(t);
    } else {
        // The stored text serves for MDI containers, for frames without a document and when
        // FromDocument is false.
        TForm::SetText(FText);
    }
    if (TDocManager* m = DocManagerInstance()) m->RefreshAppTitle();
}

void TCustomDVForm::SetText(std::string_view t) {
    FText = t;
    DoUpdateFrameTitle(true);
}

void TCustomDVForm::SetFullPathInTitle(bool v) {
    if (FFullPathInTitle == v) return;
    FFullPathInTitle = v;
    if (TCustomDocument* doc = GetActiveDocument()) doc->UpdateFrameCounts();
    DoUpdateFrameTitle(true);
}

// ---- messages

void TCustomDVForm::WndProc(vcl::TMessage& Message) {
    // Pointers travel in WParam and come back in Result. Messages handled here do not reach the
    // base class. DVSetNFrame only stores the number; the caption shows it after the next title
    // update.
    switch (Message.Msg) {
    case DVCreateView:
        Message.Result = DoCreateView(reinterpret_cast<TCreateViewRec*>(Message.WParam)) ? 1 : 0;
        return;
    case DVInitialUpdateFrame:
        InitialUpdateFrame(reinterpret_cast<TCustomDocument*>(Message.WParam), Message.LParam != 0);
        return;
    case DVUpdateFrameTitle:
        DoUpdateFrameTitle(Message.WParam != 0);
        return;
    case DVSetActiveView:
        DoSetActiveView(reinterpret_cast<TCustomView*>(Message.WParam), Message.LParam != 0);
        return;
    case DVGetActiveView:
        Message.Result = reinterpret_cast<intptr_t>(FActiveView);
        return;
    case DVIsFrameControl:
        Message.Result = 1;
        return;
    case DVGetActiveDocument:
        Message.Result = reinterpret_cast<intptr_t>(GetActiveDocument());
        return;
    case DVSetNFrame:
        FFrameNumber = int(Message.WParam);
        return;
    case DVGetNFrame:
        Message.Result = FFrameNumber;
        return;
    default:
        TForm::WndProc(Message);
    }
}

// ---- activation

TCustomDVForm* TCustomDVForm::ActiveMDIFrame() const {
    auto* f = dynamic_cast<TCustomDVForm*>(ActiveMDIChild());
    // A child frame under destruction counts as no active frame, so captions and document queries
    // do not reach into it.
    return f && !f->FDestroying ? f : nullptr;
}

void TCustomDVForm::Activate() {
    TForm::Activate();
    if (!DocManagerInstance() || FDestroying) return;
    // Only a frame that hosts views becomes the manager's active form.
    if (ViewCount() > 0) DocManager().SetActiveForm(this);
    if (FActiveView) {
        // The view hears of the frame's activation first and of its own second; Deactivate runs
        // the two in reverse.
        FActiveView->Perform(DVActivateFrame, 1, reinterpret_cast<intptr_t>(this));
        FActiveView->Activate(true);
    }
    DocManager().RefreshAppTitle();
}

void TCustomDVForm::Deactivate() {
    TForm::Deactivate();
    TDocManager* m = DocManagerInstance();
    if (!m || FDestroying) return;
    // The second test covers a frame that was made active and has lost its views since.
    if (ViewCount() > 0 || m->ActiveForm() == this) m->SetActiveForm(nullptr);
    if (FActiveView) {
        FActiveView->Activate(false);
        FActiveView->Perform(DVActivateFrame, 0, reinterpret_cast<intptr_t>(this));
    }
    m->RefreshAppTitle();
}

void TCustomDVForm::ShowFrame() {
    Show();
    BringToFront();
    Activate();
}

void TCustomDVForm::FreeFrame() {
    vcl::Free(this);
}

// ---- closing

bool TCustomDVForm::CloseQuery() {
    TDocManager& dm = DocManager();
    // The main frame asks for all modified documents at once. Any other frame asks its MDI
    // children first, then the document of its active view. OnCloseQuery is consulted last, and
    // only when nobody has refused.
    if (this == dm.GetMainForm()) {
        if (!dm.SaveAllModified()) return false;
    } else {
        if (IsMDIContainer()) {
            for (int i = 0; i < MDIChildCount(); ++i)
                if (!MDIChildren(i)->CloseQuery()) return false;
        }
        if (FActiveView && FActiveView->GetDocument() &&
            !FActiveView->GetDocument()->CanCloseFrame(this))
            return false;
    }
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TCustomDVForm::Close() {
    if (Modal()) return;
    if (!CloseQuery()) return;
    // Freeing is the default; DoClose gets the action by reference and may change it.
    vcl::TCloseAction action = vcl::caFree;
    DoClose(action);
    switch (action) {
    case vcl::caNone:
        return;
    case vcl::caHide:
        Hide();
        return;
    case vcl::caMinimize:
        return;
    case vcl::caFree:
        break;
    }
    TDocManager& dm = DocManager();
    TCustomDVForm* main = dm.GetMainForm();
    // Closing the main frame ends the program unless top-level frames are in use and it is no
    // container.
    if (this == main && (!dm.TopLevelFrames() || main->IsMDIContainer())) {
        dm.CloseAllDocuments(false);
        dm.Terminate();
        return;
    }
    // The last top-level frame either ends the program, when no document is open, or closes the
    // documents.
    if (dm.TopLevelFrames() && dm.GetFormCount() == 1) {
        if (dm.GetOpenDocumentCount() == 0)
            dm.Terminate();
        else
            dm.CloseAllDocuments(false);
        return;
    }
    TCustomDocument* doc = FActiveView ? FActiveView->GetDocument() : nullptr;
    if (doc && doc->AutoDelete()) {
        // The document may be closed only if this frame holds all its views. With one view here
        // and another in a second frame, allHere turns false, the document stays open and only
        // this frame goes.
        bool allHere = true;
        for (int i = 0; i < doc->GetViewCount(); ++i)
            if (FrameOfView(doc->GetViews(i)) != this) allHere = false;
        if (allHere) {
            doc->CloseDocument(); // closes, and so frees, this frame
            return;
        }
        doc->PreCloseFrame(this);
    }
    // Release defers the freeing until messages are processed, so the frame survives the handler
    // it is being closed from.
    Release();
}

void TCustomDVForm::CloseAllChildren(TCustomDVForm* MainForm) {
    if (!MainForm) return;
    while (MainForm->MDIChildCount() > 0) {
        // The first child is taken each time, as the list shrinks: three willing children give
        // counts 3, 2, 1, 0. A count that did not drop ends the loop, which would otherwise never
        // finish.
        vcl::TCustomForm* child = MainForm->MDIChildren(0);
        int before = MainForm->MDIChildCount();
        child->Perform(vcl::WM_CLOSE);
        vcl::Application()->ProcessMessages();           // released frames go now
        if (MainForm->MDIChildCount() >= before) return; // it stayed open
    }
}

namespace {
// The window-cycling request to the MDI client (which the tab container takes over).
void CycleMDIChild(TCustomDVForm* MainForm, bool forward) {
    if (!MainForm || !MainForm->ActiveMDIChild() || !MainForm->ClientHandle()) return;
    MainForm->ClientHandle()->Perform(
        vcl::WM_MDINEXT, reinterpret_cast<intptr_t>(MainForm->ActiveMDIChild()), forward ? 1 : 0);
}
} // namespace

void TCustomDVForm::FocusNextMDIChild(TCustomDVForm* MainForm) {
    CycleMDIChild(MainForm, true);
}
void TCustomDVForm::FocusPrevMDIChild(TCustomDVForm* MainForm) {
    CycleMDIChild(MainForm, false);
}

// ---- keys, files, the desktop

void TCustomDVForm::AddShortCutHandler(TDVShortCutHandler* H) {
    // Null and duplicates are ignored. The list holds bare pointers, so a handler must be removed
    // before it is destroyed.
    if (H &&
        std::find(FShortCutHandlers.begin(), FShortCutHandlers.end(), H) == FShortCutHandlers.end())
        FShortCutHandlers.push_back(H);
}

void TCustomDVForm::RemoveShortCutHandler(TDVShortCutHandler* H) {
    FShortCutHandlers.erase(std::remove(FShortCutHandlers.begin(), FShortCutHandlers.end(), H),
                            FShortCutHandlers.end());
}

bool TCustomDVForm::IsShortCut(uint16_t Key, vcl::TShiftState Shift) {
    if (!DocManager().ShortCutsEnabled()) return false;
    // The frame's own action lists in their order, then registered handlers.
    std::vector<TDVShortCutHandler*> handlers;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* h = dynamic_cast<TDVShortCutHandler*>(Components(i))) handlers.push_back(h);
    for (TDVShortCutHandler* h : FShortCutHandlers)
        if (std::find(handlers.begin(), handlers.end(), h) == handlers.end()) handlers.push_back(h);
    // While some handler is inside a key sequence, the others are passed over, so they cannot take
    // its next key. If no pending handler takes the key, it still goes to the base form.
    bool pending = std::any_of(handlers.begin(), handlers.end(),
                               [](TDVShortCutHandler* h) { return h->IsPending(); });
    for (TDVShortCutHandler* h : handlers) {
        if (pending && !h->IsPending()) continue;
        if (h->IsExtShortCut(Key, Shift)) return true;
    }
    return TForm::IsShortCut(Key, Shift);
}

void TCustomDVForm::DropFiles(const std::vector<std::string>& Files) {
    vcl::THourGlass wait;
    // For files a, b, c the order is c, b, a. A directory is reported and skipped, but the first
    // file that fails to open ends the run.
    for (auto it = Files.rbegin(); it != Files.rend(); ++it) {
        if (vcl::DirectoryExists(*it)) {
            DocManager().DoMessageBox(
                Format("%s\r\nDiese Datei ist ein Verzeichnis. Kann keine Verzeichnisse öffnen.",
                       *it),
                dv::MB_OK);
            continue;
        }
        if (!DocManager().OpenDocumentFile(*it, false)) break;
    }
}

bool TCustomDVForm::DoDDEExecute(std::string_view Command) {
    // At most the first 520 characters are kept, for execution and for the log lines alike.
    std::string cmd(Command.substr(0, 520));
    if (!Enabled()) {
        vcl::OutputDebugString(
            Format("Warning: DDE command \"%s\" ignored because window is disabled.", cmd));
        return false;
    }
    if (!DocManager().DoDDECommand(cmd)) {
        vcl::OutputDebugString(Format("Error: failed To Execute DDE command \"%s\".", cmd));
        return false;
    }
    return true;
}

} // namespace dv
