#pragma once

namespace XelEngine {

// The size limit of collision shapes and its quotient by the square root of 2; a limit of 0 or less
// turns the size test off. 5.0 until the engine root starts and sets 0.
// Threads: set by the engine's start-up before collision runs; read by the collision phase.
float collisionSizeLimit();
float collisionSizeLimitQuotient();
void setCollisionSizeLimit(float limit);

} // namespace XelEngine
