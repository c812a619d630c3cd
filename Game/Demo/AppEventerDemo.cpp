#include "Game/Demo/AppEventerDemo.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Demo/AppDemoPlayer.h"
#include "Game/Pawn/Face.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Game/Presentation/EffectComponent.h"
#include "Game/Presentation/Physics/ModelAffector.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/StageServices.h"
#include "Pomlib/Audio/AppAudio.h"
#include "PostEffect/PostEffectHandle.h"
#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/Effect/EffectObject.h"
#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/IEvent.h"

#include <cstdio>
#include <utility>

using XelEngine::EffectObject;
using XelEngine::EffectPlayParam;
using XelEngine::sEvent;
using XelEngine::Component::AudioPlay;
using XelEngine::Component::ComponentBase;
using XelEngine::Component::EventerDemoDefault;

namespace {

constexpr float kDegreesToRadians = 2.0f * 3.1415927f / 360.0f;
constexpr std::int32_t kAmbienceTrack = 1;
constexpr std::int32_t kBgmTrack = 2;
constexpr std::int32_t kVoiceTrack = 10;

// Entry of a three- or 21-entry table, null outside it.
template <std::size_t N>
const CHashWrap* tableEntry(const std::array<CHashWrap, N>& table, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? &table[static_cast<std::size_t>(index)]
                                                             : nullptr;
}

template <std::size_t N> std::array<CHashWrap, N> hashes(const std::array<const char*, N>& names) {
    std::array<CHashWrap, N> result;
    for (std::size_t i = 0; i < N; ++i) {
        result[i] = CHashWrap(names[i]);
    }
    return result;
}

ComponentBase* firstComponentNamed(ComponentBase* root, const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const std::vector<ComponentBase*> found = root->getComponentsByName(name.c_str());
    return found.empty() ? nullptr : found.front();
}

} // namespace

const std::array<CHashWrap, 21>& AppEventerDemo::emotionNames() {
    static const std::array<CHashWrap, 21> kNames =
        hashes<21>({"JoyEmotion",     "AngerEmotion",   "SadEmotion",     "FunEmotion",     "WatchEmotion",
                    "GrinEmotion",    "NoneEmotion",    "SeriousEmotion", "BitterEmotion",  "LostEmotion",
                    "HalfEyeEmotion", "LonelyEmotion",  "CryEmotion",     "ShockEmotion",   "PainEmotion",
                    "RegretEmotion",  "Unique1Emotion", "Unique2Emotion", "Unique3Emotion", "Unique4Emotion",
                    "Unique5Emotion"});
    return kNames;
}

const std::array<CHashWrap, 3>& AppEventerDemo::weaponDisplayNames() {
    static const std::array<CHashWrap, 3> kNames =
        hashes<3>({"ShowNoneWeapon", "ShowMainWeapon", "ShowSubWeapon"});
    return kNames;
}

const std::array<CHashWrap, 3>& AppEventerDemo::screenFadeNames() {
    static const std::array<CHashWrap, 3> kNames = hashes<3>({"DemoFadeReset", "DemoFadeIn", "DemoFadeOut"});
    return kNames;
}

AppEventerDemo::AppEventerDemo(IEvent* owner) : _owner(owner) {
    addStart("Effect2D_Oneshot", &AppEventerDemo::_startEffect2D_Oneshot);
    addStart("Effect2D_Loop", &AppEventerDemo::_startEffect2D_Loop);
    addStart("Berserk", &AppEventerDemo::_startBerserk);
    addStart("BarrierUpdate", &AppEventerDemo::_startBarrierUpdate);
    addStart("ChangeWeapon", &AppEventerDemo::_startChangeWeapon);
    addStart("FacialUpdate", &AppEventerDemo::_startFacialUpdate);
    addStart("PostEffectUpdate", &AppEventerDemo::_startPostEffectUpdate);
    addStart("DispIllust", &AppEventerDemo::_startDispIllust);
    addStart("playBGM", &AppEventerDemo::_startplayBGM);
    addStart("DispCastParts", &AppEventerDemo::_startDispCastParts);
    addStart("DispWeapon", &AppEventerDemo::_startDispWeapon);
    addStart("DispExModel", &AppEventerDemo::_startDispExModel);
    addStart("ScreenFade", &AppEventerDemo::_startScreenFade);
    addStart("PhysicsNormalize", &AppEventerDemo::_startPhysicsNormalize);
    addStart("RenderSkinTexture", &AppEventerDemo::_startRenderSkinTexture);
    addStart("SendEvent", &AppEventerDemo::_startSendEvent);
    addEnd("Effect2D_Loop", &AppEventerDemo::_endEffect2D_Loop);
    // Built here on the Update thread, so the handlers on the move worker only read them.
    emotionNames();
    weaponDisplayNames();
    screenFadeNames();

    sendOwner("RegisterDemoResetPost", nullptr);
    CPostEffectHandle& handle = DemoPostEffectHandle();
    handle.name = CStringHash("DemoDefault");
    handle.weight = 0.0f;
    handle.priority = 3;
    sendOwner("RegisterPostEffect", &handle);
}

