#pragma once

// Least form: whether a game camera exists and its zoom is not idle, as the near-camera alpha of the
// models asks; false until the game camera's zoom reports its phases here. Update thread.
bool CameraZoomRunning();
void SetCameraZoomRunning(bool running);
