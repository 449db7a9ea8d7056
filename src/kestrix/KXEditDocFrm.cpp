#include "kestrix/KXEditDocFrm.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TKXEditDocForm, dv::TCustomDVForm)

TKXEditDocForm::TKXEditDocForm(vcl::TComponent* AOwner) : TCustomDVForm(AOwner) {
    SetFormStyle(vcl::fsMDIChild);
}

} // namespace kestrix
