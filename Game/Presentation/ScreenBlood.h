#pragma once

#include "Common/ComponentExtension.h"
#include "Game/Presentation/BloodSettings.h"
#include "Runtime/Private/Obj/GameObject.h"

#include <atomic>
#include <memory>
#include <vector>

class CScreenMesh;

// Blood on the screen itself, drawn in draw layer 9 with the identity camera: a textured quad whose
// shader bends the scene behind it through a normal map. It fades in fast, fades out slowly and then
// removes itself. The mesh is built by the first draw; the update fades it only from then on.
// Threads: update on the Update thread, draw on the drawing thread; what they share is atomic.
class CScreenBloodComponent : public CComponentExtension<XelEngine::GameObject> {
public:
    static constexpr const char* kClassName = "CScreenBloodComponent";

    CScreenBloodComponent();
    ~CScreenBloodComponent() override;

    void update(float step) override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    float Life() const { return _life.load(std::memory_order_relaxed); }
    float Alpha() const { return _alpha.load(std::memory_order_relaxed); }
    const CScreenMesh* Mesh() const { return _mesh.get(); }
    const CScreenBloodSetting& Setting() const { return *_setting; }

protected:
    // Draws the mesh with the setting's textures; a blot whose texture is missing is logged once and
    // never drawn. Drawing thread.
    void DrawMesh(CScreenMesh& mesh);
    void SetMeshBuilt() { _meshBuilt.store(true, std::memory_order_release); }
    bool IsReady() const { return _ready.load(std::memory_order_acquire); }
    // The fade alpha the update computed, for the drawing thread.
    float DrawAlpha() const { return _alpha.load(std::memory_order_relaxed); }

    std::unique_ptr<CScreenMesh> _mesh;
    CScreenBloodSetting* _setting = nullptr;

private:
    std::atomic<float> _life{1.0f};
    std::atomic<float> _alpha{0.0f};
    std::atomic<bool> _meshBuilt{false};
    std::atomic<bool> _ready{false};
    bool _textureMissing = false;
};

// A blot near the edge of the screen, turned by its setting's angle.
class CStickerBloodComponent : public CScreenBloodComponent {
public:
    static constexpr const char* kClassName = "CStickerBloodComponent";

    CStickerBloodComponent();

    // Copies the setting into the component's own and rolls it. Update thread, before the first draw.
    void ApplySetting(const CStickerBloodSetting& setting);
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

private:
    CStickerBloodSetting _own;
};

// Binds the setting's texture to slot 0, its normal map to slot 1 and the captured scene colour to
// slot 2; false, binding nothing, when the effect textures lack either name. Drawing thread.
bool BindBloodTextures(const CScreenBloodSetting& setting);

// Rolls a point of the screen (x, then y, each -1 to 1) into position; false, leaving it, when the
// point lies within the central disc x^2 + y^2 < 0.5, where no blood lands.
bool RollScreenBloodPoint(std::array<float, 4>& position);

// Fills the two global settings and resets the spawn counters. Boot step (Update thread).
void InitDewBloodSetting();
// One landed hit of the player: a dew drop every hit, a sticker on three hits of four. Update thread.
void SpawnScreenBlood();
// One blot attempt near the edge of the screen (none when the rolled point is too central).
void SpawnStickerBlood();

// Collects every live screen-blood component; true when any was found. Update thread.
bool FindScreenBloodComponents(std::vector<XelEngine::Component::ComponentBase*>& found);
// Deactivates every screen-blood component and hands it to the component manager for deletion.
void ClearScreenBloodComponents();
