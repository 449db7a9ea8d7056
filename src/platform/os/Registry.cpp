/*
 * Emulates registry roots as in-memory trees of keys and values, each loaded from a text file in
 * the export format on first use and rewritten whole when saved. Hive() loads and caches a tree,
 * and FindKey walks it from the root. TRegistry keeps only a path and walks it again on each
 * access, so objects on the same root see each other's unsaved changes. Its writes alter the tree
 * and mark it dirty; CloseKey, also run by the destructor and SetRootKey, puts it on disk.
 * RegSetValue saves at once.
 */
#include "Registry.h"

#include "OsPaths.h"
#include "platform/core/Debug.h"
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace vcl {

namespace {

// Kinds as the registry numbers them (the hex(n) of the export format).
enum : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };

// One value of a key. An empty Name is the key's default value, "@" in the file. Kind may also
// hold numbers outside the enum, up to 0xFFFF, read from hex(n). A REG_DWORD holds exactly four
// bytes, lowest first.
struct TValue {
    std::string Name;
    uint32_t Kind = REG_SZ;
    std::vector<uint8_t> Data; // strings without their terminating 0
};

// A key owns its subkeys, so erasing one from Subs frees the whole branch. The lower-case map
// index makes lookup ignore case, while Name keeps the spelling used at creation. Values stay in
// the order they were added.
struct TKey {
    std::string Name;
    std::map<std::string, std::unique_ptr<TKey>> Subs; // by lower-case name
    std::vector<TValue> Values;

    // The result points into the Values vector, so adding or erasing a value makes it invalid.
    TValue* FindValue(std::string_view n) {
        for (auto& v : Values)
            if (SameText(v.Name, n)) return &v;
        return nullptr;
    }
    // created is set to true for a new key but not reset otherwise, so one flag can be passed
    // along a whole path and tells at the end whether any step was new.
    TKey* Sub(std::string_view n, bool create, bool& created) {
        std::string k = LowerCase(n);
        auto it = Subs.find(k);
        if (it != Subs.end()) return it->second.get();
        if (!create) return nullptr;
        auto key = std::make_unique<TKey>();
        key->Name = n;
        created = true;
        return (Subs[k] = std::move(key)).get();
    }
};

// Dirty means the tree differs from the file; SaveHive clears it only on success, so a failed save
// can be tried again by a later flush.
struct THive {
    std::string File;
    TKey Root;
    bool Dirty = false;
    bool Frozen = false; // a damaged file could not be set aside: never overwrite it
};

std::map<HKEY, std::unique_ptr<THive>>& Hives() {
    static std::map<HKEY, std::unique_ptr<THive>> h;
    return h;
}

std::function<void(const std::string&)>& ProblemHandler() {
    static std::function<void(const std::string&)> h;
    return h;
}

// A handler that is set replaces both the debug output and stderr.
void Report(const std::string& text) {
    if (ProblemHandler()) {
        ProblemHandler()(text);
        return;
    }
    OutputDebugString(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

const char* RootName(HKEY r) {
    return r == HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

// Empty pieces are dropped: "\Software\\App\" gives "Software" and "App". An empty path gives an
// empty list, which FindKey takes as the root itself.
std::vector<std::string> SplitPath(std::string_view p) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('\\', i);
        if (j == std::string_view::npos) j = p.size();
        if (j > i) parts.emplace_back(p.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// ---- reading the export format

struct TParseError {
    int Line;
    std::string Reason;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Wants two digits per byte: "0a,1B," gives 0x0A and 0x1B, while "a,1b" fails because the comma is
// read as the second digit. Empty data is valid and gives no bytes, which is how an empty binary
// value is written.
bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& out) {
    out.clear();
    std::string t;
    for (char c : s)
        if (c != ' ' && c != '\t') t += c;
    if (t.empty()) return true;
    size_t i = 0;
    for (;;) {
        if (i + 2 > t.size()) return false;
        int a = HexDigit(t[i]), b = HexDigit(t[i + 1]);
        if (a < 0 || b < 0) return false;
        out.push_back(uint8_t(a * 16 + b));
        i += 2;
        if (i == t.size()) return true;
        if (t[i] != ',') return false;
        ++i;
        if (i == t.size()) return true; // a trailing comma is tolerated
    }
}

// Parses `"text"` with \\ and \" escapes, from s[i]; i ends after the quote.
bool ParseQuoted(std::string_view s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c == '\\') {
            if (i >= s.size()) return false;
            char e = s[i++];
            // Only the two escapes that Quote writes are known; any other makes the line invalid.
            if (e != '\\' && e != '"') return false;
            out += e;
        } else {
            out += c;
        }
    }
    return false;
}

// Fills hiveRoot line by line; key is the key that value lines currently belong to. The first bad
// line throws TParseError and may leave the tree half filled, so the caller has to discard it.
void Parse(const std::string& text, HKEY root, TKey& hiveRoot) {
    std::vector<std::string> lines;
    {
        std::string cur;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // getline leaves the carriage return of CRLF files; without this step it would hide a
            // trailing continuation backslash.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    size_t n = 0;
    while (n < lines.size() && Trim(lines[n]).empty()) ++n;
    if (n == lines.size()) return; // an empty file is an empty store
    std::string head = Trim(lines[n]);
    if (head != "REGEDIT4" && head != "Windows Registry Editor Version 5.00")
        throw TParseError{int(n + 1), "Kopfzeile fehlt"};
    TKey* key = nullptr;
    std::string rootPrefix = std::string(RootName(root));
    for (size_t i = n + 1; i < lines.size(); ++i) {
        // Taken before continuation lines are joined, so an error in long hex data names the line
        // where the value starts.
        int lineNo = int(i + 1);
        std::string line = lines[i];
        // Hex data continues on the next line after a trailing backslash.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               i + 1 < lines.size()) {
            line.pop_back();
            line += Trim(lines[++i]);
        }
        std::string t = TrimLeft(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            std::string body = TrimRight(t);
            if (body.back() != ']') throw TParseError{lineNo, "Schlüsselzeile ohne ]"};
            std::string path = body.substr(1, body.size() - 2);
            bool remove = !path.empty() && path[0] == '-';
            if (remove) path.erase(0, 1);
            std::vector<std::string> parts = SplitPath(path);
            // The root name is optional and not part of the tree: "[HKEY_CURRENT_USER\Software]"
            // and "[Software]" reach the same key in the user hive. Another root's name is an
            // error.
            if (!parts.empty() && StartsText("HKEY_", parts[0])) {
                if (!SameText(parts[0], rootPrefix))
                    throw TParseError{lineNo, "fremder Stammschlüssel " + parts[0]};
                parts.erase(parts.begin());
            }
            TKey* k = &hiveRoot;
            bool created = false;
            // "[-path]" deletes a branch. The walk does not create keys, so a missing parent
            // leaves the tree unchanged, and a path naming only the root deletes nothing. With key
            // reset, a value line directly after it is an error.
            if (remove) {
                TKey* parent = k;
                for (size_t p = 0; p + 1 < parts.size() && parent; ++p)
                    parent = parent->Sub(parts[p], false, created);
                if (parent && !parts.empty()) parent->Subs.erase(LowerCase(parts.back()));
                key = nullptr;
                continue;
            }
            for (const auto& p : parts) k = k->Sub(p, true, created);
            key = k;
            continue;
        }
        if (!key) throw TParseError{lineNo, "Wert außerhalb eines Schlüssels"};
        std::string name;
        size_t pos = 0;
        if (t[0] == '@') {
            pos = 1;
        } else if (!ParseQuoted(t, pos, name)) {
            throw TParseError{lineNo, "ungültiger Wertname"};
        }
        if (pos >= t.size() || t[pos] != '=') throw TParseError{lineNo, "= fehlt"};
        std::string data = TrimRight(t.substr(pos + 1));
        TValue v;
        v.Name = name;
        // "name"=- removes a value set earlier in the file; a name that is absent is no error.
        if (data == "-") {
            key->Values.erase(
                std::remove_if(key->Values.begin(), key->Values.end(),
                               [&](const TValue& x) { return SameText(x.Name, name); }),
                key->Values.end());
            continue;
        }
        if (!data.empty() && data[0] == '"') {
            size_t q = 0;
            std::string s;
            // q stands after the closing quote, so anything following the string is rejected.
            if (!ParseQuoted(data, q, s) || q != data.size())
                throw TParseError{lineNo, "ungültige Zeichenkette"};
            v.Kind = REG_SZ;
            v.Data.assign(s.begin(), s.end());
        } else if (StartsText("dword:", data)) {
            std::string h = data.substr(6);
            // Exactly eight hex digits fit 32 bits, so stoul below can neither fail nor overflow.
            // "dword:0000002a" becomes the bytes 2a 00 00 00.
            if (h.size() != 8 ||
                !std::all_of(h.begin(), h.end(), [](char c) { return HexDigit(c) >= 0; }))
                throw TParseError{lineNo, "ungültiger dword-Wert"};
            uint32_t x = uint32_t(std::stoul(h, nullptr, 16));
            v.Kind = REG_DWORD;
            v.Data = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
        } else if (StartsText("hex", data)) {
            size_t colon = data.find(':');
            if (colon == std::string::npos) throw TParseError{lineNo, "ungültiger hex-Wert"};
            // For "hex(2):61,00" the colon is at 6 and kind is "(2)"; the inner "2" is then read
            // as hexadecimal through the "$" prefix. Plain "hex:" leaves kind empty and means
            // binary.
            std::string kind = data.substr(3, colon - 3);
            if (kind.empty()) {
                v.Kind = REG_BINARY;
            } else {
                if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')')
                    throw TParseError{lineNo, "ungültige Wertart"};
                int64_t k = 0;
                if (!TryStrToInt("$" + kind.substr(1, kind.size() - 2), k) || k < 0 || k > 0xFFFF)
                    throw TParseError{lineNo, "ungültige Wertart"};
                v.Kind = uint32_t(k);
            }
            if (!ParseHexBytes(data.substr(colon + 1), v.Data))
                throw TParseError{lineNo, "ungültige hex-Daten"};
            // Strings are held without their terminator: 61,62,00 becomes "ab". Just one 0 is
            // removed because WriteKey adds one back, so a string that itself ends in 0 survives
            // the round trip.
            if ((v.Kind == REG_SZ || v.Kind == REG_EXPAND_SZ) && !v.Data.empty() &&
                v.Data.back() == 0)
                v.Data.pop_back();
            // ReadInteger indexes four bytes without checking the length, so a dword of another
            // size must not enter the tree.
            if (v.Kind == REG_DWORD && v.Data.size() != 4)
                throw TParseError{lineNo, "dword mit falscher Länge"};
        } else {
            throw TParseError{lineNo, "unbekannte Wertangabe"};
        }
        // For a repeated name the last line wins; the value keeps its earlier position but takes
        // the later spelling.
        if (TValue* old = key->FindValue(name))
            *old = std::move(v);
        else
            key->Values.push_back(std::move(v));
    }
}

// ---- writing the export format

std::string Quote(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') r += '\\';
        r += c;
    }
    return r + "\"";
}

// prefixLen is the width already used on the first line. Each byte with its comma takes three
// columns, so a continuation line starting at column 2 breaks after 25 bytes (2 + 75 = 77). Breaks
// come only after a comma with more bytes to follow, so the data cannot end in a continuation
// backslash.
void AppendHex(std::string& out, size_t prefixLen, const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    size_t col = prefixLen;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        col += 2;
        if (i + 1 < bytes.size()) {
            out += ',';
            ++col;
            if (col > 76) {
                out += "\\\n  ";
                col = 2;
            }
        }
    }
}

