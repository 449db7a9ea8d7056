/*
 * Implements the base object classes: guarded destruction, assignment between objects, component
 * ownership, a bounds-checked pointer list and string lists. Components form an ownership tree and
 * also keep mutual notification links, and both are undone step by step on destruction so that no
 * partner keeps a link to a dead object. TStrings builds its text, name/value and comma-text
 * operations on a few primitives such as Get, Insert and Delete, which TStringList supplies over a
 * vector of string and object pairs. A sorted TStringList finds its strings by binary search, so
 * its items must stay in the order CompareStr defines. Bulk changes are bracketed by BeginUpdate
 * and EndUpdate, which hold back change events until the outermost bracket closes.
 */
#include "Classes.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vcl {

const TClassInfo* TObject::StaticClass() {
    static const TClassInfo info{"TObject", nullptr, nullptr};
    return &info;
}

// BeforeDestruction runs while the object still has its full type. Once the base destructors run,
// the derived parts are already gone. Null is accepted and ignored.
void Free(TObject* obj) {
    if (!obj) return;
    obj->BeforeDestruction();
    delete obj;
}

// The caller's pointer is cleared before the object is destroyed, so code that runs during
// destruction and looks at that pointer finds null instead of a half-destroyed object.
void FreeAndNil(TObject*& obj) {
    TObject* o = obj;
    obj = nullptr;
    Free(o);
}

// ---- TPersistent

VCL_IMPLEMENT_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* Source) {
    // The source is asked to copy itself into this object, so a class pair can be supported from
    // either side: by overriding Assign in the target or AssignTo in the source. If neither does,
    // the base AssignTo throws EConvertError. A null source has nobody to ask and throws here.
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    throw EConvertError(Format("%s kann nicht zu %s zugewiesen werden", "nil", ClassName()));
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    throw EConvertError(
        Format("%s kann nicht zu %s zugewiesen werden", ClassName(), Dest->ClassName()));
}

// ---- TComponent

VCL_IMPLEMENT_CLASS(TComponent, TPersistent)

TComponent::TComponent(TComponent* AOwner) {
    // This runs before any derived constructor body, so the owner's Notification receives a
    // component of which only the TComponent part exists yet.
    if (AOwner) AOwner->InsertComponent(this);
}

// Set here as well as in BeforeDestruction, so a component destroyed by a plain delete, without
// Free, also carries the flag.
TComponent::~TComponent() {
    FComponentState.Include(csDestroying);
    // Tell everyone who asked that we are going.
    while (!FFreeNotifies.empty()) {
        // The link is removed on both sides before the partner is told, so the partner's own
        // destructor will not come back to this object later. The loop reads the list afresh on
        // each pass, because a Notification handler may change it.
        TComponent* c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& back = c->FFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, opRemove);
    }
    // Derived parts are already destroyed at this point, so the opRemove notifications sent to
    // this object reach only the empty base version.
    DestroyComponents();
    // When the owner is doing the destroying, DestroyComponents has already set FOwner to null and
    // this step is skipped.
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
    FComponentState.Include(csDestroying);
}

// Frees children newest first. Each one is unlinked and loses its FOwner before it is freed;
// otherwise its destructor would call RemoveComponent on this owner again. Testing for empty on
// every pass copes with a child whose destruction removes some of its siblings.
void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        c->FOwner = nullptr;
        Notification(c, opRemove);
        Free(c);
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // An empty name matches nothing, so a search never returns a component merely because it has
    // no name. Only direct children are searched.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* c) {
    // A component has at most one owner, so it leaves the old one first. Inserting it again into
    // the same owner moves it to the end of the list and sends opRemove followed by opInsert.
    if (c->FOwner) c->FOwner->RemoveComponent(c);
    FComponents.push_back(c);
    c->FOwner = this;
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(FComponents.begin(), FComponents.end(), c);
    // A component that is not in the list is left untouched, and no notification is sent.
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    c->FOwner = nullptr;
    Notification(c, opRemove);
}

// The link is stored on both sides, so whichever component dies first finds the other and notifies
// it. Since both lists change together, checking one of them for a duplicate is enough.
void TComponent::FreeNotification(TComponent* c) {
    if (!c || c == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), c) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(c);
        c->FFreeNotifies.push_back(this);
    }
}

// Both halves of the link must go; a leftover half would let one component's destructor reach a
// partner that may already be gone.
void TComponent::RemoveFreeNotification(TComponent* c) {
    if (!c) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), c),
                        FFreeNotifies.end());
    c->FFreeNotifies.erase(std::remove(c->FFreeNotifies.begin(), c->FFreeNotifies.end(), this),
                           c->FFreeNotifies.end());
}

