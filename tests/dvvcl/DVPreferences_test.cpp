/*
 * Tests the preference tree, first in memory and then against a fake store. A node holds a default
 * and, as its scopes allow, a local and a global value. Reading viValue takes the local value,
 * then the global one, then the default; writing it goes to the local slot, or to the global slot
 * of a global-only node. Nodes convert between their own type and the one asked for, raise change
 * flags up to the root and call registered links. The storage tests register defaults first, then
 * read, change and write, because an unforced write follows those flags.
 */
#include "dvvcl/DVPreferences.h"
#include "dvvcl/PrefStoreFake.h"
#include "platform/core/Debug.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dv;
using dvtest::TFakeStore;

namespace {

// Runs the action and returns the message of an EDVPreferencesException, so a test can compare it
// in one line. Other exception types pass through and fail the test.
template <typename F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EDVPreferencesException& e) {
        return e.what();
    }
    return "no error";
}

// The four typed reads of the effective value, "E" where one raises.
std::string Reads(const TDVPreferenceNode& n) {
    // Catches per read, so one failed conversion leaves the other three columns readable. It also
    // checks that the failure is the conversion error, which a bare E would hide.
    auto get = [](auto&& f) -> std::string {
        try {
            return f();
        } catch (const EDVPreferencesException& e) {
            EXPECT_STREQ("Ungültige Typumwandlung", e.what());
            return "E";
        }
    };
    return get([&] { return std::string(n.GetAsBoolean(viValue) ? "true" : "false"); }) + "|" +
           get([&] { return std::to_string(n.GetAsInteger(viValue)); }) + "|" +
           get([&] { return "'" + n.GetAsString(viValue) + "'"; }) + "|" +
           get([&] { return FloatToPrefText(n.GetAsFloat(viValue)); });
}

struct TConvCase {
    const char* Name;
    TDVPreferenceType Type;
    std::function<void(TDVPreferenceNode&)> Set;
    const char* Expected; // Boolean|Integer|String|Float, or the setter's error
};

