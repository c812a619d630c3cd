#pragma once

// The game camera's running shake: frames left and amplitude, set by a camera shake request (Shake.h)
// and run down by the camera's frame step. Update thread.
float& CameraShakeTime();
float& CameraShakeAmplitude();
