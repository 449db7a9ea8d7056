// Loads arbitrary bytes, checks the line table, saves them back, and replays
// edits taken from the same bytes followed by undo-all.
#include "kxtextedit/KXTextDoc.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* d = vcl::NewObject<kx::TKXTextDocument>(nullptr, 64u);
    d->SetAutoDelete(false);
    vcl::TMemoryStream m;
    m.Data().assign(reinterpret_cast<const char*>(data), size);
    dv::TArchive load(&m, dv::amLoad);
    d->Serialize(load);
    if (!d->CheckInvariants().empty()) std::abort();
    std::string before;
    for (int i = 0; i < d->Count(); ++i) before.append(d->GetLine(i)).push_back('\n');
    // Each 4 bytes: an edit at a position derived from them.
    for (size_t i = 0; i + 4 <= size && i < 256; i += 4) {
        int y = data[i] % d->Count();
        int x = data[i + 1] % (d->GetLength(y) + 1);
        vcl::TPoint p(x, y);
        if (data[i + 2] & 1) {
            char text[3] = {char(data[i + 3] | 1), char(data[i + 2] & 0x8 ? '\n' : 'a'), 0};
            d->InsertText(nullptr, {p, p}, true, kx::urTyping, text, p);
        } else {
            kx::TKXTextRange r{p, vcl::TPoint(x + data[i + 3] % 7, y + data[i + 2] % 3)};
            d->DeleteText(nullptr, r, true, kx::urDelete, r);
        }
        if (!d->CheckInvariants().empty()) std::abort();
    }
    vcl::TPoint s, e;
    while (d->Undo(s, e)) {
    }
    std::string after;
    for (int i = 0; i < d->Count(); ++i) after.append(d->GetLine(i)).push_back('\n');
    if (after != before) std::abort();
    d->SetModified(false);
    vcl::Free(d);
    return 0;
}
