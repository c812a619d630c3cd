#pragma once

#include "Common/ComponentExtension.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <array>
#include <cstdint>

// Least form: a decal left in the world: its texture, its colour and a lifetime after which it deletes
// itself; the decal renderer that draws it comes with the decal module. Update thread.
class CDecalComponent : public CComponentExtension<XelEngine::Component::ComponentBase> {
public:
    static constexpr const char* kClassName = "CDecalComponent";

    explicit CDecalComponent(const void* texture) : _texture(texture) {}

    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }
    // Counts the lifetime down by the step (60ths of a second) once it is set and the decal is marked
    // to delete itself; at 0 the decal goes.
    void update(float step) override;

    void SetColor(const std::array<float, 4>& colour) { _colour = colour; }
    const std::array<float, 4>& GetColor() const { return _colour; }
    // Starts the self-deleting timer (seconds).
    void SetLifeTime(float seconds);
    bool HasLifeTime() const { return _lifeTimeSet != 0; }
    float GetLifeTime() const { return _lifeTime; }
    const void* GetTexture() const { return _texture; }

    // Marks the decal to delete itself once its lifetime has run out.
    std::uint8_t deleteSelf = 0;

private:
    const void* _texture;
    std::array<float, 4> _colour{1.0f, 1.0f, 1.0f, 1.0f};
    float _lifeTime = 0.0f;
    std::uint8_t _lifeTimeSet = 0;
};

// Least form: a decal component for the texture, not attached anywhere and deleted with a parent; the
// decal owner's pool and lock come with the decal module. Null texture: none. Update thread.
CDecalComponent* SpawnFieldDecal(const void* texture);
// Least form: one of the four white blood decal textures loaded at start-up (index 0 to 3), stand-ins
// until the decal module loads them. Any thread.
const void* WhiteBloodDecalTexture(std::int32_t index);
