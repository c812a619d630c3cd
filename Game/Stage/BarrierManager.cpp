#include "Game/Stage/BarrierManager.h"

#include "Game/Context/GameCom.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Presentation/EffectComponent.h"
#include "Game/Stage/StageServices.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <cstdio>
#include <vector>

namespace {

// The engine's two-dimensional sound-effect track.
constexpr std::int32_t kSoundTrack = 8;
constexpr std::int32_t kUncountedKind = 2;

// Without the engine's manager (shut down) the components went with it: nothing is left to delete.
void deleteComponent(XelEngine::Component::ComponentBase* component) {
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        manager->deleteComponent(component);
    }
}

} // namespace

std::string BarrierEffectName(std::int32_t number, std::int32_t kind, bool leaving) {
    const char* suffix = leaving ? "out" : kind == 1 ? "lp" : "abs";
    char name[128];
    std::snprintf(name, sizeof(name), "%s%02d_%s", "BG_Barrier", number, suffix);
    return name;
}

void CBarrierComponent::registerClassNames() {
    GameObject::registerClassNames();
    registerClassName(kClassName);
}

void CBarrierComponent::onStart() {
    setRender(false, true);
}

void CBarrierComponent::Setup(const void* polyData, std::size_t polySize, const BarrierSetup& setup) {
    using XelEngine::Component::CollisionBlock;
    auto* block = XelEngine::createComponent<CollisionBlock>(true);
    block->group = 1;
    block->mask = 1;
    block->setUserName("barrier_col");
    if (polyData != nullptr) {
        block->setPolyData(polyData, polySize);
    }
    // Immovable like the field, and no ground for whoever walks into it.
    block->blockData().isStatic = 1;
    block->blockData().groundAware = 0;
    setLocalPosition(setup.position);
    setLocalScale(setup.scale);
    setLocalRotation(setup.rotation);
    attachChild(block);
    _record = setup;
    if (_record.kind != 0) {
        PlayEffect(false);
    }
}

void CBarrierComponent::PlayEffect(bool leaving) {
    _effectName = BarrierEffectName(_record.number, _record.kind, leaving);
    XelEngine::EffectPlayParam request;
    request.name = _effectName;
    request.loop = leaving ? 0 : 1;
    _effect = PlayEffectComponent(request, 7);
    if (_effect != nullptr) {
        _effect->setLocalPosition(_record.position);
        _effect->setLocalRotation(_record.rotation);
    }
}

void CBarrierComponent::Remove() {
    if (_effect != nullptr) {
        deleteComponent(_effect);
        _effect = nullptr;
    }
    if (_record.kind == 1) {
        // The one-shot "out" effect outlives the barrier: it deletes itself when it ends.
        PlayEffect(true);
        _effect = nullptr;
    }
}

CBarrierManager::~CBarrierManager() {
    DisappearAll();
}

void CBarrierManager::Appear(std::int32_t id, const BarrierSetup& setup) {
    if (_barriers.count(id) != 0) {
        return;
    }
    auto* barrier = XelEngine::createComponent<CBarrierComponent>(false);
    barrier->Setup(_polyData, _polySize, setup);
    _barriers.emplace(id, barrier);
    _appearSound = setup.sound;
}

void CBarrierManager::remove(CBarrierComponent* barrier) {
    barrier->Remove();
    deleteComponent(barrier);
}

void CBarrierManager::Disappear(std::int32_t id, bool sound) {
    const auto [first, last] = _barriers.equal_range(id);
    std::vector<CBarrierComponent*> removed;
    for (auto it = first; it != last; ++it) {
        removed.push_back(it->second);
    }
    _barriers.erase(id);
    for (CBarrierComponent* barrier : removed) {
        remove(barrier);
    }
    _disappearSound = sound ? 1 : 0;
}

void CBarrierManager::DisappearAll() {
    std::unordered_multimap<std::int32_t, CBarrierComponent*> barriers{8};
    barriers.swap(_barriers);
    for (const auto& [id, barrier] : barriers) {
        remove(barrier);
    }
}

void CBarrierManager::Update(CGameCom* game) {
    if (_appearSound != 0) {
        SoundManager::CreateAudioPlay("obj_barrier_appear", kSoundTrack);
        _appearSound = 0;
    }
    if (_disappearSound != 0) {
        SoundManager::CreateAudioPlay("obj_barrier_disappear", kSoundTrack);
        _disappearSound = 0;
    }
    // A variable region without the flag (a stage set up without it) leaves nothing to publish.
    if (game == nullptr || !game->HasVariable("IsActiveKekkai")) {
        return;
    }
    bool active = false;
    for (const auto& [id, barrier] : _barriers) {
        active = active || barrier->Record().kind != kUncountedKind;
    }
    game->SetFlag("IsActiveKekkai", active ? 1 : 0);
}

void CBarrierManager::SetTouchData(const CFileCatalogEntry* entry) {
    SetPolyData(nullptr, 0);
    const DataPack::Head* pack =
        entry != nullptr && entry->dataPackHandle.isLoaded() ? entry->dataPackHandle.getDataPack() : nullptr;
    if (pack == nullptr || pack->HasFailed()) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string("barrier_touch not loaded: barriers have no shape"));
        return;
    }
    const DataPack::Span* first = nullptr;
    for (const auto& [name, span] : pack->GetQchEntries()) {
        if (first == nullptr || span.address < first->address) {
            first = &span;
        }
    }
    if (first == nullptr) {
        Xellib::DebugLog::getInstance().printError(tsd::string("barrier_touch holds no polygon data"));
        return;
    }
    SetPolyData(first->address, first->size);
}

const CBarrierComponent* CBarrierManager::Find(std::int32_t id) const {
    const auto found = _barriers.find(id);
    return found != _barriers.end() ? found->second : nullptr;
}

bool AppearBarrierAtPoint(std::int32_t id, std::int32_t kind, std::int32_t number, std::uint8_t sound) {
    const CEventPack* pack = CEventPack::GetGlobal();
    const CPointEvent* point = pack != nullptr ? pack->FindPoint(id) : nullptr;
    CBarrierManager* barriers = GetBarrierManager();
    if (point == nullptr || barriers == nullptr) {
        return false;
    }
    BarrierSetup setup;
    setup.position = point->GetPosition();
    setup.rotation = point->GetRotation();
    setup.scale = point->GetScale();
    setup.kind = kind;
    setup.number = number;
    setup.sound = sound;
    barriers->Appear(id, setup);
    return true;
}
