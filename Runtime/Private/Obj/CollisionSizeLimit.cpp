#include "Runtime/Private/Obj/CollisionSizeLimit.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>

namespace XelEngine {

namespace {
float g_limit = 5.0f;
float g_quotient = 5.0f / std::sqrt(2.0f);
} // namespace

float collisionSizeLimit() {
    return g_limit;
}

float collisionSizeLimitQuotient() {
    return g_quotient;
}

void setCollisionSizeLimit(float limit) {
    g_limit = limit;
    g_quotient = limit / std::sqrt(2.0f);
}

} // namespace XelEngine

namespace XelEngine {
namespace {
void resetForTesting() {
    setCollisionSizeLimit(5.0f);
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);
} // namespace
} // namespace XelEngine
