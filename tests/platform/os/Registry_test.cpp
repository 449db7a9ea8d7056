/*
 * Tests a registry kept in text files: keys and values go in through TRegistry or RegSetValue and
 * are checked by reading them back, by comparing the file's bytes, or by loading files written by
 * hand. The fixture points KESTRIX_CONFIG_DIR at a new temporary folder, so its tests start
 * without a store, and collects problem reports in a list. Loaded stores stay cached between
 * TRegistry objects, so a test that needs the file read again must call ResetRegistryCache first.
 * The last test stands outside the fixture and checks how file names follow from the environment.
 */
#include "TempDir.h"
#include "platform/os/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vcl;

namespace {

class Registry : public ::testing::Test {
protected:
    TTempDir Dir;
    // Optional because the value needs Dir.Path and is set in SetUp; TEnvVar cannot be copied, so
    // emplace builds it in place. Declared after Dir, it is destroyed first: the variable is
    // restored, then the folder is removed.
    std::optional<TEnvVar> Config;
    std::vector<std::string> Problems;
    void SetUp() override {
        Config.emplace("KESTRIX_CONFIG_DIR", Dir.Path);
        // Reset only after the variable is set, so the next access looks in the temporary folder
        // and not at a store cached under an earlier path.
        ResetRegistryCache();
        // The lambda captures this, so TearDown must take the handler out before the fixture is
        // destroyed.
        SetRegistryProblemHandler([this](const std::string& t) { Problems.push_back(t); });
    }
    void TearDown() override {
        ResetRegistryCache();
        SetRegistryProblemHandler(nullptr);
    }
};

// The leading backslash makes the path start at the root, whatever key is open; a path without
// one, like Toolbars\Standard below, is relative to the open key.
const char* PrefKey = "\\Software\\brennow\\kestrix\\0.23\\preferences\\MainForm";

} // namespace

TEST_F(Registry, ValuesSurviveTheFileWithTheirExactKinds) {
    std::vector<uint8_t> blob;
    // The cast wraps modulo 256, so i = 7 gives 259, stored as 3: the bytes mix high and low
    // values.
    for (int i = 0; i < 70; ++i) blob.push_back(uint8_t(i * 37)); // long enough to wrap lines
    blob.push_back(0);
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey(PrefKey, true));
        r.WriteInteger("Left", 10);
        r.WriteInteger("Neg", -2);
        r.WriteString("Font", "Courier New");
        // Quotes and backslashes, which the file format has to escape, together with a CR LF pair
        // and non-ASCII letters.
        r.WriteString("Tricky", "a \"quoted\" C:\\path\r\nzweite Zeile Größe");
        r.WriteString("Empty", "");
        r.WriteExpandString("Path", "$HOME/x");
        r.WriteBinaryData("Blob", blob.data(), blob.size());
        // An empty name addresses the key's default value, written as @ in the file.
        r.WriteString("", "Vorgabe");
        ASSERT_TRUE(r.OpenKey("Toolbars\\Standard", true)) << "relative to the open key";
        r.WriteBool("Visible", true);
    }
    ResetRegistryCache(); // read everything back from the file
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly(PrefKey));
    EXPECT_EQ(r.GetDataType("Left"), rdInteger);
    EXPECT_EQ(r.ReadInteger("left"), 10) << "value names ignore case";
    EXPECT_EQ(r.ReadInteger("Neg"), -2);
    EXPECT_EQ(r.GetDataType("Font"), rdString);
    EXPECT_EQ(r.ReadString("Font"), "Courier New");
    EXPECT_EQ(r.ReadString("Tricky"), "a \"quoted\" C:\\path\r\nzweite Zeile Größe");
    EXPECT_EQ(r.GetDataType("Tricky"), rdString) << "a string with a line break stays a string";
    EXPECT_TRUE(r.ValueExists("Empty"));
    // The size of a string counts its terminating zero, so an empty string gives 1, while a
    // missing value gives -1.
    EXPECT_EQ(r.GetDataSize("Empty"), 1);
    EXPECT_EQ(r.GetDataType("Path"), rdExpandString);
    EXPECT_EQ(r.ReadString("Path"), "$HOME/x");
    EXPECT_EQ(r.GetDataType("Blob"), rdBinary);
    EXPECT_EQ(r.ReadBinaryData("Blob"), blob);
    EXPECT_EQ(r.ReadString(""), "Vorgabe");
    TStringList names;
    r.GetValueNames(names);
    // Names come in the order they were written, not sorted; the default value's empty name shows
    // as a pair of quotes.
    EXPECT_EQ(names.CommaText(), "Left,Neg,Font,Tricky,Empty,Path,Blob,\"\"");
    ASSERT_TRUE(r.OpenKeyReadOnly(
        "\\SOFTWARE\\Brennow\\kestrix\\0.23\\preferences\\mainform\\toolbars\\standard"));
    EXPECT_TRUE(r.ReadBool("Visible"));
    // The path keeps the spelling given to OpenKeyReadOnly, not the stored one, and loses its
    // leading backslash.
    EXPECT_EQ(r.CurrentPath(),
              "SOFTWARE\\Brennow\\kestrix\\0.23\\preferences\\mainform\\toolbars\\standard");
    ASSERT_TRUE(r.OpenKeyReadOnly(PrefKey));
    TStringList keys;
    r.GetKeyNames(keys);
    EXPECT_EQ(keys.CommaText(), "Toolbars") << "keys keep the case they were made with";
    struct stat st;
    ASSERT_EQ(stat(RegistryFileName(HKEY_CURRENT_USER).c_str(), &st), 0);
    // Only the owner may read or write the store. The mask drops the file type bits that st_mode
    // also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path), {}), 1)
        << "no temporary left behind";
}

