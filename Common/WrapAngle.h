#pragma once

// Maps an angle in radians into -pi..pi.
float wrapAngle(float x);
