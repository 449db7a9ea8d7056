#include "Files.h"

#include "SysUtils.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::string GetTempFileName(std::string_view dir, std::string_view prefix) {
    std::string tmpl = IncludeTrailingPathDelimiter(dir.empty() ? std::string_view(".") : dir);
    tmpl += prefix;
    tmpl += "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return {};
    ::close(fd);
    return std::string(buf.data());
}

TFileResult CopyFile(std::string_view src, std::string_view dst, bool failIfExists) {
    int in = ::open(std::string(src).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {errno};
    struct stat st;
    if (fstat(in, &st) != 0) {
        int e = errno;
        ::close(in);
        return {e};
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int out = ::open(std::string(dst).c_str(), flags, st.st_mode & 07777);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return {e};
    }
    std::vector<char> buf(1 << 16);
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf.data() + off, size_t(n - off));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            off += w;
        }
        if (err) break;
    }
    if (!err && fsync(out) != 0) err = errno;
    if (::close(out) != 0 && !err) err = errno;
    ::close(in);
    if (err) ::unlink(std::string(dst).c_str());
    return {err};
}

TFileResult ReplaceFile(std::string_view from, std::string_view to) {
    if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return {errno};
    return {};
}

TFileResult DeleteFile(std::string_view name) {
    if (::unlink(std::string(name).c_str()) != 0) return {errno};
    return {};
}

TFileAttr GetFileAttr(std::string_view name) {
    TFileAttr a;
    struct stat st;
    std::string n(name);
    if (stat(n.c_str(), &st) != 0) return a;
    a.Exists = true;
    a.Directory = S_ISDIR(st.st_mode);
    a.Mode = st.st_mode;
    a.Owner = st.st_uid;
    a.Group = st.st_gid;
    a.ReadOnly = (st.st_mode & S_IWUSR) == 0;
    return a;
}

TFileResult SetFileMode(std::string_view name, mode_t mode) {
    if (::chmod(std::string(name).c_str(), mode & 07777) != 0) return {errno};
    return {};
}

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
