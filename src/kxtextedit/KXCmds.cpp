/*
 * Turns keystrokes into editor commands. A table fixed at compile time supplies the default
 * bindings, which LoadDefaultCommands copies into a list of entries, each pairing one command with
 * its key sequences. MatchCommand then scans those entries in the order they were added, and the
 * first match wins. A two-stroke sequence takes two calls: the list remembers the first stroke
 * between them, so calls must follow the order of the key presses. The list owns its entries, and
 * clearing it or assigning to it also drops a half-typed sequence.
 */
#include "kxtextedit/KXCmds.h"

#include "platform/core/SysUtils.h"

namespace kx {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TKeyList, vcl::TPersistent)
VCL_IMPLEMENT_CLASS(TKXCommandEntry, vcl::TPersistent)
VCL_IMPLEMENT_CLASS(TKXCommandList, vcl::TPersistent)

namespace {

// Indexed by the enum value, so the names must stand in exactly the order of TKXCommand. The array
// bound rejects a surplus name, but a missing one compiles and leaves a null pointer in the last
// slot.
constexpr const char* kCommandNames[KXCommandCount] = {
    "kxcNone",
    "kxcUp",
    "kxcDown",
    "kxcRight",
    "kxcLeft",
    "kxcHome",
    "kxcEnd",
    "kxcPageUp",
    "kxcPageDown",
    "kxcViewHome",
    "kxcViewEnd",
    "kxcWordLeft",
    "kxcWordRight",
    "kxcDocumentStart",
    "kxcDocumentEnd",
    "kxcCut",
    "kxcCopy",
    "kxcPaste",
    "kxcDelete",
    "kxcScrollUp",
    "kxcScrollDown",
    "kxcToggleOvrMode",
    "kxcDeleteBack",
    "kxcTab",
    "kxcUnTab",
    "kxcUndo",
    "kxcRedo",
    "kxcToggleBookmark",
    "kxcToggleBookmark0",
    "kxcToggleBookmark1",
    "kxcToggleBookmark2",
    "kxcToggleBookmark3",
    "kxcToggleBookmark4",
    "kxcToggleBookmark5",
    "kxcToggleBookmark6",
    "kxcToggleBookmark7",
    "kxcToggleBookmark8",
    "kxcToggleBookmark9",
    "kxcBookmarks",
    "kxcGotoNextBookmark",
    "kxcGotoPrevBookmark",
    "kxcGotoBookmark0",
    "kxcGotoBookmark1",
    "kxcGotoBookmark2",
    "kxcGotoBookmark3",
    "kxcGotoBookmark4",
    "kxcGotoBookmark5",
    "kxcGotoBookmark6",
    "kxcGotoBookmark7",
    "kxcGotoBookmark8",
    "kxcGotoBookmark9",
    "kxcGoto",
    "kxcGotoErrorTag",
    "kxcGotoIdentation",
    "kxcGotoMatchBrace",
    "kxcGotoNextErrorTag",
    "kxcGotoPrevErrorTag",
    "kxcIndent",
    "kxcUnIndent",
    "kxcInsertLine",
    "kxcDeleteWord",
    "kxcDeleteLine",
    "kxcDeleteToLineEnd",
    "kxcLowerCase",
    "kxcUpperCase",
    "kxcFind",
    "kxcFindNext",
    "kxcReplace",
    "kxcSelectAll",
    "kxcSelectChar",
    "kxcSelectCharInclusive",
    "kxcSelectHighLight",
    "kxcSelectColumn",
    "kxcSelectLine",
    "kxcSelectSwapAnchor",
    "kxcSelectPara",
    "kxcToggleViewControlChars",
    "kxcToggleViewLineNumbers",
    "kxcToggleContraction",
    "kxcExpand",
    "kxcCollapse",
    "kxcExpandAll",
    "kxcCollapseAll",
    "kxcGotoBlockBegin",
    "kxcGotoBlockEnd",
    "kxcInsertCodeTemplate",
};

constexpr uint16_t Ctrl(uint16_t k) {
    return uint16_t(scCtrl | k);
}
constexpr uint16_t CtrlShift(uint16_t k) {
    return uint16_t(scCtrl | scShift | k);
}
constexpr uint16_t Shift(uint16_t k) {
    return uint16_t(scShift | k);
}
constexpr uint16_t Alt(uint16_t k) {
    return uint16_t(scAlt | k);
}

// Slots not filled in become 0, and LoadDefaultCommands skips them. A third default sequence for a
// command needs a larger array. The bookmark rows compute their command as the "0" command plus
// the digit, so each run of ten bookmark commands must stay consecutive in the enum.
struct TDefaultBinding {
    TKXCommand Command;
    TKeyEntry Keys[2]; // 0 ends the list
};

// The component's default bindings, in the order they are added.
constexpr TDefaultBinding kDefaultCommands[] = {
    {kxcUp, {KeyEntry(VK_UP)}},
    {kxcDown, {KeyEntry(VK_DOWN)}},
    {kxcRight, {KeyEntry(VK_RIGHT)}},
    {kxcLeft, {KeyEntry(VK_LEFT)}},
    {kxcHome, {KeyEntry(VK_HOME)}},
    {kxcEnd, {KeyEntry(VK_END)}},
    {kxcPageUp, {KeyEntry(VK_PRIOR)}},
    {kxcPageDown, {KeyEntry(VK_NEXT)}},
    {kxcWordLeft, {KeyEntry(Ctrl(VK_LEFT))}},
    {kxcWordRight, {KeyEntry(Ctrl(VK_RIGHT))}},
    {kxcDocumentStart, {KeyEntry(Ctrl(VK_HOME))}},
    {kxcDocumentEnd, {KeyEntry(Ctrl(VK_END))}},
    {kxcViewHome, {KeyEntry(Ctrl(VK_PRIOR))}},
    {kxcViewEnd, {KeyEntry(Ctrl(VK_NEXT))}},
    {kxcScrollUp, {KeyEntry(Ctrl(VK_UP))}},
    {kxcScrollDown, {KeyEntry(Ctrl(VK_DOWN))}},
    {kxcCopy, {KeyEntry(Ctrl('C')), KeyEntry(Ctrl(VK_INSERT))}},
    {kxcPaste, {KeyEntry(Ctrl('V')), KeyEntry(Shift(VK_INSERT))}},
    {kxcCut, {KeyEntry(Ctrl('X')), KeyEntry(Shift(VK_DELETE))}},
    {kxcDelete, {KeyEntry(VK_DELETE)}},
    {kxcSelectAll, {KeyEntry(Ctrl('A'))}},
    {kxcToggleOvrMode, {KeyEntry(VK_INSERT)}},
    {kxcDeleteBack, {KeyEntry(VK_BACK)}},
    {kxcTab, {KeyEntry(VK_TAB), KeyEntry(Ctrl('I'))}},
    {kxcUnTab, {KeyEntry(Shift(VK_TAB))}},
    {kxcRedo, {KeyEntry(CtrlShift('Z')), KeyEntry(uint16_t(scShift | scAlt | VK_BACK))}},
    {kxcUndo, {KeyEntry(Ctrl('Z')), KeyEntry(Alt(VK_BACK))}},
    {kxcToggleBookmark, {KeyEntry(Ctrl(VK_F2))}},
#define KX_BOOKMARK(d)                                                                             \
    {                                                                                              \
        TKXCommand(kxcToggleBookmark0 + d), {                                                      \
            KeyEntry(CtrlShift('0' + d)), KeyEntry(Ctrl('K'), '0' + d)                             \
        }                                                                                          \
    }
    KX_BOOKMARK(0),
    KX_BOOKMARK(1),
    KX_BOOKMARK(2),
    KX_BOOKMARK(3),
    KX_BOOKMARK(4),
    KX_BOOKMARK(5),
    KX_BOOKMARK(6),
    KX_BOOKMARK(7),
    KX_BOOKMARK(8),
    KX_BOOKMARK(9),
#undef KX_BOOKMARK
    {kxcBookmarks, {KeyEntry(Alt(VK_F2))}},
    {kxcGotoNextBookmark, {KeyEntry(VK_F2)}},
    {kxcGotoPrevBookmark, {KeyEntry(Shift(VK_F2))}},
#define KX_GOTO(d)                                                                                 \
    {                                                                                              \
        TKXCommand(kxcGotoBookmark0 + d), {                                                        \
            KeyEntry(Ctrl('0' + d)), KeyEntry(Ctrl('Q'), '0' + d)                                  \
        }                                                                                          \
    }
    KX_GOTO(0),
    KX_GOTO(1),
    KX_GOTO(2),
    KX_GOTO(3),
    KX_GOTO(4),
    KX_GOTO(5),
    KX_GOTO(6),
    KX_GOTO(7),
    KX_GOTO(8),
    KX_GOTO(9),
#undef KX_GOTO
    {kxcGoto, {KeyEntry(Ctrl('G'))}},
    {kxcGotoMatchBrace, {KeyEntry(Ctrl(VK_LAUNCH_MAIL)), KeyEntry(Ctrl('E'))}},
    {kxcGotoNextErrorTag, {KeyEntry(VK_F4)}},
    {kxcGotoPrevErrorTag, {KeyEntry(Shift(VK_F4))}},
    {kxcIndent, {KeyEntry(CtrlShift('I')), KeyEntry(Ctrl('K'), 'I')}},
    {kxcUnIndent, {KeyEntry(CtrlShift('U')), KeyEntry(Ctrl('K'), 'U')}},
    {kxcInsertLine, {KeyEntry(Ctrl('N'))}},
    {kxcDeleteWord, {KeyEntry(Ctrl('T'))}},
    {kxcDeleteLine, {KeyEntry(Ctrl('Y'))}},
    {kxcDeleteToLineEnd, {KeyEntry(CtrlShift('Y'))}},
    {kxcLowerCase, {KeyEntry(Ctrl('K'), 'O')}},
    {kxcUpperCase, {KeyEntry(Ctrl('K'), 'N')}},
    {kxcFind, {KeyEntry(Ctrl('F')), KeyEntry(Alt(VK_F3))}},
    {kxcFindNext, {KeyEntry(VK_F3)}},
    {kxcReplace, {KeyEntry(Ctrl('R'))}},
    {kxcSelectChar, {KeyEntry(VK_F8)}},
    {kxcSelectCharInclusive, {}},
    {kxcSelectColumn, {KeyEntry(CtrlShift(VK_F8))}},
    {kxcSelectHighLight, {}},
    {kxcSelectLine, {KeyEntry(Ctrl(VK_F8))}},
    {kxcSelectPara, {}},
    {kxcSelectSwapAnchor, {}},
    {kxcToggleContraction, {}},
    {kxcExpand, {}},
    {kxcCollapse, {}},
    {kxcExpandAll, {}},
    {kxcCollapseAll, {}},
    {kxcGotoBlockBegin, {}},
    {kxcGotoBlockEnd, {}},
};

// PageUp, PageDown, End, Home and the arrows find their plain entry with
// Shift held: Shift extends the selection instead.
constexpr bool DropsShift(uint16_t Key) {
    // Relies on the virtual-key numbers running without a gap from VK_PRIOR (0x21) to VK_DOWN
    // (0x28). Insert and Delete lie beyond that range, so Shift+Insert keeps its Shift and still
    // finds the paste binding.
    return Key >= VK_PRIOR && Key <= VK_DOWN;
}

} // namespace

