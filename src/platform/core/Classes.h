// Object model of the platform layer: TObject with a metaclass (TClass),
// TPersistent/Assign, TComponent ownership, TList and the string lists.
//
// Ownership: a TComponent frees the components it owns, in reverse order of
// insertion, when it is destroyed. Everything else is held by value or
// std::unique_ptr.
#pragma once

#include "SysUtils.h"
#include "Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TObject;
class TComponent;

// A class reference: name, parent class and an optional factory, so that
// "this class or one derived from it" can be asked and instances made by class.
struct TClassInfo {
    const char* Name;
    const TClassInfo* Parent;
    TObject* (*Factory)(TComponent* Owner);
    bool InheritsFrom(const TClassInfo* base) const {
        for (const TClassInfo* c = this; c; c = c->Parent)
            if (c == base) return true;
        return false;
    }
    TObject* Create(TComponent* Owner = nullptr) const {
        return Factory ? Factory(Owner) : nullptr;
    }
};
using TClass = const TClassInfo*;

namespace detail {
// Creating by class runs AfterConstruction, as a constructor call would.
template <typename T> TObject* CreateWithOwner(TComponent* owner) {
    T* obj = nullptr;
    if constexpr (std::is_constructible_v<T, TComponent*>)
        obj = new T(owner);
    else if constexpr (std::is_default_constructible_v<T>)
        obj = new T();
    if (obj) obj->AfterConstruction(); // dependent: T is complete here, TObject may not be yet
    return obj;
}
} // namespace detail

// Declares the metaclass of a class; define it once with VCL_IMPLEMENT_CLASS.
#define VCL_DECLARE_CLASS(Name, Parent)                                                            \
public:                                                                                            \
    static const ::vcl::TClassInfo* StaticClass();                                                 \
    ::vcl::TClass ClassType() const override {                                                     \
        return StaticClass();                                                                      \
    }                                                                                              \
                                                                                                   \
private:

#define VCL_IMPLEMENT_CLASS(Name, Parent)                                                          \
    const ::vcl::TClassInfo* Name::StaticClass() {                                                 \
        static const ::vcl::TClassInfo info{#Name, Parent::StaticClass(),                          \
                                            &::vcl::detail::CreateWithOwner<Name>};                \
        return &info;                                                                              \
    }

// Same, for abstract classes (no factory).
#define VCL_IMPLEMENT_ABSTRACT_CLASS(Name, Parent)                                                 \
    const ::vcl::TClassInfo* Name::StaticClass() {                                                 \
        static const ::vcl::TClassInfo info{#Name, Parent::StaticClass(), nullptr};                \
        return &info;                                                                              \
    }

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo* StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->Name; }
    bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }
    template <typename T> bool Is() const { return dynamic_cast<const T*>(this) != nullptr; }
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
};

// Creates an object, runs AfterConstruction, and hands it over.
template <typename T, typename... Args> T* NewObject(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    obj->AfterConstruction();
    return obj;
}

// Runs BeforeDestruction, then deletes. The one place objects die by hand.
void FreeAndNil(TObject*& obj);
void Free(TObject* obj);

class TPersistent : public TObject {
    VCL_DECLARE_CLASS(TPersistent, TObject)
public:
    // Copies the state of Source; raises EConvertError when the classes do not fit.
    virtual void Assign(const TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest) const;
};

enum TComponentStateItem : uint8_t { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem>;
enum TOperation : uint8_t { opInsert, opRemove };

class TComponent : public TPersistent {
    VCL_DECLARE_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int i) const { return FComponents.at(size_t(i)); }
    const std::string& Name() const { return FName; }
    virtual void SetName(std::string_view name) { FName = name; }
    TComponentState ComponentState() const { return FComponentState; }
    void SetComponentState(TComponentState s) { FComponentState = s; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t t) { FTag = t; }
    TComponent* FindComponent(std::string_view name) const;

    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    // Frees every owned component (last inserted first).
    void DestroyComponents();
    // Asks to be told (Notification opRemove) when c is destroyed.
    void FreeNotification(TComponent* c);
    void RemoveFreeNotification(TComponent* c);
    void BeforeDestruction() override;

protected:
    virtual void Notification(TComponent* c, TOperation op);

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    std::string FName;
    TComponentState FComponentState;
    intptr_t FTag = 0;
};

