/*
 * Reads and writes preference nodes as keys and values of the settings store through one registry
 * object per reader or writer. FPath holds the names from the root down to the key in use, and
 * each move up or down rebuilds an absolute path from it, since the registry object has just one
 * current key. Both constructors walk down to the base key through OpenBase; the named reads and
 * writes then act on the current key. Calls that enter a key must be paired with CloseKey, or
 * later names resolve at the wrong level.
 */
#include "dvvcl/DVRegPrefReadWrite.h"

#include <algorithm>
#include <cstring>

namespace dv {

namespace {

// The leading backslash makes the path count from the root key, not from the key now open:
// {"Software", "A"} gives "\Software\A", and an empty list gives "\", the root itself.
std::string JoinAbsolute(const std::vector<std::string>& path) {
    std::string p;
    for (const std::string& s : path) p += "\\" + s;
    return p.empty() ? "\\" : p;
}

// Opens the base keys one below the other; stops at the first one missing
// (the reader) or creates them (the writer).
void OpenBase(vcl::TRegistry& r, std::vector<std::string>& path, bool create,
              std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        std::vector<std::string> next = path;
        next.emplace_back(k);
        bool ok =
            create ? r.OpenKey(JoinAbsolute(next), true) : r.OpenKeyReadOnly(JoinAbsolute(next));
        if (!ok) break;
        // Taken over only after the open succeeded, so path names no key that failed to open.
        path = std::move(next);
    }
}

} // namespace

// ---- reader

TRegistryPrefReader::TRegistryPrefReader(std::string_view Product, std::string_view Company,
                                         std::string_view Version)
    : TDVPreferencesReader(Product, Company, Version) {
    OpenBase(FRegistry, FPath, false, {"Software", Company, Product, Version});
}

// Whatever is not 0 counts as true, so a stored 2 reads as true as well.
bool TRegistryPrefReader::ReadBoolean(std::string_view Name) {
    return FRegistry.ReadInteger(Name) != 0;
}

int32_t TRegistryPrefReader::ReadInteger(std::string_view Name) {
    return FRegistry.ReadInteger(Name);
}

std::string TRegistryPrefReader::ReadString(std::string_view Name) {
    return FRegistry.ReadString(Name);
}

// Works on a zeroed 8-byte copy: a shorter value is filled up with zero bytes, and bytes after the
// eighth are ignored.
double TRegistryPrefReader::ReadFloat(std::string_view Name) {
    std::vector<uint8_t> b = FRegistry.ReadBinaryData(Name);
    uint8_t raw[8] = {};
    std::memcpy(raw, b.data(), std::min<size_t>(8, b.size()));
    double d;
    std::memcpy(&d, raw, 8);
    return d;
}

// Delivers a value of whatever type as bytes. With Size 0 or no Buffer it returns the full length,
// so a caller can ask first and allocate; otherwise it copies at most Size bytes and returns how
// many. An unknown type yields 0.
size_t TRegistryPrefReader::ReadBinary(std::string_view Name, void* Buffer, size_t Size) {
    std::vector<uint8_t> b;
    switch (FRegistry.GetDataType(Name)) {
    case vcl::rdString:
    case vcl::rdExpandString: {
        std::string s = FRegistry.ReadString(Name);
        b.assign(s.begin(), s.end());
        // The terminating zero counts in the length: "abc" gives 4 bytes, and a Buffer of 3
        // receives the text without it.
        b.push_back(0);
        break;
    }
    case vcl::rdInteger: {
        auto u = uint32_t(FRegistry.ReadInteger(Name));
        // Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
        b = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        break;
    }
    case vcl::rdBinary:
        b = FRegistry.ReadBinaryData(Name);
        break;
    case vcl::rdUnknown:
        break;
    }
    if (Size == 0 || !Buffer) return b.size();
    size_t n = std::min(Size, b.size());
    if (n) std::memcpy(Buffer, b.data(), n);
    return n;
}

// FPath changes only on success, so a false result must not be followed by CloseKey, which would
// leave the parent instead.
bool TRegistryPrefReader::OpenKey(std::string_view Name) {
    std::vector<std::string> next = FPath;
    next.emplace_back(Name);
    if (!FRegistry.OpenKeyReadOnly(JoinAbsolute(next))) return false;
    FPath = std::move(next);
    return true;
}

