#pragma once

#include "Game/Camera/PlayerCamera.h"
#include "Runtime/Private/Obj/FieldMapObject.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <array>
#include <vector>

namespace CameraTest {

using Xellib::Vector4;

inline constexpr float kDistance = 4.6585364f;

// The eye the normal behaviour computes around a focus at yaw and height, with nothing in the way.
inline Vector4 eyeAround(const Vector4& focus, float yaw, float height) {
    return {focus.x + std::sin(yaw) * kDistance, focus.y + height, focus.z + std::cos(yaw) * kDistance,
            focus.w};
}

inline void expectNear(const Vector4& a, const Vector4& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// An engine with memory for collision data, and a field whose walls the camera meets.
class CameraFixture : public EngineTest::ArenaFixture {
protected:
    // A wall across the z axis at z, spanning x and y -50..50.
    void addWallAtZ(float z) {
        if (_field == nullptr) {
            _field = XelEngine::createComponent<XelEngine::FieldMapObject>(false);
            _field->requestStart(true);
            created.insert(created.begin(), _field);
            manager->setFieldObject(_field);
        }
        TestSupport::PolyDataSpec spec;
        spec.names.push_back({"wall", 0});
        spec.addFace(0, {{-50, -50, z}, {-50, 50, z}, {50, 50, z}, {50, -50, z}});
        _walls.push_back(TestSupport::writePolyData(spec));
        _field->addCollision(_walls.back().data(), _walls.back().size(), "wall");
    }

    // Frames with the focus held still.
    static void run(TPlayerCamera& camera, int frames) {
        for (int i = 0; i < frames; ++i) {
            camera.update();
        }
    }

private:
    XelEngine::FieldMapObject* _field = nullptr;
    std::vector<std::vector<std::uint8_t>> _walls;
};

} // namespace CameraTest
