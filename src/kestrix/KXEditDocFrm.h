// The editor's document window: an MDI child frame that hosts the views of
// one text document.
#pragma once

#include "dvvcl/DVForms.h"

#include <memory>

namespace dv {
class TDVPreferenceNode;
class TDVPreferenceChangeLink;
} // namespace dv

namespace kestrix {

// The editor view's settings ("SyntaxEditor") and the document window's
// ("DocumentForm"); both containers may hold both scopes.
void RegisterEditDocPreferences(dv::TDVPreferenceNode& Root);

// The document windows' frame: an MDI child that follows
// "DocumentForm\FullPathInTitle"; the last document window keeps in
// "DocumentForm\Maximized" whether it was maximized, and the next first
// window opens so.
class TDocumentFormTemplate : public dv::TCustomDVForm {
    VCL_DECLARE_CLASS(TDocumentFormTemplate, dv::TCustomDVForm)
public:
    explicit TDocumentFormTemplate(vcl::TComponent* AOwner = nullptr);
    ~TDocumentFormTemplate() override;
    void BeforeDestruction() override;
    virtual void OptChange(dv::TDVPreferenceNode* Node);

protected:
    dv::TDVPreferenceChangeLink* Link() const { return FLink.get(); }

private:
    // Whether no other document window is open.
    bool OnlyChild() const;
    std::unique_ptr<dv::TDVPreferenceChangeLink> FLink;
};

class TKXEditDocForm : public TDocumentFormTemplate {
    VCL_DECLARE_CLASS(TKXEditDocForm, TDocumentFormTemplate)
public:
    explicit TKXEditDocForm(vcl::TComponent* AOwner = nullptr);
};

} // namespace kestrix
