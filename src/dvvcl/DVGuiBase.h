// The window classes of the platform layer that the framework builds on.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
