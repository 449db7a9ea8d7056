// The editor's command set and its key tables. Every keyboard-driven
// operation of the text and edit views is a TKXCommand; a command table
// (TKXCommandList) maps key sequences of one or two keystrokes to commands.
// A view owns one table, fills it with LoadDefaultCommands and, with its
// ExecShortCuts on, passes every key-down through MatchCommand, executing
// the command it returns.
//
// Keys are the virtual-key numbers of vcl; a shortcut is the key in the low
// byte plus scShift, scCtrl, scAlt; a key entry is the first shortcut in its
// low 16 bits and the second keystroke (without modifiers, 0 for none) in its
// high 16 bits. Each table keeps its own pending two-stroke state.
//
// No windows here: the tables build and test without the GUI.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/KeyCodes.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kx {

enum TKXCommand : uint8_t {
    kxcNone,
    kxcUp,
    kxcDown,
    kxcRight,
    kxcLeft,
    kxcHome,
    kxcEnd,
    kxcPageUp,
    kxcPageDown,
    kxcViewHome,
    kxcViewEnd,
    kxcWordLeft,
    kxcWordRight,
    kxcDocumentStart,
    kxcDocumentEnd,
    kxcCut,
    kxcCopy,
    kxcPaste,
    kxcDelete,
    kxcScrollUp,
    kxcScrollDown,
    kxcToggleOvrMode,
    kxcDeleteBack,
    kxcTab,
    kxcUnTab,
    kxcUndo,
    kxcRedo,
    kxcToggleBookmark,
    kxcToggleBookmark0,
    kxcToggleBookmark1,
    kxcToggleBookmark2,
    kxcToggleBookmark3,
    kxcToggleBookmark4,
    kxcToggleBookmark5,
    kxcToggleBookmark6,
    kxcToggleBookmark7,
    kxcToggleBookmark8,
    kxcToggleBookmark9,
    kxcBookmarks,
    kxcGotoNextBookmark,
    kxcGotoPrevBookmark,
    kxcGotoBookmark0,
    kxcGotoBookmark1,
    kxcGotoBookmark2,
    kxcGotoBookmark3,
    kxcGotoBookmark4,
    kxcGotoBookmark5,
    kxcGotoBookmark6,
    kxcGotoBookmark7,
    kxcGotoBookmark8,
    kxcGotoBookmark9,
    kxcGoto,
    kxcGotoErrorTag,
    kxcGotoIdentation,
    kxcGotoMatchBrace,
    kxcGotoNextErrorTag,
    kxcGotoPrevErrorTag,
    kxcIndent,
    kxcUnIndent,
    kxcInsertLine,
    kxcDeleteWord,
    kxcDeleteLine,
    kxcDeleteToLineEnd,
    kxcLowerCase,
    kxcUpperCase,
    kxcFind,
    kxcFindNext,
    kxcReplace,
    kxcSelectAll,
    kxcSelectChar,
    kxcSelectCharInclusive,
    kxcSelectHighLight,
    kxcSelectColumn,
    kxcSelectLine,
    kxcSelectSwapAnchor,
    kxcSelectPara,
    kxcToggleViewControlChars,
    kxcToggleViewLineNumbers,
    kxcToggleContraction,
    kxcExpand,
    kxcCollapse,
    kxcExpandAll,
    kxcCollapseAll,
    kxcGotoBlockBegin,
    kxcGotoBlockEnd,
    kxcInsertCodeTemplate,
};
inline constexpr int KXCommandCount = kxcInsertCodeTemplate + 1;

// "kxcUp" for kxcUp; "" outside the enumeration.
const char* KXCommandName(TKXCommand Command);

using TKeyEntry = uint32_t;
constexpr TKeyEntry KeyEntry(uint16_t First, uint16_t Second = 0) {
    return TKeyEntry(First) | (TKeyEntry(Second) << 16);
}
constexpr uint16_t FirstStroke(TKeyEntry e) {
    return uint16_t(e & 0xFFFF);
}
constexpr uint16_t SecondStroke(TKeyEntry e) {
    return uint16_t(e >> 16);
}

// The key sequences of one command, in order.
class TKeyList : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TKeyList, vcl::TPersistent)
public:
    void AddKey(uint16_t First, uint16_t Second);
    TKeyEntry GetKey(int Index) const;
    int Count() const { return int(FKeys.size()); }
    void Clear() { FKeys.clear(); }
    void Assign(const vcl::TPersistent* Source) override;
    // (first shortcut, second key) pairs, for the table's lookup.
    const std::vector<std::pair<uint16_t, uint16_t>>& Pairs() const { return FKeys; }

private:
    std::vector<std::pair<uint16_t, uint16_t>> FKeys;
};

class TKXCommandEntry : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TKXCommandEntry, vcl::TPersistent)
public:
    explicit TKXCommandEntry(TKXCommand Command = kxcNone) : FCommand(Command) {}
    TKXCommand Command() const { return FCommand; }
    void SetCommand(TKXCommand c) { FCommand = c; }
    TKeyList& Keys() { return FKeys; }
    const TKeyList& Keys() const { return FKeys; }
    void Assign(const vcl::TPersistent* Source) override;

private:
    TKXCommand FCommand;
    TKeyList FKeys;
};

class TKXCommandList : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TKXCommandList, vcl::TPersistent)
public:
    TKXCommandEntry* Add(TKXCommand Command);
    TKXCommandEntry* Add(TKXCommand Command, std::initializer_list<TKeyEntry> Keys);
    TKXCommandEntry* GetCommand(int Index) const;
    int Count() const { return int(FEntries.size()); }
    void Clear();
    void Assign(const vcl::TPersistent* Source) override;

    // Looks up one keystroke; sets Key to 0 when the keystroke was used (a
    // command found, or the first stroke of a sequence now pending). A press
    // of a modifier key alone is no keystroke: not used, pending state kept.
    TKXCommand MatchCommand(uint16_t& Key, vcl::TShiftState Shift);
    bool Pending() const { return FPending; }
    uint16_t PendingKey() const { return FPendingKey; }
    // Forgets a started sequence (a view that loses the focus may call it).
    void CancelPending() {
        FPending = false;
        FPendingKey = 0;
    }

private:
    std::vector<std::unique_ptr<TKXCommandEntry>> FEntries;
    bool FPending = false;
    uint16_t FPendingKey = 0;
};

// Fills List with the component's default bindings (nothing for nullptr).
void LoadDefaultCommands(TKXCommandList* List);

} // namespace kx
