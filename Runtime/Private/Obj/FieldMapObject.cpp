#include "Runtime/Private/Obj/FieldMapObject.h"

#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/EngineAssert.h"

namespace XelEngine {

using namespace Component::CollisionVector;

FieldMapObject::FieldMapObject() : _holder(std::make_unique<Holder>()) {}

FieldMapObject::~FieldMapObject() = default;

void FieldMapObject::onTreeChanged() {
    GameObject::onTreeChanged();
    for (ComponentBase* child : getChildren()) {
        child->setPauseGroupBits(child->getPauseGroupBits() | 8u);
    }
}

void FieldMapObject::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName("FieldMapObject");
}

const char* FieldMapObject::getClassName() const {
    return "FieldMapObject";
}

Component::ComponentBase* FieldMapObject::addCollision(const void* image, std::size_t size,
                                                       const std::string& name) {
    if (image == nullptr) {
        assertReport("colData", "Runtime\\Private\\Obj\\FieldMapObject", 102);
        return nullptr;
    }
    Holder& holder = *_holder;
    if (holder.top == nullptr) {
        holder.top = createComponent<Component::FieldCollisionBlockTop>(true);
        holder.top->group = 2;
        holder.top->mask = 2;
        holder.top->blockData().isStatic = 1;
        holder.top->blockData().groundAware = 1;
        attachChild(holder.top);
    }
    auto* block = createComponent<Component::CollisionBlock>(true);
    block->setUserName(name);
    block->setPolyData(image, size);
    block->blockData().isStatic = 1;
    block->blockData().groundAware = 1;
    block->group = 2;
    block->mask = 2;
    return holder.top->attachChild(block);
}

Component::CollisionBlock* FieldMapObject::findCollisionBlock(const std::string& name) {
    const std::vector<ComponentBase*> found = getComponentsByName(name.c_str());
    return found.empty() ? nullptr : dynamic_cast<Component::CollisionBlock*>(found.front());
}

bool FieldMapObject::castRay(const Vector4& start, const Vector4& end, Component::HitList* out) {
    float best = -1.0f;
    for (ComponentBase* child : getChildren()) {
        auto* collision = dynamic_cast<CollisionBase*>(child);
        if (collision == nullptr) {
            continue;
        }
        Vector4 from = start;
        Vector4 to = end;
        Component::HitList scratch;
        if (!collision->checkCollisionRay(from, to, &scratch)) {
            continue;
        }
        if (out == nullptr) {
            return true;
        }
        const float d = lengthSq(sub(scratch.point, start));
        if (best < 0.0f || d < best) {
            *out = scratch;
            best = d;
        }
    }
    return best >= 0.0f;
}

} // namespace XelEngine
