/*
 * Holds a tree of named settings in which a node can carry three byte slots, default, local and
 * global, besides its children. Typed getters and setters convert between C++ values and the bytes
 * of the node's type. Writes end in SetSlot, which stores the bytes, marks local or global changes
 * up to the root and tells the registered links. A getter takes the slot of the asked scope and
 * falls back to the default. Read and Write move one scope between the slots and a store, children
 * before the node's own value.
 */
#include "dvvcl/DVPreferences.h"

#include "platform/core/Debug.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dv {

VCL_IMPLEMENT_CLASS(TDVPreferenceNode, vcl::TPersistent)
VCL_IMPLEMENT_CLASS(TDVPreferences, TDVPreferenceNode)

namespace {

using TBytes = TDVPreferenceNode::TBytes;

constexpr const char* kBadCast = "Ungültige Typumwandlung";

// Marked noreturn so that the conversion functions below can end in this call without a return
// value.
[[noreturn]] void BadCast() {
    throw EDVPreferencesException(kBadCast);
}

// ---- byte images of the value types (little-endian, as stored)

TBytes IntegerBytes(int32_t v) {
    auto u = uint32_t(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
TBytes BooleanBytes(bool v) {
    // Any true value becomes exactly 1, so equal booleans have equal bytes when SetSlot compares
    // them.
    return {uint8_t(v ? 1 : 0)};
}
TBytes FloatBytes(double v) {
    TBytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
// The closing zero is part of the stored value: "ab" becomes three bytes, and an empty text is one
// zero byte, not an empty slot.
TBytes StringBytes(std::string_view s) {
    TBytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Reading never goes past the stored bytes: a short value reads as if padded
// with zero bytes, a text without its terminating zero ends with the bytes.
int32_t IntegerOf(const TBytes& b) {
    uint32_t u = 0;
    // The lowest byte comes first: the two bytes 2C 01 give 0x2C + 0x100 = 300.
    for (size_t i = 0; i < 4 && i < b.size(); ++i) u |= uint32_t(b[i]) << (8 * i);
    return int32_t(u);
}
bool BooleanOf(const TBytes& b) {
    return !b.empty() && b[0] != 0;
}
double FloatOf(const TBytes& b) {
    uint8_t raw[8] = {};
    std::memcpy(raw, b.data(), std::min<size_t>(8, b.size()));
    double d;
    std::memcpy(&d, raw, 8);
    return d;
}
std::string StringOf(const TBytes& b) {
    // Ends at the first zero byte, so binary data read as text is cut there.
    auto end = std::find(b.begin(), b.end(), uint8_t(0));
    return std::string(b.begin(), end);
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The limits are tested first because casting a
// double outside the int32 range is undefined; 3e9 therefore gives 2147483647, and NaN gives 0.
int32_t Truncate(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

// Case and surrounding blanks do not matter, so " TRUE " passes. Other words, such as "yes", throw
// instead of counting as false, unlike the number parsers, which turn bad text into 0.
bool TextToBoolean(std::string_view text) {
    std::string t = vcl::LowerCase(vcl::Trim(text));
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
    BadCast();
}

// ---- the typed accessors by node type

bool AsBoolean(TDVPreferenceType t, const TBytes& b) {
    switch (t) {
    case pvtInteger:
        return IntegerOf(b) != 0;
    case pvtBoolean:
        return BooleanOf(b);
    case pvtString:
        return TextToBoolean(StringOf(b));
    case pvtBinary:
        // Looks at the first byte alone, while an integer node tests all four: the bytes 00 01 00
        // 00 are false as binary but true as the integer 256.
        return BooleanOf(b);
    case pvtFloat:
        // The fraction is cut before the test, so 0.5 counts as false.
        return Truncate(FloatOf(b)) != 0;
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

int32_t AsInteger(TDVPreferenceType t, const TBytes& b) {
    switch (t) {
    case pvtInteger:
        return IntegerOf(b);
    case pvtBoolean:
        return BooleanOf(b) ? 1 : 0;
    case pvtString:
        // Text that is not a number gives 0 here and does not throw.
        return PrefTextToInteger(StringOf(b));
    case pvtBinary:
        return IntegerOf(b);
    case pvtFloat:
        return Truncate(FloatOf(b));
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

std::string AsString(TDVPreferenceType t, const TBytes& b) {
    switch (t) {
    case pvtInteger:
        return vcl::IntToStr(IntegerOf(b));
    case pvtBoolean:
        return BooleanOf(b) ? "true" : "false";
    case pvtString:
    case pvtBinary:
        return StringOf(b);
    case pvtFloat:
        return FloatToPrefText(FloatOf(b));
    case pvtNone:
        // A node without a type reads as empty text, while the other accessors refuse it.
        return std::string();
    case pvtUnknown:
        break;
    }
    BadCast();
}

double AsFloat(TDVPreferenceType t, const TBytes& b) {
    switch (t) {
    case pvtInteger:
        return IntegerOf(b);
    case pvtBoolean:
        return BooleanOf(b) ? 1.0 : 0.0;
    case pvtString:
        return PrefTextToFloat(StringOf(b));
    case pvtBinary:
    case pvtFloat:
        return FloatOf(b);
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

TBytes FromBoolean(TDVPreferenceType t, bool v) {
    switch (t) {
    case pvtInteger:
        return IntegerBytes(v ? 1 : 0);
    case pvtBoolean:
    // A binary node takes the byte image of whatever type is set, here a single byte; its length
    // therefore depends on the setter used.
    case pvtBinary:
        return BooleanBytes(v);
    case pvtString:
        return StringBytes(v ? "true" : "false");
    case pvtFloat:
        return FloatBytes(v ? 1.0 : 0.0);
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

TBytes FromInteger(TDVPreferenceType t, int32_t v) {
    switch (t) {
    case pvtInteger:
    case pvtBinary:
        return IntegerBytes(v);
    case pvtBoolean:
        return BooleanBytes(v != 0);
    case pvtString:
        return StringBytes(vcl::IntToStr(v));
    case pvtFloat:
        // Exact for each int32, since a double holds 53 bits of precision.
        return FloatBytes(v);
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

TBytes FromString(TDVPreferenceType t, std::string_view v) {
    switch (t) {
    case pvtInteger:
        return IntegerBytes(PrefTextToInteger(v));
    case pvtBoolean:
        // Throws for text that is not a boolean word, before a slot has been changed.
        return BooleanBytes(TextToBoolean(v));
    case pvtString:
    case pvtBinary:
        return StringBytes(v);
    case pvtFloat:
        return FloatBytes(PrefTextToFloat(v));
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

TBytes FromFloat(TDVPreferenceType t, double v) {
    switch (t) {
    case pvtInteger:
        return IntegerBytes(Truncate(v));
    case pvtBoolean:
        // Uses the same cut as AsBoolean, so 0.5 is stored as false.
        return BooleanBytes(Truncate(v) != 0);
    case pvtString:
        return StringBytes(FloatToPrefText(v));
    case pvtBinary:
    case pvtFloat:
        return FloatBytes(v);
    case pvtNone:
    case pvtUnknown:
        break;
    }
    BadCast();
}

// The bytes a slot holds under the old type, read with the accessor of the
// new type and written as the new type.
TBytes Convert(TDVPreferenceType from, const TBytes& b, TDVPreferenceType to) {
    // Goes through the value, not the bytes: the text "12" becomes the integer 12 and is stored as
    // 0C 00 00 00. A value that does not fit, such as "abc" for a boolean, throws.
    switch (to) {
    case pvtInteger:
        return FromInteger(to, AsInteger(from, b));
    case pvtBoolean:
        return FromBoolean(to, AsBoolean(from, b));
    case pvtString:
        return FromString(to, AsString(from, b));
    case pvtFloat:
        return FromFloat(to, AsFloat(from, b));
    case pvtBinary:
    case pvtNone:
    case pvtUnknown:
        break;
    }
    return b;
}

// The types for which Convert rebuilds the bytes. SetValueType leaves the slots alone for the
// others.
bool ConvertsValues(TDVPreferenceType t) {
    return t == pvtInteger || t == pvtBoolean || t == pvtString || t == pvtFloat;
}

TDVValueIndex IndexOfScope(TDVPreferenceScope s) {
    return s == psLocal ? viLocal : viGlobal;
}

} // namespace

std::string FloatToPrefText(double Value) {
    char buf[64];
    // Writes the shortest text that reads back as the same double, with a point in every locale:
    // 0.1 gives "0.1". That form stays far below 64 characters, so the buffer cannot run out.
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

double PrefTextToFloat(std::string_view Text) {
    std::string t = vcl::Trim(Text);
    std::string_view v = t;
    // from_chars accepts a minus but no plus, so the plus is taken off here.
    if (!v.empty() && v[0] == '+') v.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec == std::errc::result_out_of_range) return 0;
    // Text after the number is ignored, so "2.5abc" gives 2.5. Text without a number gives 0, as
    // does one outside the double range.
    return r.ec == std::errc() ? d : 0;
}

// Skips leading blanks and control characters, takes one sign, then reads digits up to the first
// other character: " -12x" gives -12 and "abc" gives 0.
int32_t PrefTextToInteger(std::string_view Text) {
    size_t i = 0;
    while (i < Text.size() && uint8_t(Text[i]) <= ' ') ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
    int64_t v = 0;
    // Capping at 2^32 in each step keeps the int64 from overflowing on long input while staying
    // beyond both int32 limits. "99999999999" stops at 4294967296 and is then clamped to
    // 2147483647.
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (Text[i] - '0'), int64_t(1) << 32);
    if (negative) v = -v;
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// ---- TDVPreferenceChangeLink

TDVPreferenceChangeLink::~TDVPreferenceChangeLink() {
    while (!FNodes.empty()) FNodes.back()->UnRegisterChanges(this);
}

// Half of a registration: TDVPreferenceNode::RegisterChanges calls this after entering the link on
// its own side. Calling it alone would leave the link without notifications.
void TDVPreferenceChangeLink::AddNode(TDVPreferenceNode* Node) {
    if (std::find(FNodes.begin(), FNodes.end(), Node) == FNodes.end()) FNodes.push_back(Node);
}

// Changes the link's list and not the node's FLinks, which lets the node's destructor call it
// while looping over FLinks.
void TDVPreferenceChangeLink::RemoveNode(TDVPreferenceNode* Node) {
    FNodes.erase(std::remove(FNodes.begin(), FNodes.end(), Node), FNodes.end());
}

void TDVPreferenceChangeLink::ValueChanged(TDVPreferenceNode* Node, TDVValueIndex Index) {
    // While a handler of this link runs, further notifications to it are dropped, whichever node
    // they come from. A handler can thus set a value without calling itself again; other links are
    // still told.
    if (FBusy) return;
    const TEvent* e = nullptr;
    switch (Index) {
    case viDefault:
        e = &OnDefaultChange;
        break;
    case viGlobal:
        e = &OnGlobalChange;
        break;
    case viLocal:
        e = &OnLocalChange;
        break;
    case viValue:
        e = &OnChange;
        break;
    }
    if (!e || !*e) return;
    // The destructor resets the flag even when the handler throws; otherwise the link would stay
    // silent from then on.
    struct TBusy {
        bool& F;
        explicit TBusy(bool& f) : F(f) { F = true; }
        ~TBusy() { F = false; }
    } busy(FBusy);
    (*e)(this, Node);
}

// ---- TDVPreferenceNode

TDVPreferenceNode::TDVPreferenceNode() = default;

TDVPreferenceNode::TDVPreferenceNode(std::string_view Name, TDVPreferenceScopes Flags,
                                     TDVPreferenceType ValueType)
    : FName(Name), FValueType(ValueType), FFlags(Flags) {}

// Leaves the parent's list first, so the parent holds no pointer to a dying node, then tells the
// links to forget it, then deletes the children.
TDVPreferenceNode::~TDVPreferenceNode() {
    if (FParent) FParent->RemoveNode(this);
    for (TDVPreferenceChangeLink* l : FLinks) l->RemoveNode(this);
    FLinks.clear();
    Clear();
}

void TDVPreferenceNode::Error(std::string_view Msg) const {
    throw EDVPreferencesException(std::string(Msg));
}

TDVPreferenceNode* TDVPreferenceNode::Add(std::string_view Name, TDVPreferenceScopes Flags) {
    return Add(Name, pvtNone, Flags);
}

TDVPreferenceNode* TDVPreferenceNode::Add(std::string_view Name, TDVPreferenceType ValueType,
                                          TDVPreferenceScopes Flags) {
    // A name that is already there is reused: its children and set values stay, the flags are
    // replaced and the values are converted to the new type. That conversion throws when a value
    // does not fit.
    if (TDVPreferenceNode* n = FChildren.Find(Name)) {
        n->SetValueType(ValueType);
        n->SetFlags(Flags);
        return n;
    }
    auto* n = new TDVPreferenceNode(Name, Flags, ValueType);
    // From here the parent owns the node and deletes it in Clear.
    AddNode(n);
    return n;
}

namespace {
// Add, then the default through the typed setter.
template <typename T, typename Setter>
TDVPreferenceNode* AddWithDefault(TDVPreferenceNode& parent, std::string_view name,
                                  TDVPreferenceType type, TDVPreferenceScopes flags, T value,
                                  Setter set) {
    // For an existing node this replaces the default but keeps local and global values, so
    // registering a setting again does not undo what the user has set.
    TDVPreferenceNode* n = parent.Add(name, type, flags);
    (n->*set)(viDefault, value);
    return n;
}
} // namespace

TDVPreferenceNode* TDVPreferenceNode::AddBoolean(std::string_view Name, bool Default,
                                                 TDVPreferenceScopes Flags) {
    return AddWithDefault(*this, Name, pvtBoolean, Flags, Default,
                          &TDVPreferenceNode::SetAsBoolean);
}

TDVPreferenceNode* TDVPreferenceNode::AddInteger(std::string_view Name, int32_t Default,
                                                 TDVPreferenceScopes Flags) {
    return AddWithDefault(*this, Name, pvtInteger, Flags, Default,
                          &TDVPreferenceNode::SetAsInteger);
}

TDVPreferenceNode* TDVPreferenceNode::AddString(std::string_view Name, std::string_view Default,
                                                TDVPreferenceScopes Flags) {
    return AddWithDefault(*this, Name, pvtString, Flags, Default, &TDVPreferenceNode::SetAsString);
}

TDVPreferenceNode* TDVPreferenceNode::AddFloat(std::string_view Name, double Default,
                                               TDVPreferenceScopes Flags) {
    return AddWithDefault(*this, Name, pvtFloat, Flags, Default, &TDVPreferenceNode::SetAsFloat);
}

TDVPreferenceNode* TDVPreferenceNode::AddBinary(std::string_view Name, const void* Buffer,
                                                size_t Size, TDVPreferenceScopes Flags) {
    // The buffer is copied into the default slot. A null buffer gives a default of zero bytes,
    // which still counts as a default when the node is read.
    TDVPreferenceNode* n = Add(Name, pvtBinary, Flags);
    n->SetDefaultAsBinary(Buffer, Size);
    return n;
}

TDVPreferenceNode* TDVPreferenceNode::AddUnknown(std::string_view Name, const void* Buffer,
                                                 size_t Size, TDVPreferenceScopes Flags) {
    TDVPreferenceNode* n = Add(Name, pvtUnknown, Flags);
    n->SetDefaultAsBinary(Buffer, Size);
    return n;
}

void TDVPreferenceNode::AddNode(TDVPreferenceNode* Child) {
    FChildren.Add(Child->Name(), Child);
    if (Child->FParent) Child->FParent->RemoveNode(Child);
    // Set last, because RemoveNode on the old parent clears FParent.
    Child->FParent = this;
}

// Detaches without deleting, so the caller then owns the child. Both the destructor and AddNode
// rely on this.
void TDVPreferenceNode::RemoveNode(TDVPreferenceNode* Child) {
    int i = FChildren.IndexOfNode(Child);
    if (i >= 0) FChildren.Delete(i);
    if (Child->FParent == this) Child->FParent = nullptr;
}

void TDVPreferenceNode::Delete(std::string_view Name) {
    TDVPreferenceNode* n = FChildren.Find(Name);
    if (!n) Error(vcl::Format("Node \"%s\" nicht gefunden", Name));
    delete n; // takes itself out of the list
}

void TDVPreferenceNode::Clear() {
    while (FChildren.Count() > 0) delete FChildren.Nodes(FChildren.Count() - 1);
    // The loop above ends because each child's destructor takes it out of FChildren; deleting from
    // the back leaves the positions of the remaining nodes alone.
    FChildren.Clear();
}

// Walks down one name per dot: "A.B.C" looks up A here, B in A and C in B. The first missing name
// ends the search with null.
TDVPreferenceNode* TDVPreferenceNode::Find(std::string_view Path) const {
    const TDVPreferenceNode* n = this;
    for (;;) {
        size_t dot = Path.find('.');
        TDVPreferenceNode* c = n->FChildren.Find(Path.substr(0, dot));
        if (!c || dot == std::string_view::npos) return c;
        n = c;
        Path.remove_prefix(dot + 1);
    }
}

// For callers that rely on the node being there: it throws where Find returns null.
TDVPreferenceNode& TDVPreferenceNode::GetNode(std::string_view Path) const {
    TDVPreferenceNode* n = Find(Path);
    if (!n) Error(vcl::Format("Node \"%s\" nicht gefunden", Path));
    return *n;
}

std::string TDVPreferenceNode::Path() const {
    std::string p;
    // Stops at the node without a parent, so the root's name is left out and the root's own path
    // is empty. Names are joined with backslashes, while Find splits at dots.
    for (const TDVPreferenceNode* n = this; n && n->FParent; n = n->FParent)
        p = p.empty() ? n->FName : n->FName + "\\" + p;
    return p;
}

void TDVPreferenceNode::RegisterChanges(TDVPreferenceChangeLink* Link) {
    // A null or already registered link is ignored, so a link is told once per change however
    // often it registers.
    if (!Link || std::find(FLinks.begin(), FLinks.end(), Link) != FLinks.end()) return;
    FLinks.push_back(Link);
    Link->AddNode(this);
}

void TDVPreferenceNode::UnRegisterChanges(TDVPreferenceChangeLink* Link) {
    // Both sides drop each other. The link's destructor loops until its node list is empty and
    // depends on this.
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
    if (Link) Link->RemoveNode(this);
}

bool TDVPreferenceNode::IsStored() const {
    // Empty flags count as local. A node with both scopes is judged by its local value alone.
    if (FFlags.Empty() || FFlags.Contains(psLocal)) return FLocalStored;
    if (FFlags.Contains(psGlobal)) return FGlobalStored;
    return false;
}

// ---- values

bool TDVPreferenceNode::HasScope(TDVPreferenceScope s) const {
    return s == psLocal ? FFlags.Empty() || FFlags.Contains(psLocal) : FFlags.Contains(psGlobal);
}

void TDVPreferenceNode::CheckLocal() const {
    if (!HasScope(psLocal)) Error(vcl::Format("Value ist keine Local Value (%s)", FName));
}

void TDVPreferenceNode::CheckGlobal() const {
    if (!HasScope(psGlobal)) Error(vcl::Format("Value ist keine Global Value (%s)", FName));
}

bool TDVPreferenceNode::ReadsGlobal() const {
    // True for a node with global scope alone, and for one with both scopes as long as no local
    // value is set. A local value thus hides the global one.
    return (!FFlags.Empty() && !FFlags.Contains(psLocal)) || (FFlags.Contains(psGlobal) && !FLocal);
}

// Finds the bytes a getter reads. An unset slot falls through to the default, and without a
// default the call throws. With both scopes, a default of 1, a global 2 and no local value,
// viValue gives 2; once a local 3 is set it gives 3.
const TBytes& TDVPreferenceNode::SlotBytes(TDVValueIndex Index) const {
    switch (Index) {
    case viValue:
        return SlotBytes(ReadsGlobal() ? viGlobal : viLocal);
    case viGlobal:
        CheckGlobal();
        if (FGlobal) return *FGlobal;
        break;
    case viLocal:
        CheckLocal();
        if (FLocal) return *FLocal;
        break;
    case viDefault:
        break;
    default:
        Error("Falscher Value Index angegeben");
    }
    if (!FDefault) Error(vcl::Format("Kein Default Wert definiert (%s)", FName));
    return *FDefault;
}

namespace {
void CheckIndex(const TDVPreferenceNode& n, TDVValueIndex Index) {
    if (Index > viValue) n.Error("Falscher Value Index angegeben");
}
} // namespace

bool TDVPreferenceNode::GetAsBoolean(TDVValueIndex Index) const {
    CheckIndex(*this, Index);
    // Tested before the slot is looked up, so an untyped node reports the bad cast and not a
    // missing default.
    if (FValueType == pvtNone || FValueType == pvtUnknown) BadCast();
    return AsBoolean(FValueType, SlotBytes(Index));
}

int32_t TDVPreferenceNode::GetAsInteger(TDVValueIndex Index) const {
    CheckIndex(*this, Index);
    if (FValueType == pvtNone || FValueType == pvtUnknown) BadCast();
    return AsInteger(FValueType, SlotBytes(Index));
}

std::string TDVPreferenceNode::GetAsString(TDVValueIndex Index) const {
    CheckIndex(*this, Index);
    // Returns before SlotBytes, which would throw for a node without a default.
    if (FValueType == pvtNone) return std::string();
    if (FValueType == pvtUnknown) BadCast();
    return AsString(FValueType, SlotBytes(Index));
}

double TDVPreferenceNode::GetAsFloat(TDVValueIndex Index) const {
    CheckIndex(*this, Index);
    if (FValueType == pvtNone || FValueType == pvtUnknown) BadCast();
    return AsFloat(FValueType, SlotBytes(Index));
}

void TDVPreferenceNode::SetAsBoolean(TDVValueIndex Index, bool Value) {
    CheckIndex(*this, Index);
    SetData(Index, FromBoolean(FValueType, Value));
}

void TDVPreferenceNode::SetAsInteger(TDVValueIndex Index, int32_t Value) {
    CheckIndex(*this, Index);
    SetData(Index, FromInteger(FValueType, Value));
}

void TDVPreferenceNode::SetAsString(TDVValueIndex Index, std::string_view Value) {
    CheckIndex(*this, Index);
    // The text is converted before SetData runs, so a failed conversion leaves the slot as it was.
    SetData(Index, FromString(FValueType, Value));
}

void TDVPreferenceNode::SetAsFloat(TDVValueIndex Index, double Value) {
    CheckIndex(*this, Index);
    SetData(Index, FromFloat(FValueType, Value));
}

void TDVPreferenceNode::SetData(TDVValueIndex Index, const TBytes& b) {
    switch (Index) {
    case viDefault:
        SetDefaultData(b.data(), b.size());
        break;
    case viGlobal:
        SetGlobalData(b.data(), b.size());
        break;
    case viLocal:
        SetLocalData(b.data(), b.size());
        break;
    case viValue:
        SetValueData(b.data(), b.size());
        break;
    }
}

// Returns the number of bytes copied, or with a null buffer the full size, so a caller can ask for
// the size, allocate and call again. A buffer that is too small gets the first Size bytes, and an
// unset slot gives 0.
size_t TDVPreferenceNode::CopyOut(const std::optional<TBytes>& Slot, void* Buffer, size_t Size) {
    if (!Slot) return 0;
    if (!Buffer) return Slot->size();
    size_t n = std::min(Size, Slot->size());
    if (n) std::memcpy(Buffer, Slot->data(), n);
    return n;
}

size_t TDVPreferenceNode::GetDefaultData(void* Buffer, size_t Size) const {
    return CopyOut(FDefault, Buffer, Size);
}

size_t TDVPreferenceNode::GetGlobalData(void* Buffer, size_t Size) const {
    CheckGlobal();
    // An unset slot hands out the default's bytes, as the typed getters do.
    return CopyOut(FGlobal ? FGlobal : FDefault, Buffer, Size);
}

size_t TDVPreferenceNode::GetLocalData(void* Buffer, size_t Size) const {
    CheckLocal();
    return CopyOut(FLocal ? FLocal : FDefault, Buffer, Size);
}

size_t TDVPreferenceNode::GetValueData(void* Buffer, size_t Size) const {
    // Goes through SlotBytes, so a node with neither value nor default throws here, while the
    // other three return 0.
    return CopyOut(SlotBytes(viValue), Buffer, Size);
}

void TDVPreferenceNode::SetSlot(std::optional<TBytes>& Slot, TDVValueIndex Index,
                                const void* Buffer, size_t Size) {
    // While FUpdateCount is above zero, writes are dropped, not queued.
    if (FUpdateCount > 0) return;
    const auto* p = static_cast<const uint8_t*>(Buffer);
    if (!p) Size = 0;
    // Writing the same bytes again neither marks the node as changed nor tells the links. Defaults
    // are exempt from the comparison and notify each time.
    if (Index != viDefault && Slot && Slot->size() == Size &&
        (Size == 0 || std::memcmp(Slot->data(), p, Size) == 0))
        return;
    Slot.emplace(p, p + Size);
    ValueChanged(Index);
}

void TDVPreferenceNode::SetDefaultData(const void* Buffer, size_t Size) {
    SetSlot(FDefault, viDefault, Buffer, Size);
}

void TDVPreferenceNode::SetGlobalData(const void* Buffer, size_t Size) {
    // Tested before the scope check, so a write that is dropped anyway does not throw for a
    // missing scope.
    if (FUpdateCount > 0) return;
    CheckGlobal();
    SetSlot(FGlobal, viGlobal, Buffer, Size);
}

void TDVPreferenceNode::SetLocalData(const void* Buffer, size_t Size) {
    if (FUpdateCount > 0) return;
    CheckLocal();
    SetSlot(FLocal, viLocal, Buffer, Size);
}

void TDVPreferenceNode::SetValueData(const void* Buffer, size_t Size) {
    if (FUpdateCount > 0) return;
    // A node with both scopes is written locally; the global value stays and is hidden from then
    // on.
    if (HasScope(psLocal))
        SetLocalData(Buffer, Size);
    else
        SetGlobalData(Buffer, Size);
    // A second notification besides the slot's own, and it also goes out when the slot already
    // held the same bytes.
    ValueChanged(viValue);
}

void TDVPreferenceNode::SetChangedFlag(TDVPreferenceScope s) {
    // Marks the ancestors too, because Write skips an unmarked node together with everything below
    // it.
    for (TDVPreferenceNode* n = this; n; n = n->FParent)
        (s == psLocal ? n->FLocalChanged : n->FGlobalChanged) = true;
}

void TDVPreferenceNode::ValueChanged(TDVValueIndex Index) {
    if (Index == viGlobal) {
        FGlobalStored = false;
        SetChangedFlag(psGlobal);
    } else if (Index == viLocal) {
        // The value now differs from storage. This is set before the links are told, so a handler
        // that asks IsStored gets the new state.
        FLocalStored = false;
        SetChangedFlag(psLocal);
    }
    // A handler may detach links (its own or others): ask only those still here.
    std::vector<TDVPreferenceChangeLink*> links = FLinks;
    for (TDVPreferenceChangeLink* l : links)
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end())
            l->ValueChanged(this, Index);
}

void TDVPreferenceNode::SetValueType(TDVPreferenceType NewType) {
    if (NewType == FValueType) return;
    if (!ConvertsValues(NewType)) {
        // The bytes stay as they are and are read under the new type from now on.
        FValueType = NewType;
        return;
    }
    // The three values are converted before anything is changed, so a conversion that throws
    // leaves the node with its old type and bytes.
    std::optional<TBytes> d, l, g;
    if (FDefault) d = Convert(FValueType, *FDefault, NewType);
    if (FLocal) l = Convert(FValueType, *FLocal, NewType);
    if (FGlobal) g = Convert(FValueType, *FGlobal, NewType);
    // Switched before the slots are written, because SetSlot calls handlers that may read the new
    // bytes through the typed getters.
    FValueType = NewType;
    if (d) SetSlot(FDefault, viDefault, d->data(), d->size());
    if (l) SetSlot(FLocal, viLocal, l->data(), l->size());
    if (g) SetSlot(FGlobal, viGlobal, g->data(), g->size());
}

// ---- string lists

void TDVPreferenceNode::WriteStrings(std::string_view Name, const vcl::TStrings& Strings) {
    // Removes the old list with its items; otherwise a shorter list would leave old entries
    // behind.
    if (FChildren.Find(Name)) Delete(Name);
    TDVPreferenceNode* list = AddString(Name, "", FFlags);
    // The strings "x" and "y" become Count = 2, "0" = "x" and "1" = "y". The default of -1 makes
    // ReadStrings add nothing when no count was stored.
    list->AddInteger("Count", -1, FFlags)->SetAsInteger(viValue, Strings.Count());
    for (int i = 0; i < Strings.Count(); ++i)
        list->AddString(vcl::IntToStr(i), "", FFlags)->SetAsString(viValue, Strings.Get(i));
}

// Appends to Strings without clearing it, and skips numbers that have no node. A list that was not
// registered or read leaves Strings unchanged.
void TDVPreferenceNode::ReadStrings(std::string_view Name, vcl::TStrings& Strings) const {
    TDVPreferenceNode* list = FChildren.Find(Name);
    TDVPreferenceNode* count = list ? list->FChildren.Find("Count") : nullptr;
    if (!count) return;
    int n = count->GetAsInteger(viValue);
    for (int i = 0; i < n; ++i)
        if (TDVPreferenceNode* item = list->FChildren.Find(vcl::IntToStr(i)))
            Strings.Add(item->GetAsString(viValue));
}

// ---- storage

void TDVPreferenceNode::Write(TDVPreferencesWriter* Writer, TDVPreferenceScope Scope, bool Force) {
    if (!Writer) Error("Kein Writer definiert");
    bool changed = Scope == psLocal ? FLocalChanged : FGlobalChanged;
    if (!Force && !changed) return;
    bool childScope = false;
    // A key is made when a direct child has the scope, or under Force, so a scope that no child
    // uses leaves no empty key.
    for (int i = 0; i < Count() && !childScope; ++i) childScope = Items(i)->HasScope(Scope);
    if (HasChildren() && (childScope || Force)) {
        bool key = !FName.empty();
        if (key) Writer->CreateKey(FName);
        try {
            for (int i = 0; i < Count(); ++i) Items(i)->Write(Writer, Scope, Force);
        } catch (...) {
            // Closed on failure too, so the writer is back at the key where the caller left it.
            if (key) Writer->CloseKey();
            throw;
        }
        if (key) Writer->CloseKey();
    }
    const std::optional<TBytes>& slot = Scope == psLocal ? FLocal : FGlobal;
    // A normal write stores values that were set, not defaults. Force also writes a named node
    // that has just a default, since the getters fall back to it. The value goes into the parent's
    // key, beside the key of the same name that holds the children.
    bool own =
        (HasScope(Scope) && slot) || (Force && !FName.empty() && (FDefault || FLocal || FGlobal));
    if (own) WriteOwnValue(Writer, Scope);
}

void TDVPreferenceNode::WriteOwnValue(TDVPreferencesWriter* Writer, TDVPreferenceScope Scope) {
    TDVValueIndex vi = IndexOfScope(Scope);
    try {
        switch (FValueType) {
        case pvtInteger:
            Writer->WriteInteger(FName, GetAsInteger(vi));
            break;
        case pvtBoolean:
            Writer->WriteBoolean(FName, GetAsBoolean(vi));
            break;
        case pvtString:
            Writer->WriteString(FName, GetAsString(vi));
            break;
        case pvtFloat:
            Writer->WriteFloat(FName, GetAsFloat(vi));
            break;
        case pvtBinary: {
            const TBytes& b = SlotBytes(vi);
            Writer->WriteBinary(FName, b.data(), b.size());
            break;
        }
        case pvtNone:
            break;
        case pvtUnknown:
            BadCast();
        }
    } catch (const vcl::Exception& e) {
        // One value the tree cannot write must not keep the others from storage.
        vcl::OutputDebugString(
            vcl::Format("Warnung: Einstellung \"%s\" nicht gespeichert: %s", Path(), e.Message()));
        // Leaves before the flags are updated, so the value still counts as changed and not
        // stored.
        return;
    }
    if (Scope == psLocal) {
        FLocalChanged = false;
        FLocalStored = true;
    } else {
        FGlobalChanged = false;
        FGlobalStored = true;
    }
}

void TDVPreferenceNode::Read(TDVPreferencesReader* Reader, TDVPreferenceScope Scope) {
    if (!Reader) Error("Kein Reader definiert");
    bool key = !FName.empty();
    // A node without a name has no key of its own and reads from the key that is already open.
    if (!key || Reader->KeyExists(FName)) {
        if (key) Reader->OpenKey(FName);
        try {
            vcl::TStringList names;
            Reader->ValueNames(names);
            for (int i = 0; i < names.Count(); ++i) {
                std::string name = names.Get(i);
                // Find takes a dot as a path separator, so a node with such a name could not be
                // reached.
                if (name.find('.') != std::string::npos) continue;
                TDVPreferenceNode* child = FChildren.Find(name);
                if (!child) {
                    // A stored value that nobody registered gets a node of its stored type with an
                    // empty default, so it is kept in the tree and can be written again.
                    switch (Reader->ValueType(name)) {
                    case pvtInteger:
                        child = AddInteger(name, 0, {});
                        break;
                    case pvtBoolean:
                        child = AddBoolean(name, false, {});
                        break;
                    case pvtString:
                        child = AddString(name, "", {});
                        break;
                    case pvtBinary:
                        child = AddBinary(name, nullptr, 0, {});
                        break;
                    case pvtFloat:
                        child = AddFloat(name, 0, {});
                        break;
                    case pvtNone:
                        child = Add(name, pvtNone, {});
                        break;
                    default:
                        child = AddUnknown(name, nullptr, 0, {});
                        break;
                    }
                    // Limits the new node to the scope it was found in, so it is later written
                    // back there and not to the other one.
                    child->SetFlags(TDVPreferenceScopes{Scope});
                }
                child->Read(Reader, Scope);
            }
        } catch (...) {
            if (key) Reader->CloseKey();
            throw;
        }
        if (key) Reader->CloseKey();
    }
    // Read after the children and after their key is closed. Setting a value marks the node and
    // its ancestors as changed; clearing the flag at this point also removes the marks the
    // children have just left here.
    if (HasScope(Scope) && Reader->ValueExists(FName) && ReadOwnValue(Reader, Scope)) {
        if (Scope == psLocal) {
            FLocalChanged = false;
            FLocalStored = true;
        } else {
            FGlobalChanged = false;
            FGlobalStored = true;
        }
    }
}

bool TDVPreferenceNode::ReadOwnValue(TDVPreferencesReader* Reader, TDVPreferenceScope Scope) {
    TDVValueIndex vi = IndexOfScope(Scope);
    try {
        TDVPreferenceType t = Reader->ValueType(FName);
        if (t > pvtFloat) BadCast();
        // The stored type picks the setter, and the setter converts to the node's type: a stored
        // text "12" read into an integer node becomes 12.
        switch (t) {
        case pvtInteger:
            SetAsInteger(vi, Reader->ReadInteger(FName));
            break;
        case pvtBoolean:
            SetAsBoolean(vi, Reader->ReadBoolean(FName));
            break;
        case pvtString:
            SetAsString(vi, Reader->ReadString(FName));
            break;
        case pvtFloat:
            SetAsFloat(vi, Reader->ReadFloat(FName));
            break;
        default: {
            // The first call, with a null buffer, asks for the size. The second fills the buffer,
            // and the resize trims it to the number of bytes delivered.
            TBytes b(Reader->ReadBinary(FName, nullptr, 0));
            b.resize(b.empty() ? 0 : Reader->ReadBinary(FName, b.data(), b.size()));
            if (Scope == psLocal)
                SetLocalData(b.data(), b.size());
            else
                SetGlobalData(b.data(), b.size());
        }
        }
    } catch (const vcl::Exception& e) {
        // A stored value that does not fit its node leaves the default in force;
        // the rest of the tree is still read.
        vcl::OutputDebugString(
            vcl::Format("Warnung: Einstellung \"%s\" nicht gelesen, die Vorgabe bleibt: %s", Path(),
                        e.Message()));
        return false;
    }
    return true;
}

// Registers a table of settings below one container. The rows are local whatever the container's
// flags are, and running it again reuses the existing nodes.
TDVPreferenceNode* RegisterPreferenceRows(TDVPreferenceNode& Root, std::string_view Name,
                                          TDVPreferenceType ContainerType,
                                          TDVPreferenceScopes ContainerFlags,
                                          const TDVPreferenceDef* Rows, size_t Count) {
    TDVPreferenceNode* c = Root.Add(Name, ContainerType, ContainerFlags);
    for (size_t i = 0; i < Count; ++i) {
        const TDVPreferenceDef& r = Rows[i];
        switch (r.Type) {
        case pvtInteger:
            c->AddInteger(r.Name, r.Int, psLocalOnly);
            break;
        case pvtBoolean:
            c->AddBoolean(r.Name, r.Int != 0, psLocalOnly);
            break;
        case pvtString:
            c->AddString(r.Name, r.Text ? r.Text : "", psLocalOnly);
            break;
        case pvtFloat:
            // The Int column also serves as the default for floats, and as nonzero for true in
            // boolean rows, so a table can give whole-number float defaults.
            c->AddFloat(r.Name, r.Int, psLocalOnly);
            break;
        case pvtBinary:
        case pvtUnknown:
        case pvtNone:
            // These rows get no default, so reading bytes from such a node throws until a value is
            // set.
            c->Add(r.Name, r.Type, psLocalOnly);
            break;
        }
    }
    return c;
}

// ---- the root, the dialog and its frames

TDVPreferences::TDVPreferences() {
    CreateNamed("preferences");
}

void TDVPreferences::CreateNamed(std::string_view Name) {
    // The root has a name, so Read and Write open a key of that name around the whole tree.
    SetName(Name);
    SetValueType(pvtString);
    SetFlags(psBoth);
}

namespace {
// Built on first use, so a dialog can be registered from another file's static initialisation.
TDVPreferencesDialogProc& DialogProc() {
    static TDVPreferencesDialogProc proc;
    return proc;
}
} // namespace

void RegisterPreferencesDialog(TDVPreferencesDialogProc Proc) {
    DialogProc() = std::move(Proc);
}

bool TDVPreferenceNode::ShowDialog() {
    // The dialog has to be registered through RegisterPreferencesDialog beforehand; without one
    // this throws.
    if (!DialogProc()) Error("Keine Preferences Dialog Klasse definiert");
    return DialogProc()(*this);
}

void TDVPreferenceNode::AddPreferencesFrame(std::string_view Category, vcl::TClass FrameClass) {
    PreferenceFramesList().Add(Category, FrameClass);
}

void TDVPreferenceFramesList::Add(std::string_view Category, vcl::TClass FrameClass) {
    // Finds the place by binary search, which needs the list sorted without regard to case;
    // inserting at that place keeps it so.
    auto it = std::lower_bound(
        FItems.begin(), FItems.end(), Category,
        [](const auto& e, std::string_view c) { return vcl::CompareText(e.first, c) < 0; });
    // The first frame registered for a category stays: after "Editor", a later "EDITOR" is
    // ignored.
    if (it != FItems.end() && vcl::SameText(it->first, Category)) return;
    FItems.insert(it, {std::string(Category), FrameClass});
}

TDVPreferenceFramesList& PreferenceFramesList() {
    static TDVPreferenceFramesList list;
    return list;
}

} // namespace dv
