// The editor's document window: an MDI child frame that hosts the views of
// one text document.
#pragma once

#include "dvvcl/DVForms.h"

namespace dv {
class TDVPreferenceNode;
}

namespace kestrix {

// The editor view's settings ("SyntaxEditor") and the document window's
// ("DocumentForm"); both containers may hold both scopes.
void RegisterEditDocPreferences(dv::TDVPreferenceNode& Root);

class TKXEditDocForm : public dv::TCustomDVForm {
    VCL_DECLARE_CLASS(TKXEditDocForm, dv::TCustomDVForm)
public:
    explicit TKXEditDocForm(vcl::TComponent* AOwner = nullptr);
};

} // namespace kestrix
