#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XelEngine {

namespace Component {
class CollisionBlock;
class FieldCollisionBlockTop;
} // namespace Component

// A stage's field: the models that draw it and the static collision blocks (under one top block) that
// bodies stand on. The game's field derives from it and registers itself as the manager's field.
// Threads: loading, adding and look-ups on the Update thread; castRay from any thread (each block
// locks its polygon data).
class FieldMapObject : public GameObject {
public:
    struct FieldName {
        std::string name;
        std::uint32_t reserved[2] = {0, 0};
    };
    struct Holder {
        Component::FieldCollisionBlockTop* top = nullptr;
        std::vector<FieldName> fieldNames;
    };

    FieldMapObject();
    ~FieldMapObject() override;

    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override;

    // A named block holding a copy of the polygon data image, under the field's one top block (made by
    // the first call). Null, after the "colData" report, without an image.
    ComponentBase* addCollision(const void* image, std::size_t size, const std::string& name);
    Component::CollisionBlock* findCollisionBlock(const std::string& name);
    // Half-line test over the collision components among the field's children: without out true at
    // the first hit, with out the nearest hit.
    bool castRay(const Vector4& start, const Vector4& end, Component::HitList* out);

    // The field's top block, or none before the first addCollision.
    Component::FieldCollisionBlockTop* firstCollisionBlock() const { return _holder->top; }
    const std::vector<FieldName>& fieldNames() const { return _holder->fieldNames; }

protected:
    std::unique_ptr<Holder> _holder;
};

} // namespace XelEngine
