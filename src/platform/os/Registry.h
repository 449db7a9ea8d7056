// The settings store standing in for the registry: per root (current user,
// classes root) a tree of keys with typed values (string, expandable string,
// 32-bit integer, binary), kept in a text file in the registry's export format:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\brennow\kestrix\0.23\preferences\MainForm]
//   "Left"=dword:0000000a
//   "Font"="Courier New"
//   "Data"=hex:01,ff
//   @="default value"
//
// Files: $KESTRIX_CONFIG_DIR/<root>.reg when set; else the current user's store
// in ${XDG_CONFIG_HOME:-~/.config}/kestrix/HKCU.reg and the classes root in
// ${XDG_DATA_HOME:-~/.local/share}/kestrix/HKCR.reg. Written through a
// temporary file in the same folder and a rename, owner-only (0600).
//
// Key and value names compare ignoring case and keep the case they were
// written with; value kinds are kept exactly. A file that cannot be read back
// is reported (OnRegistryProblem), renamed aside to "<file>.damaged-<n>" and
// replaced by an empty store: it is never silently lost.
#pragma once

#include "platform/core/Classes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

using HKEY = uint32_t;
enum : HKEY { HKEY_CLASSES_ROOT = 0x80000000, HKEY_CURRENT_USER = 0x80000001 };

enum TRegDataType : uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

VCL_DECLARE_EXCEPTION(ERegistryException, Exception);

// Where a root's file lives (see above).
std::string RegistryFileName(HKEY Root);
// Called with a German text when a store file was damaged or could not be
// written; the default writes it to the debug channel and stderr.
void SetRegistryProblemHandler(std::function<void(const std::string&)> handler);
// false when a root's store file exists but could not be read (or a damaged
// one could not be set aside): it is then never written.
bool RegistryReadable(HKEY Root);
// Forgets the loaded stores (tests change the folders between cases).
void ResetRegistryCache();
// Writes a root's store if it changed; 0 or the errno of the failure.
int FlushRegistry(HKEY Root);

class TRegistry : public TObject {
public:
    explicit TRegistry(HKEY Root = HKEY_CURRENT_USER);
    ~TRegistry() override; // closes the key (writing the store if it changed)

    HKEY RootKey() const { return FRoot; }
    void SetRootKey(HKEY r);
    // Paths use "\"; a leading "\" starts at the root, otherwise the path is
    // relative to the open key.
    bool OpenKey(std::string_view Key, bool CanCreate);
    bool OpenKeyReadOnly(std::string_view Key);
    bool CreateKey(std::string_view Key);
    // Deletes the key with all its subkeys; false when it does not exist.
    bool DeleteKey(std::string_view Key);
    bool KeyExists(std::string_view Key) const;
    // Writes the store when this object changed it; failures go to LastError.
    void CloseKey();
    const std::string& CurrentPath() const { return FCurrentPath; }
    bool HasCurrentKey() const { return FOpen; }

    bool ValueExists(std::string_view Name) const;
    void GetValueNames(TStrings& List) const;
    void GetKeyNames(TStrings& List) const;
    TRegDataType GetDataType(std::string_view Name) const;
    // Bytes of the value's data (strings with their terminating 0); -1 when missing.
    int GetDataSize(std::string_view Name) const;
    bool DeleteValue(std::string_view Name);

    // Readers raise ERegistryException "Ungültiger Datentyp für '%s'" when the
    // value has another kind; ReadString of a missing value gives "".
    std::string ReadString(std::string_view Name) const;
    int32_t ReadInteger(std::string_view Name) const;
    bool ReadBool(std::string_view Name) const { return ReadInteger(Name) != 0; }
    std::vector<uint8_t> ReadBinaryData(std::string_view Name) const;
    void WriteString(std::string_view Name, std::string_view Value);
    void WriteExpandString(std::string_view Name, std::string_view Value);
    void WriteInteger(std::string_view Name, int32_t Value);
    void WriteBool(std::string_view Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
    void WriteBinaryData(std::string_view Name, const void* Data, size_t Size);

    // errno of the last failed write of the store (0 = none).
    int LastError() const { return FLastError; }

private:
    HKEY FRoot;
    std::string FCurrentPath;
    bool FOpen = false;
    bool FReadOnly = false;
    bool FChanged = false;
    int FLastError = 0;
    void RequireOpen() const;
    void Changed();
};

// Sets the default value of Key (creating it) under Root and writes the store
// at once, as the desktop's set-value-of-key call does; 0 or errno.
int RegSetValue(HKEY Root, std::string_view Key, std::string_view Value);

// The store's text for a root, as it would be written.
std::string RegistryExportText(HKEY Root);

} // namespace vcl
