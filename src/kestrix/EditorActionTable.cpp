/*
 * Holds the fixed table of editor commands and turns its rows into actions in a caller's list.
 * MakeDefs assembles the rows in three stretches: caret and basic keys, twenty generated bookmark
 * rows, then the rest. EditorActionDefs runs it on first use and hands out a view of the stored
 * result. FillEditorActionList walks that view, lets the factory create the object for a row, and
 * then sets name, caption, keys and Shift handling itself. Row order becomes the order of the
 * actions in the list.
 */
#include "kestrix/EditorActionTable.h"

#include <vector>

namespace kestrix {

using namespace kx;
using dv::KeyEntry;
using vcl::scAlt;
using vcl::scCtrl;
using vcl::scShift;

namespace {

// The cast is needed because the bitwise or yields an int, which a braced uint16_t would reject as
// narrowing. Letter and digit keys have the codes of their ASCII capitals and digits, so the
// callers write 'K' (0x4B). A small 'k' (0x6B) would be the code of a different key.
constexpr uint16_t Ctrl(uint16_t k) {
    return uint16_t(scCtrl | k);
}

// A row gives up to two key entries, and a slot left out is zero-initialised, which means no key.
// Thus {} makes an action that is reachable by menu or code but has no key of its own. The
// modifiers of the second stroke matter: Ctrl+K, E expands a fold while Ctrl+K, Ctrl+E collapses
// it, so changing a modifier here can make two rows collide.
std::vector<TEditorActionDef> MakeDefs() {
    auto one = [](uint16_t k) { return KeyEntry(k); };
    std::vector<TEditorActionDef> d = {
        {"EditLeft", kxcLeft, {one(vcl::VK_LEFT)}, true, "", eakCommand},
        {"EditRight", kxcRight, {one(vcl::VK_RIGHT)}, true, "", eakCommand},
        {"EditUp", kxcUp, {one(vcl::VK_UP)}, true, "", eakCommand},
        {"EditDown", kxcDown, {one(vcl::VK_DOWN)}, true, "", eakCommand},
        {"EditHome", kxcHome, {one(vcl::VK_HOME)}, true, "", eakCommand},
        {"EditEnd", kxcEnd, {one(vcl::VK_END)}, true, "", eakCommand},
        {"EditPageUp", kxcPageUp, {one(vcl::VK_PRIOR)}, true, "", eakCommand},
        {"EditPageDown", kxcPageDown, {one(vcl::VK_NEXT)}, true, "", eakCommand},
        {"EditDocumentStart", kxcDocumentStart, {one(Ctrl(vcl::VK_HOME))}, true, "", eakCommand},
        {"EditDocumentEnd", kxcDocumentEnd, {one(Ctrl(vcl::VK_END))}, true, "", eakCommand},
        {"EditScrollUp", kxcScrollUp, {one(Ctrl(vcl::VK_UP))}, false, "", eakCommand},
        {"EditScrollDown", kxcScrollDown, {one(Ctrl(vcl::VK_DOWN))}, false, "", eakCommand},
        {"EditViewHome", kxcViewHome, {one(Ctrl(vcl::VK_PRIOR))}, true, "", eakCommand},
        {"EditViewEnd", kxcViewEnd, {one(Ctrl(vcl::VK_NEXT))}, true, "", eakCommand},
        {"EditWordLeft", kxcWordLeft, {one(Ctrl(vcl::VK_LEFT))}, true, "", eakCommand},
        {"EditWordRight", kxcWordRight, {one(Ctrl(vcl::VK_RIGHT))}, true, "", eakCommand},
        {"EditToggleOvrMode", kxcToggleOvrMode, {one(vcl::VK_INSERT)}, false, "", eakToggleOvrMode},
        {"EditDeleteBack", kxcDeleteBack, {one(vcl::VK_BACK)}, true, "", eakCommand},
        {"EditTab", kxcTab, {one(vcl::VK_TAB)}, false, "", eakCommand},
        {"EditUnTab", kxcUnTab, {one(uint16_t(scShift | vcl::VK_TAB))}, false, "", eakCommand},
    };
    // The commands are computed by adding i to kxcToggleBookmark0, so the ten toggle commands must
    // have consecutive values. For i = 3 the row is "EditToggleBookmark3" with kxcToggleBookmark0
    // + 3, on Ctrl+K, Ctrl+3 or on Ctrl+Shift+3.
    for (int i = 0; i < 10; ++i) {
        uint16_t digit = uint16_t('0' + i);
        // The name must stay prefix plus digit, because the text view's popup menu builds the same
        // string to look the action up. The ampersand makes the digit the menu mnemonic, as in
        // "Lesezeichen &3 umschalten".
        d.push_back({"EditToggleBookmark" + std::to_string(i),
                     TKXCommand(kxcToggleBookmark0 + i),
                     {KeyEntry(Ctrl('K'), Ctrl(digit)), one(uint16_t(scCtrl | scShift | digit))},
                     false,
                     "Lesezeichen &" + std::to_string(i) + " umschalten",
                     eakCommand});
    }
    // Same scheme for the jumps: i = 3 gives Ctrl+Q, Ctrl+3 or plain Ctrl+3. Shift is all that
    // separates the short key from the toggle's Ctrl+Shift+3, so these rows must not ignore Shift.
    for (int i = 0; i < 10; ++i) {
        uint16_t digit = uint16_t('0' + i);
        d.push_back({"EditGotoBookmark" + std::to_string(i),
                     TKXCommand(kxcGotoBookmark0 + i),
                     {KeyEntry(Ctrl('Q'), Ctrl(digit)), one(Ctrl(digit))},
                     false,
                     "Gehe zu Lesezeichen &" + std::to_string(i),
                     eakCommand});
    }
    // These rows sit in a vector of their own because the generated bookmark rows come before them
    // in the table. Case conversion lists its second stroke both with and without Ctrl, so Ctrl
    // may be held or released after Ctrl+K.
    std::vector<TEditorActionDef> rest = {
        {"EditIndent",
         kxcIndent,
         {KeyEntry(Ctrl('K'), Ctrl('I')), one(uint16_t(scCtrl | scShift | 'I'))},
         false,
         "Einzug &vergrößern",
         eakCommand},
        {"EditUnIndent",
         kxcUnIndent,
         {KeyEntry(Ctrl('K'), Ctrl('U')), one(uint16_t(scCtrl | scShift | 'U'))},
         false,
         "Einzug &verkleinern",
         eakCommand},
        {"EditInsertLine", kxcInsertLine, {}, false, "", eakCommand},
        {"EditFind",
         kxcFind,
         {one(Ctrl('F')), one(uint16_t(scAlt | vcl::VK_F3))},
         false,
         "Su&chen...",
         eakCommand},
        {"EditFindNext", kxcFindNext, {one(vcl::VK_F3)}, false, "Suche &wiederholen", eakCommand},
        {"EditReplace", kxcReplace, {one(Ctrl('R'))}, false, "Erset&zen...", eakCommand},
        {"EditUpperCase",
         kxcUpperCase,
         {KeyEntry(Ctrl('K'), Ctrl('N')), KeyEntry(Ctrl('K'), 'N')},
         false,
         "",
         eakCommand},
        {"EditLowerCase",
         kxcLowerCase,
         {KeyEntry(Ctrl('K'), Ctrl('O')), KeyEntry(Ctrl('K'), 'O')},
         false,
         "",
         eakCommand},
        {"EditSelectChar", kxcSelectChar, {one(vcl::VK_F8)}, false, "", eakCommand},
        {"EditSelectColumn",
         kxcSelectColumn,
         {one(uint16_t(scCtrl | scShift | vcl::VK_F8))},
         false,
         "",
         eakCommand},
        {"EditSelectLine", kxcSelectLine, {one(Ctrl(vcl::VK_F8))}, false, "", eakCommand},
        {"EditSelectCharInclusive", kxcSelectCharInclusive, {}, false, "", eakCommand},
        {"EditSelectHighLight", kxcSelectHighLight, {}, false, "", eakCommand},
        {"EditSelectPara", kxcSelectPara, {}, false, "", eakCommand},
        {"EditSelectSwapAnchor", kxcSelectSwapAnchor, {}, false, "", eakCommand},
        {"EditToggleViewControlChars",
         kxcToggleViewControlChars,
         {KeyEntry(Ctrl('T'), Ctrl('C'))},
         false,
         "&Kontrollzeichen anzeigen",
         eakToggleViewControlChars},
        {"EditToggleViewLineNumbers",
         kxcToggleViewLineNumbers,
         {KeyEntry(Ctrl('T'), Ctrl('N'))},
         false,
         "&Zeilennummern anzeigen",
         eakToggleViewLineNumbers},
        {"EditBookmarks", kxcBookmarks, {one(uint16_t(scAlt | vcl::VK_F2))}, false, "", eakCommand},
        {"EditBookmarkNext", kxcGotoNextBookmark, {one(vcl::VK_F2)}, false, "", eakCommand},
        {"EditBookmarkPrev",
         kxcGotoPrevBookmark,
         {one(uint16_t(scShift | vcl::VK_F2))},
         false,
         "",
         eakCommand},
        {"EditBookmarkToggle", kxcToggleBookmark, {one(Ctrl(vcl::VK_F2))}, false, "", eakCommand},
        {"EditGoto", kxcGoto, {one(Ctrl('G'))}, false, "Gehe zu...", eakCommand},
        {"EditGotoErrorTag", kxcGotoErrorTag, {}, false, "", eakCommand},
        {"EditGotoIdentation", kxcGotoIdentation, {}, false, "", eakCommand},
        {"EditGotoNextErrorTag", kxcGotoNextErrorTag, {one(vcl::VK_F4)}, false, "", eakCommand},
        {"EditGotoPrevErrorTag",
         kxcGotoPrevErrorTag,
         {one(uint16_t(scShift | vcl::VK_F4))},
         false,
         "",
         eakCommand},
        {"EditGoToMatchBrace",
         kxcGotoMatchBrace,
         {one(Ctrl(vcl::VK_OEM_6)), one(Ctrl('E'))},
         true,
         "",
         eakCommand},
        {"EditToggleContraction",
         kxcToggleContraction,
         {KeyEntry(Ctrl('K'), Ctrl('F'))},
         false,
         "Faltung ein/ausblenden",
         eakCommand},
        {"EditExpand",
         kxcExpand,
         {KeyEntry(Ctrl('K'), 'E'), one(uint16_t(scAlt | vcl::VK_DOWN))},
         false,
         "Faltung e&rweitern",
         eakCommand},
        {"EditExpandAll",
         kxcExpandAll,
         {KeyEntry(Ctrl('K'), 'W')},
         false,
         "Alle Faltungen e&rweitern",
         eakCommand},
        {"EditCollapse",
         kxcCollapse,
         {KeyEntry(Ctrl('K'), Ctrl('E')), one(uint16_t(scAlt | vcl::VK_UP))},
         false,
         "Faltung &reduzieren",
         eakCommand},
        {"EditCollapseAll",
         kxcCollapseAll,
         {KeyEntry(Ctrl('K'), Ctrl('W'))},
         false,
         "Alle Faltungen re&duzieren",
         eakCommand},
    };
    // Appending at the end keeps the bookmark rows in the middle; inserting anywhere else would
    // reorder the action list.
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

} // namespace

// The vector is built on the first call and not changed afterwards. The span, and the row
// references given to the factory, therefore stay valid until static objects are destroyed at
// program exit.
std::span<const TEditorActionDef> EditorActionDefs() {
    static const std::vector<TEditorActionDef> defs = MakeDefs();
    return defs;
}

void FillEditorActionList(dv::TDVCustomActionList& List, vcl::TComponent* Owner,
                          const TEditorActionFactory& Make) {
    // Calling this twice on one list would add a second set of actions, since nothing here looks
    // for existing ones.
    for (const TEditorActionDef& d : EditorActionDefs()) {
        // The factory may decline a row by returning null. That row is skipped and the others
        // still go in, so positions in the list need not match positions in the table.
        dv::TDVAction* a = Make(Owner, d);
        if (!a) continue;
        a->SetName(d.Name);
        // The actions no menu shows carry their English label: the name
        // without "Edit".
        a->SetCaption(d.Caption.empty() ? d.Name.substr(4) : d.Caption);
        // A zero slot is skipped and does not stop the loop. A two-stroke entry is taken apart
        // into its first and second stroke, which are added as one shortcut.
        for (dv::TKeyEntry k : d.Keys)
            if (k) a->ExtShortCuts().Add(dv::KeyEntryFirst(k), dv::KeyEntrySecond(k));
        // With Shift ignored, Shift+Left still triggers "EditLeft", which can then extend the
        // selection. Backspace has the flag too, so Shift+Backspace also deletes backwards.
        if (d.ShiftIgnored) a->SetIgnoredShiftStates({vcl::ssShift});
        // Added last, so the list receives an action whose name, caption and keys are already set.
        List.AddAction(a);
    }
}

} // namespace kestrix
