/*
 * Keeps an ordered list of packed keystroke entries and turns it into display text and into the
 * integer pairs that are stored. Entries from callers, Assign and ReadItems pass through Add,
 * which refuses zero first strokes and duplicates and fires OnChange.
 */
#include "dvvcl/DVKeyLst.h"

#include "platform/core/SysUtils.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_CLASS(TKeyList, vcl::TPersistent)

std::string KeyEntryToText(TKeyEntry Entry) {
    if (!KeyEntryFirst(Entry)) return std::string();
    std::string t = vcl::ShortCutToText(KeyEntryFirst(Entry));
    if (KeyEntrySecond(Entry)) t += ", " + vcl::ShortCutToText(KeyEntrySecond(Entry));
    return t;
}

int TKeyList::Add(vcl::TShortCut First, vcl::TShortCut Second) {
    TKeyEntry e = KeyEntry(First, Second);
    if (!First || std::find(FItems.begin(), FItems.end(), e) != FItems.end()) return -1;
    FItems.push_back(e);
    if (OnChange) OnChange(this);
    return Count() - 1;
}

TKeyEntry TKeyList::GetKey(int Index) const {
    if (Index < 0 || Index >= Count())
        throw vcl::EListError(
            vcl::Format("Der Index (%d) der Liste überschreitet das Maximum (%d)", Index, Count()));
    return FItems[size_t(Index)];
}

void TKeyList::SetKey(int Index, TKeyEntry Entry) {
    // Called for its range check alone: a bad index throws before the list is touched.
    GetKey(Index);
    FItems[size_t(Index)] = Entry;
}

void TKeyList::Assign(const vcl::TPersistent* Source) {
    auto* s = dynamic_cast<const TKeyList*>(Source);
    if (!s) {
        TPersistent::Assign(Source); // the platform's assignment error
        return;
    }
    if (s == this) return;
    // Copied first, because each Add below can fire OnChange, and a handler might change the
    // source during the loop.
    std::vector<TKeyEntry> items = s->FItems;
    Clear();
    for (TKeyEntry e : items) Add(KeyEntryFirst(e), KeyEntrySecond(e));
}

std::vector<int32_t> TKeyList::WriteItems() const {
    std::vector<int32_t> v;
    for (TKeyEntry e : FItems) {
        v.push_back(KeyEntryFirst(e));
        v.push_back(KeyEntrySecond(e));
    }
    return v;
}

void TKeyList::ReadItems(const std::vector<int32_t>& Items) {
    Clear();
    // A last integer without a partner is left out: with five integers the loop runs for i = 0 and
    // i = 2.
    for (size_t i = 0; i + 1 < Items.size(); i += 2)
        Add(vcl::TShortCut(Items[i]), vcl::TShortCut(Items[i + 1]));
}

bool TKeyList::ShouldWriteItems(const TKeyList* Ancestor) const {
    // An emptied list is still written when the ancestor has keys; otherwise nothing stored would
    // show that they were removed.
    return Count() > 0 || (Ancestor && Ancestor->Count() > 0);
}

} // namespace dv
