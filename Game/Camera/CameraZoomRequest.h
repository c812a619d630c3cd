#pragma once

#include "Game/Camera/CameraZoom.h"

// The action events' name for the zoom request.
using CameraZoomRequest = CameraZoomParam;