// Writes the key, then its subkeys recursively in lower-case name order. Keys without values still
// get their bracket line, so empty keys survive a reload.
void WriteKey(std::string& out, const TKey& k, const std::string& path) {
    out += "[" + path + "]\n";
    for (const TValue& v : k.Values) {
        std::string line = v.Name.empty() ? "@=" : Quote(v.Name) + "=";
        std::string text(v.Data.begin(), v.Data.end());
        // A line break or 0 byte cannot stand in a quoted line, so such strings go out as hex(1).
        // The explicit length 3 keeps the 0 in the search set, where a plain literal would end
        // before it.
        bool plain =
            v.Kind == REG_SZ && text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
        if (plain) {
            line += Quote(text);
        } else if (v.Kind == REG_DWORD && v.Data.size() == 4) {
            uint32_t x = uint32_t(v.Data[0]) | uint32_t(v.Data[1]) << 8 |
                         uint32_t(v.Data[2]) << 16 | uint32_t(v.Data[3]) << 24;
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", x);
            line += buf;
        } else {
            std::vector<uint8_t> bytes = v.Data;
            // The terminator dropped on reading is put back: "a", line feed, "b" is written as
            // hex(1):61,0a,62,00.
            if (v.Kind == REG_SZ || v.Kind == REG_EXPAND_SZ) bytes.push_back(0);
            line += v.Kind == REG_BINARY ? "hex:" : Format("hex(%x):", v.Kind);
            AppendHex(line, line.size(), bytes);
        }
        out += line + "\n";
    }
    out += "\n";
    for (const auto& [lower, sub] : k.Subs) WriteKey(out, *sub, path + "\\" + sub->Name);
}

