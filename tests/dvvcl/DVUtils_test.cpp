/*
 * Checks the helper functions one by one: extension lists separated by a bar, file name matching,
 * system error texts, temporary files, symbolic links and shortened paths. The list, text and path
 * cases are plain calls with fixed results. The cases that touch the disk use DVUtilsFiles, which
 * gives each test a temporary directory of its own and lets go of it in TearDown.
 */
#include "dvvcl/DVUtils.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

TEST(DVUtils, ExtensionLists) {
    EXPECT_EQ(dv::ConvertExtension("pas|pp"), "*.pas;*.pp");
    EXPECT_EQ(dv::ConvertExtension("c"), "*.c");
    // The empty list still yields one pattern, with nothing after the dot, although ExtCount calls
    // it zero entries.
    EXPECT_EQ(dv::ConvertExtension(""), "*.");
    EXPECT_EQ(dv::ExtCount(""), 0);
    EXPECT_EQ(dv::ExtCount("c"), 1);
    EXPECT_EQ(dv::ExtCount("pas|pp|dpr|inc"), 4);
    EXPECT_EQ(dv::GetExt("pas|pp", 0), "pas");
    EXPECT_EQ(dv::GetExt("pas|pp", 1), "pp");
    EXPECT_EQ(dv::GetExt("pas|pp", 5), "pp"); // beyond the last entry: the last entry
    EXPECT_EQ(dv::GetExt("", 0), "");
}

TEST(DVUtils, MatchExtIgnoresCaseAndNeedsADot) {
    // Only what follows the last dot of the base name counts: the dot in "/d.pas/file" belongs to
    // a directory, and "/src/pas" has none. The whole extension must match, so "pasx" fails
    // against "pas", and an empty list matches neither name nor extension.
    struct Case {
        const char* name;
        const char* exts;
        bool match;
    } cases[] = {
        {"/src/a.PAS", "pas|pp", true}, {"b.pp", "pas|pp", true},    {"x.c++", "cpp|c++", true},
        {"/src/pas", "pas|pp", false},  {"a.pasx", "pas|pp", false}, {"/d.pas/file", "pas", false},
        {"a.", "pas", false},           {"a.txt", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dv::MatchExt(c.name, c.exts), c.match);
    }
}

TEST(DVUtils, SystemErrorTextsAreTrimmed) {
    std::string text = dv::GetSystemErrorMessage(ENOENT);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), ' ');
    // GetLastErrorMessage takes its code from errno, so the value is set directly before the call.
    errno = EACCES;
    EXPECT_EQ(dv::GetLastErrorMessage(), dv::GetSystemErrorMessage(EACCES));
}

class DVUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        temp.emplace("dvutils");
        ASSERT_FALSE(temp->Path.empty());
        dir = temp->Path;
    }
    void TearDown() override { temp.reset(); }
    std::optional<kxtest::TTempDir> temp;
    std::string dir;
};

TEST_F(DVUtilsFiles, TempFileIsNewAndInTheDirectory) {
    std::string a = dv::GetTempFileName(dir, "DVW");
    // The first call has already created its file, so the same directory and prefix must lead to
    // another name.
    std::string b = dv::GetTempFileName(dir, "DVW");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // rfind with position 0 looks only at the start, which makes this a prefix test.
    EXPECT_EQ(a.rfind(dir + "/DVW", 0), 0u) << a;
    EXPECT_TRUE(std::filesystem::is_regular_file(a));
    EXPECT_TRUE(dv::GetTempFileName(dir + "/missing", "DVW").empty());
}

TEST_F(DVUtilsFiles, ExpandShellLinkResolvesSymbolicLinks) {
    std::string target = dir + "/real.c";
    {
        // An empty file is enough; it only has to exist for the links to resolve.
        FILE* f = fopen(target.c_str(), "w");
        ASSERT_TRUE(f);
        fclose(f);
    }
    // The link text is relative, so it must be resolved against the directory of the link and not
    // the working directory of the test.
    ASSERT_EQ(symlink("real.c", (dir + "/link.c").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/link.c").c_str(), (dir + "/link2.c").c_str()), 0);
    EXPECT_EQ(dv::ExpandShellLink(nullptr, dir + "/link.c"), target);
    EXPECT_EQ(dv::ExpandShellLink(nullptr, dir + "/link2.c"), target); // chains followed
    EXPECT_EQ(dv::ExpandShellLink(nullptr, target), target);
    // A path that does not exist comes back unchanged, not empty.
    EXPECT_EQ(dv::ExpandShellLink(nullptr, dir + "/none.c"), dir + "/none.c");
}

// The first name has exactly 20 characters, so a name as long as the limit is still left alone.
TEST(DVUtils, CompressFilename) {
    // Short enough: unchanged.
    EXPECT_EQ(dv::CompressFilename("/usr/include/stdio.h", 20), "/usr/include/stdio.h");
    EXPECT_EQ(dv::CompressFilename("/usr/include/stdio.h", 100), "/usr/include/stdio.h");
    // MaxLen 40: q = 10. The directory is cut at separators, the base name
    // keeps its head and tail around the ellipsis.
    std::string longName = "/home/someone/projects/kestrix/src/dvvcl/DVDocuments.cpp";
    // The name has 56 characters and comes down to 26. Whole directories are dropped, so the
    // result can be clearly shorter than the limit of 40.
    std::string c = dv::CompressFilename(longName, 40);
    EXPECT_EQ(c, "/.../dvvcl/DVDocuments.cpp");
    // A long base name is cut by the part rule: 2 characters, the ellipsis, the last 5.
    EXPECT_EQ(dv::CompressFilename("/a/averyveryverylongfilename.c", 20), "/a/av...ename.c");
}

} // namespace
