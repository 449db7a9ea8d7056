// Window views: a view is a window control that shows one document. It joins
// the document side of a view (dv::TView: its document and the update hints it
// receives) with the window side (TDVWinControl: parent frame, visibility,
// focus). The editing and undo operations are neutral here; views that can
// edit override them.
#pragma once

#include "dvvcl/DVDocuments.h"
#include "dvvcl/DVWinCtrl.h"

#include <string>

namespace dv {

class TCustomDVForm;
struct TCreateViewRec;

class TCustomView : public TDVWinControl, public TView {
    VCL_DECLARE_CLASS(TCustomView, TDVWinControl)
public:
    explicit TCustomView(vcl::TComponent* AOwner = nullptr);
    ~TCustomView() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Attaches the view to the record's document and puts it into Parent.
    virtual void CreateNew(TCreateViewRec* CreateRec, vcl::TWinControl* Parent);
    virtual void InitView() {}

    // Paints the view: Paint binds the canvas and calls DoDraw.
    virtual void DoDraw(vcl::TCanvas& Canvas) {}
    void Paint() override;
    // A click into a view without focus activates it in its frame first.
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    virtual void DoActivateView(bool Activate, bool NotifyFrame);
    virtual void DoActivateFrame(bool Activate, TCustomDVForm* Frame) {
        DoActivateView(Activate, false);
    }
    void Activate(bool B) { DoActivateView(B, true); }
    void InitialUpdate() override { TView::InitialUpdate(); }

    virtual void Cut() {}
    virtual void Copy() {}
    virtual void Paste() {}
    virtual void Delete() {}
    virtual void SelectAll() {}
    virtual bool HasSelection() { return false; }
    virtual bool CanCut() { return false; }
    virtual bool CanCopy() { return false; }
    virtual bool CanPaste() { return false; }
    virtual bool CanDelete() { return false; }
    virtual bool CanUndo() { return false; }
    virtual bool CanRedo() { return false; }
    virtual void EmtyUndoBuffer() {}
    virtual bool Undo() { return false; }
    virtual bool Redo() { return false; }
    virtual int GetUndoCount() { return 0; }
    virtual int GetRedoCount() { return 0; }
    virtual std::string GetUndoName(int) { return {}; }
    virtual std::string GetRedoName(int) { return {}; }
    // Splitter panes (neutral here; the splitter views answer them).
    virtual void Split() {}
    virtual void SplitVertical() {}
    virtual void SplitHorizontal() {}
    virtual void NextPane() {}
    virtual void PrevPane() {}
    virtual bool CanSplit() { return false; }
    virtual bool CanSplitVertical() { return false; }
    virtual bool CanSplitHorizontal() { return false; }
    virtual bool CanNextPane() { return false; }
    virtual bool CanPrevPane() { return false; }
    // Printing arrives with the printing unit.
    virtual bool CanPrint() { return false; }
    virtual void FilePrint(bool Direct) {}

    TCustomDVForm* GetParentFrame() const;

    vcl::TNotifyEvent OnCreate;
    vcl::TNotifyEvent OnDestroy;
    vcl::TNotifyEvent OnActivate;
    vcl::TNotifyEvent OnDeactivate;

    // dv::TView window side.
    bool IsViewVisible() const override { return Visible(); }
    const void* ParentFrameId() const override;
    intptr_t PerformFrame(uint32_t msg, intptr_t wparam, intptr_t lparam) override;
    bool ReleaseFrame() override;

protected:
    void WndProc(vcl::TMessage& Message) override;

private:
    bool FDestroying = false;
};

// The frame a document-side view sits in, or nullptr.
TCustomDVForm* FrameOfView(TView* View);

} // namespace dv
