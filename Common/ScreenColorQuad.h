#pragma once

#include <cstdint>

// A full-screen quad with the four corner colours (top-left, top-right, bottom-left, bottom-right):
// culling off, blending on with the blend mode, depth test and writes off; 2D batcher, shader "2D00".
// The fades and the post effects both draw it. Main thread.
void DrawScreenColorQuad(const float (*colours)[4], std::int32_t blendMode);
