// The editor's registered settings and their way through the settings store
// from one run of the application to the next.
#include "dvvcl/DVDocManager.h"
#include "dvvcl/DVPreferences.h"
#include "kestrix/DocManEvents.h"
#include "platform/os/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test starts with no settings file and may go through several runs, each a StartRun followed
// by an EndRun. The file is all that carries a setting from one run to the next.
class KestrixPrefs : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp before the remove below, so no file is deleted when
        // the variable is unset.
        ASSERT_NE(std::getenv("XDG_CONFIG_HOME"), nullptr) << "run under ctest";
        vcl::ResetRegistryCache();
        std::filesystem::remove(vcl::RegistryFileName(vcl::HKEY_CURRENT_USER));
    }
    void TearDown() override {
        // Ends the run that a test leaves open; both tests finish without closing their last one.
        EndRun();
        vcl::ResetRegistryCache();
    }
    // One run of the application's start and end, without windows.
    dv::TDVPreferences& StartRun() {
        // Registration has to come before Initialize, which already reads the settings.
        kestrix::RegisterApplicationUnits();
        dv::DocManager().Initialize(); // the event module reads the tree
        return dv::DocManager().Preferences();
    }
    void EndRun() {
        // Must precede the unregistering, since the event module still has to write. References
        // obtained from StartRun are not to be used after this.
        dv::FreeDocManager(); // the event module writes the tree
        dv::UnregisterDocManagerEvents(kestrix::TDocumentManagerEvents::StaticClass());
        vcl::ResetRegistryCache(); // the next run reads the file afresh
    }
};

TEST_F(KestrixPrefs, EveryContainerIsRegisteredWithItsScopesAndDefaults) {
    dv::TDVPreferences& p = StartRun();
    // Rows stand in registration order, because Items(i) is matched by index; Count covers direct
    // children only.
    struct TContainer {
        const char* Name;
        dv::TDVPreferenceType Type;
        dv::TDVPreferenceScopes Flags;
        int Count;
    } containers[] = {
        {"MainForm", dv::pvtNone, dv::psLocalOnly, 16},
        {"History Lists", dv::pvtNone, dv::psLocalOnly, 2},
        {"Common", dv::pvtNone, dv::psLocalOnly, 1},
        {"SyntaxEditor", dv::pvtString, dv::psBoth, 22},
        {"DocumentForm", dv::pvtString, dv::psBoth, 2},
        {"FileNewDialog", dv::pvtString, dv::psLocalOnly, 1},
        {"HTMLView", dv::pvtString, dv::psLocalOnly, 4},
    };
    // Fatal, so that the loop never indexes past the registered containers.
    ASSERT_EQ(7, p.Count());
    for (int i = 0; i < 7; ++i) {
        const TContainer& c = containers[i];
        SCOPED_TRACE(c.Name);
        dv::TDVPreferenceNode* n = p.Items(i);
        EXPECT_EQ(c.Name, n->Name());
        EXPECT_EQ(c.Type, n->ValueType());
        EXPECT_EQ(c.Flags, n->Flags());
        EXPECT_EQ(c.Count, n->Count());
        for (int k = 0; k < n->Count(); ++k) {
            // Entries stay local even under a psBoth container such as SyntaxEditor.
            EXPECT_EQ(dv::psLocalOnly, n->Items(k)->Flags()) << n->Items(k)->Name();
            EXPECT_TRUE(n->Items(k)->HasDefault()) << n->Items(k)->Name();
            EXPECT_FALSE(n->Items(k)->IsStored()) << n->Items(k)->Name();
        }
    }
    // Nothing is stored yet, so viValue yields the registered defaults.
    EXPECT_FALSE(p.GetNode("SyntaxEditor.ShowLineNumnbers").GetAsBoolean(dv::viValue));
    EXPECT_EQ("Courier New", p.GetNode("SyntaxEditor.Font").GetAsString(dv::viValue));
    EXPECT_EQ("Default", p.GetNode("MainForm.Style").GetAsString(dv::viValue));
    EXPECT_EQ(400, p.GetNode("MainForm.Height").GetAsInteger(dv::viValue));
    EXPECT_TRUE(p.GetNode("Common.CreateBackupFiles").GetAsBoolean(dv::viValue));
}

TEST_F(KestrixPrefs, ASettingChangedInOneRunIsThereInTheNext) {
    StartRun().GetNode("SyntaxEditor.TabDefault").SetAsInteger(dv::viValue, 8);
    EndRun();
    {
        // Looks into the store directly, so the check doesn't depend on the preferences tree
        // reading back its own value.
        vcl::TRegistry r;
        ASSERT_TRUE(
            r.OpenKeyReadOnly("\\Software\\brennow\\kestrix\\0.23\\preferences\\SyntaxEditor"));
        EXPECT_EQ(8, r.ReadInteger("TabDefault"));
        vcl::TStringList names;
        r.GetValueNames(names);
        // A second stored name would add a comma and fail the comparison.
        EXPECT_EQ("TabDefault", names.CommaText()) << "only the changed value is written";
    }
    dv::TDVPreferences& next = StartRun();
    EXPECT_EQ(8, next.GetNode("SyntaxEditor.TabDefault").GetAsInteger(dv::viValue));
    EXPECT_TRUE(next.GetNode("SyntaxEditor.TabDefault").IsStored());
    // Never written, as the name list above showed, so 80 comes from the default.
    EXPECT_EQ(80, next.GetNode("SyntaxEditor.RightEdgeOffset").GetAsInteger(dv::viValue));
}

} // namespace
