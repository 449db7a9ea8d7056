/*
 * Runs the preference tree against the settings store on disk, through TRegistryPrefWriter and
 * TRegistryPrefReader. The fixture empties the store and offers short helpers to register
 * defaults, write a tree, read one back and fetch the raw file text. A program run is modelled as
 * a tree of its own, with the registry cache reset in between, so values can pass to the next run
 * through the file alone. Problems the store reports are collected for the tests to check.
 */
#include "dvvcl/DVRegPrefReadWrite.h"
#include "platform/core/Debug.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace dv;

namespace {

// The real settings store. Under ctest it lives in the build tree (the test's
// own XDG_CONFIG_HOME); run by hand, in a fresh temporary folder, so a
// user's own store is never touched.
class DVRegPrefStore : public ::testing::Test {
protected:
    std::string TempDir;
    std::vector<std::string> Problems;
    void SetUp() override {
        if (!std::getenv("KX_SOURCE_DIR")) {
            // mkdtemp replaces the six X in place, so the name must sit in a writable array, not a
            // literal.
            char t[] = "/tmp/kxprefsXXXXXX";
            ASSERT_NE(mkdtemp(t), nullptr);
            TempDir = t;
            setenv("KESTRIX_CONFIG_DIR", t, 1);
        }
        // Cache and file go together: a cached copy could bring old values back after the file is
        // gone. The path is asked for after the folder has been set.
        vcl::ResetRegistryCache();
        std::filesystem::remove(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER));
        vcl::SetRegistryProblemHandler([this](const std::string& t) { Problems.push_back(t); });
    }
    void TearDown() override {
        // The handler holds this fixture, so it is removed before the fixture is destroyed.
        vcl::SetRegistryProblemHandler(nullptr);
        vcl::ResetRegistryCache();
        if (!TempDir.empty()) std::filesystem::remove_all(TempDir);
    }
    static void Register(TDVPreferences& root) {
        TDVPreferenceNode* form = root.Add("MainForm", psLocalOnly);
        form->AddInteger("Left", 10, psLocalOnly);
        form->AddBoolean("Maximized", false, psLocalOnly);
        form->AddString("Style", "Default", psLocalOnly);
        form->AddString("Toolbars", "", psLocalOnly);
        TDVPreferenceNode* ed = root.Add("SyntaxEditor", pvtString, psBoth);
        ed->AddFloat("Zoom", 1.0, psLocalOnly);
        uint8_t blob[] = {1, 2, 3};
        ed->AddBinary("Blob", blob, sizeof blob, psLocalOnly);
        root.Add("Common", psLocalOnly)->AddBoolean("CreateBackupFiles", true, psLocalOnly);
    }
    static void WriteTree(TDVPreferences& root) {
        // The second argument becomes the outer key and the first the one inside it, as the file
        // text checked below shows.
        TRegistryPrefWriter w("kestrix", "brennow", "0.23");
        root.Write(&w, psLocal, false);
    }
    static void ReadTree(TDVPreferences& root) {
        TRegistryPrefReader r("kestrix", "brennow", "0.23");
        root.Read(&r, psLocal);
    }
    static std::string StoreText() {
        std::ifstream in(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(DVRegPrefStore, ASettingChangedInOneRunIsThereInTheNextWithItsValueKind) {
    {
        TDVPreferences run1;
        Register(run1);
        ReadTree(run1); // first run: nothing stored
        EXPECT_FALSE(run1.GetNode("MainForm.Left").IsStored());
        // Negative numbers are stored as their 32-bit pattern: 2^32 - 42 is ffffffd6.
        run1.GetNode("MainForm.Left").SetAsInteger(viValue, -42);
        run1.GetNode("MainForm.Maximized").SetAsBoolean(viValue, true);
        run1.GetNode("MainForm.Style").SetAsString(viValue, "Office2003 \"ä\"");
        run1.GetNode("SyntaxEditor.Zoom").SetAsFloat(viValue, 1.25);
        uint8_t blob[] = {9, 8};
        run1.GetNode("SyntaxEditor.Blob").SetValueData(blob, sizeof blob);
        // Register does not know DockRow, so the second run can learn of it from the store alone.
        run1.GetNode("MainForm.Toolbars")
            .AddInteger("DockRow", 2, psLocalOnly)
            ->SetAsInteger(viValue, 3);
        WriteTree(run1);
    }
    std::string text = StoreText();
    EXPECT_NE(
        std::string::npos,
        text.find("[HKEY_CURRENT_USER\\Software\\brennow\\kestrix\\0.23\\preferences\\MainForm]\n"
                  "\"Left\"=dword:ffffffd6\n\"Maximized\"=dword:00000001\n"
                  "\"Style\"=\"Office2003 \\\"ä\\\"\"\n\n"))
        << text;
    // 1.25 is the double 3ff4000000000000, written as raw bytes with the lowest first.
    EXPECT_NE(std::string::npos, text.find("\"Zoom\"=hex:00,00,00,00,00,00,f4,3f\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\"Blob\"=hex:09,08\n")) << text;
    EXPECT_NE(std::string::npos,
              text.find("preferences\\MainForm\\Toolbars]\n\"DockRow\"=dword:00000003"));
    EXPECT_EQ(std::string::npos, text.find("Common")) << "unchanged subtrees are not written";

    vcl::ResetRegistryCache(); // the next run reads the file afresh
    TDVPreferences run2;
    Register(run2);
    ReadTree(run2);
    EXPECT_EQ(-42, run2.GetNode("MainForm.Left").GetAsInteger(viValue));
    EXPECT_TRUE(run2.GetNode("MainForm.Maximized").GetAsBoolean(viValue));
    EXPECT_EQ("Office2003 \"ä\"", run2.GetNode("MainForm.Style").GetAsString(viValue));
    EXPECT_EQ(1.25, run2.GetNode("SyntaxEditor.Zoom").GetAsFloat(viValue));
    // The store holds the float as plain bytes; the type registered beforehand gives them their
    // meaning, so it must survive the read.
    EXPECT_EQ(pvtFloat, run2.GetNode("SyntaxEditor.Zoom").ValueType());
    uint8_t got[4] = {};
    // Gives the stored length 2, not the buffer size 4 or the three bytes of the default.
    EXPECT_EQ(2u, run2.GetNode("SyntaxEditor.Blob").GetValueData(got, sizeof got));
    EXPECT_EQ(9, got[0]);
    EXPECT_EQ(3, run2.GetNode("MainForm.Toolbars.DockRow").GetAsInteger(viValue));
    EXPECT_TRUE(run2.GetNode("MainForm.Left").IsStored());
    EXPECT_FALSE(run2.GetNode("Common.CreateBackupFiles").IsStored());
    EXPECT_TRUE(run2.GetNode("Common.CreateBackupFiles").GetAsBoolean(viValue));
    EXPECT_TRUE(Problems.empty());
}

TEST_F(DVRegPrefStore, NoChangeWritesNoKeyAndTheReaderStaysAtTheDeepestBaseKey) {
    {
        vcl::TRegistry r;
        r.OpenKey("\\Software\\brennow", true);
        r.WriteString("Other", "bleibt");
    }
    TDVPreferences root;
    Register(root);
    TRegistryPrefReader reader("kestrix", "brennow", "0.23");
    // Of the base path just the first two levels exist, so the reader stays there; the tree then
    // finds no preferences key and keeps its defaults.
    EXPECT_EQ("Software\\brennow", reader.CurrentPath());
    root.Read(&reader, psLocal);
    EXPECT_EQ(10, root.GetNode("MainForm.Left").GetAsInteger(viValue));
    WriteTree(root);
    EXPECT_EQ(std::string::npos, StoreText().find("preferences"));
    EXPECT_NE(std::string::npos, StoreText().find("\"Other\"=\"bleibt\""));
}

TEST_F(DVRegPrefStore, ValueNamesAndTypesFollowTheStoredKinds) {
    {
        vcl::TRegistry r;
        r.OpenKey("\\Software\\brennow\\kestrix\\0.23\\preferences\\MainForm", true);
        r.WriteString("S", "x");
        r.WriteExpandString("E", "$HOME");
        r.WriteInteger("I", 1);
        r.WriteBinaryData("B", "\x01", 1);
        r.WriteString("", "default value");
        r.OpenKey("Toolbars", true);
        // The leading backslash makes the path absolute; without it the key would go under
        // Toolbars. The new key shares its name with the value S, and the list must show that name
        // once.
        r.OpenKey("\\Software\\brennow\\kestrix\\0.23\\preferences\\MainForm\\S", true);
    }
    TRegistryPrefReader reader("kestrix", "brennow", "0.23");
    ASSERT_TRUE(reader.OpenKey("preferences"));
    ASSERT_TRUE(reader.OpenKey("MainForm"));
    vcl::TStringList names;
    reader.ValueNames(names);
    EXPECT_EQ("S,E,I,B,Toolbars", names.CommaText()) << "empty names dropped, keys once";
    EXPECT_EQ(pvtString, reader.ValueType("S"));
    EXPECT_EQ(pvtString, reader.ValueType("E"));
    EXPECT_EQ(pvtInteger, reader.ValueType("I"));
    EXPECT_EQ(pvtBinary, reader.ValueType("B"));
    EXPECT_EQ(pvtString, reader.ValueType("Toolbars")) << "a key without a value";
    EXPECT_EQ(pvtUnknown, reader.ValueType("Missing"));
    // A null buffer of size 0 asks for the length: x plus its terminating zero gives 2.
    EXPECT_EQ(2u, reader.ReadBinary("S", nullptr, 0)) << "the text and its zero byte";
    reader.CloseKey();
    EXPECT_EQ("Software\\brennow\\kestrix\\0.23\\preferences", reader.CurrentPath());
}

TEST_F(DVRegPrefStore, ADamagedStoreLeavesTheDefaultsAndSaysSo) {
    // Nothing has been saved yet, so the folder may be missing, and the ofstream below would then
    // fail silently.
    std::filesystem::create_directories(
        std::filesystem::path(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER)).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // ReadTree runs.
    std::ofstream(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER)) << "this is no store\n[[[";
    TDVPreferences root;
    Register(root);
    ReadTree(root);
    EXPECT_EQ(10, root.GetNode("MainForm.Left").GetAsInteger(viValue));
    ASSERT_FALSE(Problems.empty());
    EXPECT_NE(std::string::npos, Problems[0].find("beschädigt")) << Problems[0];
}

} // namespace
