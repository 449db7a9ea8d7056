// The preference tree's reader and writer on the settings store (the
// stand-in for the registry), below the current user's
// Software\<Company>\<Product>\<Version>: one key per node with children, one
// value per node value. Integer and Boolean are kept as 32-bit integers
// (Boolean 0 or 1), String as a string value, Float and Binary as binary
// values (a float in 8 bytes), so a Boolean reads back as an integer and a
// float as raw bytes, both restored by the node's own type.
//
// The reader opens keys read-only and stays at the deepest base key that
// exists; the writer creates them. The store itself is written when the
// writer goes, through a temporary file and a rename, so a failed write
// leaves the old store whole (LastError tells).
#pragma once

#include "dvvcl/DVPreferences.h"
#include "platform/os/Registry.h"

#include <string>
#include <vector>

namespace dv {

class TRegistryPrefReader : public TDVPreferencesReader {
public:
    TRegistryPrefReader(std::string_view Product, std::string_view Company,
                        std::string_view Version);
    bool ReadBoolean(std::string_view Name) override;
    int32_t ReadInteger(std::string_view Name) override;
    std::string ReadString(std::string_view Name) override;
    double ReadFloat(std::string_view Name) override;
    size_t ReadBinary(std::string_view Name, void* Buffer, size_t Size) override;
    bool OpenKey(std::string_view Name) override;
    void CloseKey() override;
    bool KeyExists(std::string_view Name) override;
    bool ValueExists(std::string_view Name) override;
    void ValueNames(vcl::TStrings& Strings) override;
    TDVPreferenceType ValueType(std::string_view Name) override;
    // The key the reader is in.
    std::string CurrentPath() const { return FRegistry.CurrentPath(); }

private:
    vcl::TRegistry FRegistry{vcl::HKEY_CURRENT_USER};
    std::vector<std::string> FPath;
};

class TRegistryPrefWriter : public TDVPreferencesWriter {
public:
    TRegistryPrefWriter(std::string_view Product, std::string_view Company,
                        std::string_view Version);
    ~TRegistryPrefWriter() override; // writes the store
    void WriteBoolean(std::string_view Name, bool Value) override;
    void WriteInteger(std::string_view Name, int32_t Value) override;
    void WriteString(std::string_view Name, std::string_view Value) override;
    void WriteBinary(std::string_view Name, const void* Buffer, size_t Size) override;
    void WriteFloat(std::string_view Name, double Value) override;
    void CreateKey(std::string_view Name) override;
    void CloseKey() override;
    // Writes the store now; 0 or the errno of the failure (the old store stays).
    int Flush();

private:
    vcl::TRegistry FRegistry{vcl::HKEY_CURRENT_USER};
    std::vector<std::string> FPath;
};

} // namespace dv
