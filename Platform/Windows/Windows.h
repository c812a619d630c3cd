#pragma once
// Everything of the Windows stand-in, for sources that want it all.

#include "Platform/Windows/Cursor.h"
#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/Path.h"
#include "Platform/Windows/Profile.h"
#include "Platform/Windows/User.h"
#include "Platform/Windows/WinTypes.h"
#include "Platform/Windows/WindowMetrics.h"
