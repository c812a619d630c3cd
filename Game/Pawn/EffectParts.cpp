#include "Game/Pawn/EffectParts.h"

#include "Common/NameHashConstants.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Presentation/DecalComponents.h"
#include "Game/Presentation/EffectComponent.h"
#include "Game/Presentation/EffectTextures.h"
#include "Platform/Rand.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Resource/DataPack.h"

namespace {

using XelEngine::Component::ComponentBase;

constexpr std::int32_t kPositionalTrack = 7; // "engine_se"
constexpr std::int32_t kFlatTrack = 8;       // "engine_se_2d"

// Whether a "Finish" block names the part.
bool namesPart(const void* data, const TPawnChild& part) {
    return data != nullptr && static_cast<const CHashWrap*>(data)->GetHash() == part.GetPartName().GetHash();
}

} // namespace

TWaitActiveState::TWaitActiveState(ComponentBase* component, std::uint8_t wanted, std::int32_t event)
    : _component(XelEngine::makeWeakComponent(component)), _wanted(wanted), _event(event) {}

std::int32_t TWaitActiveState::update() {
    ComponentBase* component = XelEngine::getWeakComponent(_component);
    const std::uint8_t active = component != nullptr && component->isActive() ? 1 : 0;
    if (active != _wanted) {
        return Running;
    }
    if (parent() != nullptr) {
        parent()->postEvent(_event);
    }
    return Finished;
}

TEffect::TEffect(CEvent* pawnHub, const CStringHash& name, const CEffectSetting& setting, std::uint32_t value)
    : TPawnComponent(pawnHub, name), keepAlive(setting.keepAlive) {
    XelEngine::EffectPlayParam request = setting.request;
    // The part owns the object and deletes it when it ends, so the object never goes first.
    request.deleteWhenEnded = 0;
    SetComponent(CreateEffectComponent(request, pawnHub, name, static_cast<std::int32_t>(value)));
    BindTransformSetters();
    RegisterBindChildTarget(this);
    _event.Bind(NameHashConstants::Finish, [this](void* data) {
        if (namesPart(data, *this)) {
            if (XelEngine::EffectObject* effect = GetEffect()) {
                effect->stop(0, 0);
            }
            postEvent(1);
        }
        return false;
    });
}

XelEngine::EffectObject* TEffect::GetEffect() const {
    return static_cast<XelEngine::EffectObject*>(GetComponent());
}

std::int32_t TEffect::first() {
    return keepAlive != 0 ? Idle : event(0);
}

std::int32_t TEffect::event(std::int32_t argument) {
    switch (argument) {
    case 0:
        appendChild(new TWaitActiveState(GetComponent(), 1, 1));
        return Idle;
    case 1:
        appendChild(new TWaitActiveState(GetComponent(), 0, 2));
        return Idle;
    case 2:
        return Finished;
    default:
        return Idle;
    }
}

void CSoundEndComponent::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName(kClassName);
}

bool CSoundEnd::ClearPlaying(ComponentBase* component) {
    if (component == nullptr) {
        return false;
    }
    bool found = false;
    for (ComponentBase* marker : component->getComponentsByClass(CSoundEndComponent::kClassName)) {
        static_cast<CSoundEndComponent*>(marker)->playing = 0;
        found = true;
    }
    return found;
}

bool CSoundEnd::onAudioEnd(XelEngine::Component::AudioPlay* component) {
    return !ClearPlaying(component);
}

CSoundEnd& CSoundEnd::Shared() {
    static CSoundEnd listener;
    return listener;
}

TSound::TSound(CEvent* pawnHub, const CStringHash& name, const CSoundSetting& setting)
    : TPawnComponent(pawnHub, name), _setting(setting) {
    static const char* const kTouchStatue = "sys_touch_statue";
    ComponentBase* sound = nullptr;
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    const bool alreadyPlaying = _setting.cue == kTouchStatue && manager != nullptr &&
                                manager->findUniqueName(kTouchStatue) != nullptr;
    if (!alreadyPlaying) {
        const CBindChildSetting& bind = _setting.bind;
        const bool positional = !bind.childName.IsNone() && !bind.parentName.IsNone() &&
                                bind.childName.GetHash() != bind.parentName.GetHash();
        sound = SoundManager::CreateAudioPlay(
            _setting.cue.c_str(), positional ? kPositionalTrack : kFlatTrack, &CSoundEnd::Shared());
    }
    if (sound == nullptr) {
        _finished = 1;
        postEvent(0);
        return;
    }
    sound->setUniqueName(_setting.cue, false);
    auto* marker = XelEngine::createComponent<CSoundEndComponent>(true);
    sound->attachChild(marker);
    _marker = XelEngine::makeWeakComponent(marker);
    SetComponent(sound);
    BindTransformSetters();
    RegisterBindChildTarget(this);
    _event.Bind(NameHashConstants::Finish, [this](void* data) {
        if (namesPart(data, *this) && _finished == 0) {
            _finished = 1;
            postEvent(0);
        }
        return false;
    });
}

CSoundEndComponent* TSound::GetMarker() const {
    return static_cast<CSoundEndComponent*>(XelEngine::getWeakComponent(_marker));
}

std::int32_t TSound::first() {
    return _finished != 0 ? Finished : update();
}

