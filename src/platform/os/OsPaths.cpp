#include "OsPaths.h"

#include "platform/core/Files.h"
#include "platform/core/SysUtils.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vcl {

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

std::string HomeDir() {
    std::string h = Env("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string XdgConfigHome() {
    std::string v = Env("XDG_CONFIG_HOME");
    // The rules ignore relative values.
    return !v.empty() && v[0] == '/' ? v : IncludeTrailingPathDelimiter(HomeDir()) + ".config";
}

std::string XdgDataHome() {
    std::string v = Env("XDG_DATA_HOME");
    return !v.empty() && v[0] == '/' ? v : IncludeTrailingPathDelimiter(HomeDir()) + ".local/share";
}

int MakeOwnerDirs(std::string_view Dir) {
    std::string d(Dir);
    if (d.empty() || DirectoryExists(d)) return 0;
    std::string parent = ExtractFileDir(ExcludeTrailingPathDelimiter(d));
    if (!parent.empty() && parent != d)
        if (int e = MakeOwnerDirs(parent)) return e;
    if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

namespace {
// A folder only this user can enter: not a link, ours, no group/other bits.
bool PrivateDirOk(const std::string& d, std::string& err) {
    struct stat st;
    if (lstat(d.c_str(), &st) != 0) {
        err = Format("Ordner %s fehlt (%s)", d, SysErrorMessage(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        err = Format("Ordner %s ist nicht privat (Besitzer oder Rechte stimmen nicht)", d);
        return false;
    }
    return true;
}
} // namespace

std::string PrivateRuntimeDir(std::string& Error) {
    std::string base = Env("XDG_RUNTIME_DIR");
    std::string dir;
    if (!base.empty() && base[0] == '/') {
        dir = IncludeTrailingPathDelimiter(base) + "kestrix";
    } else {
        dir = "/tmp/kestrix-" + std::to_string(getuid());
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        Error = Format("Ordner %s kann nicht angelegt werden (%s)", dir, SysErrorMessage(errno));
        return {};
    }
    if (!PrivateDirOk(dir, Error)) return {};
    return dir;
}

std::string ExeFileName() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, size_t(n));
}

std::string DdeApplicationName() {
    std::string n = ExtractFileName(ExeFileName());
    std::string ext = ExtractFileExt(n);
    return n.substr(0, n.size() - ext.size());
}

} // namespace vcl
