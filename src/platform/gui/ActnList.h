// Actions and action lists: named, categorised commands with caption, hint,
// image, shortcut and enabled/checked/visible state, which menu items are
// bound to. An action list offers its actions' shortcuts to the form
// (IsShortCut) and lets every action update its state when the application
// goes idle. Nothing here needs a display.
#pragma once

#include "platform/core/Classes.h"
#include "platform/core/KeyCodes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

class TCustomActionList;

class TBasicAction : public TComponent {
    VCL_DECLARE_CLASS(TBasicAction, TComponent)
public:
    explicit TBasicAction(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    ~TBasicAction() override;
    // Runs OnExecute; true when it ran.
    virtual bool Execute();
    // Runs OnUpdate; true when it ran.
    virtual bool Update();
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Clients (menu items, buttons) hear of every change of the action.
    int RegisterChanges(TNotifyEvent Client);
    void UnRegisterChanges(int Id);

protected:
    void Change();

private:
    std::vector<std::pair<int, TNotifyEvent>> FClients;
    int FNextClient = 1;
};

class TCustomAction : public TBasicAction {
    VCL_DECLARE_CLASS(TCustomAction, TBasicAction)
public:
    explicit TCustomAction(TComponent* AOwner = nullptr) : TBasicAction(AOwner) {}
    ~TCustomAction() override;

    // The list's OnExecute (or OnUpdate) first; when it did not handle the
    // action, the action's own event.
    bool Execute() override;
    bool Update() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string_view v);
    const std::string& Category() const { return FCategory; }
    void SetCategory(std::string_view v) { FCategory = v; }
    // "short part|long part".
    const std::string& Hint() const { return FHint; }
    void SetHint(std::string_view v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    virtual TShortCut ShortCut() const { return FShortCut; }
    virtual void SetShortCut(TShortCut v);
    // The text a menu shows for the shortcut.
    virtual std::string ShortCutText() const { return ShortCutToText(ShortCut()); }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v) { FGroupIndex = v; }

    TCustomActionList* ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* List);
    int Index() const;

private:
    friend class TCustomActionList;
    std::string FCaption, FCategory, FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FEnabled = true, FChecked = false, FVisible = true;
    int FGroupIndex = 0;
    TCustomActionList* FActionList = nullptr;
};

class TAction : public TCustomAction {
    VCL_DECLARE_CLASS(TAction, TCustomAction)
public:
    using TCustomAction::TCustomAction;
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TCustomActionList : public TComponent {
    VCL_DECLARE_CLASS(TCustomActionList, TComponent)
public:
    explicit TCustomActionList(TComponent* AOwner = nullptr);
    ~TCustomActionList() override;

    int ActionCount() const { return int(FActions.size()); }
    TCustomAction* Actions(int Index) const { return FActions.at(size_t(Index)); }
    void AddAction(TCustomAction* Action) { Action->SetActionList(this); }
    void RemoveAction(TCustomAction* Action);

    // Runs the enabled action whose shortcut is the key; true when one ran.
    virtual bool IsShortCut(uint16_t Key, TShiftState Shift);
    // Every action's Update (the application calls it when idle).
    virtual void UpdateActions();
    bool ExecuteAction(TBasicAction* Action);
    bool UpdateAction(TBasicAction* Action);

    TComponent* Images() const { return FImages; }
    void SetImages(TComponent* v) { FImages = v; }
    TNotifyEvent OnChange;
    TActionEvent OnExecute;
    TActionEvent OnUpdate;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }

private:
    friend class TCustomAction;
    std::vector<TCustomAction*> FActions;
    TComponent* FImages = nullptr;
};

class TActionList : public TCustomActionList {
    VCL_DECLARE_CLASS(TActionList, TCustomActionList)
public:
    using TCustomActionList::TCustomActionList;
};

// Updates the actions of every action list (the application's idle step).
void UpdateActionLists();

} // namespace vcl
