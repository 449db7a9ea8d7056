// Frames: forms that host the views of one document. A frame keeps its active
// view, builds its caption from the document's title and state ("*" when
// modified, " (ro)" when read-only, ":n" when the document has several
// frames), answers the frame messages, applies the close rules, opens dropped
// files, routes shortcuts to the framework's action lists first and, as the
// main frame, answers the desktop's single-instance commands.
#pragma once

#include "dvvcl/DVDocuments.h"
#include "dvvcl/DVGuiBase.h"

#include <string>
#include <vector>

namespace dv {

class TCustomView;
class TDocTemplate;
struct TCreateViewRec;

// What a frame asks its action lists about a key: the framework's action
// lists owned by the frame, in their order, and any handler registered.
class TDVShortCutHandler {
public:
    virtual ~TDVShortCutHandler() = default;
    // In the middle of a multi-key sequence.
    virtual bool IsPending() const { return false; }
    // true: the key was taken.
    virtual bool IsExtShortCut(uint16_t Key, vcl::TShiftState Shift) = 0;
};

class TCustomDVForm : public vcl::TForm {
    VCL_DECLARE_CLASS(TCustomDVForm, vcl::TForm)
public:
    explicit TCustomDVForm(vcl::TComponent* AOwner = nullptr);
    ~TCustomDVForm() override;

    virtual void DoUpdateFrameTitle(bool FromDocument);
    virtual void DoSetActiveView(TCustomView* View, bool Notify);
    virtual bool DoCreateView(TCreateViewRec* Rec);

    TCustomDocument* GetActiveDocument() const;
    TCustomView* ActiveView() const { return FActiveView; }
    std::string FrameTitle() const;
    std::string FullFrameTitle() const;
    int FrameNumber() const { return FFrameNumber; }
    // Setting the text stores it as the caption shown without an active
    // document and refreshes the caption.
    void SetText(std::string_view t) override;
    const std::string& StoredText() const { return FText; }
    bool FullPathInTitle() const { return FFullPathInTitle; }
    void SetFullPathInTitle(bool v);
    bool AcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool v) {
        FAcceptFiles = v;
        SetAcceptDrops(v);
    }
    bool ShowInTaskBar() const { return FShowInTaskBar; }
    void SetShowInTaskBar(bool v) { FShowInTaskBar = v; }
    int ViewCount() const;

    bool CloseQuery() override;
    void Close() override;
    bool IsShortCut(uint16_t Key, vcl::TShiftState Shift) override;
    void AddShortCutHandler(TDVShortCutHandler* H);
    void RemoveShortCutHandler(TDVShortCutHandler* H);

    // Opens dropped files, last dropped first (when AcceptFiles).
    void DropFiles(const std::vector<std::string>& Files) override;
    // An execute string from the single-instance channel; false when it did not run.
    bool DoDDEExecute(std::string_view Command);

    bool IsMDIContainer() const { return FormStyle() == vcl::fsMDIForm; }
    bool IsMDIChild() const { return FormStyle() == vcl::fsMDIChild; }
    // The active MDI child that is a frame, or nullptr.
    TCustomDVForm* ActiveMDIFrame() const;
    // Shows the frame and brings it to the front.
    void ShowFrame();
    // Frees the frame at once (its views go with it).
    void FreeFrame();
    bool FrameDestroying() const { return FDestroying; }
    // Called by a view that is being destroyed.
    void ViewDestroyed(TCustomView* View);

    static void FocusNextMDIChild(TCustomDVForm* MainForm);
    static void FocusPrevMDIChild(TCustomDVForm* MainForm);
    static void CloseAllChildren(TCustomDVForm* MainForm);

protected:
    void WndProc(vcl::TMessage& Message) override;
    void Activate() override;
    void Deactivate() override;

private:
    void InitialUpdateFrame(TCustomDocument* Document, bool MakeVisible);
    std::string FText;
    TCustomView* FActiveView = nullptr;
    int FFrameNumber = 0;
    bool FShowInTaskBar = false;
    bool FAcceptFiles = false;
    bool FFullPathInTitle = false;
    bool FDestroying = false;
    std::vector<TDVShortCutHandler*> FShortCutHandlers;
};

using TDVForm = TCustomDVForm;

} // namespace dv
