#include "Game/Character/ActionEventer.h"

#include "Common/TimerEventComponent.h"
#include "Game/Camera/CameraZoomRequest.h"
#include "Game/Camera/Shake.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/CharacterMovementComponent.h"
#include "Game/Pawn/FieldComponent.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Game/Player/PlayerPosition.h"
#include "Game/Presentation/EffectNameVariants.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <stdexcept>

#include <unordered_map>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::ComponentBase;
using Xellib::Vector4;

constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kGroundMaterialPeriod = 0.5f;

struct GroundMaterialTick {
    CActionEventer* eventer;
    void operator()() const { eventer->UpdateGroundMaterial(); }
};

Vector4 vectorOf(const sEvent& event, const char* key) {
    const auto v = event.getVector(key);
    return {v[0], v[1], v[2], v[3]};
}

float sharpnessRateOf(const void* weapon) {
    return weapon != nullptr ? static_cast<const WeaponEntry*>(weapon)->sharpness.Rate() : 1.0f;
}

bool vibrationOn() {
    const CGameCom* game = CGameCom::GetGlobal();
    return game == nullptr || game->GetFlag("VibrationController") != 0;
}

// The game's own action events: start handler, end handler (may be null).
struct GameEvent {
    void (*start)(CActionEventer&, const sEvent&, IEvent&);
    void (*end)(CActionEventer&, const sEvent&, IEvent&);
};

void sendPlain(IEvent& hub, const char* name) {
    hub.Send(name, nullptr);
}

const std::unordered_map<std::string, GameEvent>& gameEvents() {
    static const std::unordered_map<std::string, GameEvent> table = {
        {"Cool",
         {[](CActionEventer&, const sEvent&, IEvent& hub) { sendPlain(hub, "EnableCoolFrame"); },
          [](CActionEventer&, const sEvent&, IEvent& hub) { sendPlain(hub, "DisableCoolFrame"); }}},
        {"Jump",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              Vector4 push = vectorOf(event, "push_power");
              hub.Send(CHashWrap(event.name.c_str()), &push);
          },
          nullptr}},
        {"TrigerEvent",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              hub.Send(CHashWrap(Xellib::hashName(event.getString("event"))), nullptr);
          },
          nullptr}},
        {"Gravity",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              GravityScale scale{event.getFloat("scale")};
              hub.Send("UpdateGravityScale", &scale);
              if (event.getBool("reset")) {
                  hub.Send("ResetGravity", &scale);
              }
          },
          nullptr}},
        {"AiMove",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              AiMoveRequest request{static_cast<std::uint8_t>(event.getBool("rotate") ? 1 : 0),
                                    static_cast<std::uint8_t>(event.getBool("move") ? 1 : 0)};
              hub.Send("EnableAiMove", &request);
          },
          [](CActionEventer&, const sEvent&, IEvent& hub) { sendPlain(hub, "DisableAiMove"); }}},
        {"CameraZoom",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              CameraZoomRequest request;
              const float range = event.getFloat("max_zoom_range");
              const float offset = event.getFloat("offset_y");
              const float roll = event.getFloat("rot_z") * kDegreesToRadians;
              const float perspective = event.getFloat("pers");
              const float speedScale = event.getFloat("wait_speed_scale");
              request.zoomRange[0] = request.zoomRange[1] = range;
              request.offsetY[0] = request.offsetY[1] = offset;
              request.roll[0] = request.roll[1] = roll;
              request.fieldOfView[0] = request.fieldOfView[1] = perspective;
              request.waitTime = event.getFloat("wait_frame") / 60.0f * speedScale;
              request.inTime = event.getFloat("in_frame") / 60.0f;
              request.outTime = event.getFloat("out_frame") / 60.0f;
              request.waitSpeedScale = speedScale;
              hub.Send("StartCameraZoom", &request);
          },
          nullptr}},
        {"CameraShake",
         {[](CActionEventer& self, const sEvent& event, IEvent&) {
              CCameraShake shake;
              self.RequestShake(event, shake);
          },
          nullptr}},
        {"PadShake",
         {[](CActionEventer& self, const sEvent& event, IEvent&) {
              if (vibrationOn()) {
                  CPadShake shake;
                  self.RequestShake(event, shake);
              }
          },
          nullptr}},
        {"KnockGround",
         {[](CActionEventer& self, const sEvent& event, IEvent& hub) {
              // A knock kind outside the sound table is bad timeline data: no sound, the game goes on.
              try {
                  PlayMaterialSound(&hub, self.GetGroundMaterial(), event.getInt("knock_type"));
              } catch (const std::out_of_range& error) {
                  Xellib::DebugLog::getInstance().printError(
                      tsd::string((std::string("KnockGround refused: ") + error.what()).c_str()));
              }
          },
          nullptr}},
        {"ReloadWeapon",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              float rate = event.getFloat("sharpness_rate");
              hub.Send("ReloadSelectWeapon", &rate);
          },
          nullptr}},
        {"Teleport",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              TeleportRequest request;
              const Vector4 player = CurrentPlayerPosition();
              request.basePosition = {player.x, player.y + 1.0f, player.z, player.w};
              request.baseYaw = CurrentPlayerRotation().y;
              RotateOffsetByYaw(request, vectorOf(event, "offset"));
              request.focusYawOffset = event.getFloat("focus_offset_y");
              request.focus = event.getBool("focus") ? 1 : 0;
              request.landing = event.getBool("landing") ? 1 : 0;
              hub.Send("StartTeleport", &request);
          },
          nullptr}},
        {"RenderTimingBar",
         {[](CActionEventer&, const sEvent& event, IEvent& hub) {
              std::uint8_t render = event.getBool("render") ? 1 : 0;
              hub.Send("RequestRenderCoolTimingBar", &render);
          },
          nullptr}},
    };
    return table;
}

} // namespace