TEST(DVPreferences, TypedConversionsFollowTheNodeType) {
    using N = TDVPreferenceNode;
    // Text counts as a number up to the first character that does not fit: " 17abc" gives 17, "x"
    // gives 0. Floats are cut toward zero, so -2.9 becomes -2, and 1e30 is held at 2147483647. A
    // string node keeps its text as it is; read as Boolean it accepts True and 1 but raises for
    // 12.5 and -3. Binary nodes reinterpret bytes: 0x0102 is stored low byte first as 02 01 00 00,
    // which reads as 258, as text up to the first zero byte, and as a tiny double.
    const TConvCase cases[] = {
        {"int from int", pvtInteger, [](N& n) { n.SetAsInteger(viValue, 42); }, "true|42|'42'|42"},
        {"int from text", pvtInteger, [](N& n) { n.SetAsString(viValue, " 17abc"); },
         "true|17|'17'|17"},
        {"int from word", pvtInteger, [](N& n) { n.SetAsString(viValue, "x"); }, "false|0|'0'|0"},
        {"int from float", pvtInteger, [](N& n) { n.SetAsFloat(viValue, -2.9); },
         "true|-2|'-2'|-2"},
        {"int from bool", pvtInteger, [](N& n) { n.SetAsBoolean(viValue, true); }, "true|1|'1'|1"},
        {"bool from TRUE", pvtBoolean, [](N& n) { n.SetAsString(viValue, "  TRUE "); },
         "true|1|'true'|1"},
        {"bool from 0", pvtBoolean, [](N& n) { n.SetAsString(viValue, "0"); }, "false|0|'false'|0"},
        {"bool from int", pvtBoolean, [](N& n) { n.SetAsInteger(viValue, 5); }, "true|1|'true'|1"},
        {"bool from float", pvtBoolean, [](N& n) { n.SetAsFloat(viValue, 0.4); },
         "false|0|'false'|0"},
        {"text number", pvtString, [](N& n) { n.SetAsString(viValue, "12.5x"); },
         "E|12|'12.5x'|12.5"},
        {"text float", pvtString, [](N& n) { n.SetAsString(viValue, "12.5"); }, "E|12|'12.5'|12.5"},
        {"text True", pvtString, [](N& n) { n.SetAsString(viValue, " True "); },
         "true|0|' True '|0"},
        {"text 1", pvtString, [](N& n) { n.SetAsString(viValue, "1"); }, "true|1|'1'|1"},
        {"text from bool", pvtString, [](N& n) { n.SetAsBoolean(viValue, false); },
         "false|0|'false'|0"},
        {"text from int", pvtString, [](N& n) { n.SetAsInteger(viValue, -3); }, "E|-3|'-3'|-3"},
        {"text from float", pvtString, [](N& n) { n.SetAsFloat(viValue, 2.5); }, "E|2|'2.5'|2.5"},
        {"binary int", pvtBinary, [](N& n) { n.SetAsInteger(viValue, 0x0102); },
         "true|258|'\x02\x01'|1.275e-321"},
        {"binary text", pvtBinary, [](N& n) { n.SetAsString(viValue, "ab"); },
         "true|25185|'ab'|1.2443e-319"},
        {"float", pvtFloat, [](N& n) { n.SetAsFloat(viValue, -3.75); }, "true|-3|'-3.75'|-3.75"},
        {"float from text", pvtFloat, [](N& n) { n.SetAsString(viValue, "1e3"); },
         "true|1000|'1000'|1000"},
        {"float from int", pvtFloat, [](N& n) { n.SetAsInteger(viValue, 7); }, "true|7|'7'|7"},
        {"huge float as int", pvtFloat, [](N& n) { n.SetAsFloat(viValue, 1e30); },
         "true|2147483647|'1e+30'|1e+30"},
        {"none", pvtNone, [](N&) {}, "E|E|''|E"},
    };
    for (const TConvCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDVPreferenceNode n("n", psLocalOnly, c.Type);
        // A pvtNone node cannot take an integer and would raise here, outside any catch, so it
        // gets no default.
        if (c.Type != pvtNone) n.SetAsInteger(viDefault, 0);
        c.Set(n);
        EXPECT_EQ(c.Expected, Reads(n));
    }
}

TEST(DVPreferences, ConversionsThatCannotWorkRaise) {
    TDVPreferenceNode b("b", psLocalOnly, pvtBoolean);
    EXPECT_EQ("Ungültige Typumwandlung", ErrorOf([&] { b.SetAsString(viValue, "yes"); }));
    TDVPreferenceNode none("n", psLocalOnly, pvtNone);
    EXPECT_EQ("Ungültige Typumwandlung", ErrorOf([&] { none.SetAsInteger(viValue, 1); }));
    TDVPreferenceNode unknown("u", psLocalOnly, pvtUnknown);
    // Gives the node something to read, so the error below comes from the conversion and not from
    // a missing default.
    unknown.SetDefaultAsBinary("ab", 2);
    EXPECT_EQ("Ungültige Typumwandlung", ErrorOf([&] { unknown.GetAsString(viValue); }));
    EXPECT_EQ("Ungültige Typumwandlung", ErrorOf([&] { unknown.SetAsString(viValue, ""); }));
    TDVPreferenceNode i("Left", psLocalOnly, pvtInteger);
    EXPECT_EQ("Kein Default Wert definiert (Left)", ErrorOf([&] { i.GetAsInteger(viValue); }));
    // The node still has no default, so this message shows that the index is checked before a
    // value is looked up.
    EXPECT_EQ("Falscher Value Index angegeben", ErrorOf([&] { i.GetAsInteger(TDVValueIndex(4)); }));
    EXPECT_EQ("Value ist keine Global Value (Left)", ErrorOf([&] { i.SetAsInteger(viGlobal, 1); }));
    TDVPreferenceNode g("Top", TDVPreferenceScopes{psGlobal}, pvtInteger);
    EXPECT_EQ("Value ist keine Local Value (Top)", ErrorOf([&] { g.GetAsInteger(viLocal); }));
}

