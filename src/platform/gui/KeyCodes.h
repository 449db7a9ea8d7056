// The key codes live in platform/core (the command tables need them without
// the GUI); this name stays for the window layer.
#pragma once

#include "platform/core/KeyCodes.h"
