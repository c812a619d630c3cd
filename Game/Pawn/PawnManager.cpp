#include "Game/Pawn/PawnManager.h"

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/EquipSlots.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnScript.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/RandomFloat.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// "engine_se_2d"
constexpr std::int32_t kPickupTrack = 8;
constexpr std::int32_t kResultExpCap = 9999999;
constexpr std::int32_t kLastItemWithPickup = 6;
constexpr std::int32_t kPracticeMode = 4;

const CHashWrap kAddItem("AddItem");
const CHashWrap kCollectItem("CollectItem");

void disappear(TPawn* pawn) {
    pawn->Send(CHashWrap("Disappear"), nullptr);
}

// The pawn whose character collision touched an item: the collision's event object hangs below it.
IEvent* touchingCharacterHub(const void* payload) {
    if (payload == nullptr) {
        return nullptr;
    }
    XelEngine::Component::ComponentBase* toucher = static_cast<const PickupContact*>(payload)->component;
    if (toucher == nullptr || !toucher->hasClassHash(Xellib::hashName("CCharacterCollisionComponent"))) {
        return nullptr;
    }
    auto* events = dynamic_cast<IEvent*>(toucher);
    return events != nullptr ? events->GetParent() : nullptr;
}

void bindItemPickup(CGameCom* game, TPawn* item, const CHashWrap& event, bool sound, std::int32_t kind,
                    std::int32_t amount) {
    item->Bind(event, [game, item, sound, kind, amount](void* data) {
        if (game != nullptr) {
            game->SetItemNum(kind, game->GetItemNum(kind) + amount);
        }
        if (IEvent* character = touchingCharacterHub(data)) {
            character->Send(CHashWrap("Pickup"), nullptr);
            character->Send(CHashWrap("TryRecovery"), nullptr);
        }
        if (sound) {
            SoundManager::CreateAudioPlay("item_get", kPickupTrack);
        }
        disappear(item);
        return true;
    });
}

void bindOrbPickup(CGameCom* game, TPawn* orb, const CHashWrap& event, bool sound, std::int32_t amount,
                   const char* cue) {
    orb->Bind(event, [game, orb, sound, amount, cue](void*) {
        if (amount > 0 && game != nullptr) {
            auto* exp = static_cast<std::int32_t*>(game->GetVariables().At("ResultExp"));
            // Summed wide: an amount near the top of the range must still end at the cap.
            *exp = static_cast<std::int32_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(*exp) + amount, kResultExpCap));
        }
        if (sound) {
            SoundManager::CreateAudioPlay(cue, kPickupTrack);
        }
        disappear(orb);
        return true;
    });
}

} // namespace

TPawnManager::TPawnManager(CGameCom* game)
    : _game(game), _systemEvent(game != nullptr ? game->eventObject : nullptr) {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    const char* const keys[] = {"Easy", "Normal", "Hard", "Violent", "Berserk"};
    try {
        if (settings == nullptr) {
            throw std::out_of_range("invalid unordered_map<K, T> key");
        }
        const CStartSettingsReader::Group& rates = settings->GetGroup(CHashWrap("DropRate"));
        std::array<float, 5> read{};
        for (std::size_t i = 0; i < read.size(); ++i) {
            read[i] = Xellib::bitsToFloat(hashTableAt(rates.secondNumbers, CHashWrap(keys[i])));
        }
        _dropRates = read;
    } catch (const std::out_of_range&) {
        // The stage still runs; it only drops nothing.
        Xellib::DebugLog::getInstance().printError(tsd::string("drop rates missing from the start settings"));
        _dropRates.fill(0.0f);
    }
}

TPawnManager::~TPawnManager() {
    _orbs.Clear();
    RemoveAllHandlers();
}

TPawnManager* TPawnManager::Create(Xellib::Task* parent, CGameCom* game) {
    auto* manager = new TPawnManager(game);
    parent->appendChild(manager);
    return manager;
}

TPawn* TPawnManager::SpawnChildPawn() {
    TPawn* pawn = CreatePawnTask(this, _systemEvent);
    BindRunSelecterHandler(pawn->ManagerEvent(), this, pawn);
    pawn->SetOwner(this);
    pawn->AddTag(CHashWrap("Action"));
    return pawn;
}

TPawn* TPawnManager::SpawnDropPawn(std::int32_t kind, std::int32_t amount) {
    // Checked first: a refused kind leaves no bare pawn behind.
    CPawnScript* script = GetItemPawnScript(static_cast<std::size_t>(static_cast<std::uint32_t>(kind)));
    TPawn* pawn = SpawnChildPawn();
    if (script != nullptr) {
        BuildPawnFromScript(script, pawn);
    }
    if (kind <= kLastItemWithPickup) {
        bindItemPickup(_game, pawn, kAddItem, true, kind, amount);
        bindItemPickup(_game, pawn, kCollectItem, false, kind, amount);
    } else if (kind == kYellowOrb || kind == kRedOrb) {
        const char* cue = kind == kYellowOrb ? "item_yellow_orb_get" : "item_red_orb_get";
        bindOrbPickup(_game, pawn, kAddItem, true, amount, cue);
        bindOrbPickup(_game, pawn, kCollectItem, false, amount, cue);
    }
    return pawn;
}

bool TPawnManager::TestDrop(float bonus) {
    if (_game->gameMode == 3 || _game->gameMode == kPracticeMode) {
        return false;
    }
    const float chance =
        bonus + Xellib::checkedAt(_dropRates,
                                  static_cast<std::size_t>(static_cast<std::uint32_t>(_game->difficulty)));
    if (chance <= 0.0f) {
        return false;
    }
    return chance > 100.0f * RandomFloat();
}

TPawn* TPawnManager::DropOrb(const Xellib::Vector4& values, float scale, bool red) {
    const std::int32_t mode = _game->gameMode;
    const std::int32_t difficulty = _game->difficulty;
    if (mode == kPracticeMode) {
        return nullptr;
    }
    float value = 0.0f;
    if (mode == 1 || mode == 5) {
        value = difficulty <= 1 && difficulty >= 0 ? values.x
                : difficulty == 2                  ? values.y
                : difficulty == 3                  ? values.z
                : difficulty == 4                  ? values.y
                                                   : 0.0f;
    } else if (mode == 2) {
        value = difficulty == 1 ? values.y : difficulty == 2 ? values.z : 0.0f;
    } else if (mode == 3) {
        value = values.z;
    }
    const std::int32_t kind = difficulty == 4 || red ? kRedOrb : kYellowOrb;
    const auto amount = static_cast<std::int32_t>(scale * value);
    TPawn* orb = SpawnDropPawn(kind, amount);
    _orbs.Add(orb);
    orb->SetScaleUniform(scale);
    return orb;
}

void TPawnManager::CollectOrbs() {
    _orbs.Begin();
    Send(CHashWrap("RunSelecter"), &_orbs);
    _orbs.End();
    _orbs.Clear();
}
