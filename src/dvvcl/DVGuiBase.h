// The window classes of the platform layer that the framework builds on.
#pragma once

#include "dvvcl/DVPlatformShim.h"
