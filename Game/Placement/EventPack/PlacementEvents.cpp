#include "Game/Placement/EventPack/PlacementEvents.h"

#include "Game/Placement/Placement.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <cmath>
#include <cstring>

namespace {

EventPositionProvider g_positionProvider = nullptr;

void resetPositionProvider() {
    g_positionProvider = nullptr;
}
const Xellib::SingletonResetRegistration g_resetPlacementEvents(&resetPositionProvider);

Xellib::Vector4 loadVector(const std::uint8_t* p) {
    return {Xellib::loadF32(p), Xellib::loadF32(p + 4), Xellib::loadF32(p + 8), 1.0f};
}

} // namespace

EventPositionProvider SwapEventPositionProvider(EventPositionProvider provider) {
    EventPositionProvider previous = g_positionProvider;
    g_positionProvider = provider;
    return previous;
}

Xellib::Vector4 GetEventTestPosition() {
    return g_positionProvider != nullptr ? g_positionProvider() : Xellib::Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

bool IEventListener::OnEvent(CEventBase*, std::int32_t) {
    return false;
}

CPointEvent::CPointEvent(const std::uint8_t* entry)
    : _position(loadVector(entry + PlacementEntry::kPosition)),
      _rotation(loadVector(entry + PlacementEntry::kRotation)),
      _scale(loadVector(entry + PlacementEntry::kScale)) {
    std::memcpy(_eventBytes.data(), entry + 0x30, _eventBytes.size());
    std::memcpy(_parameters.data(), entry + 0x40, _parameters.size());
    std::memcpy(_moreParameters.data(), entry + 0x50, _moreParameters.size());
    _active = true;
}

CAreaEvent::CAreaEvent(const std::uint8_t* entry) : CPointEvent(entry) {
    const float hx = GetScale().x / 2.0f;
    const float hz = GetScale().z / 2.0f;
    const float yaw = GetRotation().y;
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    const float xs[4] = {hx, -hx, -hx, hx};
    const float zs[4] = {hz, hz, -hz, -hz};
    for (int k = 0; k < 4; ++k) {
        _corners[k] = {xs[k] * c + zs[k] * s, 0.0f, -xs[k] * s + zs[k] * c, 1.0f};
    }
}

bool CAreaEvent::Contains(const Xellib::Vector4& position) const {
    const float dx = position.x - GetPosition().x;
    const float dy = position.y - GetPosition().y;
    const float dz = position.z - GetPosition().z;
    if (dy < -0.5f || dy > GetScale().y) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        const Xellib::Vector4& a = _corners[k];
        const Xellib::Vector4& b = _corners[(k + 1) % 4];
        if ((dx - a.x) * (b.z - a.z) - (dz - a.z) * (b.x - a.x) > 0.0f) {
            return false;
        }
    }
    return true;
}

std::int16_t CCoolFinishArea::GetPlayCode() const {
    return Xellib::loadI16(GetParameters().data());
}

std::int16_t CCoolFinishArea::GetRoleCode() const {
    return Xellib::loadI16(GetParameters().data() + 2);
}