TEST(DVPreferences, ShortStoredBytesNeverReadPastTheirEnd) {
    TDVPreferenceNode i("i", psLocalOnly, pvtInteger);
    uint8_t one = 7;
    i.SetLocalData(&one, 1); // a one-byte value read as a 4-byte integer
    // The three missing bytes count as zero, so the single byte 07 reads as 7.
    EXPECT_EQ(7, i.GetAsInteger(viValue));
    TDVPreferenceNode f("f", psLocalOnly, pvtFloat);
    f.SetLocalData(&one, 1);
    EXPECT_NO_THROW(f.GetAsFloat(viValue));
    TDVPreferenceNode s("s", psLocalOnly, pvtString);
    s.SetLocalData("abc", 3); // no terminating zero
    EXPECT_EQ("abc", s.GetAsString(viValue));
    // This node has no default, yet an empty local value gives empty text, where an integer node
    // without any value raises the missing-default error.
    s.SetLocalData(nullptr, 0);
    EXPECT_EQ("", s.GetAsString(viValue));
}

TEST(DVPreferences, EffectiveValueFallsBackFromLocalOrGlobalToTheDefault) {
    TDVPreferences root;
    TDVPreferenceNode* both = root.AddInteger("both", 1, psBoth);
    EXPECT_EQ(1, both->GetAsInteger(viValue));
    both->SetAsInteger(viGlobal, 2);
    EXPECT_EQ(2, both->GetAsInteger(viValue)); // no local value: the global one
    both->SetAsInteger(viValue, 3);            // writes the local slot
    EXPECT_EQ(3, both->GetAsInteger(viValue));
    EXPECT_EQ(2, both->GetAsInteger(viGlobal));
    TDVPreferenceNode* global = root.AddInteger("global", 5, TDVPreferenceScopes{psGlobal});
    global->SetAsInteger(viValue, 6); // a global-only node writes the global slot
    EXPECT_EQ(6, global->GetAsInteger(viGlobal));
    EXPECT_FALSE(global->HasLocal());
}

// ---- notification

struct TNotifyCase {
    const char* Name;
    TDVPreferenceScopes Flags;
    std::function<void(TDVPreferenceNode&)> Act;
    const char* Reports; // D G L V in the order the link heard them
};

TEST(DVPreferences, ChangeReportsComeInOrderAndOnlyWhenBytesDiffer) {
    using N = TDVPreferenceNode;
    // In "value twice" the first 5 fills the local slot (L) and reports the effective value (V);
    // the second 5 leaves the bytes equal, so L is missing but V still comes. Writing viLocal
    // directly gives L without V. The default reports on both writes, equal or not.
    const TNotifyCase cases[] = {
        {"value twice", psLocalOnly,
         [](N& n) {
             n.SetAsInteger(viValue, 5);
             n.SetAsInteger(viValue, 5);
         },
         "LVV"},
        {"local twice", psLocalOnly,
         [](N& n) {
             n.SetAsInteger(viLocal, 5);
             n.SetAsInteger(viLocal, 5);
         },
         "L"},
        {"default twice", psLocalOnly,
         [](N& n) {
             n.SetAsInteger(viDefault, 5);
             n.SetAsInteger(viDefault, 5);
         },
         "DD"},
        {"global node", TDVPreferenceScopes{psGlobal}, [](N& n) { n.SetAsInteger(viValue, 5); },
         "GV"},
        {"in update", psLocalOnly,
         [](N& n) {
             // Writes inside an update are neither reported nor caught up on at EndUpdate, hence
             // the empty report.
             n.BeginUpdate();
             n.SetAsInteger(viValue, 5);
             n.SetAsInteger(viDefault, 9);
             n.EndUpdate();
         },
         ""},
        {"type change", psLocalOnly,
         [](N& n) {
             // The first L comes from this write. The type change then converts the default and
             // the local value in that order, giving D and L without a V.
             n.SetAsInteger(viLocal, 3);
             n.SetValueType(pvtString);
         },
         "LDL"},
    };
    for (const TNotifyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDVPreferences root;
        TDVPreferenceNode* n = root.AddInteger("n", 1, c.Flags);
        // Declared after root, so it is destroyed first and detaches itself while the node still
        // exists.
        TDVPreferenceChangeLink link;
        std::string heard;
        link.OnDefaultChange = [&](auto*, auto*) { heard += 'D'; };
        link.OnGlobalChange = [&](auto*, auto*) { heard += 'G'; };
        link.OnLocalChange = [&](auto*, auto*) { heard += 'L'; };
        link.OnChange = [&](auto*, TDVPreferenceNode* node) {
            EXPECT_EQ(n, node);
            heard += 'V';
        };
        n->RegisterChanges(&link);
        c.Act(*n);
        EXPECT_EQ(c.Reports, heard);
    }
}