CActionEventer::CActionEventer(IEvent* owner) : CEventComponent(owner, CStringHash()) {
    _attackInfo.BindEvents(EventObject());
    bindEvents();
    auto* timer =
        XelEngine::createComponent<CTimerEventComponent<GroundMaterialTick>>(true, GroundMaterialTick{this});
    timer->interval = kGroundMaterialPeriod;
    timer->repeat = true;
    attachChild(timer);
}

CActionEventer::~CActionEventer() = default;

void CActionEventer::registerClassNames() {
    EventerActionDefault::registerClassNames();
    registerClassName("CActionEventer");
}

template <typename F> void CActionEventer::bind(const char* name, F handler) {
    Bind(name, [this, handler](void* data) {
        handler(data);
        return false;
    });
}

void CActionEventer::send(const CHashWrap& name, void* data) {
    if (IEvent* hub = Hub()) {
        hub->Send(name, data);
    }
}

ComponentBase* CActionEventer::characterRoot() {
    return getRoot() != nullptr ? getRoot() : this;
}

void CActionEventer::bindEvents() {
    bind("StartGround", [this](void*) {
        _grounded = 1;
        UpdateGroundMaterial();
    });
    bind("StartAir", [this](void*) {
        _grounded = 0;
        UpdateGroundMaterial();
    });
    bind("StartMainWeapon", [this](void* weapon) {
        _mainWeapon = 1;
        _weaponSharpnessRate = sharpnessRateOf(weapon);
    });
    bind("StartSubWeapon", [this](void* weapon) {
        _mainWeapon = 0;
        _weaponSharpnessRate = sharpnessRateOf(weapon);
    });
    bind("UpdateWeaponSharpness", [this](void* weapon) {
        if (weapon != nullptr && static_cast<const WeaponEntry*>(weapon)->isMain == _mainWeapon) {
            _weaponSharpnessRate = sharpnessRateOf(weapon);
        }
    });
    bind("UpdateAction", [this](void*) { _attackInfo.weaponSharpnessRate = _weaponSharpnessRate; });
    bind("StartPlayerControl", [this](void*) { _notPlayerControlled = 0; });
    bind("StartAIControl", [this](void*) { _notPlayerControlled = 1; });
    bind("EndControl", [this](void*) { _notPlayerControlled = 1; });
    bind("StartPlayerFriend", [this](void*) { _playerFriend = 1; });
    bind("EndPlayerFriend", [this](void*) { _playerFriend = 0; });
    bind("StartPawn", [this](void* pawn) {
        const auto* started = static_cast<const TPawn*>(pawn);
        if (started != nullptr && started->HasTag("Boss")) {
            _attackInfo.bossName = started->GetNameHash().GetHash();
        }
    });
    bind("LeachCoolPerfectLastCombo", [this](void*) { _coolPerfectPending = 1; });
}

