// The preference tree: every setting of the editor is a typed node below one
// root. A node holds up to three values (default, local, global) as byte
// buffers of its type, a set of scopes it may hold, and its children in a
// hashed list keyed by name; a path "A.B.C" walks down by name. Change links
// attached to a node hear of every change of a value slot; only changes
// through the effective value (viValue) reach their OnChange.
//
// Changed flags (LocalChanged, GlobalChanged) rise from a node to the root
// when a value of that scope changes and are cleared node by node when a value
// is read from or written to storage; Write visits only subtrees whose flag is
// set, so a run that changed nothing writes nothing.
//
// Storage is reached through the abstract reader and writer below; reading a
// value that does not fit its node keeps the node's default and says so on
// the debug channel, and writing skips (and reports) a value it cannot name,
// so one bad entry never stops the rest of the tree.
//
// No windows here: the tree builds and tests without the GUI.
#pragma once

#include "dvvcl/DVHashLists.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dv {

enum TDVPreferenceType : uint8_t {
    pvtUnknown = 0,
    pvtInteger = 1,
    pvtBoolean = 2,
    pvtString = 3,
    pvtBinary = 4,
    pvtFloat = 5,
    pvtNone = 6,
};

enum TDVValueIndex : uint8_t { viDefault = 0, viGlobal = 1, viLocal = 2, viValue = 3 };

enum TDVPreferenceScope : uint8_t { psLocal = 0, psGlobal = 1 };
using TDVPreferenceScopes = vcl::TSet<TDVPreferenceScope>;
inline constexpr TDVPreferenceScopes psLocalOnly{psLocal};
inline constexpr TDVPreferenceScopes psBoth{psLocal, psGlobal};

VCL_DECLARE_EXCEPTION(EDVPreferencesException, vcl::Exception);

class TDVPreferenceNode;
class TDVPreferencesReader;
class TDVPreferencesWriter;

class TDVPreferenceChangeLink : public vcl::TObject {
public:
    using TEvent = std::function<void(TDVPreferenceChangeLink* Sender, TDVPreferenceNode* Node)>;
    TDVPreferenceChangeLink() = default;
    ~TDVPreferenceChangeLink() override; // detaches from every node
    TDVPreferenceChangeLink(const TDVPreferenceChangeLink&) = delete;
    TDVPreferenceChangeLink& operator=(const TDVPreferenceChangeLink&) = delete;

    // Called by the node's RegisterChanges and UnRegisterChanges.
    void AddNode(TDVPreferenceNode* Node);
    void RemoveNode(TDVPreferenceNode* Node);
    void ValueChanged(TDVPreferenceNode* Node, TDVValueIndex Index);
    const std::vector<TDVPreferenceNode*>& Nodes() const { return FNodes; }
    bool Busy() const { return FBusy; }

    TEvent OnChange;
    TEvent OnDefaultChange;
    TEvent OnGlobalChange;
    TEvent OnLocalChange;

private:
    std::vector<TDVPreferenceNode*> FNodes;
    bool FBusy = false;
};

