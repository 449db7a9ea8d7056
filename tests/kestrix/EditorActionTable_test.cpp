// The main window's editor action table resolved by a framework action list.
#include "kestrix/EditorActionTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vcl;

// Stands in for a real action: running it only appends its name to the log, with "+shift" when
// Shift was held, so a test can read off which action a stroke reached.
class TRecorded : public dv::TDVAction {
public:
    using TDVAction::TDVAction;
    std::vector<std::string>* Log = nullptr;
    bool ExecuteWithShiftState(TShiftState Shift) override {
        Log->push_back(Name() + (Shift.Contains(ssShift) ? "+shift" : ""));
        return true;
    }
};

class EditorActionTable : public ::testing::Test {
protected:
    TComponent Owner;
    // Created with Owner as its owner, which frees it, so the fixture has no delete of its own.
    // Owner has to be declared first because this initializer takes its address.
    dv::TDVActionList* List = new dv::TDVActionList(&Owner);
    std::vector<std::string> Log;
    void SetUp() override {
        // The table fills whatever objects this callback creates, so the real names and keys end
        // up on recording actions. Each one needs Log set here, since it is dereferenced without a
        // check.
        kestrix::FillEditorActionList(*List, &Owner, [this](TComponent* o, const auto&) {
            auto* a = new TRecorded(o);
            a->Log = &Log;
            return a;
        });
    }
    // Returns whether the list took the stroke, which is also true for a first stroke that merely
    // begins a two-stroke key and runs nothing yet.
    bool Press(TShortCut sc) {
        uint16_t key;
        TShiftState shift;
        ShortCutToKey(sc, key, shift);
        return List->IsExtShortCut(key, shift);
    }
};

TEST_F(EditorActionTable, EveryKeyEntryRunsItsAction) {
    ASSERT_EQ(int(kestrix::EditorActionDefs().size()), List->ActionCount());
    for (int i = 0; i < List->ActionCount(); ++i) {
        auto* a = static_cast<dv::TDVAction*>(List->Actions(i));
        for (int k = 0; k < a->ExtShortCuts().Count(); ++k) {
            dv::TKeyEntry e = a->ExtShortCuts().GetKey(k);
            SCOPED_TRACE(a->Name() + " " + dv::KeyEntryToText(e));
            Log.clear();
            EXPECT_TRUE(Press(dv::KeyEntryFirst(e)));
            // A second stroke of 0 marks a single-stroke entry.
            if (dv::KeyEntrySecond(e)) {
                EXPECT_TRUE(Press(dv::KeyEntrySecond(e)));
            }
            // Exactly one entry also proves that the first of two strokes ran nothing by itself.
            ASSERT_EQ(1u, Log.size());
            // Cuts the Shift mark: "EditLeft+shift" becomes "EditLeft". Without a '+', find gives
            // npos and substr keeps the whole name.
            EXPECT_EQ(a->Name(), Log[0].substr(0, Log[0].find('+')));
            // A first stroke still pending here would change how the next entry's key is read.
            EXPECT_FALSE(List->Pending());
        }
    }
}

TEST_F(EditorActionTable, KeysAsTheApplicationHasThem) {
    const TShortCut ctrlK = scCtrl | 'K', ctrlT = scCtrl | 'T';
    struct TCase {
        std::vector<TShortCut> Strokes;
        std::vector<std::string> Ran;
    } cases[] = {
        {{ctrlT, scCtrl | 'C'}, {"EditToggleViewControlChars"}},
        {{ctrlT, scCtrl | 'N'}, {"EditToggleViewLineNumbers"}},
        {{ctrlK, scCtrl | '5'}, {"EditToggleBookmark5"}},
        {{ctrlK, '5'}, {}}, // the second stroke is compared with its modifiers
        {{ctrlK, 'E'}, {"EditExpand"}},
        {{ctrlK, scCtrl | 'E'}, {"EditCollapse"}},
        {{scShift | VK_LEFT}, {"EditLeft+shift"}},
        {{scCtrl | scShift | VK_OEM_6}, {"EditGoToMatchBrace+shift"}},
        {{scCtrl | scShift | 'E'}, {"EditGoToMatchBrace+shift"}},
        {{scCtrl | scShift | '3'}, {"EditToggleBookmark3+shift"}},
        {{scCtrl | '3'}, {"EditGotoBookmark3"}},
    };
    for (const TCase& c : cases) {
        Log.clear();
        for (TShortCut s : c.Strokes) EXPECT_TRUE(Press(s));
        // Whole vectors are compared, so an extra, missing or reordered run fails too; the message
        // names only the first stroke.
        EXPECT_EQ(c.Ran, Log) << dv::KeyEntryToText(c.Strokes[0]);
    }
    EXPECT_FALSE(Press(scCtrl | scShift | VK_UP)) << "the scroll action does not ignore Shift";
    std::set<int> commands;
    for (const auto& d : kestrix::EditorActionDefs()) commands.insert(d.Command);
    for (kx::TKXCommand none :
         {kx::kxcDeleteWord, kx::kxcDeleteLine, kx::kxcDeleteToLineEnd, kx::kxcInsertCodeTemplate})
        EXPECT_EQ(0u, commands.count(none)) << kx::KXCommandName(none);
    auto* indent = dynamic_cast<dv::TDVAction*>(Owner.FindComponent("EditIndent"));
    ASSERT_NE(indent, nullptr);
    EXPECT_EQ("Einzug &vergrößern", indent->Caption());
    // The two answers differ on purpose of the check: one single-stroke shortcut for the platform,
    // while the text shows the two-stroke key.
    EXPECT_EQ(TShortCut(scCtrl | scShift | 'I'), indent->PlatformShortCut());
    EXPECT_EQ("Ctrl+K, Ctrl+I", indent->ShortCutText());
    EXPECT_EQ("Lesezeichen &7 umschalten",
              dynamic_cast<dv::TDVAction*>(Owner.FindComponent("EditToggleBookmark7"))->Caption());
    EXPECT_EQ("Left", dynamic_cast<dv::TDVAction*>(Owner.FindComponent("EditLeft"))->Caption());
}

} // namespace
