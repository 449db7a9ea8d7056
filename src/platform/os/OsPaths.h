// Per-user folders of the XDG base-directory rules, the private runtime folder
// and the executable's own name.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

std::string HomeDir();
std::string XdgConfigHome(); // $XDG_CONFIG_HOME, else ~/.config
std::string XdgDataHome();   // $XDG_DATA_HOME, else ~/.local/share
// Creates Dir and its missing parents owner-only (0700); 0 or errno.
int MakeOwnerDirs(std::string_view Dir);
// The private folder for the instance channel: "$XDG_RUNTIME_DIR/kestrix",
// else "/tmp/kestrix-<uid>". It is created 0700 and must be a real folder
// owned by this user with no access for anyone else; otherwise "" with Error
// set to a German text.
std::string PrivateRuntimeDir(std::string& Error);
// The running executable's full path (from /proc/self/exe).
std::string ExeFileName();
// The DDE application name: the executable's file name without extension.
std::string DdeApplicationName();

} // namespace vcl