std::string ExportText(HKEY root, const TKey& k) {
    std::string out = "REGEDIT4\n\n";
    WriteKey(out, k, RootName(root));
    return out;
}

// Returns 0 or an errno value. The text goes to a temporary file that replaces the old one by
// rename, so a failure before that leaves the previous file intact.
int SaveHive(HKEY root, THive& h) {
    if (h.Frozen) return EIO;
    std::string dir = ExtractFileDir(h.File);
    if (int e = MakeOwnerDirs(dir)) return e;
    // The temporary file lies in the same folder because rename cannot cross file systems. mkstemp
    // replaces the X characters in place, so tmpl then holds the real name.
    std::string tmpl = h.File + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return errno;
    std::string text = ExportText(root, h.Root);
    const char* p = text.data();
    size_t left = text.size();
    int err = 0;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        // write may take only part of the data; the loop goes on with the rest.
        p += w;
        left -= size_t(w);
    }
    if (!err && fchmod(fd, 0600) != 0) err = errno;
    // The contents must be on disk before the rename, or a crash could leave the final name
    // pointing to an incomplete file.
    if (!err && fsync(fd) != 0) err = errno;
    // The descriptor is closed on the error path too, but the first error is the one kept.
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && std::rename(tmpl.c_str(), h.File.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return err;
    }
    // The rename itself reaches the disk with the folder.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported: the new file is already in place under its name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    h.Dirty = false;
    return 0;
}

