/*
 * Keeps recent paths in one vector and builds their menu captions. Methods that alter the list,
 * its limit or its visibility finish in Changed, which cuts the list to the limit and then
 * notifies OnChange. The list registers itself with the document manager for as long as it lives.
 */
#include "dvtoolbars/DVTBXMRUList.h"

#include "platform/core/SysUtils.h"

#include <algorithm>

namespace dv {

VCL_IMPLEMENT_CLASS(TDVTBXMRUList, vcl::TComponent)

TDVTBXMRUList::TDVTBXMRUList(vcl::TComponent* AOwner) : TComponent(AOwner) {
    // There may be no manager. FRegistered records that registration took place, and the
    // destructor looks the manager up again because it may be gone by then.
    if (TDocManager* dm = DocManagerInstance()) {
        dm->RegisterMRUList(this);
        FRegistered = true;
    }
}

TDVTBXMRUList::~TDVTBXMRUList() {
    if (FRegistered)
        if (TDocManager* dm = DocManagerInstance()) dm->UnregisterMRUList(this);
}

bool TDVTBXMRUList::Add(std::string_view FileName) {
    if (FileName.empty()) return false;
    auto it = std::find(FItems.begin(), FItems.end(), FileName);
    if (it != FItems.end()) FItems.erase(it);
    FItems.insert(FItems.begin(), std::string(FileName));
    Changed();
    return true;
}

void TDVTBXMRUList::Remove(std::string_view FileName) {
    auto it = std::find(FItems.begin(), FItems.end(), FileName);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Changed();
}

void TDVTBXMRUList::Touch(int Index) {
    // Index 0 is already on top, so it returns without a notification. Otherwise index 2 of a b c
    // d gives c a b d.
    if (Index <= 0 || Index >= Count()) return;
    std::rotate(FItems.begin(), FItems.begin() + Index, FItems.begin() + Index + 1);
    Changed();
}

void TDVTBXMRUList::SetItems(const std::vector<std::string>& Items) {
    FItems.clear();
    // Of duplicates the first, and so newest, keeps its place: a, "", b, a becomes a, b.
    for (const std::string& s : Items)
        if (!s.empty() && std::find(FItems.begin(), FItems.end(), s) == FItems.end())
            FItems.push_back(s);
    Changed();
}

void TDVTBXMRUList::SetMaxItems(int n) {
    // A negative limit counts as 0, which empties the list. Entries cut here do not return when
    // the limit is raised again.
    FMaxItems = std::max(n, 0);
    Changed();
}

void TDVTBXMRUList::SetVisible(bool v) {
    FVisible = v;
    Changed();
}

void TDVTBXMRUList::Changed() {
    // Cut before notifying, so a handler never sees more than FMaxItems entries.
    if (int(FItems.size()) > FMaxItems) FItems.resize(size_t(FMaxItems));
    if (OnChange) OnChange(this);
}

std::string TDVTBXMRUList::DisplayTitle(std::string_view Path) {
    if (Path.size() <= 100) return std::string(Path);
    // Keep the end, where the file's own name is.
    return "..." + std::string(Path.substr(Path.size() - 97));
}

std::string TDVTBXMRUList::Caption(int Index) const {
    const std::string title = DisplayTitle(Items(Index));
    if (Index < 9) return vcl::Format("&%s %s", std::string(1, char('1' + Index)), title);
    if (Index < 35) return vcl::Format("&%s %s", std::string(1, char('A' + Index - 9)), title);
    return title;
}

} // namespace dv
