/*
 * Keeps toolbar layout values in a preference tree: a node for each toolbar, with its values as
 * child nodes. Writing adds whatever nodes are lacking, while reading leaves the tree alone and
 * returns the caller's default unless the value is stored. With the tree bound, the four functions
 * fit the callbacks that save and load toolbar positions.
 */
#include "dvtoolbars/dvtb2kpref.h"

namespace dv {

namespace {

// The value's node below the toolbar's, both found or added.
TDVPreferenceNode* ValueNode(TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                             std::string_view Value, TDVPreferenceType Type) {
    TDVPreferenceNode* bar = Toolbars.Find(ToolbarName);
    // Find may return a node from deeper in the tree, so only a direct child is accepted as the
    // toolbar's node.
    if (!bar || bar->Parent() != &Toolbars) bar = Toolbars.AddString(ToolbarName, "", psLocalOnly);
    TDVPreferenceNode* v = nullptr;
    for (int i = 0; i < bar->Count() && !v; ++i)
        if (bar->Items(i)->Name() == Value) v = bar->Items(i);
    // Type matters only when the node is created; an existing one keeps its own.
    if (!v)
        v = Type == pvtInteger ? bar->AddInteger(Value, 0, psLocalOnly)
                               : bar->AddString(Value, "", psLocalOnly);
    return v;
}

// Looks up a path such as "Standard.DockRow". A node that exists but is not stored counts as
// absent, so its value does not override the caller's default.
const TDVPreferenceNode* StoredNode(const TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                                    std::string_view Value) {
    std::string path = std::string(ToolbarName) + "." + std::string(Value);
    const TDVPreferenceNode* n = Toolbars.Find(path);
    return n && n->IsStored() ? n : nullptr;
}

} // namespace

void ToolbarPrefWriteInteger(TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                             std::string_view Value, int32_t Data) {
    ValueNode(Toolbars, ToolbarName, Value, pvtInteger)->SetAsInteger(viValue, Data);
}

void ToolbarPrefWriteString(TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                            std::string_view Value, std::string_view Data) {
    ValueNode(Toolbars, ToolbarName, Value, pvtString)->SetAsString(viValue, Data);
}

int32_t ToolbarPrefReadInteger(const TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                               std::string_view Value, int32_t Default) {
    const TDVPreferenceNode* n = StoredNode(Toolbars, ToolbarName, Value);
    return n ? n->GetAsInteger(viValue) : Default;
}

std::string ToolbarPrefReadString(const TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                                  std::string_view Value, std::string_view Default) {
    const TDVPreferenceNode* n = StoredNode(Toolbars, ToolbarName, Value);
    return n ? n->GetAsString(viValue) : std::string(Default);
}

} // namespace dv
