// Seeded random runs of folds, unfolds, edits and undos on real C headers,
// with a second view of the document that folds on its own and sees the edits
// made in the first (so edits land in lines it hides): after every step both
// line tables must satisfy their invariants (checked by every operation as
// well), hold one record per line, and keep the caret on an existing row; at
// the end, expanding everything shows every line.
#include "LineStatesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace kx;
using namespace kxtest;
using vcl::TPoint;

namespace {

// A few C headers of moderate size, the same ones on every run of a machine.
std::vector<std::string> SampleHeaders(size_t want) {
    namespace fs = std::filesystem;
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/usr/include", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".h") continue;
        const auto size = it->file_size(ec);
        if (!ec && size > 6000 && size < 40000) all.push_back(it->path().string());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::string> picked;
    for (size_t i = 0; i < want && !all.empty(); ++i) picked.push_back(all[i * all.size() / want]);
    return picked;
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void RandomRun(const std::string& text, uint32_t seed, int steps) {
    FoldFixture f(text, 8);
    FoldView other(f.Doc.get(), 8);
    other.Focused = false;
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return n <= 0 ? 0 : int(rng() % uint32_t(n)); };
    int folded = 0; // steps that ended with hidden lines
    static const char* kTexts[] = {"{", "}", "\n", "//", "/*", "*/", "x", "\n}\n", "{\n", "\"", ";\n"};
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int lines = f.Doc->Count();
        const int line = pick(lines);
        const int op = pick(14);
        switch (op) {
        case 0:
        case 1:
        case 2: f.View->ExpandLine(line, false); break;
        case 3: f.View->ExpandLine(line, true); break;
        case 4:
            if (pick(4) == 0) f.View->FoldAll(pick(2) == 0);
            break;
        case 5:
            f.View->Fold([&] { f.T().EnsureVisibleLine(line); });
            f.View->SetCaretLine(line);
            break;
        case 6:
        case 7:
        case 8: { // type at the caret, or at a random visible row
            if (pick(2)) f.View->Caret = TPoint(pick(20), pick(f.T().VisibleLineCount()));
            f.View->Focused = pick(4) != 0;
            TPoint p = f.T().ToDocPoint(f.View->Caret);
            p.X = std::min(p.X, f.Doc->GetLength(p.Y));
            const char* t = kTexts[pick(int(std::size(kTexts)))];
            f.Insert(p, t);
            break;
        }
        case 9:
        case 10: { // delete from a visible row to a point a little further on
            TPoint a = f.T().ToDocPoint(TPoint(pick(10), pick(f.T().VisibleLineCount())));
            TPoint b(pick(10), std::min(lines - 1, a.Y + pick(4)));
            if (vcl::PointLess(b, a)) std::swap(a, b);
            f.Delete(a, b);
            break;
        }
        case 11: {
            TPoint s, e;
            f.Doc->Undo(s, e);
            break;
        }
        case 12: other.ExpandLine(line, false); break;
        case 13: other.ExpandLine(line, true); break;
        }
        if (f.T().VisibleLineCount() < f.Doc->Count()) ++folded;
        ASSERT_EQ(f.T().Count(), f.Doc->Count());
        ASSERT_EQ(f.T().CheckInvariants(), "");
        ASSERT_EQ(f.T().CheckDisplayPoint(f.View->Caret), "");
        ASSERT_EQ(f.T().CheckDisplayPoint(f.View->Anchor), "");
        ASSERT_EQ(other.Table.CheckInvariants(), "");
        ASSERT_EQ(other.Table.CheckDisplayPoint(other.Caret), "");
    }
    EXPECT_GT(folded, steps / 10) << "the run hardly folded anything";
    f.T().FoldAll(true);
    EXPECT_EQ(f.T().VisibleLineCount(), f.Doc->Count());
}

} // namespace

TEST(KXLineStatesRandom, FoldsEditsAndUndosOnRealHeadersKeepTheInvariants) {
    const std::vector<std::string> files = SampleHeaders(4);
    if (files.empty()) GTEST_SKIP() << "no C headers of moderate size under /usr/include";
    uint32_t seed = 17;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        RandomRun(ReadFile(name), seed++, 400);
        if (HasFatalFailure()) return;
    }
}