AppEventerDemo::~AppEventerDemo() {
    sendOwner("UnregisterPostEffect", &DemoPostEffectHandle());
    sendOwner("SkipNextPostEffectLerp", nullptr);
    sendOwner("UnregisterDemoResetPost", nullptr);
}

void AppEventerDemo::registerClassNames() {
    EventerDemoDefault::registerClassNames();
    registerClassName("AppEventerDemo");
}

void AppEventerDemo::addStartHandler(const char* name, Handler handler) {
    _startFuncs.emplace(CHashWrap(name).GetHash(), std::move(handler));
}

void AppEventerDemo::addEndHandler(const char* name, Handler handler) {
    _endFuncs.emplace(CHashWrap(name).GetHash(), std::move(handler));
}

void AppEventerDemo::addStart(const char* name, void (AppEventerDemo::*handler)(const sEvent&)) {
    addStartHandler(name, [this, handler](const sEvent* event) { (this->*handler)(*event); });
}

void AppEventerDemo::addEnd(const char* name, void (AppEventerDemo::*handler)(const sEvent&)) {
    addEndHandler(name, [this, handler](const sEvent* event) { (this->*handler)(*event); });
}

void AppEventerDemo::onEventStart(sEvent* event) {
    EventerDemoDefault::onEventStart(event);
    if (event == nullptr) {
        return;
    }
    const auto found = _startFuncs.find(CHashWrap(event->name.c_str()).GetHash());
    if (found != _startFuncs.end()) {
        found->second(event);
    }
}

void AppEventerDemo::onEventEnd(sEvent* event) {
    EventerDemoDefault::onEventEnd(event);
    if (event == nullptr) {
        return;
    }
    const auto found = _endFuncs.find(CHashWrap(event->name.c_str()).GetHash());
    if (found != _endFuncs.end()) {
        found->second(event);
    }
}

void AppEventerDemo::sendOwner(const CHashWrap& name, void* data) {
    if (_owner != nullptr) {
        _owner->GetParent()->Send(name, data);
    }
}

TPawn* AppEventerDemo::castPawn(const sEvent& event) {
    auto* player = dynamic_cast<AppDemoPlayer*>(getDemoPlayer());
    return player != nullptr ? dynamic_cast<TPawn*>(player->findNamedObject(event.getString("cast")))
                             : nullptr;
}

CCharacterComponent* AppEventerDemo::castCharacter(const std::string& name) {
    return dynamic_cast<CCharacterComponent*>(castObject(name));
}

namespace {
void sendPawn(TPawn* pawn, const CHashWrap& name, void* data) {
    if (pawn != nullptr) {
        pawn->GetParent()->Send(name, data);
    }
}
} // namespace

// ---- effects and sounds the game makes its own way ----

void AppEventerDemo::_startEffect_OneShot(const sEvent& event) {
    startEffect(event, false, [](const EffectPlayParam& param) -> EffectObject* {
        return PlayEffectComponentKind7(param);
    });
}

void AppEventerDemo::_startEffect_Loop(const sEvent& event) {
    startEffect(event, true, [](const EffectPlayParam& param) -> EffectObject* {
        return PlayEffectComponentKind7(param);
    });
}

void AppEventerDemo::_startSE_Loop(const sEvent& event) {
    const std::string cue = event.getString("se_name");
    if (cue.find("amb") == std::string::npos || castObject(event.getString("bind_cast")) != nullptr) {
        EventerDemoDefault::_startSE_Loop(event);
        return;
    }
    const std::string& demo = CurrentDemoName();
    if (cue == "amb_bg06_arena" && (demo == "pl02_SM04_020" || demo == "pl02_SM06_020")) {
        return;
    }
    auto* sound = dynamic_cast<AudioPlay*>(SoundManager::CreateAudioPlay(cue.c_str(), kAmbienceTrack));
    if (sound == nullptr) {
        return;
    }
    sound->setEngineName(cue.c_str());
    sound->setUserName("ambience");
    sound->setUniqueName(cue, false);
    std::printf("AppEventerDemo::_startSE_Loop,%s\n", cue.c_str());
    ComponentBase* root = getRoot() != nullptr ? getRoot() : this;
    root->attachChild(sound, {0, 0, 0});
    addActiveEvent(event, sound);
}