// Loads the hive on first use and returns the cached one afterwards. It returns a hive in every
// load outcome, empty if need be; callers learn of trouble through Report and Frozen. The
// reference holds until ResetRegistryCache.
THive& Hive(HKEY root) {
    auto& slot = Hives()[root];
    if (slot) return *slot;
    // The slot is filled before anything is reported, so a problem handler that reads the same
    // root gets this hive instead of starting a second load.
    slot = std::make_unique<THive>();
    THive& h = *slot;
    h.File = RegistryFileName(root);
    std::string text;
    int fd = ::open(h.File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return h; // no file yet: an empty store
        // There is a store we cannot read: never write over it.
        h.Frozen = true;
        Report(Format("Die Einstellungsdatei %s kann nicht gelesen werden (%s); Änderungen werden "
                      "nicht gespeichert.",
                      h.File, SysErrorMessage(errno)));
        return h;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may change errno before the message is built.
            int e = errno;
            ::close(fd);
            h.Frozen = true;
            Report(Format("Die Einstellungsdatei %s kann nicht gelesen werden (%s); Änderungen "
                          "werden nicht gespeichert.",
                          h.File, SysErrorMessage(e)));
            return h;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    try {
        Parse(text, root, h.Root);
    } catch (const TParseError& e) {
        // Drops what was read before the bad line, so that half a file is not taken for the
        // settings.
        h.Root = TKey{};
        std::string aside;
        for (int n = 1; n < 1000; ++n) {
            aside = h.File + ".damaged-" + std::to_string(n);
            // Looks for the first free name, .damaged-1, then .damaged-2 and so on. lstat makes a
            // dangling link count as taken.
            struct stat st;
            if (lstat(aside.c_str(), &st) != 0) break;
        }
        // Once the damaged file has moved away its old name is free, so this hive is not frozen
        // and later saves create a new file.
        if (std::rename(h.File.c_str(), aside.c_str()) == 0) {
            Report(
                Format("Die Einstellungsdatei %s ist beschädigt (Zeile %d: %s). Sie wurde als %s "
                       "beiseitegelegt; es wird mit leeren Einstellungen begonnen.",
                       h.File, e.Line, e.Reason, aside));
        } else {
            int err = errno;
            h.Frozen = true;
            Report(Format("Die Einstellungsdatei %s ist beschädigt (Zeile %d: %s) und konnte nicht "
                          "beiseitegelegt werden (%s); sie wird nicht überschrieben.",
                          h.File, e.Line, e.Reason, SysErrorMessage(err)));
        }
    }
    return h;
}

// An empty list yields the root. Null is returned only when create is false and a step is missing;
// created is then left untouched.
TKey* FindKey(HKEY root, const std::vector<std::string>& parts, bool create,
              bool* created = nullptr) {
    TKey* k = &Hive(root).Root;
    bool c = false;
    for (const auto& p : parts) {
        k = k->Sub(p, create, c);
        if (!k) return nullptr;
    }
    if (created) *created = c;
    return k;
}

} // namespace

