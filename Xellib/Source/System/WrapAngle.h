#pragma once

// Maps an angle in radians into -pi..pi: the remainder of a 2 pi division, moved by 2 pi toward zero
// when it still lies outside. Any thread.
float wrapAngle(float x);
