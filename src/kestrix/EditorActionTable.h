// The main window's editor actions: one action per editor command with its
// key entries (a second stroke compared with its modifiers: Ctrl+K, Ctrl+0
// needs Ctrl on both strokes, Ctrl+K, E a plain E), whether it ignores Shift
// (the movements, which then extend the selection) and its German caption
// where menus show it. The application's views run without their own command
// tables, so these are the keys a user has in a text view.
//
// FillEditorActionList makes the actions through a factory, so that the
// editor component's command actions (and their three toggle kinds) are
// made by their own unit.
#pragma once

#include "dvvcl/DVActions.h"
#include "kxtextedit/KXCmds.h"

#include <functional>
#include <span>
#include <string>

namespace kestrix {

enum TEditorActionKind : uint8_t {
    eakCommand,
    eakToggleOvrMode,
    eakToggleViewControlChars,
    eakToggleViewLineNumbers,
};

struct TEditorActionDef {
    std::string Name;
    kx::TKXCommand Command;
    dv::TKeyEntry Keys[2]; // 0 ends the list
    bool ShiftIgnored;
    std::string Caption; // "" where no menu shows the action
    TEditorActionKind Kind;
};

// In the order of the list.
std::span<const TEditorActionDef> EditorActionDefs();

using TEditorActionFactory =
    std::function<dv::TDVAction*(vcl::TComponent* Owner, const TEditorActionDef& Def)>;

// Adds one action per definition to List (owned by Owner), made by Make and
// given its name, caption, key entries and ignored modifiers.
void FillEditorActionList(dv::TDVCustomActionList& List, vcl::TComponent* Owner,
                          const TEditorActionFactory& Make);

} // namespace kestrix
