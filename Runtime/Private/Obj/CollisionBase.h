#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>
#include <vector>

namespace XelEngine {

class CollisionBase;

// One entry of a hit list: the pair of components that touched.
struct HitRecord {
    CollisionBase* self = nullptr;
    CollisionBase* other = nullptr;
};

// Least form: the collision component keeps its group and mask bits and two shape records of which
// one is current, and reports no overlap; shape mathematics, field response and hit callbacks come
// with the collision system.
// Threads: as ComponentBase; the collision phase reads it on the Update thread.
class CollisionBase : public Component::ComponentBase {
public:
    struct Shape {
        std::int32_t kind = 0; // 1 and 6 sphere, 2 capsule, 3 fan, 4 box, 7 polygon data
        float size[3] = {0.0f, 0.0f, 0.0f};
        float scale[3] = {1.0f, 1.0f, 1.0f};
    };

    void registerClassNames() override;
    const char* getClassName() const override;
    // Local changes move the shape: the owning object's bounding sphere follows.
    void setLocalPosition(const Vector4& position) override;
    void setLocalRotation(const Vector4& rotation) override;
    void setLocalScale(const Vector4& scale) override;

    // Writes the other shape record and makes it current.
    void setShape(const Shape& shape);
    const Shape& currentShape() const { return _shapes[_current]; }
    void updateShape();
    void updateShapeTransform();
    static bool checkCollision(CollisionBase* a, CollisionBase* b, std::vector<HitRecord>& hitsOfB,
                               std::vector<HitRecord>& hitsOfA);
    static void recordHits(CollisionBase* component, const std::vector<HitRecord>& hits, bool accepts);
    virtual void onHit(const std::vector<HitRecord>& hits);

    std::uint32_t groupBits = 0;
    std::uint32_t maskBits = 0;

private:
    Shape _shapes[2];
    std::uint8_t _current = 0;
};

} // namespace XelEngine