std::int32_t TSound::update() {
    const CSoundEndComponent* marker = GetMarker();
    return marker != nullptr && marker->playing != 0 ? Running : Finished;
}

std::int32_t TSound::event(std::int32_t argument) {
    return argument != 0 ? Running : Finished;
}

CFieldDecalComponent* MakeDecal(const CDecalSetting& setting, CCacheResource* cache) {
    const Xellib::Texture* texture = nullptr;
    if (setting.random != 0) {
        texture = BloodDecalTexture(Crt::rand() & 3);
    } else if (cache != nullptr) {
        const CFileCatalogEntry* pack = cache->Find(CHashWrap("effect_texture"));
        if (pack != nullptr && pack->dataPackHandle.isLoaded() &&
            pack->GetDataPack().GetTexturePacks().count(setting.textureName) != 0) {
            texture = pack->GetPackItem(setting.textureName);
        }
    }
    CFieldDecalComponent* decal =
        texture != nullptr ? SpawnFieldDecal(BloodDecalRenderer(), texture) : nullptr;
    if (decal != nullptr) {
        decal->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    }
    return decal;
}

TDecal::TDecal(CEvent* pawnHub, const CStringHash& name, const CDecalSetting& setting,
               CFieldDecalComponent* decal)
    : TPawnComponent(pawnHub, name),
      _textureName(setting.textureName), _colour{setting.colour.x, setting.colour.y, setting.colour.z,
                                                 setting.colour.w},
      _white(setting.white), _lifeTime(setting.lifetime), _random(setting.random), _decal(decal) {
    if (_decal != nullptr) {
        SetComponent(_decal);
        BindTransformSetters();
        RegisterBindChildTarget(this);
    }
}

TDecal::~TDecal() {
    if (_decal == nullptr) {
        return;
    }
    if (_lifeTime > 0.0f) {
        _decal->SetLifeTime(_lifeTime);
        _decal->fade = true;
    }
    _decal->SetColor(_white != 0 ? std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f} : _colour);
    if (ComponentBase* parent = _decal->getParent()) {
        parent->detachChild(_decal);
    }
    _decal->setActive(true);
    _decal->setRender(true, true);
    _decal->setPause(false, true);
    TakeComponent();
    _decal = nullptr;
}

TAura::TAura(CEvent* pawnHub, const CStringHash& name, const CAuraSetting& setting)
    : TPawnChild(pawnHub, name), _text(setting.text), _first(setting.first), _meleeScale(setting.meleeScale),
      _defenseScale(setting.defenseScale) {
    _event.Bind(NameHashConstants::StartAuraRedBlack, [this](void*) { return startAura(1), false; });
    _event.Bind(NameHashConstants::StartAuraBlue, [this](void*) { return startAura(2), false; });
    _event.Bind(NameHashConstants::StartAuraFire, [this](void*) {
        if (_kind == 0) {
            // The scales as they are now; later changes of the part do not reach the bound answers.
            const auto scale = [](float factor) {
                return [factor](void* data) {
                    if (data != nullptr) {
                        *static_cast<float*>(data) *= factor;
                    }
                    return false;
                };
            };
            _event.Bind(CHashWrap("BlendMasterMeleeScale"), scale(_meleeScale));
            _event.Bind(CHashWrap("BlendMasterDefenseScale"), scale(_defenseScale));
            _kind = 3;
        }
        return false;
    });
    _event.Bind(NameHashConstants::GetAura, [this](void* data) {
        if (data != nullptr) {
            *static_cast<std::int32_t*>(data) = _kind;
        }
        return false;
    });
    _event.Bind(NameHashConstants::Dead, [this](void*) { return onDead(), false; });
    _event.Bind(NameHashConstants::TryAuraFire, [this](void*) {
        if (_kind == 0 && _pawnHub != nullptr) {
            _pawnHub->Send(NameHashConstants::StartAuraFire, nullptr);
        }
        return true;
    });
}

void TAura::startAura(std::int32_t kind) {
    if (_kind == 0) {
        _kind = kind;
    }
}

void TAura::onDead() {
    static const CHashWrap kEnds[] = {NameHashConstants::EndAuraRedBlack, NameHashConstants::EndAuraBlue,
                                      NameHashConstants::EndAuraFire};
    if (_kind >= 1 && _kind <= 3 && _pawnHub != nullptr) {
        _pawnHub->Send(kEnds[_kind - 1], nullptr);
    }
    _event.Bind(NameHashConstants::HitResult, [this](void* data) {
        const auto* hit = static_cast<const AttackInfo*>(data);
        IEvent* attacker = hit != nullptr && hit->attacker != nullptr ? hit->attacker->GetParent() : nullptr;
        if (attacker != nullptr) {
            if (_kind == 1) {
                CStringHash text = _text;
                attacker->Send(CHashWrap("DefeatRedBlackEnemy"), &text);
            } else if (_kind == 2) {
                attacker->Send(CHashWrap("DefeatBlueEnemy"), nullptr);
            }
        }
        return true;
    });
}

TEffect* CreateEffectPart(TPawn* pawn, const CStringHash& name, const CEffectSetting& setting,
                          std::uint32_t materialId) {
    return AttachPart<TEffect>(pawn, name, setting, materialId);
}

TPawnChild* CreateSoundPart(TPawn* pawn, const CStringHash& name, const CSoundSetting& setting) {
    return AttachPart<TSound>(pawn, name, setting);
}
