// Every regular file under /usr/include loads and saves back byte for byte
// (trailing white space kept), unless its line ends are mixed or it has lone
// CRs, which the document normalises on purpose.
#include "TextDocFixture.h"
#include "support/TestFiles.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string>* gFiles;

int Collect(const char* path, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_F && S_ISREG(st->st_mode)) gFiles->push_back(path);
    return 0;
}

bool ConsistentLineEnds(const std::string& s) {
    size_t crlf = 0, lf = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 >= s.size() || s[i + 1] != '\n') return false; // lone CR
            ++crlf;
            ++i;
        } else if (s[i] == '\n') {
            ++lf;
        }
    }
    return crlf == 0 || lf == 0;
}

TEST(KXTextDocRealFiles, UsrIncludeRoundTripsByteForByte) {
    std::vector<std::string> files;
    gFiles = &files;
    nftw("/usr/include", Collect, 32, FTW_PHYS);
    if (files.empty()) GTEST_SKIP() << "/usr/include is missing or empty";
    dv::TDocServices* none = nullptr;
    (void)none;
    size_t checked = 0, skipped = 0;
    for (const std::string& f : files) {
        const std::string bytes = kxtest::ReadFileBytes(f);
        if (!ConsistentLineEnds(bytes)) {
            ++skipped;
            continue;
        }
        kxtest::DocPtr d = kxtest::NewDoc();
        ASSERT_TRUE(d->DoOpenDocument(f)) << f;
        d->SetSaveSpaces(true);
        ASSERT_EQ(kxtest::Saved(*d), bytes) << f;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    RecordProperty("checked", int(checked));
    RecordProperty("skipped", int(skipped));
}

} // namespace
