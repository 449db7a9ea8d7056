// The key entries of an action: each entry is one or two keystrokes, the first
// shortcut in the low 16 bits and the second (with its modifiers, 0 for none)
// in the high 16 bits. A zero first stroke or an entry already there is never
// added. Stored as the component property "Items": two integers per entry,
// first stroke then second stroke.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/KeyCodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dv {

using TKeyEntry = uint32_t;

constexpr TKeyEntry KeyEntry(vcl::TShortCut First, vcl::TShortCut Second = 0) {
    return TKeyEntry(First) | (TKeyEntry(Second) << 16);
}
constexpr vcl::TShortCut KeyEntryFirst(TKeyEntry e) {
    return vcl::TShortCut(e & 0xFFFF);
}
constexpr vcl::TShortCut KeyEntrySecond(TKeyEntry e) {
    return vcl::TShortCut(e >> 16);
}
// "" for a zero first stroke; else the first stroke's text, and ", " and the
// second's when there is one ("Ctrl+K, Ctrl+0").
std::string KeyEntryToText(TKeyEntry Entry);

class TKeyList : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TKeyList, vcl::TPersistent)
public:
    // -1 (and nothing changes) for a zero first stroke or an entry already
    // there; else the new index, after OnChange.
    int Add(vcl::TShortCut First, vcl::TShortCut Second);
    TKeyEntry GetKey(int Index) const;
    void SetKey(int Index, TKeyEntry Entry); // fires nothing
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); } // fires nothing
    void Assign(const vcl::TPersistent* Source) override;

    // The stored property "Items": reading clears and adds pair after pair.
    std::vector<int32_t> WriteItems() const;
    void ReadItems(const std::vector<int32_t>& Items);
    // Whether "Items" is written (against an ancestor's list, or none).
    bool ShouldWriteItems(const TKeyList* Ancestor = nullptr) const;

    vcl::TNotifyEvent OnChange;

private:
    std::vector<TKeyEntry> FItems;
};

} // namespace dv