TEST_F(Registry, FileIsTheRegistryExportFormat) {
    {
        TRegistry r;
        r.OpenKey("\\Software\\A", true);
        r.WriteInteger("Left", 10);
        r.WriteString("Name", "x\\y");
        // The length of 2 leaves out the literal's terminating zero, so the file gets 01,ff. The
        // expand string below is stored with its zero: %P% becomes 25,50,25,00.
        r.WriteBinaryData("B", "\x01\xff", 2);
        r.OpenKey("\\Software\\A\\b", true);
        r.WriteExpandString("E", "%P%");
    }
    // Parent keys get a header of their own even without values, and an integer is written as
    // eight hex digits: 10 becomes 0000000a.
    EXPECT_EQ(kxtest::ReadFileBytes(RegistryFileName(HKEY_CURRENT_USER)),
              "REGEDIT4\n\n"
              "[HKEY_CURRENT_USER]\n\n"
              "[HKEY_CURRENT_USER\\Software]\n\n"
              "[HKEY_CURRENT_USER\\Software\\A]\n"
              "\"Left\"=dword:0000000a\n"
              "\"Name\"=\"x\\\\y\"\n"
              "\"B\"=hex:01,ff\n\n"
              "[HKEY_CURRENT_USER\\Software\\A\\b]\n"
              "\"E\"=hex(2):25,50,25,00\n\n");
}

TEST_F(Registry, ReadsHandWrittenExportsWithContinuationsAndDeletions) {
    // Differs from what the writer produces: CR LF line ends, a comment, headers without the
    // root's name. The backslash ending the Bin line joins the next line to it. Entries apply in
    // file order, so Gone is set and then removed, and deleting a key that was never there is no
    // error.
    kxtest::WriteFileBytes(RegistryFileName(HKEY_CURRENT_USER),
                           "REGEDIT4\r\n\r\n; a comment\r\n"
                           "[Software\\K]\r\n"
                           "\"Bin\"=hex:01,02,\\\r\n  03,04\r\n"
                           "\"Gone\"=\"x\"\r\n"
                           "\"Gone\"=-\r\n"
                           "[-Software\\Old]\r\n");
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Software\\K"));
    EXPECT_EQ(r.ReadBinaryData("Bin"), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(r.ValueExists("Gone"));
    EXPECT_TRUE(Problems.empty());
}

TEST_F(Registry, WrongKindsAndMissingValues) {
    TRegistry r;
    r.OpenKey("\\K", true);
    // Stored as a string, so ReadInteger must throw although the text looks like a number: kinds
    // are not converted on reading.
    r.WriteString("S", "1");
    try {
        r.ReadInteger("S");
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Ungültiger Datentyp für 'S'");
    }
    // Missing values are treated differently by kind: an integer throws, a string reads as empty.
    EXPECT_THROW(r.ReadInteger("missing"), ERegistryException);
    EXPECT_EQ(r.ReadString("missing"), "");
    EXPECT_EQ(r.GetDataSize("missing"), -1);
    EXPECT_EQ(r.GetDataType("missing"), rdUnknown);
    EXPECT_FALSE(r.OpenKey("\\No\\Such", false));
    r.CloseKey();
    ASSERT_TRUE(r.OpenKeyReadOnly("\\K"));
    EXPECT_THROW(r.WriteString("S", "2"), ERegistryException);
}

TEST_F(Registry, DeleteKeyTakesItsSubkeys) {
    TRegistry r;
    // Creates the whole chain A, B, C in one call. Deleting B then takes C along but leaves A, and
    // a second delete finds nothing and returns false.
    r.CreateKey("\\A\\B\\C");
    EXPECT_TRUE(r.KeyExists("\\a\\b\\c"));
    EXPECT_TRUE(r.DeleteKey("\\A\\b"));
    EXPECT_FALSE(r.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(r.KeyExists("\\A"));
    EXPECT_FALSE(r.DeleteKey("\\A\\B"));
}

TEST_F(Registry, DamagedFileIsSetAsideAndReported) {
    const std::string file = RegistryFileName(HKEY_CURRENT_USER);
    const std::string broken = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:zz\n";
    kxtest::WriteFileBytes(file, broken);
    {
        TRegistry r;
        // This first access loads the file, and that is when the damage is found and the file set
        // aside.
        EXPECT_FALSE(r.KeyExists("\\A")) << "the damaged store is replaced by an empty one";
        r.OpenKey("\\New", true);
        r.WriteInteger("v", 1);
    }
    ASSERT_EQ(Problems.size(), 1u);
    EXPECT_NE(Problems[0].find(file), std::string::npos);
    EXPECT_NE(Problems[0].find("Zeile 4"), std::string::npos) << Problems[0];
    EXPECT_NE(Problems[0].find(file + ".damaged-1"), std::string::npos) << Problems[0];
    EXPECT_EQ(kxtest::ReadFileBytes(file + ".damaged-1"), broken) << "kept byte for byte";
    ResetRegistryCache();
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKeyReadOnly("\\New"));
        EXPECT_EQ(r.ReadInteger("v"), 1);
    }
    // A second damage does not overwrite the first one set aside.
    kxtest::WriteFileBytes(file, "not a registry file\n");
    // Without this the cached store would keep answering and the new contents would not be looked
    // at.
    ResetRegistryCache();
    TRegistry r;
    EXPECT_FALSE(r.KeyExists("\\New"));
    EXPECT_EQ(kxtest::ReadFileBytes(file + ".damaged-1"), broken);
    EXPECT_EQ(kxtest::ReadFileBytes(file + ".damaged-2"), "not a registry file\n");
    EXPECT_NE(Problems.back().find("Zeile 1"), std::string::npos) << Problems.back();
}

