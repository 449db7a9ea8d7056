/*
 * Runs commands and tells their clients of changes. Execute and Update ask the handler of the
 * action's list first and fall back to the action's own event; a setter that alters a value calls
 * Change, which calls the registered clients. An action and its list point at each other, and
 * SetActionList and both destructors keep the two sides in step. Lists enter themselves in a
 * static vector, which UpdateActionLists walks.
 */
#include "ActnList.h"

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TBasicAction, TComponent)
VCL_IMPLEMENT_CLASS(TCustomAction, TBasicAction)
VCL_IMPLEMENT_CLASS(TAction, TCustomAction)
VCL_IMPLEMENT_CLASS(TCustomActionList, TComponent)
VCL_IMPLEMENT_CLASS(TActionList, TCustomActionList)

namespace {
// A function-local static exists from first use, so a list built during static initialisation can
// register.
std::vector<TCustomActionList*>& Lists() {
    static std::vector<TCustomActionList*> lists;
    return lists;
}
} // namespace

// ---- TBasicAction

TBasicAction::~TBasicAction() = default;

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

int TBasicAction::RegisterChanges(TNotifyEvent Client) {
    FClients.emplace_back(FNextClient, std::move(Client));
    // Ids are not reused, so an old id removes nothing in UnRegisterChanges.
    return FNextClient++;
}

void TBasicAction::UnRegisterChanges(int Id) {
    std::erase_if(FClients, [Id](const auto& c) { return c.first == Id; });
}

void TBasicAction::Change() {
    auto clients = FClients; // a client may unregister while told
    for (auto& [id, fn] : clients)
        if (fn) fn(this);
}

// ---- TCustomAction

TCustomAction::~TCustomAction() {
    // Takes the action out of its list, whose OnChange runs while the action is being destroyed.
    SetActionList(nullptr);
}

bool TCustomAction::Execute() {
    if (FActionList && FActionList->ExecuteAction(this)) return true;
    return TBasicAction::Execute();
}

bool TCustomAction::Update() {
    if (FActionList && FActionList->UpdateAction(this)) return true;
    return TBasicAction::Update();
}

// Setting an equal value tells nobody, so an OnUpdate handler can set the same state at every idle
// pass without stirring the clients.
#define VCL_ACTION_SETTER(Name, Type, Field)                                                       \
    void TCustomAction::Set##Name(Type v) {                                                        \
        if (Field == v) return;                                                                    \
        Field = v;                                                                                 \
        Change();                                                                                  \
    }
VCL_ACTION_SETTER(ImageIndex, int, FImageIndex)
VCL_ACTION_SETTER(ShortCut, TShortCut, FShortCut)
VCL_ACTION_SETTER(Enabled, bool, FEnabled)
VCL_ACTION_SETTER(Checked, bool, FChecked)
VCL_ACTION_SETTER(Visible, bool, FVisible)
VCL_ACTION_SETTER(Caption, std::string_view, FCaption)
VCL_ACTION_SETTER(Hint, std::string_view, FHint)
#undef VCL_ACTION_SETTER

void TCustomAction::SetActionList(TCustomActionList* List) {
    if (List == FActionList) return;
    if (FActionList) {
        std::erase(FActionList->FActions, this);
        FActionList->Changed();
    }
    FActionList = List;
    if (List) {
        List->FActions.push_back(this);
        List->Changed();
    }
}

int TCustomAction::Index() const {
    if (!FActionList) return -1;
    auto& a = FActionList->FActions;
    return int(std::find(a.begin(), a.end(), this) - a.begin());
}

// ---- TCustomActionList

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
    Lists().push_back(this);
}

TCustomActionList::~TCustomActionList() {
    std::erase(Lists(), this);
    // Cleared directly: SetActionList would erase from FActions under this loop.
    for (TCustomAction* a : FActions) a->FActionList = nullptr;
}

void TCustomActionList::RemoveAction(TCustomAction* Action) {
    if (Action && Action->FActionList == this) Action->SetActionList(nullptr);
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
    bool handled = false;
    if (OnExecute) OnExecute(Action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
    bool handled = false;
    if (OnUpdate) OnUpdate(Action, handled);
    return handled;
}

bool TCustomActionList::IsShortCut(uint16_t Key, TShiftState Shift) {
    TShortCut sc = vcl::ShortCut(Key, Shift);
    if (IsModifierKey(Key) || !sc) return false;
    // A copy, since the handlers may add or remove actions.
    for (TCustomAction* a : std::vector<TCustomAction*>(FActions)) {
        if (a->ShortCut() != sc) continue;
        // Brings Enabled up to date before it is tested. The first match decides: if it is
        // disabled, a later action with the same shortcut is not tried.
        a->Update();
        return a->Enabled() && a->Execute();
    }
    return false;
}

void TCustomActionList::UpdateActions() {
    for (TCustomAction* a : std::vector<TCustomAction*>(FActions)) a->Update();
}

void UpdateActionLists() {
    // An update handler may destroy a list, so each one from the copy must still be registered
    // before it is used.
    for (TCustomActionList* l : std::vector<TCustomActionList*>(Lists()))
        if (std::find(Lists().begin(), Lists().end(), l) != Lists().end()) l->UpdateActions();
}

} // namespace vcl
