/*
 * Tests how file types registered under the classes root become a freedesktop.org desktop entry
 * and a MIME package. The first tests call the quoting and building functions directly; the last
 * two go through the store, with ExportShellRegistration reading it and writing the files. Those
 * two point the registry and XDG_DATA_HOME into a temporary folder and reset the registry cache at
 * both ends, because the cache outlives a test. Results also depend on the system's MIME database,
 * since an extension it already knows gets no new type.
 */
#include "TempDir.h"
#include "platform/os/Registry.h"
#include "platform/os/ShellRegistration.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <fstream>
#include <sstream>

using namespace vcl;

namespace {
// Matches by name pattern only, so no such file need exist; the list is empty when no pattern
// fits.
bool Claimed(const char* ext) {
    QMimeDatabase db;
    return !db.mimeTypesForFileName(QString("x.") + ext).isEmpty();
}
} // namespace

TEST(ShellRegistration, ExecArgumentsAreQuotedForTheDesktopEntry) {
    struct Row {
        const char* In;
        const char* Out;
    };
    // Two layers of escaping: within the quotes a backslash goes before a quote, backtick, dollar
    // sign or backslash, then the entry's string rules double every backslash. One backslash in
    // the path thus becomes two and then four. A percent sign is doubled because a single one
    // starts a field code such as %f.
    const Row rows[] = {
        {"/usr/bin/kestrix", "\"/usr/bin/kestrix\""},
        {"/opt/my apps/kestrix", "\"/opt/my apps/kestrix\""},
        {"/o/$HOME/`x`", "\"/o/\\\\$HOME/\\\\`x\\\\`\""},
        {"/o/a\"b", "\"/o/a\\\\\"b\""},
        {"/o/back\\slash", "\"/o/back\\\\\\\\slash\""},
        {"/o/100%", "\"/o/100%%\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.In);
        EXPECT_EQ(DesktopExecArg(r.In), r.Out);
    }
    EXPECT_EQ(QuotedCommand("/opt/my apps/kestrix", "/dde"), "\"/opt/my apps/kestrix\" /dde");
}

TEST(ShellRegistration, DesktopEntrySendsToTheRunningInstance) {
    std::vector<TShellFileType> types{{"kestrix.TestFile", "Testdatei", {"kxtesta", "kxtestb"}}};
    TDesktopFiles f = BuildDesktopFiles(types, "/opt/my apps/kestrix", "kestrix");
    // Exec is a command line and needs the path quoted, while TryExec takes the bare path. The
    // MIME type's name is a fixed prefix plus the type's Id.
    EXPECT_EQ(f.DesktopEntry, "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=kestrix\n"
                              "GenericName=Texteditor\n"
                              "Comment=Texteditor für Programmierer\n"
                              "Exec=\"/opt/my apps/kestrix\" -dde-send open %f\n"
                              "TryExec=/opt/my apps/kestrix\n"
                              "Terminal=false\n"
                              "Categories=Development;TextEditor;\n"
                              "MimeType=application/x-kestrix-kestrix.TestFile;\n"
                              "Actions=print;\n"
                              "\n"
                              "[Desktop Action print]\n"
                              "Name=Drucken\n"
                              "Exec=\"/opt/my apps/kestrix\" -dde-send print %f\n");
    EXPECT_EQ(f.MimePackage,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-kestrix-kestrix.TestFile\">\n"
              "    <comment>Testdatei</comment>\n"
              "    <sub-class-of type=\"text/plain\"/>\n"
              "    <glob pattern=\"*.kxtesta\"/>\n"
              "    <glob pattern=\"*.kxtestb\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
}

TEST(ShellRegistration, ExtensionsOwnedByAnotherTypeAreAssociatedThroughIt) {
    if (!Claimed("c")) GTEST_SKIP() << "no MIME database with a type for .c";
    QMimeDatabase db;
    // Taken from the database instead of being written out here, as the name for .c may differ
    // between systems.
    std::string csrc = db.mimeTypesForFileName("x.c").first().name().toStdString();
    TDesktopFiles f = BuildDesktopFiles({{"kestrix.CFile", "C-Datei", {"c"}}}, "/k", "kestrix");
    // With its only extension claimed, no type is left to define, and the package is an empty
    // string, not an XML frame without content.
    EXPECT_EQ(f.MimePackage, "") << "no glob of ours for an extension another type claims";
    EXPECT_NE(f.DesktopEntry.find("MimeType=" + csrc + ";"), std::string::npos) << f.DesktopEntry;
}

TEST(ShellRegistration, ExportReadsTheClassesRootStore) {
    TTempDir dir;
    TEnvVar cfg("KESTRIX_CONFIG_DIR", dir / "cfg");
    TEnvVar data("XDG_DATA_HOME", dir / "data");
    ResetRegistryCache();
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "kestrix.TestFile", "Testdatei"), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "kestrix.TestFile\\shell\\open\\command",
                          QuotedCommand("/k", "/dde")),
              0);
    // The extension key's default value names the type; the leading dot is dropped in the result.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".kxtesta", "kestrix.TestFile"), 0);
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".kxtestz", "other.Type"), 0);
    // Has no shell subkey, and other.Type above has no key at all, so neither may appear: one type
    // remains.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "NoShell", "x"), 0);
    std::vector<TShellFileType> t = ReadShellFileTypes();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Id, "kestrix.TestFile");
    EXPECT_EQ(t[0].Name, "Testdatei");
    EXPECT_EQ(t[0].Extensions, (std::vector<std::string>{"kxtesta"}));
    std::vector<std::string> written;
    ASSERT_EQ(ExportShellRegistration("/k", "kestrix", &written), 0);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], dir / "data/applications/kestrix.desktop");
    EXPECT_EQ(written[1], dir / "data/mime/packages/kestrix.xml");
    EXPECT_NE(kxtest::ReadFileBytes(written[0]).find("Exec=\"/k\" -dde-send open %f\n"),
              std::string::npos);
    // The folder is removed when dir goes out of scope, so its cached store must not reach later
    // tests.
    ResetRegistryCache();
}

TEST(ShellRegistration, AnUnreadableStoreLeavesTheDesktopEntryAlone) {
    TTempDir dir;
    TEnvVar cfg("KESTRIX_CONFIG_DIR", dir / "cfg");
    TEnvVar data("XDG_DATA_HOME", dir / "data");
    ResetRegistryCache();
    // The report is expected here and is swallowed.
    SetRegistryProblemHandler([](const std::string&) {});
    // A folder where the store should be: it exists but cannot be read.
    std::filesystem::create_directories(RegistryFileName(HKEY_CLASSES_ROOT));
    std::string entry = dir / "data/applications/kestrix.desktop";
    std::filesystem::create_directories(dir / "data/applications");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export runs.
    std::ofstream(entry) << "[Desktop Entry]\nMimeType=text/x-kept;\n";
    std::vector<std::string> written;
    // Treating an unreadable store as an empty one would replace the entry and lose its types, so
    // the export stops with EIO before writing anything.
    EXPECT_EQ(ExportShellRegistration("/k", "kestrix", &written), EIO);
    EXPECT_FALSE(RegistryReadable(HKEY_CLASSES_ROOT));
    EXPECT_TRUE(written.empty());
    std::ifstream in(entry);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "[Desktop Entry]\nMimeType=text/x-kept;\n");
    // Handler and cache are shared by the whole process, so both are reset for the tests that
    // follow.
    SetRegistryProblemHandler(nullptr);
    ResetRegistryCache();
}
