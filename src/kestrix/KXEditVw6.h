// The application's editor view: the edit view bound to the "SyntaxEditor"
// settings (applied on create and whenever a setting changes, so a toggle in
// one window reaches every window) and to the main window's status bar,
// where it shows the caret and the modes in four panels while it is active.
//
#pragma once

#include "kxtextedit/KXEditVw.h"

#include <memory>
#include <string>

namespace dv {
class TDVPreferenceNode;
class TDVPreferenceChangeLink;
struct TTBXStatusPanel;
} // namespace dv

namespace kestrix {

class TKXEditView6 : public kx::TKXEditView {
    VCL_DECLARE_CLASS(TKXEditView6, kx::TKXEditView)
public:
    explicit TKXEditView6(vcl::TComponent* AOwner = nullptr);
    ~TKXEditView6() override;

    // The 22 settings in their order.
    static const char* const kSyntaxEditorNames[22];

    // Applies a changed setting (not while the view writes its own change).
    void OptChange(dv::TDVPreferenceNode* Node);
    void DoActivateView(bool Activate, bool NotifyFrame) override;
    void DoDraw(vcl::TCanvas& Canvas) override;

    // The four status-bar panels, while they exist.
    bool PanelsShown() const { return FCaretPanel != nullptr; }
    void UpdateModePanels();

private:
    void Apply(dv::TDVPreferenceNode* Node);
    void WriteOwnChange(const char* Name, bool Value);
    void CreatePopupMenu();
    void AddPanels();
    void RemovePanels();
    void CaretMoved(vcl::TPoint Pos);
    std::unique_ptr<dv::TDVPreferenceChangeLink> FLink;
    bool FOwnChange = false;
    dv::TTBXStatusPanel* FCaretPanel = nullptr;
    dv::TTBXStatusPanel* FColPanel = nullptr;
    dv::TTBXStatusPanel* FOvrPanel = nullptr;
    dv::TTBXStatusPanel* FReadPanel = nullptr;
};

} // namespace kestrix