// KESTRIX_CONFIG_DIR, if set and not empty, holds both files directly, without the "kestrix/"
// subfolder. Otherwise the classes root goes to the data folder and the user root to the config
// folder.
std::string RegistryFileName(HKEY Root) {
    std::string name = Root == HKEY_CLASSES_ROOT ? "HKCR.reg" : "HKCU.reg";
    if (const char* d = std::getenv("KESTRIX_CONFIG_DIR"); d && *d)
        return IncludeTrailingPathDelimiter(d) + name;
    std::string base = Root == HKEY_CLASSES_ROOT ? XdgDataHome() : XdgConfigHome();
    return IncludeTrailingPathDelimiter(base) + "kestrix/" + name;
}

// An empty function restores the default output. Problems found while loading are reported once,
// so a handler set after the first access misses them.
void SetRegistryProblemHandler(std::function<void(const std::string&)> handler) {
    ProblemHandler() = std::move(handler);
}

// Loads the hive if needed and may therefore report a problem. A missing file, or a damaged one
// that was set aside, still counts as readable.
bool RegistryReadable(HKEY Root) {
    return !Hive(Root).Frozen;
}

// Unsaved changes are lost, and the next access reads the files again. TRegistry objects hold
// paths rather than pointers and stay usable, but their open key may be gone after the reload.
void ResetRegistryCache() {
    Hives().clear();
}

