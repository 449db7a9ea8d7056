/*
 * Checks that toolbar positions become preference nodes below a given node, one child per toolbar
 * and one node below it per value, and that a reader gets its own default until the values have
 * been stored. The single test writes values, reads them before and after the tree goes to a
 * store, then loads that store into a fresh tree.
 */
#include "dvtoolbars/dvtb2kpref.h"
#include "dvvcl/PrefStoreFake.h"

#include <gtest/gtest.h>

using namespace dv;

namespace {

TEST(dvtb2kpref, PositionsGoBelowTheToolbarAndComeBackOnlyWhenStored) {
    TDVPreferences root;
    TDVPreferenceNode* bars =
        root.Add("MainForm", psLocalOnly)->AddString("Toolbars", "", psLocalOnly);
    ToolbarPrefWriteInteger(*bars, "StandardTBXToolbar", "Rev", 2000);
    ToolbarPrefWriteInteger(*bars, "StandardTBXToolbar", "DockRow", 1);
    ToolbarPrefWriteString(*bars, "StandardTBXToolbar", "DockedTo", "TopDock");
    ToolbarPrefWriteInteger(*bars, "StandardTBXToolbar", "DockRow", 3); // the node is reused
    TDVPreferenceNode& bar = bars->GetNode("StandardTBXToolbar");
    EXPECT_EQ(pvtString, bar.ValueType());
    EXPECT_EQ(psLocalOnly, bar.Flags());
    // Rev, DockRow and DockedTo make three; the second write of DockRow changed its node instead
    // of adding a fourth.
    EXPECT_EQ(3, bar.Count());
    EXPECT_EQ(pvtInteger, root.GetNode("MainForm.Toolbars.StandardTBXToolbar.Rev").ValueType());
    EXPECT_EQ(psLocalOnly, bar.GetNode("DockRow").Flags());
    // Not stored yet: the library's defaults.
    EXPECT_EQ(-1, ToolbarPrefReadInteger(*bars, "StandardTBXToolbar", "DockRow", -1));
    EXPECT_EQ("none", ToolbarPrefReadString(*bars, "StandardTBXToolbar", "DockedTo", "none"));

    dvtest::TFakeStore store;
    root.Write(&store, psLocal, false);
    EXPECT_EQ(3, ToolbarPrefReadInteger(*bars, "StandardTBXToolbar", "DockRow", -1));
    EXPECT_EQ("TopDock", ToolbarPrefReadString(*bars, "StandardTBXToolbar", "DockedTo", "none"));
    // A toolbar that was never written still yields the caller's default after the store was
    // written.
    EXPECT_EQ(7, ToolbarPrefReadInteger(*bars, "OtherToolbar", "DockRow", 7));

    TDVPreferences next; // the next run reads what was stored
    next.Add("MainForm", psLocalOnly)->AddString("Toolbars", "", psLocalOnly);
    store.Stack.resize(1);
    next.Read(&store, psLocal);
    EXPECT_EQ(2000, ToolbarPrefReadInteger(next.GetNode("MainForm.Toolbars"), "StandardTBXToolbar",
                                           "Rev", 0));
}

} // namespace
