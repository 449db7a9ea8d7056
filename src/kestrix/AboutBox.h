// The about box ("Info"): product, version, maker, two links and the state of
// the C library's allocator, one "Name=value" line each.
#pragma once

#include "platform/gui/Forms.h"

#include <string>
#include <vector>

namespace vcl {
class TButton;
class TLabel;
class TListBox;
} // namespace vcl

namespace kestrix {

// The allocator's figures in kB, in the box's order, and "HeapErrorCode=0".
std::vector<std::string> MemoryManagerState();

class TAboutBox : public vcl::TForm {
    VCL_DECLARE_CLASS(TAboutBox, vcl::TForm)
public:
    explicit TAboutBox(vcl::TComponent* AOwner = nullptr);
    vcl::TListBox* MemoryList() const { return FMemory; }
    vcl::TButton* OKButton() const { return FOK; }
    // A click on a link: open it in the web browser document, then close.
    void LinkClick(const std::string& Link);

private:
    vcl::TListBox* FMemory = nullptr;
    vcl::TButton* FOK = nullptr;
};

} // namespace kestrix
