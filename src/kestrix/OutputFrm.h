// The output window ("Ausgabe"): docked into the main window's panel of the
// same name, filling it, with the drop-down list of output buffers at the top
// and the panel that hosts the buffers' views below it. The buffers, their
// documents and views arrive with the external tools; until then both parts
// are there and empty.
#pragma once

#include "platform/gui/Forms.h"

namespace vcl {
class TComboBox;
class TPanel;
} // namespace vcl

namespace kestrix {

class TOutputForm : public vcl::TForm {
    VCL_DECLARE_CLASS(TOutputForm, vcl::TForm)
public:
    explicit TOutputForm(vcl::TComponent* AOwner = nullptr);
    ~TOutputForm() override;
    vcl::TComboBox* BufferList() const { return FBufferList; }
    vcl::TPanel* ViewPanel() const { return FViewPanel; }

private:
    vcl::TComboBox* FBufferList = nullptr;
    vcl::TPanel* FViewPanel = nullptr;
};

// The output window once created, or nullptr.
TOutputForm* OutputForm();

} // namespace kestrix
