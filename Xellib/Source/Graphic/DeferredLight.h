#pragma once

#include "Xellib/Source/Graphic/LightObject.h"
#include "Xellib/Source/Graphic/Primitive.h"
#include "Xellib/Source/Graphic/RenderUtil.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace Xellib {

// The slots of a deferred renderer: one shared pointer per slot to a light object living in its record
// of the light block (the pointer never frees the record).
struct LightList {
    std::vector<std::shared_ptr<ILightObject>> slots;
    void* block = nullptr;
};

// Draws screen-space volumes (lights; decals in DeferredDecal) as instanced meshes over the drawn scene.
// Each slot holds a light object handed out through its shared pointer; once per frame the live
// lights write their instance data and every mesh is drawn once, instanced. A light whose last outside
// holder let go becomes a dead light again at the next update, and its slot is free.
// Threads: the drawing thread, except acquireSlot, which owners call from theirs (Update). The slots'
// use counts are atomic, so owners may drop their pointers at any time; taking a slot and the scans
// of update and draw share one lock, and a slot is recycled only inside update.
class DeferredLight {
public:
    // Slot counts outside 1 to kMaxSlots give no slots.
    static constexpr std::int32_t kMaxSlots = 65536;

    // A null mesh set is a programmer error: the renderer then gets an empty set and no slots.
    DeferredLight(std::int32_t slotCount, std::unique_ptr<PrimitiveSet> meshes,
                  std::unique_ptr<LightList> lights);
    DeferredLight(const DeferredLight&) = delete;
    DeferredLight& operator=(const DeferredLight&) = delete;

    virtual ~DeferredLight();                                                   // 0
    virtual void setupRenderState();                                            // 1
    virtual std::uint32_t getShaderCode() const;                                // 2
    virtual void setMatrices(const Matrix44& view, const Matrix44& projection); // 3
    virtual void bindTextures();                                                // 4
    virtual void update(const Matrix44& view);                                  // 5
    virtual void draw(RenderUtil::DrawDesc& desc);                              // 6

    // Render state, the description of an instanced draw with this renderer's shader, and the shader
    // pair bound.
    void prepareDraw(RenderUtil::DrawDesc& desc);

    // Takes the first free slot for a new light of class T built in the slot's record; the pointer
    // shares the slot's use count. Null when every slot is taken.
    template <typename T, typename... Args> std::shared_ptr<T> acquireSlot(Args&&... args);
    // The slot's pointer (the owner's copy adds one to its use count).
    const std::shared_ptr<ILightObject>& slot(std::size_t index) const { return _lights->slots.at(index); }
    std::size_t slotCount() const { return _lights->slots.size(); }

    PrimitiveSet& meshes() { return *_meshes; }
    const Matrix44& viewMatrix() const { return _view; }

protected:
    // Where update put a light's record in mesh 0, so a draw that walks the records finds each one.
    struct WrittenRecord {
        std::size_t slot = 0;
        std::uint32_t offset = 0;
        std::weak_ptr<ILightObject> light; // the slot's pointer at the time: a slot taken since differs
    };

    // Builds a light of class T in the free slot's record. The caller holds _slotMutex.
    template <typename T, typename... Args> std::shared_ptr<T> replaceSlot(std::size_t index, Args&&... args);
    // A slot is held while someone besides the slot itself keeps its pointer.
    static bool isHeld(const std::shared_ptr<ILightObject>& slot) { return slot.use_count() > 1; }
    void* record(std::size_t index) const;
    // A slot pointer to an object in its record: dropping it never frees the record.
    static std::shared_ptr<ILightObject> inRecord(ILightObject* object) {
        return std::shared_ptr<ILightObject>(object, [](ILightObject*) {});
    }
    // Destroys the record's object and builds a dead light in its place.
    void resetToDead(std::size_t index);

    std::unique_ptr<PrimitiveSet> _meshes;
    std::unique_ptr<LightList> _lights;
    Matrix44 _view = Matrix44::identity();
    // Guards the slot pointers and the records they live in against an owner taking a slot.
    mutable std::mutex _slotMutex;
    // The records the last update wrote, in order (drawing thread, under _slotMutex).
    std::vector<WrittenRecord> _written;
};

template <typename T, typename... Args>
std::shared_ptr<T> DeferredLight::replaceSlot(std::size_t index, Args&&... args) {
    static_assert(sizeof(T) <= kLightRecordSize && alignof(T) <= 16);
    std::shared_ptr<ILightObject>& slot = _lights->slots[index];
    slot->~ILightObject();
    T* object = new (record(index)) T(std::forward<Args>(args)...);
    slot = inRecord(object);
    return std::shared_ptr<T>(slot, object);
}

template <typename T, typename... Args> std::shared_ptr<T> DeferredLight::acquireSlot(Args&&... args) {
    std::lock_guard lock(_slotMutex);
    for (std::size_t i = 0; i < _lights->slots.size(); ++i) {
        if (!_lights->slots[i]->isInUse()) {
            return replaceSlot<T>(i, std::forward<Args>(args)...);
        }
    }
    return nullptr;
}

} // namespace Xellib