TEST(DVPreferences, UpdateCountKeepsTheOldValue) {
    TDVPreferences root;
    TDVPreferenceNode* n = root.AddBoolean("b", false, psLocalOnly);
    n->BeginUpdate();
    n->SetAsBoolean(viValue, true);
    n->EndUpdate();
    n->EndUpdate(); // never below zero
    EXPECT_EQ(0, n->UpdateCount());
    EXPECT_FALSE(n->GetAsBoolean(viValue));
    EXPECT_FALSE(root.LocalChanged());
}

TEST(DVPreferences, ChangedFlagsRiseToTheRootAndLinksGoWithTheirOwner) {
    TDVPreferences root;
    TDVPreferenceNode* form = root.Add("MainForm", psLocalOnly);
    TDVPreferenceNode* left = form->AddInteger("Left", 10, psLocalOnly);
    // Registering nodes with defaults is no change; otherwise an unforced write would store
    // defaults on the first run.
    EXPECT_FALSE(root.GetChanged());
    int calls = 0;
    auto link = std::make_unique<TDVPreferenceChangeLink>();
    // Traced for the write of 20: the node stores 20 and calls the link; the handler stores 99
    // over it, and because the link is busy this inner write does not call back. That ends with
    // calls at 1 and the value at 99 instead of endless recursion.
    link->OnChange = [&](TDVPreferenceChangeLink* l, TDVPreferenceNode* n) {
        ++calls;
        n->SetAsInteger(viValue, 99); // re-entry is ignored by the busy link
        EXPECT_TRUE(l->Busy());
    };
    left->RegisterChanges(link.get());
    left->RegisterChanges(link.get()); // once only
    left->SetAsInteger(viValue, 20);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(99, left->GetAsInteger(viValue));
    EXPECT_TRUE(left->LocalChanged() && form->LocalChanged() && root.LocalChanged());
    EXPECT_FALSE(root.GlobalChanged());
    link.reset(); // freeing the link detaches it
    left->SetAsInteger(viValue, 21);
    EXPECT_EQ(1, calls);
    auto late = std::make_unique<TDVPreferenceChangeLink>();
    left->RegisterChanges(late.get());
    // The pointer left dangles after this call, so the check goes through the link's node list
    // instead.
    form->Delete("Left"); // freeing the node detaches it from the link
    EXPECT_TRUE(late->Nodes().empty());
}

// ---- tree

TEST(DVPreferences, FindWalksPathsAndNamesAreCaseSensitive) {
    TDVPreferences root;
    TDVPreferenceNode* form = root.Add("MainForm", psLocalOnly);
    TDVPreferenceNode* rev = form->AddString("Toolbars", "", psLocalOnly)
                                 ->AddString("StandardTBXToolbar", "", psLocalOnly)
                                 ->AddInteger("Rev", 3, psLocalOnly);
    // Lookup uses dots and starts below the node it is called on, while Path joins with
    // backslashes and omits the root's name.
    EXPECT_EQ(rev, form->Find("Toolbars.StandardTBXToolbar.Rev"));
    EXPECT_EQ(rev, &root.GetNode("MainForm.Toolbars.StandardTBXToolbar.Rev"));
    EXPECT_EQ("MainForm\\Toolbars\\StandardTBXToolbar\\Rev", rev->Path());
    EXPECT_EQ(nullptr, form->Find("toolbars"));
    EXPECT_EQ(nullptr, form->Find("Toolbars.Missing.Rev"));
    EXPECT_EQ("Node \"MainForm.Nope\" nicht gefunden",
              ErrorOf([&] { root.GetNode("MainForm.Nope"); }));
    EXPECT_EQ("Node \"Nope\" nicht gefunden", ErrorOf([&] { root.Delete("Nope"); }));
}