class TDVPreferenceNode : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TDVPreferenceNode, vcl::TPersistent)
public:
    using TBytes = std::vector<uint8_t>;

    TDVPreferenceNode();
    TDVPreferenceNode(std::string_view Name, TDVPreferenceScopes Flags,
                      TDVPreferenceType ValueType);
    ~TDVPreferenceNode() override;
    TDVPreferenceNode(const TDVPreferenceNode&) = delete;
    TDVPreferenceNode& operator=(const TDVPreferenceNode&) = delete;

    // Raises EDVPreferencesException with the (formatted) message.
    [[noreturn]] virtual void Error(std::string_view Msg) const;
    virtual TDVPreferenceNode* Add(std::string_view Name, TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* Add(std::string_view Name, TDVPreferenceType ValueType,
                                   TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* AddBoolean(std::string_view Name, bool Default,
                                          TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* AddInteger(std::string_view Name, int32_t Default,
                                          TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* AddString(std::string_view Name, std::string_view Default,
                                         TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* AddFloat(std::string_view Name, double Default,
                                        TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* AddBinary(std::string_view Name, const void* Buffer, size_t Size,
                                         TDVPreferenceScopes Flags);
    virtual TDVPreferenceNode* AddUnknown(std::string_view Name, const void* Buffer, size_t Size,
                                          TDVPreferenceScopes Flags);
    virtual void Delete(std::string_view Name);
    virtual void Clear();
    virtual void WriteStrings(std::string_view Name, const vcl::TStrings& Strings);
    virtual void ReadStrings(std::string_view Name, vcl::TStrings& Strings) const;
    virtual void Write(TDVPreferencesWriter* Writer, TDVPreferenceScope Scope, bool Force);
    virtual void Read(TDVPreferencesReader* Reader, TDVPreferenceScope Scope);

    // Tree.
    void AddNode(TDVPreferenceNode* Child);    // takes ownership
    void RemoveNode(TDVPreferenceNode* Child); // gives it back to the caller
    TDVPreferenceNode* Find(std::string_view Path) const;
    TDVPreferenceNode& GetNode(std::string_view Path) const;
    int Count() const { return FChildren.Count(); }
    TDVPreferenceNode* Items(int Index) const { return FChildren.Nodes(Index); }
    bool HasChildren() const { return FChildren.Count() > 0; }
    TDVPreferenceNode* Parent() const { return FParent; }
    // Names from the root's child down, joined by "\" (the storage path).
    std::string Path() const;

    const std::string& Name() const { return FName; }
    TDVPreferenceType ValueType() const { return FValueType; }
    void SetValueType(TDVPreferenceType NewType);
    TDVPreferenceScopes Flags() const { return FFlags; }
    void SetFlags(TDVPreferenceScopes f) { FFlags = f; }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() {
        if (FUpdateCount > 0) --FUpdateCount;
    }
    int UpdateCount() const { return FUpdateCount; }

    void RegisterChanges(TDVPreferenceChangeLink* Link);
    void UnRegisterChanges(TDVPreferenceChangeLink* Link);

    bool GlobalChanged() const { return FGlobalChanged; }
    bool LocalChanged() const { return FLocalChanged; }
    bool GlobalStored() const { return FGlobalStored; }
    bool LocalStored() const { return FLocalStored; }
    bool GetChanged() const { return FGlobalChanged || FLocalChanged; }
    bool IsStored() const;

    // Shows the registered preferences dialog; true when it closed with OK.
    // Raises "Keine Preferences Dialog Klasse definiert" when none is registered.
    bool ShowDialog();
    void AddPreferencesFrame(std::string_view Category, vcl::TClass FrameClass);

    // Typed access; an index outside viDefault..viValue raises
    // "Falscher Value Index angegeben".
    bool GetAsBoolean(TDVValueIndex Index) const;
    int32_t GetAsInteger(TDVValueIndex Index) const;
    std::string GetAsString(TDVValueIndex Index) const;
    double GetAsFloat(TDVValueIndex Index) const;
    void SetAsBoolean(TDVValueIndex Index, bool Value);
    void SetAsInteger(TDVValueIndex Index, int32_t Value);
    void SetAsString(TDVValueIndex Index, std::string_view Value);
    void SetAsFloat(TDVValueIndex Index, double Value);

    // Byte level: copy at most Size bytes and return the number copied; with
    // no buffer, the stored size.
    size_t GetDefaultData(void* Buffer, size_t Size) const;
    size_t GetGlobalData(void* Buffer, size_t Size) const;
    size_t GetLocalData(void* Buffer, size_t Size) const;
    size_t GetValueData(void* Buffer, size_t Size) const;
    void SetDefaultData(const void* Buffer, size_t Size);
    void SetGlobalData(const void* Buffer, size_t Size);
    void SetLocalData(const void* Buffer, size_t Size);
    void SetValueData(const void* Buffer, size_t Size);
    void SetDefaultAsBinary(const void* Buffer, size_t Size) { SetDefaultData(Buffer, Size); }
    bool HasDefault() const { return FDefault.has_value(); }
    bool HasLocal() const { return FLocal.has_value(); }
    bool HasGlobal() const { return FGlobal.has_value(); }

protected:
    void ValueChanged(TDVValueIndex Index);
    void SetName(std::string_view n) { FName = n; }

private:
    const TBytes& SlotBytes(TDVValueIndex Index) const; // with the fallbacks
    void SetData(TDVValueIndex Index, const TBytes& Bytes);
    void SetSlot(std::optional<TBytes>& Slot, TDVValueIndex Index, const void* Buffer, size_t Size);
    bool ReadsGlobal() const;
    bool HasScope(TDVPreferenceScope s) const;
    void CheckLocal() const;
    void CheckGlobal() const;
    void SetChangedFlag(TDVPreferenceScope s);
    bool ReadOwnValue(TDVPreferencesReader* Reader, TDVPreferenceScope Scope);
    void WriteOwnValue(TDVPreferencesWriter* Writer, TDVPreferenceScope Scope);
    static size_t CopyOut(const std::optional<TBytes>& Slot, void* Buffer, size_t Size);

    TDVHashList FChildren{true};
    std::string FName;
    std::optional<TBytes> FDefault, FLocal, FGlobal;
    TDVPreferenceType FValueType = pvtNone;
    TDVPreferenceScopes FFlags;
    TDVPreferenceNode* FParent = nullptr;
    std::vector<TDVPreferenceChangeLink*> FLinks;
    bool FGlobalChanged = false, FLocalChanged = false;
    bool FGlobalStored = false, FLocalStored = false;
    int FUpdateCount = 0;
};

// The root of a tree: named "preferences", a string node without a default
// that may hold both scopes.
class TDVPreferences : public TDVPreferenceNode {
    VCL_DECLARE_CLASS(TDVPreferences, TDVPreferenceNode)
public:
    TDVPreferences();
    virtual void CreateNamed(std::string_view Name);
};

class TDVPreferencesFiler : public vcl::TObject {
public:
    TDVPreferencesFiler(std::string_view Product, std::string_view Company,
                        std::string_view Version)
        : FProduct(Product), FCompany(Company), FVersion(Version) {}
    const std::string& Product() const { return FProduct; }
    const std::string& Company() const { return FCompany; }
    const std::string& Version() const { return FVersion; }

private:
    std::string FProduct, FCompany, FVersion;
};

class TDVPreferencesReader : public TDVPreferencesFiler {
public:
    using TDVPreferencesFiler::TDVPreferencesFiler;
    virtual bool ReadBoolean(std::string_view Name) = 0;
    virtual int32_t ReadInteger(std::string_view Name) = 0;
    virtual std::string ReadString(std::string_view Name) = 0;
    virtual double ReadFloat(std::string_view Name) = 0;
    // Size 0: the stored size; else copies up to Size bytes, returns the count.
    virtual size_t ReadBinary(std::string_view Name, void* Buffer, size_t Size) = 0;
    virtual bool OpenKey(std::string_view Name) = 0;
    virtual void CloseKey() = 0;
    virtual bool KeyExists(std::string_view Name) = 0;
    virtual bool ValueExists(std::string_view Name) = 0;
    // The names of the values and subkeys of the current key.
    virtual void ValueNames(vcl::TStrings& Strings) = 0;
    virtual TDVPreferenceType ValueType(std::string_view Name) = 0;
};

class TDVPreferencesWriter : public TDVPreferencesFiler {
public:
    using TDVPreferencesFiler::TDVPreferencesFiler;
    virtual void WriteBoolean(std::string_view Name, bool Value) = 0;
    virtual void WriteInteger(std::string_view Name, int32_t Value) = 0;
    virtual void WriteString(std::string_view Name, std::string_view Value) = 0;
    virtual void WriteBinary(std::string_view Name, const void* Buffer, size_t Size) = 0;
    virtual void WriteFloat(std::string_view Name, double Value) = 0;
    virtual void CreateKey(std::string_view Name) = 0;
    virtual void CloseKey() = 0;
};

// The preference-dialog category paths and the frame classes that edit them,
// sorted by path, a second entry for a path ignored (the dialog's unit reads it).
class TDVPreferenceFramesList {
public:
    void Add(std::string_view Category, vcl::TClass FrameClass);
    int Count() const { return int(FItems.size()); }
    const std::string& Category(int Index) const { return FItems.at(size_t(Index)).first; }
    vcl::TClass FrameClass(int Index) const { return FItems.at(size_t(Index)).second; }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::pair<std::string, vcl::TClass>> FItems;
};
TDVPreferenceFramesList& PreferenceFramesList();
// One row of a unit's table of registered preferences: the name, the type and
// the default (Int for Integer and Boolean, Text for String).
struct TDVPreferenceDef {
    const char* Name;
    TDVPreferenceType Type;
    int32_t Int;
    const char* Text;
};
// Adds the container Name of ContainerType below Root with ContainerFlags and
// in it every row, each with the flags {psLocal}; returns the container.
template <size_t N>
TDVPreferenceNode* RegisterPreferenceTable(TDVPreferenceNode& Root, std::string_view Name,
                                           TDVPreferenceType ContainerType,
                                           TDVPreferenceScopes ContainerFlags,
                                           const TDVPreferenceDef (&Rows)[N]);
TDVPreferenceNode* RegisterPreferenceRows(TDVPreferenceNode& Root, std::string_view Name,
                                          TDVPreferenceType ContainerType,
                                          TDVPreferenceScopes ContainerFlags,
                                          const TDVPreferenceDef* Rows, size_t Count);
template <size_t N>
TDVPreferenceNode* RegisterPreferenceTable(TDVPreferenceNode& Root, std::string_view Name,
                                           TDVPreferenceType ContainerType,
                                           TDVPreferenceScopes ContainerFlags,
                                           const TDVPreferenceDef (&Rows)[N]) {
    return RegisterPreferenceRows(Root, Name, ContainerType, ContainerFlags, Rows, N);
}

// The dialog's unit registers how it is shown (empty: none).
using TDVPreferencesDialogProc = std::function<bool(TDVPreferenceNode& Root)>;
void RegisterPreferencesDialog(TDVPreferencesDialogProc Proc);

// The text of a float as the tree writes it (shortest form that reads back
// the same value) and the leading number of a text (0 when none).
std::string FloatToPrefText(double Value);
double PrefTextToFloat(std::string_view Text);
int32_t PrefTextToInteger(std::string_view Text);

} // namespace dv
