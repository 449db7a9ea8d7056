// The frame every small dialog of the application starts from.
#pragma once

#include "platform/gui/Forms.h"

#include <string_view>

namespace kestrix {

// A fixed-size dialog window centred on the main window.
inline void SetUpDialog(vcl::TForm& Form, std::string_view Name, std::string_view Caption,
                        int Width, int Height) {
    Form.SetName(Name);
    Form.SetCaption(Caption);
    Form.SetBorderStyle(vcl::bsDialog);
    Form.SetPosition(vcl::poMainFormCenter);
    Form.SetBounds(0, 0, Width, Height);
}

} // namespace kestrix