void AppEventerDemo::_endSE_Loop(const sEvent& event) {
    const std::string cue = event.getString("se_name");
    if (cue.find("amb") != std::string::npos && castObject(event.getString("bind_cast")) == nullptr) {
        SoundManager::PauseTrack(kAmbienceTrack);
    }
    EventerDemoDefault::_endSE_Loop(event);
}

void AppEventerDemo::_startVoice(const sEvent& event) {
    std::string voice = event.getString("voice_name");
    if (voice.find("zk07main00126") != std::string::npos) {
        voice = "zk07main001260";
    }
    bool subtitled = false;
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        const char* text = GetDemoText(CHashWrap(voice.c_str()));
        if (text != nullptr && text[0] != '\0') {
            common->demoOverlay.ShowSubtitle({text, 0, -1.0f});
            subtitled = true;
        }
    }
    SoundManager::CreateAudioPlay(voice.c_str(), kVoiceTrack, subtitled ? GetDemoAel() : nullptr);
    if (CCharacterComponent* character = castCharacter(event.getString("bind_cast"))) {
        CHashWrap name(voice.c_str());
        character->Hub()->Send("StartTalkAction", &name);
    }
}

// ---- keyed start handlers ----

void AppEventerDemo::startEffect2D(const sEvent& event, bool loop) {
    EffectPlayParam param;
    param.name = event.getString("eff_name");
    param.mirror = 0;
    param.pass = 0;
    param.order = 0;
    param.depthSort = 1;
    param.loop = loop ? 1 : 0;
    param.layer4 = 1;
    param.deleteWhenEnded = 1;
    EffectObject* effect = PlayEffectComponentKind7(param);
    if (effect == nullptr) {
        return;
    }
    const XelEngine::SyntaxVector pos = event.getVector("pos");
    const XelEngine::SyntaxVector rot = event.getVector("rot");
    const XelEngine::SyntaxVector scl = event.getVector("scl");
    effect->setLocalPosition({pos[0], pos[1], pos[2], pos[3]});
    effect->setLocalRotation(
        {rot[0] * kDegreesToRadians, rot[1] * kDegreesToRadians, rot[2] * kDegreesToRadians, 1.0f});
    effect->setLocalScale({scl[0] * 100.0f, scl[1] * 100.0f, scl[2] * 100.0f, scl[3]});
    if (ComponentBase* object = castObject(event.getString("bind_cast"))) {
        auto* model = dynamic_cast<XelEngine::Component::Model*>(
            firstComponentNamed(object, event.getString("bind_comp")));
        if (model != nullptr) {
            model->attachChild(effect, {0, 0, 0});
            const std::string joint = event.getListItemName("bind_joint");
            if (!joint.empty()) {
                std::string paired;
                if (auto* anim = dynamic_cast<XelEngine::Component::ModelAnim*>(model)) {
                    paired = anim->getMirrorJointName(joint);
                }
                effect->setParentJoint(paired.empty() ? joint : paired);
            }
        } else {
            object->attachChild(effect, {0, 0, 0});
        }
    } else {
        attachChild(effect, {0, 0, 0});
    }
    if (loop) {
        addActiveEvent(event, effect);
    }
}

void AppEventerDemo::_startEffect2D_Oneshot(const sEvent& event) {
    startEffect2D(event, false);
}

void AppEventerDemo::_startEffect2D_Loop(const sEvent& event) {
    startEffect2D(event, true);
}

void AppEventerDemo::_endEffect2D_Loop(const sEvent& event) {
    _endEffect_Loop(event);
}

void AppEventerDemo::_startBerserk(const sEvent& event) {
    static const std::array<CHashWrap, 3> kStates =
        hashes<3>({"StartHigh", "StartBerserk", "StartOverBerserk"});
    if (const CHashWrap* name = tableEntry(kStates, event.getInt("type"))) {
        sendPawn(castPawn(event), *name, nullptr);
    }
}

void AppEventerDemo::_startBarrierUpdate(const sEvent& event) {
    CBarrierManager* barriers = GetBarrierManager();
    if (barriers == nullptr) {
        return;
    }
    const std::int32_t id = event.getInt("id");
    if (event.getInt("action") == 1) {
        AppearBarrierAtPoint(id, 1, event.getInt("pat"), 0);
    } else {
        barriers->Disappear(id, false);
    }
}