// Does nothing for an unchanged hive. A changed but frozen one returns EIO.
int FlushRegistry(HKEY Root) {
    THive& h = Hive(Root);
    return h.Dirty ? SaveHive(Root, h) : 0;
}

std::string RegistryExportText(HKEY Root) {
    return ExportText(Root, Hive(Root).Root);
}

// Sets the default value of Key, creating missing keys on the way. The save covers the whole hive,
// so pending changes made through TRegistry objects on this root reach the disk as well.
int RegSetValue(HKEY Root, std::string_view Key, std::string_view Value) {
    TKey* k = FindKey(Root, SplitPath(Key), true);
    TValue v;
    v.Kind = REG_SZ;
    v.Data.assign(Value.begin(), Value.end());
    if (TValue* old = k->FindValue(""))
        *old = std::move(v);
    else
        k->Values.push_back(std::move(v));
    THive& h = Hive(Root);
    h.Dirty = true;
    return SaveHive(Root, h);
}

// ---- TRegistry

TRegistry::TRegistry(HKEY Root) : FRoot(Root) {}

TRegistry::~TRegistry() {
    CloseKey();
}

// Closing comes first because pending changes have to be flushed to the old root.
void TRegistry::SetRootKey(HKEY r) {
    CloseKey();
    FRoot = r;
}

namespace {
// A leading backslash makes key start at the root. With base "Software\App", "Recent" gives
// "Software\App\Recent", while "\Other" gives "Other". The result has no leading or doubled
// backslashes.
std::string JoinPath(const std::string& base, std::string_view key, bool& absolute) {
    absolute = !key.empty() && key[0] == '\\';
    std::vector<std::string> parts = absolute ? std::vector<std::string>{} : SplitPath(base);
    for (auto& p : SplitPath(key)) parts.push_back(p);
    std::string r;
    for (size_t i = 0; i < parts.size(); ++i) r += (i ? "\\" : "") + parts[i];
    return r;
}
} // namespace

// Key is relative to the open key unless it starts with a backslash. The object's state changes
// only after the lookup, so a failed call leaves the previous key open. A newly created key counts
// as a change even if no value follows.
bool TRegistry::OpenKey(std::string_view Key, bool CanCreate) {
    bool abs = false;
    std::string path = JoinPath(FOpen ? FCurrentPath : std::string(), Key, abs);
    bool created = false;
    TKey* k = FindKey(FRoot, SplitPath(path), CanCreate, &created);
    if (!k) return false;
    if (created) Changed();
    FCurrentPath = path;
    FOpen = true;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view Key) {
    if (!OpenKey(Key, false)) return false;
    // Must follow OpenKey, which clears the flag.
    FReadOnly = true;
    return true;
}

// Creates the key without opening it, so the current key stays as it was. True is also returned
// when the key already existed.
bool TRegistry::CreateKey(std::string_view Key) {
    bool abs = false;
    std::string path = JoinPath(FOpen ? FCurrentPath : std::string(), Key, abs);
    bool created = false;
    FindKey(FRoot, SplitPath(path), true, &created);
    if (created) Changed();
    return true;
}

bool TRegistry::DeleteKey(std::string_view Key) {
    bool abs = false;
    std::vector<std::string> parts =
        SplitPath(JoinPath(FOpen ? FCurrentPath : std::string(), Key, abs));
    // An empty path would mean the root, which cannot be deleted. With a key open, an empty Key
    // names that open key itself, and later writes then fail in RequireOpen.
    if (parts.empty()) return false;
    std::string last = parts.back();
    parts.pop_back();
    TKey* parent = FindKey(FRoot, parts, false);
    if (!parent || !parent->Subs.erase(LowerCase(last))) return false;
    Changed();
    return true;
}

bool TRegistry::KeyExists(std::string_view Key) const {
    bool abs = false;
    return FindKey(FRoot, SplitPath(JoinPath(FOpen ? FCurrentPath : std::string(), Key, abs)),
                   false) != nullptr;
}

