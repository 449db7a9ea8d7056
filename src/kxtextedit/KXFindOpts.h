// The find options: the one global object that holds the search and
// replacement texts, the option bits, direction, range and start, the two
// history lists, and the events that connect the find dialog with the view
// that opened it. Also the case tables the document search compares through.
//
// No window code here: the find dialog registers itself as the factory that
// ExecuteFind and ExecuteReplace show (RegisterKXFindDialog in KXFindDlg), and
// a view reaches the dialog through the five dialog events, which it sets
// directly or through BindTarget.
#pragma once

#include "platform/core/Classes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kx {

// Option bits.
enum : uint8_t {
    foMatchCase = 1,
    foWholeWord = 2,
    foRegularExpr = 4,
    foSelect = 8,
};

// Case tables: entry c is the byte c is compared as. The lower-case table folds
// the upper-case letters of the single-byte code page (Windows-1252: A-Z,
// À-Þ without ×, Š Œ Ž Ÿ) to their lower-case forms; the identity table maps
// every byte to itself. Non-const because the regular-expression library takes
// its translate table that way; nobody writes them.
constexpr unsigned char KXLowerCaseOf(int c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A:
        return 0x9A; // Š
    case 0x8C:
        return 0x9C; // Œ
    case 0x8E:
        return 0x9E; // Ž
    case 0x9F:
        return 0xFF; // Ÿ
    default:
        return static_cast<unsigned char>(c);
    }
}
extern std::array<unsigned char, 256> KXLowerCaseTable;
extern std::array<unsigned char, 256> KXIdentityCaseTable;

// What the find dialog asks of the view that opened it (the view's side of the
// dialog events). An edit view answers all of it; a read-only view has no
// replace, and its Replace/ReplaceAll are never called.
class TKXFindTarget {
public:
    virtual ~TKXFindTarget() = default;
    // The word at the caret ("" when there is none).
    virtual std::string FindTargetWord() = 0;
    virtual bool FindTargetHasSelection() = 0;
    // Searches with the current options (the view's KXFindEvent).
    virtual void FindTargetFind() = 0;
    // Replaces the current match and searches on / replaces all.
    virtual void FindTargetReplace() = 0;
    virtual void FindTargetReplaceAll() = 0;
    // The dialog went away.
    virtual void FindTargetHideDialog() = 0;
};

class TKXFindOptions : public vcl::TObject {
    VCL_DECLARE_CLASS(TKXFindOptions, vcl::TObject)
public:
    TKXFindOptions();
    ~TKXFindOptions() override;

    vcl::TStringList* FindHistory() const { return FFindHistory.get(); }
    vcl::TStringList* ReplaceHistory() const { return FReplaceHistory.get(); }
    std::string FindText;
    uint8_t Direction = 0; // 0 forward, 1 backward
    uint8_t Options = 0;   // fo... bits
    uint8_t Range = 0;     // 0 whole text, 1 selected text
    uint8_t Start = 0;     // 0 from the caret, 1 from the start of the text
    std::string ReplaceText;
    // The open find dialog (owned while set), or nullptr.
    vcl::TObject* Dialog = nullptr;
    vcl::TNotifyEvent OnHideDialog, OnReplaceAll, OnShowDialog, OnFind, OnReplace;
    std::string LastFindText;
    std::string LastReplaceText;
    vcl::TNotifyEvent OnReplaceHistoryChange, OnReplaceHistoryChanging, OnFindHistoryChange,
        OnFindHistoryChanging;
    int MaxHistory = 500;

    // Detaches the dialog and the view's handlers (the history events stay).
    void ClearEvents();
    // Show the find dialog on its find / replace page, modally; return its
    // modal result (mrNone when no dialog is registered).
    int ExecuteFind();
    int ExecuteReplace();
    void FindEvent();
    void ReplaceEvent();
    void ReplaceAllEvent();
    void ShowDialog();
    void HideDialog();

    // What a view's InitFindOptions hands the options: with FindWordUnderCursor
    // the word at the caret becomes FindText; Range is 1
    // with a selection; the dialog events call the target (the replace ones
    // only WithReplace).
    void BindTarget(TKXFindTarget* Target, bool FindWordUnderCursor, bool WithReplace);

    // Shows the dialog for ExecuteFind (Replace false) / ExecuteReplace
    // (true) and returns its modal result; set by the dialog's unit.
    using TDialogFactory = std::function<int(TKXFindOptions& Options, bool Replace)>;
    static void SetDialogFactory(TDialogFactory Factory);

private:
    // The history rule: a new, non-empty text goes to the top, once.
    void UpdateHistory(vcl::TStringList& List, const std::string& Text, const std::string& Last);
    void ReplaceWith(vcl::TNotifyEvent Event);
    std::unique_ptr<vcl::TStringList> FFindHistory;
    std::unique_ptr<vcl::TStringList> FReplaceHistory;
};

// The single global options object, made on first use, freed at program end.
TKXFindOptions& FindOptions();

} // namespace kx