TEST(DVPreferences, RegisteringAnExistingNameReusesAndConvertsTheNode) {
    TDVPreferences root;
    TDVPreferenceNode* n = root.AddString("Size", "12", psBoth);
    n->SetAsString(viLocal, "14");
    // Same name, other type: the node object is kept, so pointers to it stay valid, while type,
    // default and scopes are replaced. The old default 12 gives way to 10, but the local 14
    // survives as an integer.
    TDVPreferenceNode* again = root.AddInteger("Size", 10, psLocalOnly);
    EXPECT_EQ(n, again);
    EXPECT_EQ(pvtInteger, n->ValueType());
    EXPECT_EQ(10, n->GetAsInteger(viDefault));
    EXPECT_EQ(14, n->GetAsInteger(viLocal)); // the stored text converted
    EXPECT_EQ(psLocalOnly, n->Flags());
    // AddNode does not merge duplicates as the typed Add calls do. When it raises, the caller
    // still owns the node and deletes it.
    auto* dup = new TDVPreferenceNode("Size", psLocalOnly, pvtInteger);
    EXPECT_THROW(root.AddNode(dup), vcl::EListError);
    delete dup;
    EXPECT_EQ(1, root.Count());
}

TEST(DVPreferences, StringListsKeepCountAndSkipMissingItems) {
    TDVPreferences root;
    TDVPreferenceNode* lists = root.Add("History Lists", psLocalOnly);
    vcl::TStringList in;
    // An empty list still records its length, so Count with value 0 is the sole child at this
    // point.
    lists->WriteStrings("Find", in);
    EXPECT_EQ(0, lists->GetNode("Find.Count").GetAsInteger(viValue));
    EXPECT_EQ(1, lists->Find("Find")->Count());
    in.Add("alpha");
    in.Add("beta");
    in.Add("gamma");
    lists->WriteStrings("Find", in);
    EXPECT_EQ(psLocalOnly, lists->GetNode("Find.2").Flags());
    // Sets up a list with gaps: Count claims 5, items 0 and 2 exist, 1 is deleted, 3 and 4 were
    // never written. The read passes over the three gaps and appends alpha and gamma after what
    // the list already holds.
    lists->GetNode("Find.Count").SetAsInteger(viValue, 5);
    lists->Find("Find")->Delete("1");
    vcl::TStringList out;
    out.Add("kept");
    lists->ReadStrings("Find", out);
    EXPECT_EQ("kept|alpha|gamma", out.Get(0) + "|" + out.Get(1) + "|" + out.Get(2));
    EXPECT_EQ(3, out.Count());
}

// ---- storage

class DVPreferencesStore : public ::testing::Test {
protected:
    TDVPreferences Root;
    TFakeStore Store;
    std::vector<std::string> Debug;
    vcl::TDebugSink Saved;
    void SetUp() override {
        // The sink writes into this fixture, so the previous one is kept and put back in TearDown
        // before the fixture is destroyed.
        Saved = vcl::SetDebugSink([this](std::string_view t) { Debug.emplace_back(t); });
        TDVPreferenceNode* form = Root.Add("MainForm", psLocalOnly);
        form->AddInteger("Left", 10, psLocalOnly);
        form->AddInteger("Top", 10, psLocalOnly);
        form->AddBoolean("ShowMRU", true, psLocalOnly);
        form->AddString("Style", "Default", psLocalOnly);
        Root.Add("SyntaxEditor", pvtString, psBoth)->AddFloat("Zoom", 1.5, psLocalOnly);
    }
    void TearDown() override { vcl::SetDebugSink(Saved); }
};

