/*
 * Keeps the item list and each item's pointer back to its collection in step. An item enters
 * through InsertItem, which sets the pointer and the ID, and leaves through RemoveItem, which
 * clears the pointer. Freeing an item makes its destructor call RemoveItem, so Delete doesn't
 * erase the entry itself. Insertions and removals end in Changed, which calls Update only while no
 * update is open.
 */
#include "Collections.h"

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TCollectionItem, TPersistent)
VCL_IMPLEMENT_CLASS(TCollection, TPersistent)

namespace {
[[noreturn]] void IndexError(int i) {
    throw EListError(Format("Listenindex überschreitet das Maximum (%d)", i));
}
} // namespace

// ---- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) {
    if (Collection) Collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

// The class check comes before the removal, so a refused item stays where it was. A move gives the
// item a new ID from the target; with a null Value it ends up in no collection.
void TCollectionItem::SetCollection(TCollection* Value) {
    if (Value == FCollection) return;
    if (Value && !InheritsFrom(Value->FItemClass))
        throw EConvertError(Format("%s ist keine Elementklasse von %s", ClassName(),
                                   std::string(Value->FItemClass->Name)));
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& v = FCollection->FItems;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

void TCollectionItem::SetIndex(int Value) {
    if (!FCollection) return;
    const int cur = Index();
    // The item is in the list, so Count is at least 1 and the range is valid. With three items, 7
    // becomes 2 and -1 becomes 0.
    Value = std::clamp(Value, 0, FCollection->Count() - 1);
    if (Value == cur) return;
    FCollection->MoveItem(this, Value);
    Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
    // A change during an open update isn't stored; the outermost EndUpdate reports the whole
    // collection instead.
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {
    if (!ItemClass || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
        throw EConvertError("Ungültige Elementklasse der Kollektion");
}

TCollection::~TCollection() {
    FUpdateCount = 1; // no notifications while dying
    while (!FItems.empty()) {
        TCollectionItem* item = FItems.back();
        Notify(item, cnDeleting);
        FItems.pop_back();
        // Cleared before Free so that the item's destructor doesn't call RemoveItem on the dying
        // collection.
        item->FCollection = nullptr;
        Free(item);
    }
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FItems[size_t(Index)];
}

TCollectionItem* TCollection::CreateItem(TClass) {
    TObject* obj = FItemClass->Create(nullptr);
    auto* item = dynamic_cast<TCollectionItem*>(obj);
    if (!item) {
        Free(obj);
        throw EConvertError("Ungültige Elementklasse der Kollektion");
    }
    return item;
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = CreateItem(FItemClass);
    InsertItem(item);
    return item;
}

TCollectionItem* TCollection::Insert(int Index) {
    if (Index < 0 || Index > Count()) IndexError(Index);
    // The open update merges the append and the move into one report. Insert(1) on a, b first
    // gives a, b, x and then a, x, b.
    BeginUpdate();
    TCollectionItem* item = nullptr;
    try {
        item = Add();
        MoveItem(item, Index);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return item;
}

void TCollection::Delete(int Index) {
    // A deleted item is announced twice: cnDeleting here, then cnExtracting from RemoveItem when
    // its destructor runs.
    Notify(Items(Index), cnDeleting);
    Free(Items(Index)); // the item's destructor takes it out of the list
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) Delete(Count() - 1);
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* item : FItems)
        if (item->FID == ID) return item;
    return nullptr;
}

void TCollection::BeginUpdate() {
    ++FUpdateCount;
}

void TCollection::EndUpdate() {
    // Pairs may nest: only the step from 1 to 0 reports, and a call without an open update does
    // nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    // The counter isn't reset by Clear, so a later item doesn't get the ID of a deleted one.
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    Notify(Item, cnExtracting);
    FItems.erase(it);
    Item->FCollection = nullptr;
    Changed();
}

// NewIndex counts in the list without the item: moving a in a, b, c to 2 leaves b, c and then
// gives b, c, a. Nothing is reported here; that is up to the caller.
void TCollection::MoveItem(TCollectionItem* Item, int NewIndex) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    FItems.insert(FItems.begin() + NewIndex, Item);
}

void TCollection::Assign(const TPersistent* Source) {
    if (auto* src = dynamic_cast<const TCollection*>(Source)) {
        // Without this test Clear would free the very items about to be copied.
        if (src == this) return;
        BeginUpdate();
        try {
            Clear();
            for (TCollectionItem* s : src->FItems) {
                TCollectionItem* item = CreateItem(s->ClassType());
                // Inserted before the copy, so the item already has its collection and a new ID
                // when its Assign runs.
                InsertItem(item);
                item->Assign(s);
            }
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

} // namespace vcl