void TComponent::Notification(TComponent* c, TOperation op) {}

// ---- TList

VCL_IMPLEMENT_CLASS(TList, TObject)

namespace {
// Shared by TList and TStringList for a bad index. It never returns, so callers can use the index
// straight after the check.
[[noreturn]] void ListIndexError(int i) {
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", i));
}
} // namespace

void* TList::Items(int i) const {
    if (i < 0 || i >= Count()) ListIndexError(i);
    return FItems[size_t(i)];
}

void TList::SetItems(int i, void* p) {
    if (i < 0 || i >= Count()) ListIndexError(i);
    FItems[size_t(i)] = p;
}

int TList::Add(void* p) {
    FItems.push_back(p);
    return Count() - 1;
}

void TList::Insert(int i, void* p) {
    // An index equal to Count() is allowed here, unlike in the other checks, and appends.
    if (i < 0 || i > Count()) ListIndexError(i);
    FItems.insert(FItems.begin() + i, p);
}

void TList::Delete(int i) {
    if (i < 0 || i >= Count()) ListIndexError(i);
    FItems.erase(FItems.begin() + i);
}

// Removes only the first match and returns the index it had, or -1 if the pointer was not in the
// list.
int TList::Remove(void* p) {
    int i = IndexOf(p);
    if (i >= 0) Delete(i);
    return i;
}

int TList::IndexOf(const void* p) const {
    auto it = std::find(FItems.begin(), FItems.end(), p);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TList::Exchange(int i, int j) {
    if (i < 0 || i >= Count()) ListIndexError(i);
    if (j < 0 || j >= Count()) ListIndexError(j);
    std::swap(FItems[size_t(i)], FItems[size_t(j)]);
}

// The target index counts after the item has been taken out. With A B C, Move(0, 2) first leaves B
// C and then inserts A at 2, giving B C A.
void TList::Move(int from, int to) {
    if (from == to) return;
    void* p = Items(from);
    FItems.erase(FItems.begin() + from);
    Insert(to, p);
}

// Drops null entries and keeps the order of the rest; later items get smaller indexes.
void TList::Pack() {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

// ---- TStrings

VCL_IMPLEMENT_ABSTRACT_CLASS(TStrings, TPersistent)

void TStrings::Put(int i, std::string_view s) {
    // The object is fetched first because Delete removes it together with the string. TStringList
    // overrides this with a write in place.
    TObject* o = GetObject(i);
    Delete(i);
    InsertObject(i, s, o);
}

int TStrings::Add(std::string_view s) {
    int i = Count();
    Insert(i, s);
    return i;
}

// The object goes to the index that Add returns, not to the end, because a sorted list chooses the
// position itself. If duplicates are ignored, that index is the existing entry, which then takes
// the new object.
int TStrings::AddObject(std::string_view s, TObject* o) {
    int i = Add(s);
    PutObject(i, o);
    return i;
}

void TStrings::InsertObject(int i, std::string_view s, TObject* o) {
    Insert(i, s);
    PutObject(i, o);
}

// Goes through AddObject, so the receiving list's own sorting and duplicate rules apply. Object
// pointers are copied, not the objects.
void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

int TStrings::IndexOf(std::string_view s) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s)) return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* o) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == o) return i;
    return -1;
}

std::string TStrings::Names(int i) const {
    std::string s = Get(i);
    size_t p = s.find(NameValueSeparator());
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Compares the part before the first separator, using the list's own comparison rule. Lines
// without a separator are skipped and never match.
int TStrings::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        std::string s = Get(i);
        size_t p = s.find(NameValueSeparator());
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name))
            return i;
    }
    return -1;
}

// A missing name and a name with nothing after its separator both give an empty string. Use
// IndexOfName to tell them apart.
std::string TStrings::Values(std::string_view name) const {
    int i = IndexOfName(name);
    if (i < 0) return {};
    std::string s = Get(i);
    // IndexOfName has matched this line, so a separator is certain to be found. Only the first one
    // splits: with '=' as the separator, a=b=c gives b=c for a.
    return s.substr(s.find(NameValueSeparator()) + 1);
}

// An empty value deletes the line instead of storing a name without a value; for an unknown name
// it does nothing.
void TStrings::SetValues(std::string_view name, std::string_view value) {
    int i = IndexOfName(name);
    std::string line = std::string(name) + NameValueSeparator() + std::string(value);
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(line);
    } else {
        Put(i, line);
    }
}