void CActionEventer::onEventStart(sEvent* event) {
    EventerActionDefault::onEventStart(event);
    if (event != nullptr) {
        startGameEvent(*event);
    }
}

void CActionEventer::onEventEnd(sEvent* event) {
    EventerActionDefault::onEventEnd(event);
    if (event != nullptr) {
        endGameEvent(*event);
    }
}

void CActionEventer::startGameEvent(const sEvent& event) {
    const auto found = gameEvents().find(event.name);
    IEvent* hub = Hub();
    if (found != gameEvents().end() && hub != nullptr) {
        found->second.start(*this, event, *hub);
    }
}

void CActionEventer::endGameEvent(const sEvent& event) {
    const auto found = gameEvents().find(event.name);
    IEvent* hub = Hub();
    if (found != gameEvents().end() && found->second.end != nullptr && hub != nullptr) {
        found->second.end(*this, event, *hub);
    }
}

void CActionEventer::onActionChanged(const std::vector<sEvent>* events) {
    EventerActionDefault::onActionChanged(events);
    if (events == nullptr) {
        return;
    }
    for (const sEvent& event : *events) {
        if (event.name == "Jump") {
            std::uint8_t render = 1;
            send("RequestRenderCoolTimingBar", &render);
            return;
        }
    }
}

void CActionEventer::_startComboStart(const sEvent& event) {
    EventerActionDefault::_startComboStart(event);
    send("EnableComboTiming");
    send("CancelAttack");
}

void CActionEventer::_endComboStart(const sEvent& event) {
    EventerActionDefault::_endComboStart(event);
    send("DisableComboTiming");
}

void CActionEventer::_endComboStartOnChange(const sEvent& event) {
    EventerActionDefault::_endComboStart(event);
    send("DisableComboTiming");
}

void CActionEventer::_startComboStartOnChange(const sEvent& event) {
    EventerActionDefault::_startComboStart(event);
    send("EnableComboTiming");
}

std::string CActionEventer::convertEffectName(const std::string& value, const std::string&,
                                              const std::string&) {
    // Kind 0: only the blood-colour rule applies.
    return ApplyEffectNameVariants(value, 0);
}

void CActionEventer::UpdateGroundMaterial() {
    if (_grounded != 1) {
        return;
    }
    Vector4 p;
    characterRoot()->getWorldPosition(p);
    // The ray's record is kept, hit list and all, from one tick to the next: the ray sets every field
    // it reads back here.
    Xellib::ThreadScratch<RayResult, CActionEventer> kept;
    RayResult& ray = kept.get();
    const bool hit = CastRayIfCollisionReady(ray, {p.x, p.y + 0.1f, p.z, p.w}, {p.x, p.y - 0.5f, p.z, p.w});
    const std::int32_t material = hit ? ray.material : kNoMaterial;
    if (material != _groundMaterial) {
        _groundMaterial = material;
        std::int32_t payload = material;
        send("UpdateMaterial", &payload);
    }
}

void CActionEventer::RequestShake(const sEvent& event, CShake& shake) {
    const char* key = _playerFriend == 1          ? "receive_friend"
                      : _notPlayerControlled == 1 ? "receive_enemy"
                                                  : "receive_player";
    if (!event.getBool(key)) {
        return;
    }
    const Vector4 bind = GetBindPosition(event);
    const Vector4 offset = vectorOf(event, "pos");
    shake.position = {bind.x + offset.x, bind.y + offset.y, bind.z + offset.z, offset.w};
    shake.frame = event.getFloat("frame");
    shake.power = event.getFloat("power");
    shake.radius = event.getFloat("radius");
    shake.Request();
}

Vector4 CActionEventer::GetBindPosition(const sEvent& event) {
    const std::vector<ComponentBase*> found =
        characterRoot()->getComponentsByName(event.getString("bind_comp").c_str());
    auto* model = found.empty() ? nullptr : dynamic_cast<XelEngine::Component::Model*>(found.front());
    if (model == nullptr) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Xellib::Matrix44 joint =
        model->getJointWorldMatrix(Xellib::hashName(event.getListItemName("bind_joint")));
    return {joint.m[0][3], joint.m[1][3], joint.m[2][3], 1.0f};
}
