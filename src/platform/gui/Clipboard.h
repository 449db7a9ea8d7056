// The clipboard with registered formats. Text is cp1252 bytes (converted to
// and from Unicode at this boundary; characters without a cp1252 byte come
// back as '?'). A registered format is a named MIME type, so other programs
// of this platform can offer the editor's column markers too. Between Open
// and the matching Close (nested) the contents are collected and handed to
// the system once, so text and markers arrive together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

using TClipboardFormat = uint32_t;
enum : TClipboardFormat { CF_TEXT = 1 };

// Ids from 0xC000; the same name gives the same id.
TClipboardFormat RegisterClipboardFormat(std::string_view Name);
// The MIME type a format travels as.
std::string ClipboardFormatMime(TClipboardFormat Format);

class TClipboard {
public:
    void Open();
    void Close();
    // Empties the clipboard (inside Open: the collected contents).
    void Clear();
    bool HasFormat(TClipboardFormat Format) const;
    std::string AsText() const;
    void SetAsText(std::string_view Cp1252);
    // The text as UTF-8 bytes, unconverted (for documents shown as UTF-8).
    std::string AsUtf8Text() const;
    void SetAsUtf8Text(std::string_view Utf8);
    // Data of a registered format ("" / empty when absent).
    std::vector<uint8_t> GetAsHandle(TClipboardFormat Format) const;
    void SetAsHandle(TClipboardFormat Format, const std::vector<uint8_t>& Data);
    int OpenCount() const { return FOpen; }

private:
    void Commit();
    int FOpen = 0;
    bool FPending = false;
    bool FHasText = false;
    bool FTextUtf8 = false;
    std::string FText;
    std::vector<std::pair<TClipboardFormat, std::vector<uint8_t>>> FData;
};

TClipboard* Clipboard();

// Open/Close for a scope.
class TClipboardScope {
public:
    TClipboardScope() { Clipboard()->Open(); }
    ~TClipboardScope() { Clipboard()->Close(); }
    TClipboardScope(const TClipboardScope&) = delete;
    TClipboardScope& operator=(const TClipboardScope&) = delete;
};

} // namespace vcl