TEST_F(DVPreferencesStore, FirstRunWithoutChangesWritesNothingAndOneChangeWritesOneValue) {
    Root.Read(&Store, psLocal);
    EXPECT_FALSE(Root.GetNode("MainForm.Left").IsStored());
    EXPECT_EQ(10, Root.GetNode("MainForm.Left").GetAsInteger(viValue));
    Store.Log.clear();
    Root.Write(&Store, psLocal, false);
    EXPECT_EQ("", Store.LogText());
    Root.GetNode("MainForm.Left").SetAsInteger(viValue, 77);
    Root.Write(&Store, psLocal, false);
    // The write enters just the branch whose change flag is set, so neither SyntaxEditor nor
    // Left's unchanged siblings appear.
    EXPECT_EQ("CreateKey preferences\nCreateKey MainForm\nInteger Left=77\nCloseKey\nCloseKey\n",
              Store.LogText());
    EXPECT_TRUE(Root.GetNode("MainForm.Left").IsStored());
}

TEST_F(DVPreferencesStore, ReadRestoresEveryKindAndOnlyLaterChangesAreWritten) {
    TDVPreferenceNode& left = Root.GetNode("MainForm.Left");
    left.SetAsInteger(viValue, 5);
    Root.GetNode("MainForm.ShowMRU").SetAsBoolean(viValue, false);
    Root.GetNode("MainForm.Style").SetAsString(viValue, "OfficeXP");
    Root.GetNode("SyntaxEditor.Zoom").SetAsFloat(viValue, 2.25);
    Root.Write(&Store, psLocal, false);

    TDVPreferences next; // the next run: defaults registered, then read
    next.Add("MainForm", psLocalOnly)->AddInteger("Left", 10, psLocalOnly);
    next.GetNode("MainForm").AddInteger("Top", 10, psLocalOnly);
    next.GetNode("MainForm").AddBoolean("ShowMRU", true, psLocalOnly);
    next.GetNode("MainForm").AddString("Style", "Default", psLocalOnly);
    next.Add("SyntaxEditor", pvtString, psBoth)->AddFloat("Zoom", 1.5, psLocalOnly);
    TDVPreferenceChangeLink link;
    int changes = 0;
    link.OnChange = [&](auto*, auto*) { ++changes; };
    next.GetNode("MainForm.Left").RegisterChanges(&link);
    next.Read(&Store, psLocal);
    EXPECT_EQ(0, changes); // storage reports no effective-value change
    EXPECT_EQ(5, next.GetNode("MainForm.Left").GetAsInteger(viValue));
    EXPECT_FALSE(next.GetNode("MainForm.ShowMRU").GetAsBoolean(viValue));
    EXPECT_EQ("OfficeXP", next.GetNode("MainForm.Style").GetAsString(viValue));
    EXPECT_EQ(2.25, next.GetNode("SyntaxEditor.Zoom").GetAsFloat(viValue));
    EXPECT_TRUE(next.GetNode("MainForm.Left").IsStored());
    EXPECT_FALSE(next.GetNode("MainForm.Top").IsStored());
    EXPECT_TRUE(next.GetNode("MainForm").LocalChanged()); // reading does not clear above

    Store.Log.clear();
    next.GetNode("MainForm.Style").SetAsString(viValue, "Stripes");
    next.Write(&Store, psLocal, false);
    // Style is written alone, although Left and ShowMRU also hold local values; those came from
    // the store and have not changed since. SyntaxEditor is still entered and closed again with
    // nothing written, because reading Zoom left the container's change flag set while Zoom itself
    // needs no write.
    EXPECT_EQ("CreateKey preferences\nCreateKey MainForm\nString Style=Stripes\nCloseKey\n"
              "CreateKey SyntaxEditor\nCloseKey\nCloseKey\n",
              Store.LogText());
}

