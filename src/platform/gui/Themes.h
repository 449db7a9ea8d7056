// The window themes: each name maps to a toolkit style and a palette of ours
// (button face, shadow, selection and workspace colours), which also feed the
// system colours the self-drawn controls paint with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// "Default", "OfficeXP", "Office11XP", "Office2003", "Stripes", "MonaiXP", "Acro".
const std::vector<std::string>& ThemeNames();
// Switches to the named theme; an unknown name takes "Default". The theme in
// force afterwards.
std::string SetCurrentTheme(std::string_view Name);
const std::string& CurrentTheme();

} // namespace vcl
