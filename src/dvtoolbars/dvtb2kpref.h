// The toolbar layout in the preference tree: the four callbacks through which
// the toolbar library saves and loads its positions ("Rev", "Visible",
// "DockedTo", "LastDock", "DockRow", "DockPos", "FloatLeft", "FloatTop", ...)
// below a node, by default MainForm\Toolbars: one string child per toolbar and
// below it one Integer or String child per value, all with the flags {psLocal}.
// Loading gives a stored value only; anything else gets the library's default.
#pragma once

#include "dvvcl/DVPreferences.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dv {

void ToolbarPrefWriteInteger(TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                             std::string_view Value, int32_t Data);
void ToolbarPrefWriteString(TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                            std::string_view Value, std::string_view Data);
int32_t ToolbarPrefReadInteger(const TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                               std::string_view Value, int32_t Default);
std::string ToolbarPrefReadString(const TDVPreferenceNode& Toolbars, std::string_view ToolbarName,
                                  std::string_view Value, std::string_view Default);

} // namespace dv
