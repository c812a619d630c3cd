/*
 * Turns landed hits into blood on the screen and runs a blot until it has faded. A hit feeds two
 * shared counters, whose whole units become spawn attempts; a sticker attempt rolls a point, fills
 * the shared sticker setting and creates a component holding its own copy. Drawing and updating
 * then take turns: the first draw builds the mesh, the next update sees this, starts the fade and
 * marks the blot ready, and later draws show it. When its life runs out, the update hands it to
 * the component manager for deletion.
 */
#include "Game/Presentation/ScreenBlood.h"

#include "Game/Presentation/DewBlood.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/Rand.h"
#include "PostEffect/ScreenMesh.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>

using XelEngine::Component::ComponentBase;

namespace {

constexpr int kScreenLayer = 9;
constexpr float kDewPerHit = 1.0f;
// Starting from zero, successive hits bring the counter to 0.75, 1.5, 1.25 and 1.0, so the first
// spawns nothing and the next three spawn one each, after which the cycle repeats.
constexpr float kStickerPerHit = 0.75f;

// Entry i pairs with entry i of the normal maps, and SpawnStickerBlood picks i with a mask of 3,
// so both arrays must keep four entries in matching order.
const CHashWrap kStickerTextures[4] = {"blood_screen00_white", "blood_screen01_white", "blood_screen02_white",
                                       "blood_screen03_white"};
const CHashWrap kStickerNormals[4] = {"blood_screen00_nml", "blood_screen01_nml", "blood_screen02_nml",
                                      "blood_screen03_nml"};

// Shared by every hit of the game.
float g_dewCounter = 0.0f;
float g_stickerCounter = 0.0f;

void resetScreenBloodForTesting() {
    g_dewCounter = 0.0f;
    g_stickerCounter = 0.0f;
}
const Xellib::SingletonResetRegistration g_resetScreenBlood(&resetScreenBloodForTesting);

void setRange(RandRange& range, float minimum, float maximum) {
    range.minimum = minimum;
    range.maximum = maximum;
    // The roll follows both assignments, since an earlier one would work from the old bounds.
    range.roll();
}

// Runs spawn once for every whole unit the counter reached, keeping the fraction.
template <typename F> void spendCounter(float& counter, float add, F spawn) {
    counter += add;
    const int whole = static_cast<int>(counter);
    for (int i = 0; i < whole; ++i) {
        spawn();
    }
    counter -= static_cast<float>(whole);
}

} // namespace

bool RollScreenBloodPoint(std::array<float, 4>& position) {
    // The remainder 0 to 999 maps to -1 up to 0.998 in steps of 0.002. The point (0.6, 0.2) gives
    // 0.40 and is rejected, while (0.6, 0.6) gives 0.72 and is kept.
    const float x = static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f - 1.0f;
    const float y = static_cast<float>(Crt::rand() % 1000) * 0.001f * 2.0f - 1.0f;
    if (x * x + y * y < 0.5f) {
        return false;
    }
    position = {x, y, 0.0f, 0.0f};
    return true;
}

CScreenBloodComponent::CScreenBloodComponent() {
    setDrawLayer(1, false);
    setDrawLayer(kScreenLayer, true);
}

CScreenBloodComponent::~CScreenBloodComponent() = default;

void CScreenBloodComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

void CScreenBloodComponent::update(float step) {
    GameObject::update(step);
    // Life stays at 1 until the mesh exists, so a blot waiting for its first draw loses none of
    // its fade.
    if (!_meshBuilt.load(std::memory_order_acquire)) {
        return;
    }
    _ready.store(true, std::memory_order_release);
    const float life = _life.load(std::memory_order_relaxed) - step * _setting->fadeRange.current;
    _life.store(life, std::memory_order_relaxed);
    // The steep term rules just after the start and life itself from about 0.98 down: life 0.99
    // gives 0.5, life 0.6 gives 0.6. The clamp covers the last step, which can take life below
    // zero.
    _alpha.store(std::clamp(std::min(life, (1.0f - life) * 50.0f), 0.0f, 1.0f), std::memory_order_relaxed);
    if (life <= 0.0f) {
        setActive(false);
        XelEngine::getComponentManager()->deleteComponent(this);
    }
}

void CScreenBloodComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    GameObject::draw(camera, layer, useSynced);
    if (_mesh != nullptr && layer == kScreenLayer && IsReady()) {
        _mesh->color[3] = DrawAlpha();
        DrawMesh(*_mesh);
    }
}

void CScreenBloodComponent::DrawMesh(CScreenMesh& mesh) {
    // Only this function touches the flag, so it needs no atomic. The update ignores it, so a blot
    // that cannot be drawn still ages and is deleted.
    if (_textureMissing) {
        return;
    }
    mesh.Draw();
    if (!BindBloodTextures(*_setting)) {
        _textureMissing = true;
        Xellib::DebugLog::getInstance().printError(
            tsd::string("screen blood texture not loaded: blot skipped"));
        return;
    }
    mesh.Submit();
}

