#pragma once

// The system's header, with the same settings for every file, the owners of its handles and the
// text conversion that the program shares with the core, and the windows' own owners.
#include "GdiOwners.h"
#include "Win32Toolbox.h"

using quorvel::Utf8;
using quorvel::Wide;
