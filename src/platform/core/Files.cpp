/*
 * Wraps POSIX file calls and reports failed changes to files as errno values, with 0 for success.
 * Content reaches a file in three ways: CopyFile creates or truncates the target, RewriteFile
 * overwrites an existing file in place, and WriteFileAtomic fills a temporary file and renames it
 * over the target. The first two share OpenRegularForReading and FinishCopy, which also take care
 * of the descriptors. The remaining functions answer questions about attributes and permissions,
 * follow symbolic links, and build folder names and absolute paths.
 */
#include "Files.h"

#include "SysUtils.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vcl {

std::string SysErrorMessage(int code) {
    char buf[256];
    // GNU strerror_r returns a pointer that may or may not be buf.
    const char* s = strerror_r(code, buf, sizeof buf);
    return Trim(s ? s : "");
}

int GetLastOSError() {
    return errno;
}

bool FileExists(std::string_view name) {
    struct stat st;
    return stat(std::string(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view name) {
    struct stat st;
    return stat(std::string(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkstemp also creates the file, which reserves the name; the caller has to remove or reuse it. An
// empty result means failure.
std::string GetTempFileName(std::string_view dir, std::string_view prefix) {
    std::string tmpl = IncludeTrailingPathDelimiter(dir.empty() ? std::string_view(".") : dir);
    tmpl += prefix;
    tmpl += "XXXXXX";
    // mkstemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return {};
    ::close(fd);
    return std::string(buf.data());
}

namespace {

// Copies everything from in to out; 0 or errno.
int CopyContents(int in, int out) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        // write may take less than it was given. If 4096 of 65536 bytes went out, the next round
        // starts at offset 4096.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf.data() + off, size_t(n - off));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            off += w;
        }
    }
}

// Opens src for reading without blocking on a FIFO and refuses anything but
// a regular file; -1 with errno set.
int OpenRegularForReading(const std::string& src, struct stat& st) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return -1;
    // Checks the open descriptor, not the name, so the answer holds for the very file that will be
    // read even if the name is replaced meanwhile.
    int e = fstat(in, &st) != 0     ? errno
            : S_ISDIR(st.st_mode)   ? EISDIR
            : !S_ISREG(st.st_mode)  ? EINVAL
                                    : 0;
    if (e) {
        ::close(in);
        // close may change errno, so the reason is put back for the caller.
        errno = e;
        return -1;
    }
    return in;
}

// Copies in to out, fsyncs and closes out; 0 or errno.
int FinishCopy(int in, int out) {
    // The first error wins, but both descriptors are closed in every case. The result of close
    // counts too, because some file systems report a failed write only there.
    int err = CopyContents(in, out);
    if (!err && fsync(out) != 0) err = errno;
    if (::close(out) != 0 && !err) err = errno;
    ::close(in);
    return err;
}

} // namespace

TFileResult CopyFile(std::string_view src, std::string_view dst, bool failIfExists) {
    struct stat st;
    int in = OpenRegularForReading(std::string(src), st);
    if (in < 0) return {errno};
    // O_NONBLOCK makes opening a FIFO without a reader fail at once instead of waiting for one.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (failIfExists ? O_EXCL : O_TRUNC);
    // The source's permission bits apply only if the file is created here, and the umask still
    // reduces them.
    int out = ::open(std::string(dst).c_str(), flags, st.st_mode & 07777);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return {e};
    }
    int err = FinishCopy(in, out);
    if (err) ::unlink(std::string(dst).c_str());
    return {err};
}

TFileResult RewriteFile(std::string_view src, std::string_view dst) {
    struct stat st;
    int in = OpenRegularForReading(std::string(src), st);
    if (in < 0) return {errno};
    // Without O_CREAT a missing target is an error. The existing inode is kept, and with it the
    // owner and the hard links. Truncation happens on opening, so after a failed copy dst is
    // incomplete and src must still be kept.
    int out = ::open(std::string(dst).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return {e};
    }
    return {FinishCopy(in, out)};
}

