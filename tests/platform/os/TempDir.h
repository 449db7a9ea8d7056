// The shared test file helpers under the names the settings and desktop
// tests use.
#pragma once

#include "support/TestFiles.h"

using kxtest::TEnvVar;
using kxtest::TTempDir;
