// File-system helpers with one return convention: functions that can fail
// return a TFileResult (ok, errno) or false with errno left set; the system's
// text for an error code comes from SysErrorMessage.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vcl {

struct TFileResult {
    int Error = 0; // errno value; 0 = success
    explicit operator bool() const { return Error == 0; }
};

// The system's text for an errno value, trimmed.
std::string SysErrorMessage(int code);
int GetLastOSError(); // errno

bool FileExists(std::string_view name); // a regular file (or a link to one)
bool DirectoryExists(std::string_view name);

// Creates a new empty file "<dir>/<prefix>XXXXXX" (owner-only mode) and returns
// its name; empty with errno set on failure.
std::string GetTempFileName(std::string_view dir, std::string_view prefix);

TFileResult CopyFile(std::string_view src, std::string_view dst, bool failIfExists);
TFileResult ReplaceFile(std::string_view from, std::string_view to); // rename(2): atomic
TFileResult DeleteFile(std::string_view name);

struct TFileAttr {
    bool Exists = false;
    bool Directory = false;
    bool ReadOnly = false; // not writable by its owner
    mode_t Mode = 0;       // st_mode
    uid_t Owner = 0;
    gid_t Group = 0;
};
TFileAttr GetFileAttr(std::string_view name); // follows symbolic links
TFileResult SetFileMode(std::string_view name, mode_t mode);

// Absolute and normalised ("." and ".." folded, no symbolic links resolved).
std::string ExpandFileName(std::string_view name);
// The file a name finally refers to when it is a symbolic link (chains
// followed); the name itself otherwise. Saving writes there, so a link stays a link.
std::string CanonicalTarget(std::string_view name);

} // namespace vcl