TFileResult ReplaceFile(std::string_view from, std::string_view to) {
    // rename swaps the name in one step but works only within one file system; otherwise the
    // result is EXDEV.
    if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return {errno};
    return {};
}

TFileResult DeleteFile(std::string_view name) {
    if (::unlink(std::string(name).c_str()) != 0) return {errno};
    return {};
}

TFileKind FileKindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return fkRegular;
    if (S_ISDIR(mode)) return fkDirectory;
    if (S_ISFIFO(mode)) return fkFifo;
    if (S_ISCHR(mode)) return fkCharDevice;
    if (S_ISBLK(mode)) return fkBlockDevice;
    if (S_ISSOCK(mode)) return fkSocket;
    return fkOther;
}

std::string FileKindText(TFileKind kind) {
    switch (kind) {
    case fkRegular:
        return "eine gewöhnliche Datei";
    case fkDirectory:
        return "ein Verzeichnis";
    case fkFifo:
        return "eine benannte Pipe (FIFO)";
    case fkCharDevice:
        return "ein Zeichengerät";
    case fkBlockDevice:
        return "ein Blockgerät";
    case fkSocket:
        return "ein Socket";
    default:
        return "keine gewöhnliche Datei";
    }
}

TFileAttr GetFileAttr(std::string_view name) {
    TFileAttr a;
    struct stat st;
    std::string n(name);
    // stat follows links, so a link whose target is gone counts as not existing, with ENOENT in
    // Error.
    if (stat(n.c_str(), &st) != 0) {
        a.Error = errno;
        return a;
    }
    a.Exists = true;
    a.Kind = FileKindOfMode(st.st_mode);
    a.Directory = a.Kind == fkDirectory;
    a.Mode = st.st_mode;
    a.Owner = st.st_uid;
    a.Group = st.st_gid;
    a.Links = st.st_nlink;
    a.Inode = st.st_ino;
    // The effective ids decide, as for the open that a save does.
    a.ReadOnly = faccessat(AT_FDCWD, n.c_str(), W_OK, AT_EACCESS) != 0;
    return a;
}

TFileResult SetFileMode(std::string_view name, mode_t mode) {
    // The mask drops the file type bits, so a Mode from GetFileAttr can be passed as it is:
    // 0100644 becomes 0644.
    if (::chmod(std::string(name).c_str(), mode & 07777) != 0) return {errno};
    return {};
}

TFileResult SetFileOwner(std::string_view name, uid_t owner, gid_t group) {
    if (::chown(std::string(name).c_str(), owner, group) != 0) return {errno};
    return {};
}