// A list of untyped pointers, as the original's TList.
class TList : public TObject {
    VCL_DECLARE_CLASS(TList, TObject)
public:
    int Count() const { return int(FItems.size()); }
    void* Items(int i) const;
    void SetItems(int i, void* p);
    int Add(void* p);
    void Insert(int i, void* p);
    void Delete(int i);
    int Remove(void* p);
    int IndexOf(const void* p) const;
    void Clear() { FItems.clear(); }
    void Exchange(int i, int j);
    void Move(int from, int to);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void Pack(); // removes nil entries
    std::vector<void*>& List() { return FItems; }

private:
    std::vector<void*> FItems;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// Abstract list of strings with associated objects.
class TStrings : public TPersistent {
    VCL_DECLARE_CLASS(TStrings, TPersistent)
public:
    virtual int Count() const = 0;
    virtual std::string Get(int i) const = 0;
    virtual void Put(int i, std::string_view s);
    virtual TObject* GetObject(int i) const { return nullptr; }
    virtual void PutObject(int i, TObject* o) {}
    virtual void Insert(int i, std::string_view s) = 0;
    virtual void Delete(int i) = 0;
    virtual void Clear() = 0;
    virtual int Add(std::string_view s);
    int AddObject(std::string_view s, TObject* o);
    void InsertObject(int i, std::string_view s, TObject* o);
    void Append(std::string_view s) { Add(s); }
    void AddStrings(const TStrings& other);
    virtual int IndexOf(std::string_view s) const;
    int IndexOfObject(const TObject* o) const;
    int IndexOfName(std::string_view name) const;
    std::string Names(int i) const;
    std::string Values(std::string_view name) const;
    void SetValues(std::string_view name, std::string_view value);
    void Move(int from, int to);
    void Exchange(int i, int j);

    std::string operator[](int i) const { return Get(i); }
    std::string Strings(int i) const { return Get(i); }

    // Lines joined with CR LF after every line; SetText splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(std::string_view text);
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    char NameValueSeparator() const { return '='; }

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Assign(const TPersistent* Source) override;
    std::vector<std::string> ToVector() const;

    void LoadFromFile(std::string_view name); // raises EFOpenError
    void SaveToFile(std::string_view name) const;

protected:
    virtual void SetUpdateState(bool updating) {}
    virtual bool CompareStrings(std::string_view a, std::string_view b) const {
        return SameText(a, b);
    }

private:
    int FUpdateCount = 0;
};

class TStringList : public TStrings {
    VCL_DECLARE_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    int Count() const override { return int(FList.size()); }
    std::string Get(int i) const override;
    void Put(int i, std::string_view s) override;
    TObject* GetObject(int i) const override;
    void PutObject(int i, TObject* o) override;
    void Insert(int i, std::string_view s) override;
    void Delete(int i) override;
    void Clear() override;
    int Add(std::string_view s) override;
    int IndexOf(std::string_view s) const override;
    // Binary search in a sorted list; returns whether found and the index where it is or goes.
    bool Find(std::string_view s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool v);
    // true: the list frees its objects when their entries are deleted.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool v) { FOwnsObjects = v; }
    ~TStringList() override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    bool CompareStrings(std::string_view a, std::string_view b) const override;
    int CompareStr(std::string_view a, std::string_view b) const;
    void Changed();
    void Changing();

private:
    struct Item {
        std::string S;
        TObject* O = nullptr;
    };
    std::vector<Item> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
    TDuplicates FDuplicates = dupIgnore;
    void CheckIndex(int i) const;
};

} // namespace vcl
