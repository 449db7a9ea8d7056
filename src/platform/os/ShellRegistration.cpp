/*
 * Carries the file types of the classes-root store over to the desktop. ExportShellRegistration
 * drives it: ReadShellFileTypes collects the types, BuildDesktopFiles turns them into two texts
 * without writing anything, and the results are written below the XDG data folder. The external
 * database tools run last, because they index the files just written. Text is escaped differently
 * by destination: Exec argument, plain entry string, single-line value or XML. Failures to write
 * are returned as errno values, while the tools are best effort.
 */
#include "ShellRegistration.h"

#include "OsPaths.h"
#include "Registry.h"
#include "platform/core/Files.h"
#include "platform/core/SysUtils.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

// Handed to posix_spawn so that a tool runs with this process's environment.
extern char** environ;

namespace vcl {

std::vector<TShellFileType> ReadShellFileTypes() {
    std::vector<TShellFileType> types;
    TRegistry reg(HKEY_CLASSES_ROOT);
    TStringList keys;
    // Both passes walk this one list and open each key by an absolute path, so the result does not
    // depend on which key was open before.
    reg.GetKeyNames(keys);
    for (int i = 0; i < keys.Count(); ++i) {
        std::string k = keys[i];
        if (k.empty() || k[0] == '.') continue;
        if (!reg.KeyExists("\\" + k + "\\shell\\open\\command")) continue;
        TShellFileType t;
        t.Id = k;
        if (reg.OpenKeyReadOnly("\\" + k)) t.Name = reg.ReadString("");
        reg.CloseKey();
        types.push_back(std::move(t));
    }
    // A second pass is needed because an extension key may come before the type it names; by now
    // all types are known. An extension whose default value matches no type is dropped.
    for (int i = 0; i < keys.Count(); ++i) {
        std::string k = keys[i];
        // A key that is just "." has no extension text, so at least two characters are required.
        if (k.size() < 2 || k[0] != '.') continue;
        if (!reg.OpenKeyReadOnly("\\" + k)) continue;
        std::string id = reg.ReadString("");
        reg.CloseKey();
        for (auto& t : types)
            if (SameText(t.Id, id)) t.Extensions.push_back(k.substr(1));
    }
    return types;
}

std::string DesktopExecArg(std::string_view a) {
    // Quoting rules of the Exec key, then the string escapes of the file.
    std::string q = "\"";
    // Escapes for the Exec quoting only; the second loop then escapes these backslashes again. For
    // example, $ becomes \$ here and \\$ in the file. Swapping the two passes would give a
    // different text.
    for (char c : a) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        if (c == '%') q += '%';
        q += c;
    }
    q += '"';
    std::string out;
    for (char c : q) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Args is appended unchanged, so the caller must have quoted its parts already. Empty Args leaves
// no trailing blank.
std::string QuotedCommand(std::string_view ExePath, std::string_view Args) {
    std::string c = "\"" + std::string(ExePath) + "\"";
    if (!Args.empty()) c += " " + std::string(Args);
    return c;
}

namespace {

// Serves element text as well as attribute values; the apostrophe can stay because the attributes
// built here are in double quotes.
std::string XmlEscape(std::string_view s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&':
            r += "&amp;";
            break;
        case '<':
            r += "&lt;";
            break;
        case '>':
            r += "&gt;";
            break;
        case '"':
            r += "&quot;";
            break;
        default:
            r += c;
        }
    }
    return r;
}

// A MIME subtype keeps letters, digits and "+-." only.
std::string MimeName(std::string_view id) {
    // The prefix must match the one ClaimedTypes filters out. An Id of "C++ Source" gives
    // application/x-kestrix-C++_Source.
    std::string r = "application/x-kestrix-";
    for (char c : id) r += (isalnum(uint8_t(c)) || c == '+' || c == '-' || c == '.') ? c : '_';
    return r;
}

std::vector<std::string> ClaimedTypes(const std::string& ext) {
    static QMimeDatabase db;
    std::vector<std::string> r;
    for (const QMimeType& t : db.mimeTypesForFileName(QString::fromStdString("x." + ext))) {
        std::string n = t.name().toStdString();
        // Types from an earlier export do not count as claims. Otherwise a second export would
        // find its own globs, treat the extensions as taken and leave them out of the new package.
        if (!StartsText("application/x-kestrix-", n)) r.push_back(n);
    }
    return r;
}

// A plain string value of a desktop entry: backslash escaped, breaks as \n.
std::string EntryString(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\r')
            r += "\\r";
        else
            r += c;
    }
    return r;
}

// Desktop entry values: no control characters, no line breaks.
std::string EntryValue(std::string_view s) {
    std::string r;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // turn into blanks.
    for (char c : s) r += (uint8_t(c) < 0x20) ? ' ' : c;
    return r;
}

} // namespace

