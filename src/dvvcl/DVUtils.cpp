/*
 * Turns extension lists into file-dialog patterns and match tests, fetches system error texts,
 * resolves symbolic links and shortens paths for display. The functions keep no state; what they
 * share is the list format, which MatchExt reads through ExtCount and GetExt. CompressFilename
 * splits a path into parts and cuts them one after another until the whole fits.
 */
#include "dvvcl/DVUtils.h"

#include "platform/core/Files.h"
#include "platform/core/SysUtils.h"

#include <sys/stat.h>

#include <cerrno>

namespace dv {

std::string ConvertExtension(std::string_view Exts) {
    std::string r = "*.";
    for (char c : Exts) {
        if (c == '|')
            r += ";*.";
        else
            r += c;
    }
    return r;
}

// Empty entries count too: "pas||pp" gives 3.
int ExtCount(std::string_view Exts) {
    if (Exts.empty()) return 0;
    int n = 1;
    for (char c : Exts)
        if (c == '|') ++n;
    return n;
}

std::string GetExt(std::string_view Exts, int i) {
    size_t start = 0;
    for (int k = 0; k < i; ++k) {
        size_t bar = Exts.find('|', start);
        if (bar == std::string_view::npos) break; // past the end: the last entry
        start = bar + 1;
    }
    size_t end = Exts.find('|', start);
    return std::string(Exts.substr(start, end == std::string_view::npos ? Exts.npos : end - start));
}

bool MatchExt(std::string_view FileName, std::string_view Exts) {
    std::string ext = vcl::ExtractFileExt(FileName);
    // Guards the substr(1) below, which drops the dot. An empty Exts counts 0 entries, so the loop
    // then matches nothing.
    if (ext.empty()) return false;
    std::string_view e = std::string_view(ext).substr(1);
    int n = ExtCount(Exts);
    for (int i = 0; i < n; ++i)
        if (vcl::SameText(e, GetExt(Exts, i))) return true;
    return false;
}

std::string GetSystemErrorMessage(int Code) {
    return vcl::Trim(vcl::SysErrorMessage(Code));
}

// errno is read at the moment of the call, so call this right after the failing function, before
// another library call can change it.
std::string GetLastErrorMessage() {
    return GetSystemErrorMessage(errno);
}

std::string GetTempFileName(std::string_view Dir, std::string_view Prefix) {
    return vcl::GetTempFileName(Dir, Prefix);
}

std::string ExpandShellLink(const void*, std::string_view FileName) {
    struct stat st;
    std::string name(FileName);
    // lstat looks at the link itself; stat would follow it, and S_ISLNK would not hold for a
    // working link.
    if (name.empty() || lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string target = vcl::ExpandFileName(vcl::CanonicalTarget(name));
    return target.empty() ? name : target;
}

namespace {

// Pascal's Copy(s, index, count) with 1-based index, clamped to the string.
std::string Copy(std::string_view s, long index, long count) {
    // Only the index is raised to 1; the count stays as given. The test below keeps substr from
    // throwing on a start beyond the end, and substr itself trims a count that is too large.
    if (index < 1) index = 1;
    if (count <= 0 || index > long(s.size())) return {};
    return std::string(s.substr(size_t(index - 1), size_t(count)));
}

} // namespace

std::string CompressFilename(std::string_view FileName, int MaxLen, std::string_view Ellipsis) {
    if (long(FileName.size()) <= MaxLen) return std::string(FileName);
    const long q = MaxLen / 4;
    const long n = long(Ellipsis.size());

    // No drive letters on this system: the drive part stays empty.
    std::string drive;
    std::string dir = vcl::ExtractFilePath(FileName);
    std::string ext = vcl::ExtractFileExt(FileName);
    std::string base = vcl::ExtractFileName(FileName);
    // Drops the extension from the base name, so that total() does not count it twice and the
    // final join does not repeat it.
    base.resize(base.size() - ext.size());

    auto total = [&] { return long(drive.size() + dir.size() + base.size() + ext.size()); };
    // First q div 2 characters, the ellipsis, then the last q div 2 + n characters.
    auto partRule = [&](const std::string& s) {
        // With MaxLen 40 and "...", q is 10: 5 characters, the ellipsis and the last 8 make 16.
        long len = long(s.size());
        long tail = q / 2 + n;
        return Copy(s, 1, q / 2) + std::string(Ellipsis) + Copy(s, len - tail + 1, tail);
    };
    // Cuts a directory at separators: the head up to a separator left of q div 2,
    // the tail from the nearest separator left of len - q div 2 + 1 + n.
    auto pathRule = [&](const std::string& s) {
        // For MaxLen 40 and "/home/user/projects/alpha/" (26 characters), i walks from 5 back to 1
        // and j starts at 25. The separator at 20 becomes the start of the tail, giving
        // "/.../alpha/".
        long len = long(s.size());
        auto at = [&](long pos) { return pos >= 1 && pos <= len ? s[size_t(pos - 1)] : '\0'; };
        long i = q / 2;
        while (i > 1 && at(i) != vcl::PathDelim) --i;
        long j = len - q / 2 + 1 + n;
        long k = j;
        while (k > i && at(k) != vcl::PathDelim) --k;
        // Without a separator right of i the tail starts at j itself, in the middle of a name.
        if (k > i) j = k;
        return Copy(s, 1, i) + std::string(Ellipsis) + Copy(s, j, len);
    };

    if (long(drive.size()) > q) drive = partRule(drive);
    // Directory first, base name last, so the most telling part is kept whole longest. Each step
    // runs only while the path is still too long and the part exceeds q.
    if (total() > MaxLen && long(dir.size()) > q) dir = pathRule(dir);
    if (total() > MaxLen && long(ext.size()) > q) ext = partRule(ext);
    if (total() > MaxLen && long(base.size()) > q) base = partRule(base);
    return drive + dir + base + ext;
}

} // namespace dv