// FChanged is cleared before the flush, so a failed save is reported once and not again by the
// destructor. The hive stays dirty, and FLastError keeps the result until the next flush from
// here.
void TRegistry::CloseKey() {
    if (FChanged) {
        FChanged = false;
        FLastError = FlushRegistry(FRoot);
        if (FLastError)
            Report(Format("Die Einstellungen konnten nicht in %s gespeichert werden (%s).",
                          RegistryFileName(FRoot), SysErrorMessage(FLastError)));
    }
    FOpen = false;
    FReadOnly = false;
    FCurrentPath.clear();
}

// FChanged makes this object flush on close; Dirty tells the flush that there is something to
// write. If another object has saved the hive meanwhile, the flush finds it unmodified and returns
// 0.
void TRegistry::Changed() {
    FChanged = true;
    Hive(FRoot).Dirty = true;
}

namespace {
// With no key open the root of the hive is the current key. Null means the open path has since
// been removed, for instance through another object.
TKey* CurrentKey(HKEY root, bool open, const std::string& path) {
    return open ? FindKey(root, SplitPath(path), false) : &Hive(root).Root;
}
} // namespace

// Passes when no key is open, since the root then serves. The write methods call it first because
// they use the result of CurrentKey without a null check.
void TRegistry::RequireOpen() const {
    if (!CurrentKey(FRoot, FOpen, FCurrentPath))
        throw ERegistryException(Format("Schlüssel %s existiert nicht mehr", FCurrentPath));
}

bool TRegistry::ValueExists(std::string_view Name) const {
    TKey* k = CurrentKey(FRoot, FOpen, FCurrentPath);
    return k && k->FindValue(Name);
}

// Names come in the order the values were added; the default value appears as an empty string.
void TRegistry::GetValueNames(TStrings& List) const {
    List.Clear();
    if (TKey* k = CurrentKey(FRoot, FOpen, FCurrentPath))
        for (const auto& v : k->Values) List.Add(v.Name);
}

void TRegistry::GetKeyNames(TStrings& List) const {
    List.Clear();
    if (TKey* k = CurrentKey(FRoot, FOpen, FCurrentPath))
        for (const auto& [lower, s] : k->Subs) List.Add(s->Name);
}

TRegDataType TRegistry::GetDataType(std::string_view Name) const {
    TKey* k = CurrentKey(FRoot, FOpen, FCurrentPath);
    TValue* v = k ? k->FindValue(Name) : nullptr;
    if (!v) return rdUnknown;
    switch (v->Kind) {
    case REG_SZ:
        return rdString;
    case REG_EXPAND_SZ:
        return rdExpandString;
    case REG_DWORD:
        return rdInteger;
    case REG_BINARY:
        return rdBinary;
    // Kinds such as 7 are kept and written back but have no type here, so they look like a missing
    // value; ValueExists tells the two apart.
    default:
        return rdUnknown;
    }
}

// Strings count their terminator, which is not stored: "abc" gives 4 and an empty string 1. A
// missing value gives -1.
int TRegistry::GetDataSize(std::string_view Name) const {
    TKey* k = CurrentKey(FRoot, FOpen, FCurrentPath);
    TValue* v = k ? k->FindValue(Name) : nullptr;
    if (!v) return -1;
    bool str = v->Kind == REG_SZ || v->Kind == REG_EXPAND_SZ;
    return int(v->Data.size()) + (str ? 1 : 0);
}

bool TRegistry::DeleteValue(std::string_view Name) {
    RequireOpen();
    TKey* k = CurrentKey(FRoot, FOpen, FCurrentPath);
    auto it = std::find_if(k->Values.begin(), k->Values.end(),
                           [&](const TValue& v) { return SameText(v.Name, Name); });
    if (it == k->Values.end()) return false;
    k->Values.erase(it);
    Changed();
    return true;
}

