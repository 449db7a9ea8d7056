// The editor's document window: an MDI child frame that hosts the views of
// one text document.
#pragma once

#include "dvvcl/DVForms.h"

namespace kestrix {

class TKXEditDocForm : public dv::TCustomDVForm {
    VCL_DECLARE_CLASS(TKXEditDocForm, dv::TCustomDVForm)
public:
    explicit TKXEditDocForm(vcl::TComponent* AOwner = nullptr);
};

} // namespace kestrix
