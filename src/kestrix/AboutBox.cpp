/*
 * Puts together the about box entirely in code: the constructor creates the labels, the two links,
 * the allocator list and the OK button. The figures come from MemoryManagerState once, while the
 * box is being built, so an open box shows a snapshot that does not move. A link label hands its
 * target to LinkClick, which leaves through the OK button, so a followed link ends the box with
 * the same modal result as OK.
 */
#include "kestrix/AboutBox.h"

#include "kestrix/DialogSetup.h"
#include "kestrix/MainFrm.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/StdCtrls.h"

#include <malloc.h>

#include <tuple>

namespace kestrix {

VCL_IMPLEMENT_CLASS(TAboutBox, vcl::TForm)

std::vector<std::string> MemoryManagerState() {
    // glibc's figures: arena = address space taken by sbrk, hblkhd = mapped
    // blocks, uordblks = in use, fordblks = free, fsmblks = free fastbin
    // blocks, keepcost = releasable top.
    const struct mallinfo2 mi = mallinfo2();
    // Cuts off the remainder, so 1023 bytes show as 0 kB. Sums are formed in bytes first and cut
    // once, hence the lines shown need not add up exactly.
    auto kb = [](size_t bytes) { return int(bytes / 1024); };
    const size_t space = mi.arena + mi.hblkhd;
    // With arena 1000, hblkhd 200, uordblks 700 and fordblks 250 (in kB), space is 1200 and
    // committed 1150, which gives 50 uncommitted. The comparisons before the subtractions below
    // matter because size_t would wrap to a huge number instead of going negative.
    const size_t committed = mi.uordblks + mi.hblkhd + mi.fordblks;
    return {
        vcl::Format("TotalAddrSpace=%d kB", kb(space)),
        vcl::Format("TotalUncommitted=%d kB", kb(space > committed ? space - committed : 0)),
        vcl::Format("TotalCommitted=%d kB", kb(committed)),
        vcl::Format("TotalAllocated=%d kB", kb(mi.uordblks + mi.hblkhd)),
        vcl::Format("TotalFree=%d kB", kb(mi.fordblks)),
        vcl::Format("FreeSmall=%d kB", kb(mi.fsmblks)),
        vcl::Format("FreeBig=%d kB", kb(mi.fordblks - mi.fsmblks)),
        vcl::Format("Unused=%d kB", kb(mi.keepcost)),
        vcl::Format(
            "Overhead=%d kB",
            kb(mi.arena > mi.uordblks + mi.fordblks ? mi.arena - mi.uordblks - mi.fordblks : 0)),
        "HeapErrorCode=0",
    };
}

TAboutBox::TAboutBox(vcl::TComponent* AOwner) : TForm(AOwner) {
    SetUpDialog(*this, "AboutBox", "Info", 360, 330);
    auto label = [this](const char* name, std::string_view text, int top) {
        auto* l = new vcl::TLabel(this);
        l->SetName(name);
        l->SetCaption(text);
        l->SetBounds(12, top, 336, 17);
        l->SetParent(this);
        return l;
    };
    label("ProductName", "Kestrix - ein Texteditor für Programmierer", 12);
    label("Version", "Version: 0.23.1", 34);
    label("Maker", "Hergestellt von brennow", 56);
    for (auto [name, link, top] : {std::tuple{"ContactLink", "mailto:kestrix@brennow.example", 78},
                                   std::tuple{"WebLink", "http://brennow.example/kestrix", 100}}) {
        vcl::TLabel* l = label(name, link, top);
        l->SetCursor(vcl::crHandPoint);
        // The click comes long after this loop has ended, so the handler keeps its own copy of the
        // text.
        const std::string target = link;
        l->OnClick = [this, target](vcl::TObject*) { LinkClick(target); };
    }
    FMemory = new vcl::TListBox(this);
    FMemory->SetName("MemoryList");
    FMemory->SetBounds(12, 126, 336, 150);
    FMemory->SetParent(this);
    for (const std::string& line : MemoryManagerState()) FMemory->Items()->Add(line);
    FOK = new vcl::TButton(this);
    FOK->SetName("OKButton");
    FOK->SetCaption("OK");
    FOK->SetDefault(true);
    // Enter and Escape both press this button, as it is the default and the cancel button at once.
    FOK->SetCancel(true);
    FOK->SetModalResult(vcl::mrOk);
    FOK->SetBounds(142, 290, 77, 25);
    FOK->SetParent(this);
}

void TAboutBox::LinkClick(const std::string& Link) {
    // Without a main form the link opens nothing and the click merely closes the box.
    if (TMainForm* m = MainForm()) m->NewBrowserForm(Link);
    FOK->Click();
}

} // namespace kestrix
