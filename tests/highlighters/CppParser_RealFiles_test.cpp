// The C++ parser on real input: every file under /usr/include, and a seeded
// run of edits through the text document compared with a fresh load.
#include "CppParserTestUtil.h"
#include "kxtextedit/TextDocFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using kx::TKXCppParser;

using kxtest::ReadFileBytes;

TEST(CppParserRealFiles, EveryIncludeFileGetsAFormatOnEveryCharacter) {
    const fs::path root = "/usr/include";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no /usr/include on this machine";
    TKXCppParser p;
    std::string text;
    std::vector<uint8_t> formats;
    kx::TKXLineRec prev, cur;
    int files = 0;
    size_t bytes = 0;
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        text = ReadFileBytes(it->path());
        ++files;
        bytes += text.size();
        size_t pos = 0;
        bool first = true;
        int line = 0;
        while (pos <= text.size()) {
            size_t e = text.find('\n', pos);
            if (e == std::string::npos) e = text.size();
            size_t len = e - pos;
            if (len && text[pos + len - 1] == '\r') --len;
            formats.assign(len, 0xFF);
            cur = kx::TKXLineRec{};
            cur.Text = text.data() + pos;
            cur.Length = int32_t(len);
            cur.Formats = len ? formats.data() : nullptr;
            // The line is NUL-terminated for the parser only as far as its Length says.
            ASSERT_NO_THROW(p.ParseLine(first ? nullptr : &prev, &cur))
                << it->path() << ":" << line + 1;
            for (size_t i = 0; i < len; ++i)
                if (formats[i] == 0xFF) {
                    ADD_FAILURE() << it->path() << ":" << line + 1 << ":" << i + 1
                                  << " has no format";
                    return;
                }
            const int st = cur.EndState.State;
            if (st < 0 || st > 12 || st % 2 || cur.Level < 0) {
                ADD_FAILURE() << it->path() << ":" << line + 1 << ": end state " << st << ", level "
                              << cur.Level;
                return;
            }
            prev = cur;
            first = false;
            ++line;
            pos = e + 1;
        }
    }
    if (files == 0) GTEST_SKIP() << "/usr/include holds no files";
    RecordProperty("files", files);
    RecordProperty("bytes", std::to_string(bytes));
}

// What a view sees of one line.
struct TLineView {
    std::string Formats;
    uint16_t Flags;
    int32_t Level;
    uint64_t Cookies;
    friend bool operator==(const TLineView&, const TLineView&) = default;
};

TLineView ViewLine(kx::TKXTextDocument& d, int i) {
    const int n = d.GetLength(i);
    const uint8_t* f = d.GetpFormat(i);
    return {std::string(reinterpret_cast<const char*>(f), f ? size_t(n) : 0), d.GetFlag(i),
            d.GetLevel(i), d.GetCookies(i)};
}

struct TEditRun {
    const char* File;
    uint32_t Seed;
};

class CppIncremental : public testing::TestWithParam<TEditRun> {};

TEST_P(CppIncremental, IncrementalParseEqualsFreshParse) {
    const fs::path file = GetParam().File;
    if (!fs::is_regular_file(file)) GTEST_SKIP() << "no " << file;

    TKXCppParser parser;
    kxtest::DocPtr d = kxtest::DocFrom(ReadFileBytes(file), 4096);
    d->SetParser(&parser);
    for (int i = 0; i < d->Count(); ++i) d->GetpFormat(i);

    static const char* const kPieces[] = {"/*", "*/", "\"", "'", "{",          "}",     "\\", "\n",
                                          "#",  "//", "x",  " ", "#define A ", "\"s\"", "\t"};
    std::mt19937 rng(GetParam().Seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    for (int step = 0; step < 600; ++step) {
        const int y = pick(d->Count());
        const int x = pick(d->GetLength(y) + 1);
        if (pick(3) == 0) {
            // Delete up to 8 characters, sometimes across the line end.
            vcl::TPoint end{x + 1 + pick(8), y};
            if (end.X > d->GetLength(y)) {
                if (y + 1 < d->Count() && pick(2))
                    end = {pick(d->GetLength(y + 1) + 1), y + 1};
                else
                    end.X = d->GetLength(y);
            }
            kx::TKXTextRange r{{x, y}, end};
            if (r.End.Y != r.Start.Y || r.End.X > r.Start.X)
                d->DeleteText(nullptr, {}, false, 0, r);
        } else {
            vcl::TPoint p{x, y};
            d->InsertText(nullptr, {}, false, 0, kPieces[pick(int(std::size(kPieces)))], p);
        }
        // A view paints a window of lines between edits: parsing stays lazy.
        const int top = pick(d->Count());
        for (int i = top; i < std::min(d->Count(), top + 40); ++i) d->GetpFormat(i);
    }

    TKXCppParser freshParser;
    kxtest::DocPtr fresh = kxtest::DocFrom(kxtest::TextOf(*d));
    fresh->SetParser(&freshParser);
    ASSERT_EQ(fresh->Count(), d->Count());
    int carried = 0; // lines ending inside a comment, literal or directive
    for (int i = 0; i < d->Count(); ++i) {
        ASSERT_EQ(fresh->GetLine(i), d->GetLine(i)) << "line " << i;
        const TLineView a = ViewLine(*d, i), b = ViewLine(*fresh, i);
        ASSERT_EQ(a.Formats, b.Formats) << "line " << i << ": " << d->GetLine(i);
        ASSERT_EQ(a.Flags, b.Flags) << "line " << i;
        ASSERT_EQ(a.Level, b.Level) << "line " << i;
        ASSERT_EQ(a.Cookies, b.Cookies) << "line " << i;
        if (a.Cookies != 2) ++carried;
    }
    // The edits must have made state travel across lines, or the run proves little.
    EXPECT_GT(carried, 10);
}

const TEditRun kEditRuns[] = {{"/usr/include/stdio.h", 20261221},
                              {"/usr/include/stdio.h", 7},
                              {"/usr/include/stdlib.h", 99},
                              {"/usr/include/string.h", 12345}};

INSTANTIATE_TEST_SUITE_P(Seeds, CppIncremental, testing::ValuesIn(kEditRuns));

} // namespace
