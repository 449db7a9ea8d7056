/*
 * Keeps keyed nodes in insertion order and finds them by linear scan. Add looks the key up through
 * its hash, grows the tracked capacity when it is reached, appends and then notifies. Failures are
 * raised as EListError before the list is changed.
 */
#include "dvvcl/DVHashLists.h"

namespace dv {

TDVHashList::TDVHashList(bool CaseInsensitive) : FCaseInsensitive(CaseInsensitive) {}

uint32_t TDVHashList::CalcHash(std::string_view Key) const {
    uint32_t h = 0;
    for (unsigned char c : Key) {
        if (FCaseInsensitive && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        // Bits above the low 28 are folded back and cleared each round, so the result stays below
        // 2^28. "Ab" without case gives 97, then 97 * 16 + 98 = 1650.
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        if (g) h = (h ^ (g >> 24)) & ~0xF0000000u;
    }
    return h;
}

void TDVHashList::Error(std::string_view Msg, int Data) const {
    throw vcl::EListError(vcl::Format(Msg, Data));
}

void TDVHashList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        throw vcl::EListError(
            vcl::Format("Der Index (%d) der Liste überschreitet das Maximum (%d)", Index, Count()));
}

void TDVHashList::SetCapacity(int NewCapacity) {
    if (NewCapacity < Count() || NewCapacity > MaxListSize)
        Error("Die Kapazität der Liste ist erschöpft (%d)", NewCapacity);
    FItems.reserve(size_t(NewCapacity));
    FCapacity = NewCapacity;
}

void TDVHashList::Grow() {
    // Starting empty, capacity runs 4, 8, 12, 28, 44, 60, 76, 95, and is capped at MaxListSize.
    int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    if (FCapacity >= MaxListSize) Error("Zu viele Einträge in der Liste (%d)", Count() + 1);
    SetCapacity(FCapacity > MaxListSize - delta ? MaxListSize : FCapacity + delta);
}

int TDVHashList::IndexOfKey(std::string_view Key) const {
    uint32_t h = CalcHash(Key);
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Hash == h && FItems[i].Key == Key) return int(i);
    return -1;
}

int TDVHashList::IndexOfNode(const TDVPreferenceNode* Node) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Node == Node) return int(i);
    return -1;
}

int TDVHashList::Add(std::string_view Key, TDVPreferenceNode* Node) {
    if (IndexOfKey(Key) >= 0)
        throw vcl::EListError(vcl::Format("Schlüssel \"%s\" existiert schon", Key));
    if (Count() == FCapacity) Grow();
    FItems.push_back({CalcHash(Key), std::string(Key), Node});
    int index = Count() - 1;
    Notify(index, hlnAdded);
    return index;
}

void TDVHashList::Delete(int Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
    // The record is already gone here: Index now names its successor or equals Count().
    Notify(Index, hlnDeleted);
}

const THashRecord& TDVHashList::Items(int Index) const {
    CheckIndex(Index);
    return FItems[size_t(Index)];
}

void TDVHashList::Clear() {
    // No hlnDeleted notification is sent for the cleared records.
    FItems.clear();
    FItems.shrink_to_fit();
    FCapacity = 0;
}

} // namespace dv