std::string TRegistry::ReadString(std::string_view Name) const {
    TRegDataType t = GetDataType(Name);
    // Has to come before the type test: a missing value has type rdUnknown and would throw instead
    // of giving an empty string. ReadInteger and ReadBinaryData do throw for a missing value.
    if (!ValueExists(Name)) return {};
    if (t != rdString && t != rdExpandString)
        throw ERegistryException(Format("Ungültiger Datentyp für '%s'", Name));
    TValue* v = CurrentKey(FRoot, FOpen, FCurrentPath)->FindValue(Name);
    return std::string(v->Data.begin(), v->Data.end());
}

int32_t TRegistry::ReadInteger(std::string_view Name) const {
    if (GetDataType(Name) != rdInteger)
        throw ERegistryException(Format("Ungültiger Datentyp für '%s'", Name));
    const auto& d = CurrentKey(FRoot, FOpen, FCurrentPath)->FindValue(Name)->Data;
    // The cast restores the sign: ff ff ff ff gives -1.
    return int32_t(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 |
                   uint32_t(d[3]) << 24);
}

std::vector<uint8_t> TRegistry::ReadBinaryData(std::string_view Name) const {
    if (GetDataType(Name) != rdBinary)
        throw ERegistryException(Format("Ungültiger Datentyp für '%s'", Name));
    return CurrentKey(FRoot, FOpen, FCurrentPath)->FindValue(Name)->Data;
}

namespace {
// An existing value keeps its place and its first spelling, but its kind may change, so a string
// can become an integer. Put does not mark the hive, so callers must follow it with Changed.
void Put(TKey* k, std::string_view name, uint32_t kind, std::vector<uint8_t> data) {
    if (TValue* v = k->FindValue(name)) {
        v->Kind = kind;
        v->Data = std::move(data);
        return;
    }
    k->Values.push_back(TValue{std::string(name), kind, std::move(data)});
}
} // namespace

void TRegistry::WriteString(std::string_view Name, std::string_view Value) {
    RequireOpen();
    if (FReadOnly) throw ERegistryException(Format("Fehler beim Setzen der Daten für '%s'", Name));
    Put(CurrentKey(FRoot, FOpen, FCurrentPath), Name, REG_SZ,
        std::vector<uint8_t>(Value.begin(), Value.end()));
    Changed();
}

// Stores the text as given; only the kind differs from WriteString, and ReadString returns it
// without expanding anything.
void TRegistry::WriteExpandString(std::string_view Name, std::string_view Value) {
    RequireOpen();
    if (FReadOnly) throw ERegistryException(Format("Fehler beim Setzen der Daten für '%s'", Name));
    Put(CurrentKey(FRoot, FOpen, FCurrentPath), Name, REG_EXPAND_SZ,
        std::vector<uint8_t>(Value.begin(), Value.end()));
    Changed();
}

void TRegistry::WriteInteger(std::string_view Name, int32_t Value) {
    RequireOpen();
    if (FReadOnly) throw ERegistryException(Format("Fehler beim Setzen der Daten für '%s'", Name));
    // Going through unsigned keeps the bit pattern: -2 becomes 0xfffffffe, stored as fe ff ff ff
    // and written as dword:fffffffe.
    uint32_t x = uint32_t(Value);
    Put(CurrentKey(FRoot, FOpen, FCurrentPath), Name, REG_DWORD,
        {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
    Changed();
}

void TRegistry::WriteBinaryData(std::string_view Name, const void* Data, size_t Size) {
    RequireOpen();
    if (FReadOnly) throw ERegistryException(Format("Fehler beim Setzen der Daten für '%s'", Name));
    auto* p = static_cast<const uint8_t*>(Data);
    // The bytes are copied, so the caller's buffer is not needed afterwards. Size 0 stores an
    // empty value.
    Put(CurrentKey(FRoot, FOpen, FCurrentPath), Name, REG_BINARY,
        std::vector<uint8_t>(p, p + Size));
    Changed();
}

} // namespace vcl
