/*
 * Keeps the search settings and passes commands between the find dialog and a view. A view sets
 * the events, directly or through BindTarget, and then calls ExecuteFind or ExecuteReplace, which
 * run the registered factory. While the dialog is open, FindEvent, ReplaceEvent and
 * ReplaceAllEvent first update the histories, then call the view's handler, then remember the
 * texts as the last ones used.
 */
#include "kxtextedit/KXFindOpts.h"

#include <array>

namespace kx {

namespace {

constexpr std::array<unsigned char, 256> IdentityTable() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = static_cast<unsigned char>(c);
    return t;
}

// For example, entry 0xC4 (196) becomes 0xE4 (196 + 32 = 228), while 0xD7 stays as it is.
constexpr std::array<unsigned char, 256> LowerTable() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = KXLowerCaseOf(c);
    return t;
}

// A local static is built on first use, so a factory can be registered even from another file's
// static initializer.
TKXFindOptions::TDialogFactory& Factory() {
    static TKXFindOptions::TDialogFactory f;
    return f;
}

} // namespace

// Built at compile time, so they are ready before any static initializer runs.
constinit std::array<unsigned char, 256> KXLowerCaseTable = LowerTable();
constinit std::array<unsigned char, 256> KXIdentityCaseTable = IdentityTable();

VCL_IMPLEMENT_CLASS(TKXFindOptions, vcl::TObject)

TKXFindOptions::TKXFindOptions()
    : FFindHistory(std::make_unique<vcl::TStringList>()),
      FReplaceHistory(std::make_unique<vcl::TStringList>()) {
    // The member pointer is read when the list fires, so a handler assigned later is still found.
    // The handler gets the options as sender, not the list.
    auto relay = [this](vcl::TNotifyEvent TKXFindOptions::*event) {
        return [this, event](vcl::TObject*) {
            if (this->*event) (this->*event)(this);
        };
    };
    FFindHistory->OnChange = relay(&TKXFindOptions::OnFindHistoryChange);
    FFindHistory->OnChanging = relay(&TKXFindOptions::OnFindHistoryChanging);
    FReplaceHistory->OnChange = relay(&TKXFindOptions::OnReplaceHistoryChange);
    FReplaceHistory->OnChanging = relay(&TKXFindOptions::OnReplaceHistoryChanging);
}

// Dialog is cleared before the free, so code that runs while the dialog goes away finds none set.
TKXFindOptions::~TKXFindOptions() {
    vcl::TObject* d = Dialog;
    Dialog = nullptr;
    if (d) vcl::Free(d);
}

// Dialog is only forgotten here; freeing it is left to the caller.
void TKXFindOptions::ClearEvents() {
    Dialog = nullptr;
    OnHideDialog = nullptr;
    OnReplaceAll = nullptr;
    OnShowDialog = nullptr;
    OnFind = nullptr;
    OnReplace = nullptr;
}

void TKXFindOptions::SetDialogFactory(TDialogFactory F) {
    Factory() = std::move(F);
}

// Clearing LastFindText makes the first search of a new dialog move its text to the top of the
// history, even if it was also the last one used.
int TKXFindOptions::ExecuteFind() {
    LastFindText.clear();
    return Factory() ? Factory()(*this, false) : 0;
}

int TKXFindOptions::ExecuteReplace() {
    LastFindText.clear();
    LastReplaceText.clear();
    return Factory() ? Factory()(*this, true) : 0;
}

void TKXFindOptions::UpdateHistory(vcl::TStringList& List, const std::string& Text,
                                   const std::string& Last) {
    // With "foo", "bar" in the list, "BAR" removes "bar" and gives "BAR", "foo".
    if (Text == Last || Text.empty()) return;
    int i = List.IndexOf(Text); // ignores case
    if (i >= 0) List.Delete(i);
    // The trim below may remove this entry too: a MaxHistory of 0 empties the list, and the second
    // test ends the loop for a negative one.
    List.Insert(0, Text);
    while (List.Count() > MaxHistory && List.Count() > 0) List.Delete(List.Count() - 1);
}

void TKXFindOptions::FindEvent() {
    UpdateHistory(*FFindHistory, FindText, LastFindText);
    if (auto e = OnFind) e(this); // a copy: the handler may clear OnFind
    LastFindText = FindText;
}

void TKXFindOptions::ReplaceEvent() {
    ReplaceWith(OnReplace);
}

void TKXFindOptions::ReplaceAllEvent() {
    ReplaceWith(OnReplaceAll);
}

// Event is a copy: a handler may clear the options' events while it runs.
void TKXFindOptions::ReplaceWith(vcl::TNotifyEvent Event) {
    UpdateHistory(*FFindHistory, FindText, LastFindText);
    UpdateHistory(*FReplaceHistory, ReplaceText, LastReplaceText);
    if (Event) Event(this);
    LastFindText = FindText;
    LastReplaceText = ReplaceText;
}

void TKXFindOptions::ShowDialog() {
    if (auto e = OnShowDialog) e(this); // a copy: the handler may clear OnShowDialog
}

void TKXFindOptions::HideDialog() {
    if (auto e = OnHideDialog) e(this); // a copy: the handler may clear OnHideDialog
}

// Target must not be null and must outlive the handlers, which keep the bare pointer until
// ClearEvents or a new binding. Without WithReplace, replace handlers set earlier stay.
void TKXFindOptions::BindTarget(TKXFindTarget* Target, bool FindWordUnderCursor, bool WithReplace) {
    if (FindWordUnderCursor) FindText = Target->FindTargetWord();
    Range = Target->FindTargetHasSelection() ? 1 : 0;
    OnFind = [Target](vcl::TObject*) { Target->FindTargetFind(); };
    OnHideDialog = [Target](vcl::TObject*) { Target->FindTargetHideDialog(); };
    if (WithReplace) {
        OnReplace = [Target](vcl::TObject*) { Target->FindTargetReplace(); };
        OnReplaceAll = [Target](vcl::TObject*) { Target->FindTargetReplaceAll(); };
    }
}

TKXFindOptions& FindOptions() {
    static TKXFindOptions options;
    return options;
}

} // namespace kx
