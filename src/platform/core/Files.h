// File-system helpers with one return convention: functions that can fail
// return a TFileResult (ok, errno) or false with errno left set; the system's
// text for an error code comes from SysErrorMessage.
#pragma once

#include <sys/types.h>

#include <initializer_list>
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

bool FileExists(std::string_view name); // anything but a folder (or a link to it)
bool DirectoryExists(std::string_view name);

// Creates a new empty file "<dir>/<prefix>XXXXXX" (owner-only mode) and returns
// its name; empty with errno set on failure.
std::string GetTempFileName(std::string_view dir, std::string_view prefix);

// Copies the contents (and, for a new dst, the mode); fsyncs dst. A dst that
// could not be written completely is removed.
TFileResult CopyFile(std::string_view src, std::string_view dst, bool failIfExists);
// Writes src's contents over the existing dst (truncating it), keeping dst's
// inode, owner and mode; fsyncs dst. Never removes dst.
TFileResult RewriteFile(std::string_view src, std::string_view dst);
TFileResult ReplaceFile(std::string_view from, std::string_view to); // rename(2): atomic
TFileResult DeleteFile(std::string_view name);

// What a name stands for. Only regular files are opened and saved.
enum TFileKind : uint8_t {
    fkNone,
    fkRegular,
    fkDirectory,
    fkFifo,
    fkCharDevice,
    fkBlockDevice,
    fkSocket,
    fkOther
};
TFileKind FileKindOfMode(mode_t mode);
// The kind in German, for messages ("ein Verzeichnis", "eine benannte Pipe (FIFO)", ...).
std::string FileKindText(TFileKind kind);

struct TFileAttr {
    bool Exists = false;
    int Error = 0; // errno of the stat when Exists is false (ENOENT, ELOOP, ...)
    bool Directory = false;
    TFileKind Kind = fkNone;
    bool ReadOnly = false; // not writable by the current user (the system's access check)
    mode_t Mode = 0;       // st_mode
    uid_t Owner = 0;
    gid_t Group = 0;
    nlink_t Links = 0;
    ino_t Inode = 0;
};
// Follows symbolic links; never opens the file (so a FIFO does not block).
TFileAttr GetFileAttr(std::string_view name);
TFileResult SetFileMode(std::string_view name, mode_t mode);
TFileResult SetFileOwner(std::string_view name, uid_t owner, gid_t group);
// Whether this process may create and rename files in Dir.
bool DirectoryWritable(std::string_view dir);
// Whether a file we write may be given this owner and group: as root always;
// otherwise the owner must be us and the group one of ours.
bool OwnerCanBeKept(uid_t owner, gid_t group);
// fsync of a folder, so that a rename in it is durable.
TFileResult SyncDirectory(std::string_view dir);
// The file the name finally refers to, following symbolic links (relative
// ones against their folder). A loop gives ELOOP; a link whose folder does
// not exist, ENOENT. A missing last name is fine (a new file).
TFileResult ResolveLinks(std::string_view name, std::string& target);
// Writes data to name through a temporary file beside it (mode, fsync,
// rename, fsync of the folder): the name holds either the old or the whole
// new contents at every moment. 0 or errno.
// The parts are written one after the other.
int WriteFileAtomic(std::string_view name, std::initializer_list<std::string_view> parts,
                    mode_t mode);
inline int WriteFileAtomic(std::string_view name, std::string_view data, mode_t mode) {
    return WriteFileAtomic(name, {data}, mode);
}
// Ignores SIGXFSZ for the process, so that a write beyond the file-size limit
// fails with EFBIG instead of ending the program. Idempotent.
void IgnoreFileSizeSignal();

// Per-user folders of the XDG base-directory rules.
std::string HomeDir();
std::string XdgConfigHome(); // $XDG_CONFIG_HOME, else ~/.config
std::string XdgDataHome();   // $XDG_DATA_HOME, else ~/.local/share
std::string XdgStateHome();  // $XDG_STATE_HOME, else ~/.local/state
// Creates Dir and its missing parents owner-only (0700); 0 or errno.
int MakeOwnerDirs(std::string_view Dir);

// Absolute and normalised ("." and ".." folded, no symbolic links resolved).
std::string ExpandFileName(std::string_view name);
// The file a name finally refers to when it is a symbolic link (chains
// followed); the name itself otherwise. Saving writes there, so a link stays a link.
std::string CanonicalTarget(std::string_view name);

} // namespace vcl
