// Runs the kxdump tool as a user would.
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
    int Exit;
    std::string Out;
};

Result RunDump(const std::string& args) {
    std::string cmd = std::string(KXDUMP_PATH) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

using kxtest::ReadFileBytes;

class KxDump : public ::testing::Test {
protected:
    kxtest::TTempDir Temp{"kxdump"};
    const std::string& Dir = Temp.Path;
    void SetUp() override { ASSERT_FALSE(Dir.empty()); }
};

TEST_F(KxDump, PrintsOneRowPerLine) {
    std::ofstream(Dir + "/a.txt", std::ios::binary) << "ab\r\n\tx";
    Result r = RunDump("--text " + Dir + "/a.txt");
    EXPECT_EQ(r.Exit, 0);
    // index, length, flags, level, end state-range, text (the first field block).
    EXPECT_EQ(r.Out.substr(0, 3), "0\t2");
    EXPECT_NE(r.Out.find("\tab\n1\t2\t"), std::string::npos);
    EXPECT_EQ(r.Out.substr(r.Out.size() - 3), "\tx\n");
}

TEST_F(KxDump, MissingOrUnreadableFilesExitTwo) {
    EXPECT_EQ(RunDump(Dir + "/none.c").Exit, 2);
    EXPECT_EQ(RunDump(Dir).Exit, 2); // a directory
    EXPECT_EQ(RunDump("").Exit, 2);  // no file at all
    std::ofstream(Dir + "/b.c") << "x";
    EXPECT_EQ(RunDump("--save " + Dir + "/no/dir/out.c " + Dir + "/b.c").Exit, 2);
}

TEST_F(KxDump, SaveRoundTripsRealHeaders) {
    const char* files[] = {"/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/string.h",
                           "/usr/include/regex.h", "/usr/include/errno.h"};
    int done = 0;
    for (const char* f : files) {
        if (access(f, R_OK) != 0) continue;
        std::string out = Dir + "/out.h";
        ASSERT_EQ(RunDump(std::string("--save ") + out + " " + f).Exit, 0) << f;
        EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(f)) << f;
        ++done;
    }
    if (done == 0) GTEST_SKIP() << "no headers under /usr/include";
}

TEST_F(KxDump, PrintsTheFormatRunsOfEveryLine) {
    // Plain text: non-blank runs take format 0, blank runs format 1; a NUL
    // byte inside a line is text like any other character.
    std::ofstream(Dir + "/r.txt", std::ios::binary) << std::string("ab  cd\n\n\tx\0y \n", 14);
    Result r = RunDump(Dir + "/r.txt");
    ASSERT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "0\t6\t0000\t0\t00000000:00000000\t0:2 1:2 0:2\n"
                     "1\t0\t0000\t0\t00000000:00000000\t\n"
                     "2\t5\t0002\t0\t00000000:00000000\t1:1 0:3 1:1\n"
                     "3\t0\t0000\t0\t00000000:00000000\t\n");
}

TEST_F(KxDump, FormatsListsTheParserFormatTable) {
    Result r = RunDump("--formats " + Dir + "/nothing-here.txt");
    ASSERT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out.substr(0, 24), "0\tNur Text\n1\tWhiteSpace\n");
    EXPECT_NE(r.Out.find("\n13\tReserviertes Wort\n"), std::string::npos);
    EXPECT_NE(r.Out.find("\n33\tNur lesen\n"), std::string::npos);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 34);
    EXPECT_EQ(RunDump("--formats").Exit, 2);
}

TEST_F(KxDump, CppFilesParseThroughTheRegisteredCppParser) {
    Result formats = RunDump("--formats x.cpp");
    ASSERT_EQ(formats.Exit, 0);
    if (std::count(formats.Out.begin(), formats.Out.end(), '\n') == 34)
        GTEST_SKIP() << "no language highlighters in this build";
    std::ofstream(Dir + "/k.cpp", std::ios::binary) << "int x;\n";
    Result r = RunDump(Dir + "/k.cpp");
    ASSERT_EQ(r.Exit, 0);
    // "int" is a reserved word (13), the blank white space (1).
    EXPECT_NE(r.Out.find("\t13:3 1:1 "), std::string::npos) << r.Out;
}

// The golden files of the highlighters hold this dump: the tool prints it
// for any file, so a new sample's expected dump can be made and read with it.
TEST_F(KxDump, ReviewPrintsTheGoldenDump) {
    const char* src = std::getenv("KX_SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "run through CTest (KX_SOURCE_DIR)";
    const std::string sample = std::string(src) + "/tests/highlighters/golden/sample.cpp";
    Result formats = RunDump("--formats x.cpp");
    if (std::count(formats.Out.begin(), formats.Out.end(), '\n') == 34)
        GTEST_SKIP() << "no language highlighters in this build";
    Result r = RunDump("--review " + sample);
    ASSERT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, ReadFileBytes(sample + ".expected"));

    // Without a language: a tab shows as '>', no error row without errors.
    std::ofstream(Dir + "/t.txt", std::ios::binary) << "a\tb";
    EXPECT_EQ(RunDump("--review " + Dir + "/t.txt").Out,
              "formats:\n  a 0 Nur Text\n  b 1 WhiteSpace\n"
              "1\ta>b\n\taba\n\t= flags 0002 level 0 end 0:0\n");
}

} // namespace
