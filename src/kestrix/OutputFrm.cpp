/*
 * Builds the output window in code and tracks one instance for the rest of the program: the
 * constructor publishes the form in gOutputForm, creates its two controls and docks it, and the
 * destructor withdraws the pointer again.
 */
#include "kestrix/OutputFrm.h"

#include "kestrix/MainFrm.h"
#include "platform/gui/StdCtrls.h"

namespace kestrix {

VCL_IMPLEMENT_CLASS(TOutputForm, vcl::TForm)

namespace {
TOutputForm* gOutputForm = nullptr;
}

TOutputForm* OutputForm() {
    return gOutputForm;
}

TOutputForm::TOutputForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    gOutputForm = this;
    SetName("OutputForm");
    SetCaption("Ausgabe");
    FBufferList = new vcl::TComboBox(this);
    FBufferList->SetName("BufferList");
    FBufferList->SetAlign(vcl::alTop);
    FBufferList->SetEnabled(false); // no buffer yet
    FBufferList->SetParent(this);
    FViewPanel = new vcl::TPanel(this);
    FViewPanel->SetName("ViewPanel");
    FViewPanel->SetAlign(vcl::alClient);
    FViewPanel->SetColor(vcl::clWindow);
    FViewPanel->SetParent(this);
    DockIntoPanel(*this, MainForm() ? MainForm()->OutputPanel() : nullptr);
}

TOutputForm::~TOutputForm() {
    // The check keeps a newer instance reachable when an older one is destroyed.
    if (gOutputForm == this) gOutputForm = nullptr;
}

} // namespace kestrix