void TStrings::Move(int from, int to) {
    if (from == to) return;
    BeginUpdate();
    std::string s = Get(from);
    TObject* o = GetObject(from);
    Delete(from);
    InsertObject(to, s, o);
    EndUpdate();
}

void TStrings::Exchange(int i, int j) {
    BeginUpdate();
    // Both strings and both objects are read before the first write, which would otherwise
    // overwrite what line j needs.
    std::string si = Get(i), sj = Get(j);
    TObject *oi = GetObject(i), *oj = GetObject(j);
    Put(i, sj);
    PutObject(i, oj);
    Put(j, si);
    PutObject(j, oi);
    EndUpdate();
}

// Every line gets a line end, the last one too, so SetText on the result yields the same number of
// lines, including trailing empty ones.
std::string TStrings::Text() const {
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += "\r\n";
    }
    return r;
}

// CR, LF and CR LF each count as one line end. A line end at the very end of the text adds no
// extra empty line: a, CR LF, CR LF, b gives three lines with an empty one in the middle, while a,
// LF gives just one.
void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    Clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        Add(text.substr(i, j - i));
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') ++j;
        i = j;
    }
    EndUpdate();
}

std::string TStrings::CommaText() const {
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        std::string s = Get(i);
        // An empty item is quoted so that a list holding one empty string differs from an empty
        // list, whose result is an empty string.
        bool quote = s.empty() || s.find_first_of(" ,\"") != std::string::npos;
        if (i) r += ',';
        if (!quote) {
            r += s;
            continue;
        }
        r += '"';
        // A quote inside a quoted item is doubled, so x"y is written as "x""y".
        for (char c : s) {
            if (c == '"') r += '"';
            r += c;
        }
        r += '"';
    }
    return r;
}

void TStrings::SetCommaText(std::string_view text) {
    BeginUpdate();
    Clear();
    size_t i = 0;
    // The cast to unsigned keeps bytes from 0x80 up, such as accented letters, from becoming
    // negative and being taken for blanks where char is signed.
    auto skipBlanks = [&] {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        // Inside quotes, blanks and commas belong to the item, a doubled quote stands for one
        // quote, and a single quote ends the item. If the closing quote is missing, the item runs
        // to the end of the text.
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Blanks end an unquoted item just as commas do, so a b,c gives three items.
            while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ')
                item += text[i++];
        }
        Add(item);
        skipBlanks();
        // At most one comma is consumed per item. In a,,b the second comma is met at the start of
        // the next pass and yields an empty item; a comma at the very end adds nothing.
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipBlanks();
        }
    }
    EndUpdate();
}

