/*
 * Exercises the base layer without any window: formatting and parsing, path splitting, string
 * lists, component ownership, creation through metaclasses, streams and file helpers. The cases
 * share no fixture, so each builds what it needs and can run alone. Objects made with new or by a
 * metaclass are released with Free, while lists, streams and the watcher live on the stack.
 * Failures show in three forms: typed exceptions, empty strings, and errno values inside a result.
 */
#include "platform/core/Classes.h"
#include "platform/core/Files.h"
#include "platform/core/Streams.h"
#include "platform/core/SysUtils.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

using namespace vcl;

namespace {

TEST(CoreFormat, PrintfStyleWithPascalErrors) {
    EXPECT_EQ(Format("Änderungen in %s speichern?", "a.c"), "Änderungen in a.c speichern?");
    // The width 5 pads ab on the left to five characters, and the minus in %-3d pads 4 on the
    // right to three.
    EXPECT_EQ(Format("(%d) %u %x %5s|%-3d|%%", -7, 7u, 255, "ab", 4), "(-7) 7 ff    ab|4  |%");
    EXPECT_EQ(Format("Seite %u von %u", 2, 10), "Seite 2 von 10");
    // The explicit length 3 keeps the zero byte inside the string; a conversion by way of a C
    // string would stop after x.
    EXPECT_EQ(Format("%s", std::string("x\0y", 3)), std::string("x\0y", 3));
    EXPECT_THROW(Format("%d"), EConvertError);
    EXPECT_THROW(Format("%d", "text"), EConvertError);
    // Surrounding blanks are skipped and $ marks hexadecimal, so 1F gives 16 + 15 = 31.
    EXPECT_EQ(StrToInt(" $1F "), 31);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
}

TEST(CoreFileNames, SplitAndExpand) {
    // The dot belongs to the directory a.b, and only the last path component may supply an
    // extension.
    EXPECT_EQ(ExtractFileExt("/a.b/Makefile"), "");
    EXPECT_EQ(ExtractFileExt("x.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFilePath("/usr/include/stdio.h"), "/usr/include/");
    EXPECT_EQ(ExtractFileName("/usr/include/stdio.h"), "stdio.h");
    EXPECT_EQ(ChangeFileExt("a.pas", ".~pas"), "a.~pas");
    EXPECT_EQ(ExpandFileName("/a/./b/../c//d"), "/a/c/d");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(ExpandFileName("x.c"), std::string(cwd) + "/x.c");
}

TEST(CoreStringList, SortedDuplicatesTextAndCommaText) {
    TStringList l;
    l.SetSorted(true);
    l.Add("b");
    l.Add("A");
    l.Add("a"); // case-insensitive duplicate: ignored
    EXPECT_EQ(l.ToVector(), (std::vector<std::string>{"A", "b"}));
    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("B"), EListError);
    TStringList t;
    // CRLF, LF and a lone CR each end a line. Text() writes CRLF after every line, also after the
    // last, which had no ending.
    t.SetText("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(t.Count(), 4);
    EXPECT_EQ(t.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
    t.SetCommaText("a, \"b c\",\"d\"\"e\"");
    EXPECT_EQ(t.ToVector(), (std::vector<std::string>{"a", "b c", "d\"e"}));
    EXPECT_EQ(t.CommaText(), "a,\"b c\",\"d\"\"e\"");
    t.SetValues("Key", "v");
    EXPECT_EQ(t.Values("key"), "v");
    int changes = 0;
    t.OnChange = [&](TObject*) { ++changes; };
    t.BeginUpdate();
    t.Add("x");
    t.Add("y");
    t.EndUpdate();
    EXPECT_EQ(changes, 1);
}

TEST(CoreComponent, OwnerFreesChildrenAndNotifies) {
    // Static because the destructor of a local class cannot reach an automatic variable of the
    // test body.
    static int destroyed = 0;
    struct Child : TComponent {
        using TComponent::TComponent;
        ~Child() override { ++destroyed; }
    };
    struct Watcher : TComponent {
        TComponent* Seen = nullptr;
        void Notification(TComponent* c, TOperation op) override {
            if (op == opRemove) Seen = c;
        }
    } watcher;
    auto* owner = new TComponent(nullptr);
    auto* a = new Child(owner);
    new Child(owner);
    a->SetName("A");
    EXPECT_EQ(owner->FindComponent("a"), a);
    // The watcher does not own a, so it has to register to hear of its removal.
    watcher.FreeNotification(a);
    Free(owner);
    EXPECT_EQ(destroyed, 2);
    // The object behind Seen is gone by now; only the address is compared.
    EXPECT_EQ(watcher.Seen, a);
}

// Its flag is set in AfterConstruction and not in a constructor, so it shows whether creation
// through the metaclass ran that later step as well.
class Built : public TComponent {
    VCL_DECLARE_CLASS(Built, TComponent)
public:
    using TComponent::TComponent;
    bool Constructed = false;
    void AfterConstruction() override { Constructed = true; }
};
VCL_IMPLEMENT_CLASS(Built, TComponent)

TEST(CoreClass, MetaclassAnswersInheritance) {
    EXPECT_TRUE(TStringList::StaticClass()->InheritsFrom(TStrings::StaticClass()));
    EXPECT_FALSE(TStrings::StaticClass()->InheritsFrom(TStringList::StaticClass()));
    TObject* o = TStringList::StaticClass()->Create();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ClassName(), "TStringList");
    Free(o);
    EXPECT_EQ(TStrings::StaticClass()->Create(), nullptr); // abstract: no factory
    TObject* b = Built::StaticClass()->Create();
    EXPECT_TRUE(static_cast<Built*>(b)->Constructed); // created by class: constructed whole
    Free(b);
}

TEST(CoreStreams, FileStreamErrorsCarryTheSystemText) {
    try {
        TFileStream f("/nonexistent/x", fmOpenRead);
        // FAIL returns from the test, so a constructor that does not throw cannot pass unnoticed.
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find(SysErrorMessage(ENOENT)), std::string::npos);
    }
    TMemoryStream m;
    m.WriteString("abcdef");
    // Reading two bytes from position 2 yields cd and moves on to 4. Only ef is left then, so
    // asking for three bytes throws instead of reading short.
    m.SetPosition(2);
    char buf[3] = {};
    m.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf), "cd");
    EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
}

TEST(CoreFiles, TempFileCopyAndCanonicalTarget) {
    kxtest::TTempDir temp("kxcore");
    ASSERT_FALSE(temp.Path.empty());
    const char* dir = temp.Path.c_str();
    std::string t = GetTempFileName(dir, "DVW");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(ExtractFileName(t).substr(0, 3), "DVW");
    EXPECT_TRUE(FileExists(t));
    EXPECT_FALSE(CopyFile(t, t + "2", false).Error);
    EXPECT_EQ(CopyFile(t, t + "2", true).Error, EEXIST);
    std::string link = std::string(dir) + "/l";
    // The link holds a bare file name, which must be resolved against the link's own directory and
    // not the working directory.
    ASSERT_EQ(symlink(ExtractFileName(t).c_str(), link.c_str()), 0);
    EXPECT_EQ(CanonicalTarget(link), std::string(dir) + "/" + ExtractFileName(t));
    EXPECT_EQ(GetTempFileName("/nonexistent-dir", "DVW"), "");
}

} // namespace
