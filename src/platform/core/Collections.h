// TCollection and TCollectionItem: an owned, ordered list of items of one item
// class, with change notification.
//
// The collection owns its items: deleting an item (or freeing it directly)
// removes it from its collection; freeing the collection frees its items.
// Items are made by class (the item class's factory) through Add/Insert, or
// constructed directly with the collection as argument. Every change of the
// item list or of an item reaches the virtual Update (nullptr = the whole
// collection) unless a BeginUpdate is open; the last EndUpdate reports once.
#pragma once

#include "Classes.h"

#include <string>
#include <vector>

namespace vcl {

class TCollection;

enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
    VCL_DECLARE_CLASS(TCollectionItem, TPersistent)
public:
    explicit TCollectionItem(TCollection* Collection = nullptr);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    // Moves the item to another collection (appended there), or out of any.
    virtual void SetCollection(TCollection* Value);
    // Position in the collection; -1 when in none.
    int Index() const;
    // Moves the item to position Value (clamped to the collection's range).
    virtual void SetIndex(int Value);
    // Unique within the collection for its lifetime, in order of insertion.
    int ID() const { return FID; }
    virtual std::string DisplayName() const { return ClassName(); }

protected:
    // Tells the collection that this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
    VCL_DECLARE_CLASS(TCollection, TPersistent)
public:
    // ItemClass must be TCollectionItem or derive from it and have a factory.
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;
    void Assign(const TPersistent* Source) override;

    TClass ItemClass() const { return FItemClass; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int Index) const;
    void SetItems(int Index, const TCollectionItem* Value) { Items(Index)->Assign(Value); }
    TCollectionItem* operator[](int Index) const { return Items(Index); }

    // Creates an item of ItemClass at the end / at Index.
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    // Frees item Index.
    void Delete(int Index);
    void Clear();
    TCollectionItem* FindItemID(int ID) const;

    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // Reports a change of the whole collection (unless updating).
    void Changed();

protected:
    // Item changed, or nullptr: the collection (list or several items) changed.
    virtual void Update(TCollectionItem* Item) {}
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
    // Makes an unattached item for Add, Insert and Assign (C: the class of the
    // item being copied, or ItemClass). The default makes one of ItemClass.
    virtual TCollectionItem* CreateItem(TClass C);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    void MoveItem(TCollectionItem* Item, int NewIndex);
    TClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

} // namespace vcl