void TStrings::BeginUpdate() {
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // The count drops before SetUpdateState runs, so Changed sees zero and fires OnChange once for
    // the whole batch. Inner calls only lower the count, and a call without a matching BeginUpdate
    // is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

// The cast also fails for a null source, which the base version answers with EConvertError. Other
// kinds of source get the chance to copy themselves through AssignTo.
void TStrings::Assign(const TPersistent* Source) {
    if (auto src = dynamic_cast<const TStrings*>(Source)) {
        BeginUpdate();
        Clear();
        AddStrings(*src);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> v;
    v.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i) v.push_back(Get(i));
    return v;
}

void TStrings::LoadFromFile(std::string_view name) {
    // Binary mode leaves line ends as they are for SetText to interpret. A file that cannot be
    // opened throws before the current lines are touched.
    std::ifstream in{std::string(name), std::ios::binary};
    if (!in) throw EFOpenError(Format("Datei %s kann nicht geöffnet werden", name));
    std::stringstream ss;
    ss << in.rdbuf();
    SetText(ss.str());
}

void TStrings::SaveToFile(std::string_view name) const {
    // Binary mode keeps the CR LF pairs from Text() unchanged; text mode on Windows would add a
    // second CR. An existing file is truncated.
    std::ofstream out{std::string(name), std::ios::binary | std::ios::trunc};
    if (!out) throw EFCreateError(Format("Datei %s kann nicht erstellt werden", name));
    out << Text();
    if (!out) throw EWriteError(Format("Fehler beim Schreiben von %s", name));
}

// ---- TStringList

VCL_IMPLEMENT_CLASS(TStringList, TStrings)

TStringList::~TStringList() {
    // Frees the owned objects directly instead of calling Clear, so no change handler runs for a
    // list that is being destroyed.
    if (FOwnsObjects)
        for (auto& it : FList) Free(it.O);
}

void TStringList::CheckIndex(int i) const {
    if (i < 0 || i >= Count()) ListIndexError(i);
}

std::string TStringList::Get(int i) const {
    CheckIndex(i);
    return FList[size_t(i)].S;
}

void TStringList::Put(int i, std::string_view s) {
    CheckIndex(i);
    // New text could break the sort order that Find relies on, so a sorted list refuses it.
    // PutObject has no such check, since objects play no part in the order.
    if (FSorted) throw EListError("Operation bei sortierten Listen nicht möglich");
    Changing();
    FList[size_t(i)].S = s;
    Changed();
}

TObject* TStringList::GetObject(int i) const {
    CheckIndex(i);
    return FList[size_t(i)].O;
}

void TStringList::PutObject(int i, TObject* o) {
    CheckIndex(i);
    Changing();
    FList[size_t(i)].O = o;
    Changed();
}

void TStringList::Insert(int i, std::string_view s) {
    if (i < 0 || i > Count()) ListIndexError(i);
    Changing();
    FList.insert(FList.begin() + i, Item{std::string(s), nullptr});
    Changed();
}

void TStringList::Delete(int i) {
    CheckIndex(i);
    Changing();
    // The entry is erased before its object is freed, so a destructor that looks back at the list
    // no longer finds it there.
    TObject* o = FList[size_t(i)].O;
    FList.erase(FList.begin() + i);
    if (FOwnsObjects) Free(o);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list raises no change events.
    if (FList.empty()) return;
    Changing();
    if (FOwnsObjects)
        for (auto& it : FList) Free(it.O);
    FList.clear();
    Changed();
}

int TStringList::Add(std::string_view s) {
    if (!FSorted) {
        Insert(Count(), s);
        return Count() - 1;
    }
    int i;
    // Find sets i to the match or to the place where the string belongs. With dupIgnore the
    // existing index is returned and the list stays unchanged; with dupAccept the new string goes
    // in before its equals.
    if (Find(s, i)) {
        if (FDuplicates == dupIgnore) return i;
        if (FDuplicates == dupError) throw EListError("Stringliste erlaubt keine Duplikate");
    }
    Changing();
    FList.insert(FList.begin() + i, Item{std::string(s), nullptr});
    Changed();
    return i;
}

// Defines both order and equality for this list: sorting, Find and the name lookups all depend on
// it, so they share one rule for case.
int TStringList::CompareStr(std::string_view a, std::string_view b) const {
    if (FCaseSensitive) return a.compare(b);
    return CompareText(a, b);
}

bool TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return CompareStr(a, b) == 0;
}

int TStringList::IndexOf(std::string_view s) const {
    if (!FSorted) return TStrings::IndexOf(s);
    int i;
    return Find(s, i) ? i : -1;
}

// Binary search, valid only while the items are in CompareStr order. If nothing matches, index is
// the insertion point: looking for b in a, c gives 1.
bool TStringList::Find(std::string_view s, int& index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStr(FList[size_t(mid)].S, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // If duplicates are not accepted, this makes lo exceed hi and ends the search at
                // the match. Otherwise the search goes on to the left, so b in a, b, b, c gives 1,
                // the first of the equals.
                if (FDuplicates != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    Changing();
    // Stable, so strings that compare equal, for example when case is ignored, keep their relative
    // order.
    std::stable_sort(FList.begin(), FList.end(),
                     [this](const Item& a, const Item& b) { return CompareStr(a.S, b.S) < 0; });
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    // Sort an index permutation so the comparison sees the list as it stands.
    std::vector<int> idx(FList.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = int(i);
    // compare receives positions, not strings. Only a negative result puts a before b, and equal
    // items keep their order. For c, a, b in alphabetical order idx becomes 1, 2, 0, and taking
    // the items in that sequence gives a, b, c.
    std::stable_sort(idx.begin(), idx.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FList.size());
    for (int i : idx) sorted.push_back(std::move(FList[size_t(i)]));
    Changing();
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool v) {
    if (FSorted == v) return;
    // The items are put in order before the flag is set, because from then on IndexOf and Add
    // trust the order. Duplicates already in the list stay, and switching sorting off leaves the
    // order as it is.
    if (v) Sort();
    FSorted = v;
}

void TStringList::SetCaseSensitive(bool v) {
    if (FCaseSensitive == v) return;
    FCaseSensitive = v;
    // The old order may be wrong under the new rule, and a binary search would then miss strings.
    // The flag is changed first because CompareStr reads it during the sort.
    if (FSorted) Sort();
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Silent while an update bracket is open; EndUpdate reports once at the end, even if nothing was
// changed in between.
void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

} // namespace vcl
