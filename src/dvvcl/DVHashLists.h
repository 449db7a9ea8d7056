// The child list of a preference node: an array of (hash, key, node) records
// in insertion order, scanned in order comparing the stored 32-bit hash before
// any text. The hash is the ELF hash, taken over the (ASCII) lower-cased key
// when the list is case-insensitive; keys still compare exactly (case-sensitive), so a
// name that differs only in letter case is another entry.
// The list does not own its nodes.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

class TDVPreferenceNode;

struct THashRecord {
    uint32_t Hash = 0;
    std::string Key;
    TDVPreferenceNode* Node = nullptr;
};

enum THashListNotification : uint8_t { hlnAdded, hlnDeleted };

class TDVHashList : public vcl::TObject {
public:
    // The largest capacity and count a list may reach.
    static constexpr int MaxListSize = 134217727;

    virtual void Grow();
    virtual void Notify(int Index, THashListNotification Action) {}
    virtual uint32_t CalcHash(std::string_view Key) const;
    explicit TDVHashList(bool CaseInsensitive = false);
    virtual void Clear();
    // Raises EListError with the formatted message.
    [[noreturn]] virtual void Error(std::string_view Msg, int Data) const;

    int Count() const { return int(FItems.size()); }
    int Capacity() const { return FCapacity; }
    void SetCapacity(int NewCapacity);
    bool CaseInsensitive() const { return FCaseInsensitive; }

    // Appends; raises "Schlüssel \"%s\" existiert schon" for a key already there.
    int Add(std::string_view Key, TDVPreferenceNode* Node);
    void Delete(int Index);
    int IndexOfKey(std::string_view Key) const;
    int IndexOfNode(const TDVPreferenceNode* Node) const;
    TDVPreferenceNode* Find(std::string_view Key) const {
        int i = IndexOfKey(Key);
        return i < 0 ? nullptr : FItems[size_t(i)].Node;
    }
    const THashRecord& Items(int Index) const;
    TDVPreferenceNode* Nodes(int Index) const { return Items(Index).Node; }

private:
    void CheckIndex(int Index) const;
    std::vector<THashRecord> FItems;
    int FCapacity = 0;
    bool FCaseInsensitive;
};

} // namespace dv