CStickerBloodComponent::CStickerBloodComponent() {
    // The base class reads the setting through this pointer. It targets a member, so it stays
    // valid for the component's lifetime and sees the values ApplySetting copies in later.
    _setting = &_own;
    _own.angleRange.roll();
}

void CStickerBloodComponent::registerClassNames() {
    CScreenBloodComponent::registerClassNames();
    registerClassName(kClassName);
}

void CStickerBloodComponent::ApplySetting(const CStickerBloodSetting& setting) {
    // The copy keeps this blot's values apart from the shared setting, which the next spawn
    // overwrites.
    _own = setting;
    _own.Roll();
}

void CStickerBloodComponent::draw(Xellib::Camera* camera, int layer, bool useSynced) {
    if (_mesh != nullptr) {
        CScreenBloodComponent::draw(camera, layer, useSynced);
        return;
    }
    GameObject::draw(camera, layer, useSynced);
    // The first draw call, whatever its layer, only builds the mesh and shows nothing. It takes
    // position, angle, scale and colour from the setting once, so changes made to them afterwards
    // would not reach the mesh.
    _mesh = std::make_unique<CScreenMesh>();
    _mesh->Build();
    _mesh->SetShaderCode(Xellib::shaderCode("SCB0"));
    _mesh->position = _own.position;
    _mesh->angle = _own.angleRange.current;
    _mesh->scale = _own.scale;
    _mesh->reference = _own.reference;
    _mesh->color = _own.color;
    _mesh->UpdateLocal();
    // Must stay last: this release store pairs with the acquire load in update, which starts the
    // fade on seeing it.
    SetMeshBuilt();
}

CScreenBloodComponent* CStickerBloodSetting::Create() const {
    // The returned pointer is not the caller's to delete, and it must not be kept beyond the fade,
    // because update gives the component to the manager for deletion.
    auto* sticker = XelEngine::createComponent<CStickerBloodComponent>(true);
    sticker->requestStart(true);
    sticker->ApplySetting(*this);
    return sticker;
}

bool BindBloodTextures(const CScreenBloodSetting& setting) {
    const Xellib::Texture* texture = FindEffectTexture(setting.texture);
    const Xellib::Texture* normal = FindEffectTexture(setting.normalTexture);
    if (texture == nullptr || normal == nullptr) {
        return false;
    }
    texture->bind(0, 0);
    normal->bind(0, 1);
    Xellib::PostEffectRenderer::bindTexture(Xellib::PostEffectManager::getInstance()->getCaptureColor(), 2);
    return true;
}

void InitDewBloodSetting() {
    CDewBloodSetting& dew = DewBloodSetting();
    setRange(dew.sizeRange, 0.0f, 0.0f);
    setRange(dew.widthRange, 0.015f, 0.025f);
    setRange(dew.heightRange, 0.0064f, 0.081f);
    setRange(dew.fadeRange, 0.003f, 0.006f);
    setRange(dew.speedRange, 0.01f, 0.3f);
    dew.angleJitter = 0.056548666f;
    dew.texture = CHashWrap("blood_dew_white");
    dew.normalTexture = CHashWrap("blood_dew_nml");
    CStickerBloodSetting& sticker = StickerBloodSetting();
    setRange(sticker.sizeRange, 0.2f, 0.2f);
    setRange(sticker.widthRange, 0.0f, 0.2f);
    setRange(sticker.heightRange, 0.0f, 0.2f);
    setRange(sticker.fadeRange, 0.002f, 0.005f);
    // The last two values are 1920 / 1080 and 1080 / 1920, so they must change together with the
    // size. The sticker copies them on the next line and has to follow.
    dew.reference = {1920.0f, 1080.0f, 1.7777778f, 0.5625f};
    sticker.reference = dew.reference;
    g_dewCounter = 0.0f;
    g_stickerCounter = 0.0f;
}

void SpawnScreenBlood() {
    spendCounter(g_dewCounter, kDewPerHit, &SpawnDewBlood);
    spendCounter(g_stickerCounter, kStickerPerHit, &SpawnStickerBlood);
}

void SpawnStickerBlood() {
    CStickerBloodSetting& sticker = StickerBloodSetting();
    // A central point costs the attempt: the counter unit is spent all the same and no second roll
    // is made.
    if (!RollScreenBloodPoint(sticker.position)) {
        return;
    }
    sticker.color = ScreenBloodColor();
    const int i = Crt::rand() & 3;
    sticker.texture = kStickerTextures[i];
    sticker.normalTexture = kStickerNormals[i];
    sticker.Create();
}

bool FindScreenBloodComponents(std::vector<ComponentBase*>& found) {
    found.clear();
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        // Stickers register the base class name as well as their own, which is why asking for the
        // base name covers them too.
        found = manager->getComponents(CScreenBloodComponent::kClassName);
    }
    return !found.empty();
}

void ClearScreenBloodComponents() {
    std::vector<ComponentBase*> found;
    if (!FindScreenBloodComponents(found)) {
        return;
    }
    // No null test is needed, since a non-empty result can only have come from an existing
    // manager. The loop runs over the local vector, not over the manager's own list.
    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    for (ComponentBase* blood : found) {
        blood->setActive(false);
        manager->deleteComponent(blood);
    }
}
