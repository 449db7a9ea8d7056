/*
 * Finds the private folder for the instance channel and the program's own name; the folder is
 * checked after the attempt to create it, so one that already exists must pass too.
 */
#include "OsPaths.h"

#include "platform/core/Files.h"
#include "platform/core/SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vcl {

namespace {
// A folder only this user can enter: not a link, ours, no group/other bits.
bool PrivateDirOk(const std::string& d, std::string& err) {
    struct stat st;
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
    if (lstat(d.c_str(), &st) != 0) {
        err = Format("Ordner %s fehlt (%s)", d, SysErrorMessage(errno));
        return false;
    }
    // The mask covers the group and other bits: 0700 & 077 is 0, while 0750 & 077 leaves 050 and
    // is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        err = Format("Ordner %s ist nicht privat (Besitzer oder Rechte stimmen nicht)", d);
        return false;
    }
    return true;
}
} // namespace

std::string PrivateRuntimeDir(std::string& Error) {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    std::string base = env ? env : "";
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
    // readlink writes no terminating 0, so the string is built from the returned length.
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
