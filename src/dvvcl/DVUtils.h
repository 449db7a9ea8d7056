// Small helpers for file names, extension lists and system errors that the
// framework's templates, frames and dialogs share.
//
// Extension lists are extensions without dots separated by "|" ("pas|pp").
#pragma once

#include <string>
#include <string_view>

namespace dv {

// "*." + Exts with every "|" replaced by ";*." ("pas|pp" -> "*.pas;*.pp", "" -> "*.").
std::string ConvertExtension(std::string_view Exts);
// 0 for an empty list, else 1 + the number of "|".
int ExtCount(std::string_view Exts);
// The i-th entry (from 0); an index beyond the last entry gives the last entry.
std::string GetExt(std::string_view Exts, int i);
// FileName has an extension whose text after the dot equals an entry of Exts,
// ignoring (ASCII) case.
bool MatchExt(std::string_view FileName, std::string_view Exts);

// The system's text for an errno value, trimmed; GetLastErrorMessage for errno.
std::string GetSystemErrorMessage(int Code);
std::string GetLastErrorMessage();

// A new, empty, unique file in Dir whose name starts with Prefix; its full
// name, or "" (errno set) when none could be made.
std::string GetTempFileName(std::string_view Dir, std::string_view Prefix);

// The file a symbolic link finally points to (chains followed, made absolute);
// FileName unchanged when it is no link or the link cannot be read. The
// parent window of the original shell call has no meaning here and is ignored.
std::string ExpandShellLink(const void* ParentWindow, std::string_view FileName);

// Shortens a path for display to about MaxLen characters by putting Ellipsis
// into its directory, extension and base name; unchanged when short enough.
std::string CompressFilename(std::string_view FileName, int MaxLen,
                             std::string_view Ellipsis = "...");

} // namespace dv
