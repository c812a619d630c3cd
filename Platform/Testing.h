#pragma once
// What tests use to drive the platform stand-ins; each area adds its own Testing.h here.

#include "Platform/D3D11/Testing.h"
#include "Platform/Input/Testing.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Sound/Testing.h"
#include "Platform/Store/Testing.h"
#include "Platform/Windows/CursorTesting.h"
#include "Platform/Windows/Testing.h"