TEST_F(Registry, UnreadableStoreIsNeverOverwritten) {
    // A folder in place of the file: it exists but cannot be read as one.
    std::filesystem::create_directories(RegistryFileName(HKEY_CURRENT_USER));
    TRegistry r;
    r.OpenKey("\\K", true);
    r.WriteInteger("v", 1);
    r.CloseKey();
    // The calls above do not throw for an unreadable store; the failure shows in LastError.
    EXPECT_NE(r.LastError(), 0);
    ASSERT_GE(Problems.size(), 1u);
    EXPECT_NE(Problems[0].find("kann nicht gelesen werden"), std::string::npos) << Problems[0];
    EXPECT_TRUE(std::filesystem::is_directory(RegistryFileName(HKEY_CURRENT_USER)));
}

TEST_F(Registry, FailedWriteIsReportedNotHidden) {
    // The store's folder cannot be made: its parent is a file.
    kxtest::WriteFileBytes(Dir / "blocker", "");
    // Shadows the fixture's setting until the test body ends, then puts the fixture's folder back
    // before TearDown runs.
    TEnvVar cfg("KESTRIX_CONFIG_DIR", Dir / "blocker/sub");
    ResetRegistryCache();
    TRegistry r;
    r.OpenKey("\\K", true);
    r.WriteInteger("v", 1);
    r.CloseKey();
    EXPECT_EQ(r.LastError(), ENOTDIR);
    ASSERT_EQ(Problems.size(), 1u);
    EXPECT_NE(Problems[0].find("konnten nicht"), std::string::npos);
    // The same variable also places the classes root's file, so this write meets the same
    // obstacle; RegSetValue returns the error code directly.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "kxfile", "Kestrix"), ENOTDIR);
}

TEST_F(Registry, SetValueWritesAtOnceAndRootsStayApart) {
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "kestrix.cpp\\shell\\open\\ddeexec", "[open(\"%1\")]"),
              0);
    // Read straight from disk with no key closed and no cache reset in between, which proves the
    // write was immediate. Quotes are escaped, the percent sign is not.
    EXPECT_NE(kxtest::ReadFileBytes(RegistryFileName(HKEY_CLASSES_ROOT))
                  .find("[HKEY_CLASSES_ROOT\\kestrix.cpp\\shell\\open\\ddeexec]\n@=\"[open(\\\"%"
                        "1\\\")]\"\n"),
              std::string::npos);
    TRegistry cu(HKEY_CURRENT_USER);
    EXPECT_FALSE(cu.KeyExists("\\kestrix.cpp"));
    TRegistry cr(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(cr.OpenKeyReadOnly("\\KESTRIX.CPP\\shell\\open\\ddeexec"));
    EXPECT_EQ(cr.ReadString(""), "[open(\"%1\")]");
}

TEST(RegistryFiles, FollowTheXdgFolders) {
    // An empty value counts as unset, so a setting from outside cannot hide the XDG folders.
    TEnvVar none("KESTRIX_CONFIG_DIR", "");
    TEnvVar cfg("XDG_CONFIG_HOME", "/cfg");
    TEnvVar data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER), "/cfg/kestrix/HKCU.reg");
    EXPECT_EQ(RegistryFileName(HKEY_CLASSES_ROOT), "/data/kestrix/HKCR.reg");
    // Saves /cfg as the old value; destruction in reverse order restores /cfg first and then the
    // original.
    TEnvVar rel("XDG_CONFIG_HOME", "relative");
    TEnvVar home("HOME", "/home/u");
    EXPECT_EQ(RegistryFileName(HKEY_CURRENT_USER), "/home/u/.config/kestrix/HKCU.reg")
        << "a relative XDG value is ignored";
}
