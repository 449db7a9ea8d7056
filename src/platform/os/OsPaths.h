// Per-user folders of the XDG base-directory rules, the private runtime folder
// and the executable's own name.
#pragma once

#include "platform/core/Files.h" // HomeDir, XdgConfigHome, XdgDataHome, MakeOwnerDirs

#include <string>
#include <string_view>

namespace vcl {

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