void AppEventerDemo::_startChangeWeapon(const sEvent& event) {
    std::int32_t weapon = event.getInt("current");
    sendPawn(castPawn(event), "EquipWeaponDirect", &weapon);
}

void AppEventerDemo::_startFacialUpdate(const sEvent& event) {
    CCharacterComponent* character = castCharacter(event.getString("cast"));
    const CHashWrap* emotion = tableEntry(emotionNames(), event.getInt("facial"));
    if (character == nullptr || emotion == nullptr) {
        return;
    }
    EmotionRequest request{*emotion, event.getFloat("fusion_frame")};
    character->Hub()->Send("StartEmotion", &request);
}

void AppEventerDemo::_startPostEffectUpdate(const sEvent& event) {
    if (_owner == nullptr) {
        return;
    }
    std::string name = event.getString("file");
    if (name.empty()) {
        name = event.getString("name");
    }
    CPostEffectHandle& handle = DemoPostEffectHandle();
    handle.name = CStringHash(name.c_str());
    handle.weight = event.getFloat("frame");
    sendOwner("RegisterPostEffect", &handle);
}

void AppEventerDemo::_startDispIllust(const sEvent& event) {
    float swapFrames = event.getFloat("swap_frame");
    if (event.getInt("disp") == 0) {
        sendOwner("OutDemoIllust", &swapFrames);
        return;
    }
    const std::string illust = event.getString("illust");
    DemoIllustRequest request{illust.c_str(), swapFrames};
    sendOwner("DispDemoIllust", &request);
}

void AppEventerDemo::_startplayBGM(const sEvent& event) {
    const std::string cue = event.getString("bgm_name");
    if (GetStageFieldSound() != nullptr) {
        PlayStageBgm("", event.getInt("type"), cue.c_str());
        return;
    }
    SoundManager::StopTrack(kBgmTrack);
    if (ComponentBase* music = SoundManager::CreateAudioPlay(cue.c_str(), kBgmTrack)) {
        music->setUserName(cue);
        attachChild(music, {0, 0, 0});
    }
}

void AppEventerDemo::_startDispCastParts(const sEvent& event) {
    const std::int32_t group = event.getInt("parts");
    CCharacterComponent* character = castCharacter(event.getString("cast"));
    if (group < 0 || group >= static_cast<std::int32_t>(BodyPartGroups.size()) || character == nullptr ||
        character->modelComponent == nullptr) {
        return;
    }
    const float mask = event.getInt("disp") != 0 ? 0.0f : 1.0f;
    for (const CHashWrap& part : BodyPartGroups[static_cast<std::size_t>(group)]) {
        character->modelComponent->vertexColorMask[static_cast<std::size_t>(*FindBodyPart(part))] = mask;
    }
}

void AppEventerDemo::_startDispWeapon(const sEvent& event) {
    if (const CHashWrap* name = tableEntry(weaponDisplayNames(), event.getInt("wep_type"))) {
        sendPawn(castPawn(event), *name, nullptr);
    }
}

void AppEventerDemo::_startDispExModel(const sEvent& event) {
    CStringHash target(event.getString("target").c_str());
    sendPawn(castPawn(event), event.getInt("disp") != 0 ? CHashWrap("Show") : CHashWrap("Hide"), &target);
}

void AppEventerDemo::_startScreenFade(const sEvent& event) {
    float frames = event.getFloat("frame");
    if (const CHashWrap* name = tableEntry(screenFadeNames(), event.getInt("type"))) {
        sendOwner(*name, &frames);
    }
}

void AppEventerDemo::_startPhysicsNormalize(const sEvent& event) {
    Physics::NormalizeRequest request;
    request.preReset = event.getBool("pre_reset") ? 1 : 0;
    request.simulateCount = event.getInt("num_simulate");
    sendPawn(castPawn(event), "PhysicsNormalize", &request);
}

void AppEventerDemo::_startRenderSkinTexture(const sEvent& event) {
    const std::int32_t type = event.getInt("type");
    if (type == 0 || type == 1) {
        // The receiver reads the instance's own variables.
        sendPawn(castPawn(event), "RenderSticker", const_cast<sEvent*>(&event));
    }
}

void AppEventerDemo::_startSendEvent(const sEvent& event) {
    const std::string name = event.getString("event");
    sendPawn(castPawn(event), CHashWrap(name.c_str()), nullptr);
}