TEST_F(DVPreferencesStore, BadStoredValuesKeepTheirDefaultsAndTheRestIsRead) {
    Store.CreateKey("preferences");
    // A value and a key of the same name sit side by side: the text here, the children in the key
    // below.
    Store.Put("MainForm", pvtString, TFakeStore::Str("not a container"));
    Store.CreateKey("MainForm");
    Store.Put("ShowMRU", pvtString, TFakeStore::Str("no"));
    Store.Put("Left", pvtInteger, TFakeStore::Int(33));
    Store.Put("Top", pvtBinary, {1}); // short: read as 1
    // A dot separates path steps, so a stored name that contains one must not produce a node
    // called Odd.
    Store.Put("Odd.Name", pvtInteger, TFakeStore::Int(1));
    Store.Put("Extra", pvtInteger, TFakeStore::Int(8));
    // Takes the fake back to its outermost key, since Read opens preferences itself.
    Store.Stack.resize(1);
    Root.Read(&Store, psLocal);
    EXPECT_TRUE(Root.GetNode("MainForm.ShowMRU").GetAsBoolean(viValue));
    EXPECT_FALSE(Root.GetNode("MainForm.ShowMRU").IsStored());
    EXPECT_EQ(33, Root.GetNode("MainForm.Left").GetAsInteger(viValue));
    EXPECT_EQ(1, Root.GetNode("MainForm.Top").GetAsInteger(viValue));
    EXPECT_EQ(8, Root.GetNode("MainForm.Extra").GetAsInteger(viValue));
    EXPECT_EQ(psLocalOnly, Root.GetNode("MainForm.Extra").Flags());
    EXPECT_EQ(nullptr, Root.Find("MainForm.Odd"));
    // The count is exact: the short bytes of Top and the unregistered Extra are read without a
    // warning.
    ASSERT_EQ(2u, Debug.size());
    EXPECT_EQ("Warnung: Einstellung \"MainForm\\ShowMRU\" nicht gelesen, die Vorgabe bleibt: "
              "Ungültige Typumwandlung",
              Debug[0]);
    EXPECT_NE(std::string::npos, Debug[1].find("\"MainForm\" nicht gelesen"));
}

TEST_F(DVPreferencesStore, AValueOfNoKnownKindDoesNotStopTheWrite) {
    TDVPreferenceNode* form = &Root.GetNode("MainForm");
    // The local zz differs from the default xy, so the node counts as changed and the write has to
    // try it. Blob was added last, so the CloseKey checked below shows that MainForm is still
    // closed after the failure.
    form->AddUnknown("Blob", "xy", 2, psLocalOnly)->SetLocalData("zz", 2);
    Root.GetNode("MainForm.Left").SetAsInteger(viValue, 1);
    Root.GetNode("MainForm.Top").SetAsInteger(viValue, 2);
    Root.Write(&Store, psLocal, false);
    EXPECT_NE(std::string::npos, Store.LogText().find("Integer Left=1\nInteger Top=2\nCloseKey"));
    ASSERT_EQ(1u, Debug.size());
    EXPECT_EQ("Warnung: Einstellung \"MainForm\\Blob\" nicht gespeichert: Ungültige Typumwandlung",
              Debug[0]);
    EXPECT_EQ("Kein Writer definiert", ErrorOf([&] { Root.Write(nullptr, psLocal, false); }));
    EXPECT_EQ("Kein Reader definiert", ErrorOf([&] { Root.Read(nullptr, psLocal); }));
}

TEST_F(DVPreferencesStore, ForceWritesEveryValueWithItsDefault) {
    // Force ignores the change flags: nothing was set, yet the registered defaults land in the
    // store, in registration order.
    Root.Write(&Store, psLocal, true);
    std::string log = Store.LogText();
    EXPECT_NE(std::string::npos, log.find("Integer Left=10\nInteger Top=10\nBoolean ShowMRU=1\n"
                                          "String Style=Default\nCloseKey"));
    EXPECT_NE(std::string::npos, log.find("Float Zoom=1.5"));
}

TEST(DVPreferences, ShowDialogNeedsARegisteredDialog) {
    TDVPreferences root;
    // The dialog is registered program-wide, so an earlier one is cleared first, and this test's
    // own at the end.
    RegisterPreferencesDialog(nullptr);
    EXPECT_EQ("Keine Preferences Dialog Klasse definiert", ErrorOf([&] { root.ShowDialog(); }));
    RegisterPreferencesDialog([](TDVPreferenceNode& r) { return r.Name() == "preferences"; });
    EXPECT_TRUE(root.ShowDialog());
    RegisterPreferencesDialog(nullptr);
}

} // namespace