const char* KXCommandName(TKXCommand Command) {
    return Command < KXCommandCount ? kCommandNames[Command] : "";
}

// ---- TKeyList

void TKeyList::AddKey(uint16_t First, uint16_t Second) {
    // Sequences are kept as given, duplicates included; the lookup takes the earliest one that
    // fits.
    FKeys.emplace_back(First, Second);
}

TKeyEntry TKeyList::GetKey(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(
            Format("Der Index (%d) der Liste überschreitet das Maximum (%d)", Index, Count()));
    return KeyEntry(FKeys[size_t(Index)].first, FKeys[size_t(Index)].second);
}

void TKeyList::Assign(const TPersistent* Source) {
    // The cast also yields null for a null Source, so that case goes to the base class like any
    // foreign type.
    if (auto* s = dynamic_cast<const TKeyList*>(Source)) {
        FKeys = s->FKeys;
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TKXCommandEntry

void TKXCommandEntry::Assign(const TPersistent* Source) {
    if (auto* s = dynamic_cast<const TKXCommandEntry*>(Source)) {
        FCommand = s->FCommand;
        FKeys.Assign(&s->FKeys);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TKXCommandList

TKXCommandEntry* TKXCommandList::Add(TKXCommand Command) {
    // Each entry has its own allocation, so the returned pointer stays valid while the list grows.
    // The list keeps ownership, and Clear or Assign ends the pointer's life.
    FEntries.push_back(std::make_unique<TKXCommandEntry>(Command));
    return FEntries.back().get();
}

TKXCommandEntry* TKXCommandList::Add(TKXCommand Command, std::initializer_list<TKeyEntry> Keys) {
    TKXCommandEntry* e = Add(Command);
    // A 0 in Keys is added as it stands here, while LoadDefaultCommands leaves zeros out.
    for (TKeyEntry k : Keys) e->Keys().AddKey(FirstStroke(k), SecondStroke(k));
    return e;
}

TKXCommandEntry* TKXCommandList::GetCommand(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(
            Format("Der Index (%d) der Liste überschreitet das Maximum (%d)", Index, Count()));
    return FEntries[size_t(Index)].get();
}

// A pending first stroke refers to bindings that are now gone, so it is forgotten together with
// them.
void TKXCommandList::Clear() {
    FEntries.clear();
    CancelPending();
}

void TKXCommandList::Assign(const TPersistent* Source) {
    auto* s = dynamic_cast<const TKXCommandList*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this test, Clear would empty the source before it is copied.
    if (s == this) return;
    Clear();
    // The kxcNone entry is only a vessel: Assign overwrites its command and copies the keys, so
    // the two lists share no entries. The source's pending stroke is not taken over.
    for (const auto& e : s->FEntries) Add(kxcNone)->Assign(e.get());
}

// The result alone does not tell whether the keystroke was used: kxcNone with Key at 0 means a
// sequence has begun, kxcNone with Key unchanged means nothing matched.
TKXCommand TKXCommandList::MatchCommand(uint16_t& Key, TShiftState Shift) {
    // Must come before the pending test; otherwise pressing Ctrl or Shift on the way to the second
    // stroke would end the sequence.
    if (IsModifierKey(Key)) return kxcNone;
    if (FPending) {
        uint16_t first = FPendingKey;
        // Cancelled before the search, so the second stroke ends the sequence whether it matches
        // or not. After a miss the keystroke is not tried again as a first stroke.
        CancelPending();
        // Only the key's low byte is compared and Shift is not looked at: with the default
        // bindings, Ctrl+K followed by N, with or without Ctrl still held, gives kxcUpperCase.
        for (const auto& e : FEntries)
            for (auto [f, second] : e->Keys().Pairs())
                if (f == first && second == (Key & 0xFF)) {
                    Key = 0;
                    return e->Command();
                }
        return kxcNone;
    }
    TShiftState s = DropsShift(Key) ? Shift - ssShift : Shift;
    TShortCut sc = ShortCut(Key, s);
    // The entry that starts a sequence need not be the one that finishes it. By default Ctrl+K
    // first matches the kxcToggleBookmark0 entry; that only sets the pending state, and the next
    // call searches all entries for Ctrl+K with the second key. A one-stroke binding for the same
    // shortcut placed earlier would therefore hide the sequences.
    for (const auto& e : FEntries)
        for (auto [first, second] : e->Keys().Pairs()) {
            if (first != sc) continue;
            Key = 0;
            if (second) {
                FPending = true;
                FPendingKey = sc;
                return kxcNone;
            }
            return e->Command();
        }
    return kxcNone;
}

// Appends without clearing, so a second call on the same list doubles the entries. Commands
// without default keys still get an entry, to which keys can be added later.
void LoadDefaultCommands(TKXCommandList* List) {
    if (!List) return;
    for (const TDefaultBinding& b : kDefaultCommands) {
        TKXCommandEntry* e = List->Add(b.Command);
        for (TKeyEntry k : b.Keys)
            if (k) e->Keys().AddKey(FirstStroke(k), SecondStroke(k));
    }
}

} // namespace kx
