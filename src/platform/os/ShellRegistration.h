// Registration with the desktop. The document manager writes its file-type
// keys into the classes-root store (as the original writes them below
// HKEY_CLASSES_ROOT); ExportShellRegistration then turns that store into what
// a Linux desktop reads:
//   $XDG_DATA_HOME/applications/kestrix.desktop   Exec="<exe>" -dde-send open %f
//   $XDG_DATA_HOME/mime/packages/kestrix.xml      application/x-kestrix-<Id> with
//       globs for the extensions no other installed MIME type claims
// and runs update-mime-database / update-desktop-database when present.
// Extensions another type already claims are associated through that type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct TShellFileType {
    std::string Id;                      // the type key (FileTypeId)
    std::string Name;                    // its default value (FileTypeName)
    std::vector<std::string> Extensions; // without the dot, in store order
};

// The file types in the classes-root store: every key with a
// "shell\open\command" subkey, with the ".ext" keys whose default value names it.
std::vector<TShellFileType> ReadShellFileTypes();

// Quotes one argument of a desktop entry's Exec line: double quotes around
// it, the characters " ` $ \ escaped, % doubled, then the general escapes of
// the file format (so a backslash ends up as four).
std::string DesktopExecArg(std::string_view Arg);
// The command for a stored shell verb: the executable path in double quotes
// (a path with a blank would otherwise start another program) and Args.
std::string QuotedCommand(std::string_view ExePath, std::string_view Args);

struct TDesktopFiles {
    std::string DesktopEntry;           // file contents
    std::string MimePackage;            // "" when no extension needs a type of our own
    std::vector<std::string> MimeTypes; // the .desktop entry's MimeType list
};

// What ExportShellRegistration writes for these types; an extension is
// claimed when an installed MIME type other than ours matches "x.<ext>".
TDesktopFiles BuildDesktopFiles(const std::vector<TShellFileType>& Types, std::string_view ExePath,
                                std::string_view Title);

// Writes the two files for the classes-root store's types and refreshes the
// desktop's caches; 0 or errno. Written files are named in Written.
int ExportShellRegistration(std::string_view ExePath, std::string_view Title,
                            std::vector<std::string>* Written = nullptr);

} // namespace vcl