void TRegistryPrefReader::CloseKey() {
    if (!FPath.empty()) FPath.pop_back();
    FRegistry.CloseKey();
    // Goes back to the parent by its full path; once FPath is empty no key is reopened, and the
    // queries below answer as if nothing existed.
    if (!FPath.empty()) FRegistry.OpenKeyReadOnly(JoinAbsolute(FPath));
}

bool TRegistryPrefReader::KeyExists(std::string_view Name) {
    return !FPath.empty() && FRegistry.KeyExists(Name);
}

bool TRegistryPrefReader::ValueExists(std::string_view Name) {
    return !FPath.empty() && FRegistry.ValueExists(Name);
}

void TRegistryPrefReader::ValueNames(vcl::TStrings& Strings) {
    Strings.Clear();
    if (FPath.empty()) return;
    vcl::TStringList values, keys;
    FRegistry.GetValueNames(values);
    FRegistry.GetKeyNames(keys);
    for (int i = 0; i < values.Count(); ++i)
        if (!values.Get(i).empty()) Strings.Add(values.Get(i));
    // A node with both a value and children appears in both lists but is reported once. Values "",
    // "A" and keys "A", "B" give A, B.
    for (int i = 0; i < keys.Count(); ++i)
        if (!keys.Get(i).empty() && Strings.IndexOf(keys.Get(i)) < 0) Strings.Add(keys.Get(i));
}

TDVPreferenceType TRegistryPrefReader::ValueType(std::string_view Name) {
    if (FPath.empty()) return pvtUnknown;
    switch (FRegistry.ValueExists(Name) ? FRegistry.GetDataType(Name) : vcl::rdUnknown) {
    case vcl::rdString:
    case vcl::rdExpandString:
        return pvtString;
    case vcl::rdInteger:
        return pvtInteger;
    case vcl::rdBinary:
        return pvtBinary;
    case vcl::rdUnknown:
        break;
    }
    // A value's own type takes precedence; a node that exists just as a key, having children but
    // no value, is reported as a string.
    return FRegistry.KeyExists(Name) ? pvtString : pvtUnknown;
}

// ---- writer

TRegistryPrefWriter::TRegistryPrefWriter(std::string_view Product, std::string_view Company,
                                         std::string_view Version)
    : TDVPreferencesWriter(Product, Company, Version) {
    OpenBase(FRegistry, FPath, true, {"Software", Company, Product, Version});
}

// The result of this last write is not reported here; a caller who needs it calls Flush before.
TRegistryPrefWriter::~TRegistryPrefWriter() {
    FRegistry.CloseKey();
}

int TRegistryPrefWriter::Flush() {
    FRegistry.CloseKey();
    // Fetched before the key is reopened, so it belongs to the write; reopening the same path lets
    // writing go on where it was.
    int e = FRegistry.LastError();
    FRegistry.OpenKey(JoinAbsolute(FPath), true);
    return e;
}

void TRegistryPrefWriter::WriteBoolean(std::string_view Name, bool Value) {
    FRegistry.WriteInteger(Name, Value ? 1 : 0);
}

void TRegistryPrefWriter::WriteInteger(std::string_view Name, int32_t Value) {
    FRegistry.WriteInteger(Name, Value);
}

void TRegistryPrefWriter::WriteString(std::string_view Name, std::string_view Value) {
    FRegistry.WriteString(Name, Value);
}

void TRegistryPrefWriter::WriteBinary(std::string_view Name, const void* Buffer, size_t Size) {
    FRegistry.WriteBinaryData(Name, Buffer, Size);
}

// Stores the double's bytes as they lie in memory, the form ReadFloat copies back.
void TRegistryPrefWriter::WriteFloat(std::string_view Name, double Value) {
    FRegistry.WriteBinaryData(Name, &Value, sizeof Value);
}

void TRegistryPrefWriter::CreateKey(std::string_view Name) {
    // FPath grows without a check of the result, so CloseKey is due after each call.
    FPath.emplace_back(Name);
    FRegistry.OpenKey(JoinAbsolute(FPath), true);
}

void TRegistryPrefWriter::CloseKey() {
    if (!FPath.empty()) FPath.pop_back();
    FRegistry.OpenKey(JoinAbsolute(FPath), true);
}

} // namespace dv
