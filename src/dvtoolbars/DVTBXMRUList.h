// The recent-files list: full paths, newest first. A name already present
// moves to the top; names are compared exactly, as the document manager's
// already-open check does, since on this file system "a.c" and "A.c" are two
// files. The captions carry the accelerators 1 to 9 and A to Z.
#pragma once

#include "dvvcl/DVDocManager.h"
#include "platform/core/Classes.h"

#include <string>
#include <vector>

namespace dv {

class TDVTBXMRUList : public vcl::TComponent, public TCustomDVMRUList {
    VCL_DECLARE_CLASS(TDVTBXMRUList, vcl::TComponent)
public:
    explicit TDVTBXMRUList(vcl::TComponent* AOwner = nullptr);
    ~TDVTBXMRUList() override;

    bool Add(std::string_view FileName) override;
    void Remove(std::string_view FileName);
    // Moves the entry to the top.
    void Touch(int Index);
    int Count() const { return int(FItems.size()); }
    const std::string& Items(int Index) const { return FItems.at(size_t(Index)); }
    // Replaces the entries (newest first), cut to MaxItems.
    void SetItems(const std::vector<std::string>& Items);
    const std::vector<std::string>& ItemList() const { return FItems; }

    int MaxItems() const { return FMaxItems; }
    void SetMaxItems(int n);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    const std::string& Prefix() const { return FPrefix; }

    // "&1 path", ... "&9 path", "&A path" ... "&Z path", then the path alone;
    // paths over 100 characters are shortened with "...".
    std::string Caption(int Index) const;
    static std::string DisplayTitle(std::string_view Path);

    // Runs after every change of the entries or their visibility.
    vcl::TNotifyEvent OnChange;

private:
    void Changed();
    std::vector<std::string> FItems;
    int FMaxItems = 5;
    bool FVisible = false;
    std::string FPrefix = "MRU";
    bool FRegistered = false;
};

} // namespace dv