TDesktopFiles BuildDesktopFiles(const std::vector<TShellFileType>& Types, std::string_view ExePath,
                                std::string_view Title) {
    TDesktopFiles f;
    std::set<std::string> seen;
    // Keeps the order of first appearance and drops repeats, since several extensions can lead to
    // the same type.
    auto addType = [&](const std::string& t) {
        if (seen.insert(t).second) f.MimeTypes.push_back(t);
    };
    std::string xml;
    for (const auto& t : Types) {
        std::vector<std::string> globs;
        for (const auto& e : t.Extensions) {
            std::vector<std::string> claimed = ClaimedTypes(e);
            if (claimed.empty()) globs.push_back(e);
            for (const auto& c : claimed) addType(c);
        }
        // A type whose extensions are all claimed, or that has none, gets no MIME type of its own.
        // If "txt" is claimed by text/plain and "foo" by nothing, the list receives text/plain and
        // the own type, whose only glob is *.foo.
        if (globs.empty()) continue;
        std::string mime = MimeName(t.Id);
        addType(mime);
        xml += "  <mime-type type=\"" + XmlEscape(mime) + "\">\n";
        xml += "    <comment>" + XmlEscape(t.Name.empty() ? t.Id : t.Name) + "</comment>\n";
        xml += "    <sub-class-of type=\"text/plain\"/>\n";
        for (const auto& g : globs) xml += "    <glob pattern=\"*." + XmlEscape(g) + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    // MimePackage stays empty without own types, which tells ExportShellRegistration to skip the
    // package and its tool.
    if (!xml.empty())
        f.MimePackage =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
            xml + "</mime-info>\n";
    // Only the path is quoted; %f is added outside the quotes with a single percent sign, so it
    // remains a field code for the launcher.
    std::string exe = DesktopExecArg(ExePath);
    std::string mimeList;
    for (const auto& m : f.MimeTypes) mimeList += m + ";";
    f.DesktopEntry = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=" +
                     EntryValue(Title) +
                     "\n"
                     "GenericName=Texteditor\n"
                     "Comment=Texteditor für Programmierer\n"
                     "Exec=" +
                     exe +
                     " -dde-send open %f\n"
                     "TryExec=" +
                     EntryString(ExePath) +
                     "\n"
                     "Terminal=false\n"
                     "Categories=Development;TextEditor;\n"
                     "MimeType=" +
                     mimeList +
                     "\n"
                     "Actions=print;\n"
                     "\n"
                     "[Desktop Action print]\n"
                     "Name=Drucken\n"
                     "Exec=" +
                     exe + " -dde-send print %f\n";
    return f;
}

namespace {

int WriteFileAtomic(const std::string& name, const std::string& text) {
    if (int e = MakeOwnerDirs(ExtractFileDir(name))) return e;
    // The qualified name reaches the three-argument function; an unqualified call would find only
    // this wrapper. Mode 0644 lets other users read the file.
    return vcl::WriteFileAtomic(name, text, 0644);
}

// Runs a tool found on PATH with an argument vector (no shell) and waits.
void RunTool(const char* tool, const std::string& arg) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::string exe;
    for (size_t i = 0; i <= p.size();) {
        size_t j = p.find(':', i);
        if (j == std::string::npos) j = p.size();
        std::string cand = IncludeTrailingPathDelimiter(p.substr(i, j - i)) + tool;
        // Empty PATH entries are skipped instead of meaning the current folder: in "/a::/b" only
        // /a and /b are tried.
        if (j > i && access(cand.c_str(), X_OK) == 0) {
            exe = cand;
            break;
        }
        i = j + 1;
    }
    // A missing tool is not an error, and the caller is not told.
    if (exe.empty()) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // argv needs writable character pointers, hence the copy of the constant argument.
    std::string a = arg;
    char* argv[] = {exe.data(), a.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ) == 0) {
        int status;
        // Waiting reaps the child and finishes one tool before the next starts; a signal that
        // interrupts the wait only repeats it. The exit status is ignored.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&fa);
}

} // namespace

int ExportShellRegistration(std::string_view ExePath, std::string_view Title,
                            std::vector<std::string>* Written) {
    // Built from a store we could not read, the entry would lose its types.
    if (!RegistryReadable(HKEY_CLASSES_ROOT)) return EIO;
    TDesktopFiles f = BuildDesktopFiles(ReadShellFileTypes(), ExePath, Title);
    std::string data = IncludeTrailingPathDelimiter(XdgDataHome());
    std::string desktop = data + "applications/kestrix.desktop";
    std::string mime = data + "mime/packages/kestrix.xml";
    if (int e = WriteFileAtomic(desktop, f.DesktopEntry)) return e;
    // Names are appended as each write succeeds, so after a failed package write the list still
    // holds the desktop entry, which stays on disk.
    if (Written) Written->push_back(desktop);
    if (!f.MimePackage.empty()) {
        if (int e = WriteFileAtomic(mime, f.MimePackage)) return e;
        if (Written) Written->push_back(mime);
        // The tool expects the mime folder itself, not the packages folder below it.
        RunTool("update-mime-database", data + "mime");
    }
    RunTool("update-desktop-database", data + "applications");
    return 0;
}

} // namespace vcl