bool DirectoryWritable(std::string_view dir) {
    std::string d(dir.empty() ? std::string_view(".") : dir);
    // Creating or renaming an entry needs search permission on the folder as well as write
    // permission.
    return faccessat(AT_FDCWD, d.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Tells whether a file made by this process can be given this owner and group. Root may set both;
// others must be the owner already and belong to the group, either as the effective group or as a
// supplementary one.
bool OwnerCanBeKept(uid_t owner, gid_t group) {
    if (geteuid() == 0) return true;
    if (owner != geteuid()) return false;
    if (group == getegid()) return true;
    // With size 0 getgroups only returns the number of groups, which sizes the buffer for the
    // second call.
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    n = getgroups(n, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[size_t(i)] == group) return true;
    return false;
}

// A rename changes the folder, not the file, so the folder needs its own fsync for the new name to
// survive a crash.
TFileResult SyncDirectory(std::string_view dir) {
    std::string d(dir.empty() ? std::string_view(".") : dir);
    int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno};
    int err = fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; that is no failure of the save.
    return {err == EINVAL || err == EROFS ? 0 : err};
}

// Follows a chain of links to the file a save should write to. The last target need not exist yet,
// but its folder must; target is set only on success.
TFileResult ResolveLinks(std::string_view name, std::string& target) {
    std::string cur(name);
    // The system's own limit on links followed in one name.
    for (int depth = 0; depth <= 40; ++depth) {
        struct stat st;
        if (lstat(cur.c_str(), &st) != 0) {
            if (errno != ENOENT) return {errno};
            // A new file: its folder must be there.
            std::string dir = ExtractFileDir(cur);
            struct stat ds;
            if (!dir.empty() && stat(dir.c_str(), &ds) != 0) return {errno};
            target = cur;
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            target = cur;
            return {};
        }
        // Some links, such as those in /proc, report size 0, hence the fallback. readlink adds no
        // terminating zero, so the string is built from the returned length.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(cur.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return {errno};
        std::string next(buf.data(), size_t(n));
        if (next.empty()) return {ENOENT};
        // A relative link counts from the folder of the link: /a/l pointing to ../b/f gives
        // /a/../b/f, which the next lstat resolves.
        if (next[0] != '/') next = ExtractFilePath(cur) + next;
        cur = next;
    }
    // Rounds 0 to 40 allow 40 links and a last look at the target; a 41st link ends here.
    return {ELOOP};
}

int WriteFileAtomic(std::string_view name, std::initializer_list<std::string_view> parts,
                    mode_t mode) {
    // The temporary file lies beside the target because rename can't cross file systems.
    std::string tmpl = std::string(name) + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return errno;
    int err = 0;
    for (std::string_view data : parts) {
        for (size_t done = 0; !err && done < data.size();) {
            ssize_t w = ::write(fd, data.data() + done, data.size() - done);
            if (w < 0) {
                if (errno != EINTR) err = errno;
                continue;
            }
            done += size_t(w);
        }
    }
    // mkstemp creates the file for its owner only; fchmod sets the wanted mode exactly, unaffected
    // by the umask.
    if (!err && fchmod(fd, mode & 07777) != 0) err = errno;
    // The data must be on disk before the rename, or a crash could leave the name pointing to an
    // incomplete file.
    if (!err && fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    // Readers see either the old content or the new. A name that is itself a link would be
    // replaced, not followed, so it has to be resolved beforehand.
    if (!err && ::rename(tmpl.c_str(), std::string(name).c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        return err;
    }
    // The new file is already in place here, so an error from this step doesn't mean that the old
    // content remains.
    return SyncDirectory(ExtractFileDir(name)).Error;
}

// By default the signal ends the process when a write exceeds the file size limit. Ignored, the
// write fails with EFBIG and takes the normal error path.
void IgnoreFileSizeSignal() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An XDG folder variable; the rules ignore relative values.
std::string XdgDir(const char* var, const char* fallback) {
    std::string v = Env(var);
    return !v.empty() && v[0] == '/' ? v : IncludeTrailingPathDelimiter(HomeDir()) + fallback;
}
} // namespace

std::string HomeDir() {
    std::string h = Env("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string XdgConfigHome() {
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

std::string XdgDataHome() {
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

std::string XdgStateHome() {
    return XdgDir("XDG_STATE_HOME", ".local/state");
}

int MakeOwnerDirs(std::string_view Dir) {
    std::string d(Dir);
    if (d.empty() || DirectoryExists(d)) return 0;
    std::string parent = ExtractFileDir(ExcludeTrailingPathDelimiter(d));
    // Parents come first: for /a/b/c with only /a present, b is made and then c. The comparison
    // with d stops the recursion at the root.
    if (!parent.empty() && parent != d)
        if (int e = MakeOwnerDirs(parent)) return e;
    // Another process may create the folder after the check above, so EEXIST counts as success.
    // Existing folders keep their mode.
    if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// Works on the text alone, without looking up links: /srv/a/../b//c/. becomes /srv/b/c. A ".." at
// the root is dropped, and an empty name stays empty.
std::string ExpandFileName(std::string_view name) {
    std::string path(name);
    if (path.empty()) return path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) path = IncludeTrailingPathDelimiter(cwd) + path;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Unlike ResolveLinks this reports no errors: when a name can't be examined or read, or after 40
// links, it returns the path reached so far.
std::string CanonicalTarget(std::string_view name) {
    std::string cur(name);
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(cur.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return cur;
        std::string target(buf.data(), size_t(n));
        if (target.empty() || target[0] != '/') target = ExtractFilePath(cur) + target;
        cur = target;
    }
    return cur;
}

} // namespace vcl
