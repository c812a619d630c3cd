/*
 * Turns calls on a pawn into named events on its own hub, so callers need not know which part does
 * the work. A setter or query packs pointers to local values into a block, sends it, and reads
 * back whatever the handlers wrote before Send returned. The constructor binds the events the pawn
 * answers itself: texture index, sounds, suspension and disappearance. Ending goes through the
 * task system: "Disappear" posts event 0, and event() answers it with Finished.
 */
#include "Game/Pawn/Pawn.h"

#include "Common/NameHashConstants.h"
#include "Common/StartSettingsReader.h"
#include "Game/Character/BindChildSetting.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnIterator.h"
#include "Game/Presentation/ModelSetting.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// The pawn's own queries address its main body part.
const CStringHash g_unnamedPart;

// Serves both a plain event name and a cached one. The value starts zeroed, so a pawn with no part
// answering yields a zero vector. The block points at locals, so a handler must not keep those
// pointers after the call.
template <typename Name> Xellib::Vector4 askPawnVector(IEvent& pawn, Name& event) {
    Xellib::Vector4 value{};
    PawnTransformBlock block{&value, &g_unnamedPart};
    pawn.Send(event, &block);
    return value;
}

} // namespace

TPawn::TPawn(IEvent* systemEventHub) {
    Bind(NameHashConstants::Disappear, [this](void*) {
        // Switches the parts off first. The pawn's own "Deactive" handler sets Suspended on the
        // way, so the flag has to be cleared afterwards, or the pawn would be left suspended with
        // its closing event still pending.
        Send(NameHashConstants::Deactive, nullptr);
        setState(state() & ~Suspended);
        PostEventAfter(this, 0.0f, 0);
        return true;
    });
    Bind(NameHashConstants::SetTextureIndex, [this](void* data) {
        // The data must point to a 32-bit integer; it is read without a null check, as in the
        // other texture index handlers.
        textureIndex = *static_cast<const std::int32_t*>(data);
        return false;
    });
    Bind(NameHashConstants::GetTextureIndex, [this](void* data) {
        *static_cast<std::int32_t*>(data) = textureIndex;
        return false;
    });
    Bind(NameHashConstants::UpdateTextureIndex, [this](void* data) {
        // Without a positive count there is no index to pick from; the index stays.
        const std::int32_t count = *static_cast<const std::int32_t*>(data);
        if (count > 0) {
            // The remainder keeps the index within 0 to count - 1: a count of 4 gives 0, 1, 2 or
            // 3.
            textureIndex = std::rand() % count;
        }
        return false;
    });
    Bind(NameHashConstants::StartAuraRedBlack, [this](void*) {
        textureIndex = 3;
        return false;
    });
    Bind(NameHashConstants::PlaySound, [this](void* data) {
        const auto& setting = *static_cast<const CSoundSetting*>(data);
        // The sound part is created first because ApplyToPawn addresses its binding and transform
        // events to the part by this same name.
        CreateSoundPart(this, setting.GetName(), setting);
        setting.ApplyToPawn(this);
        return false;
    });
    Bind(NameHashConstants::Active, [this](void*) {
        setState(state() & ~Suspended);
        return false;
    });
    Bind(NameHashConstants::Deactive, [this](void*) {
        setState(state() | Suspended);
        return false;
    });
    SetSystemEventHub(systemEventHub);
}

TPawn::~TPawn() = default;

std::int32_t TPawn::first() {
    return Idle;
}

std::int32_t TPawn::event(std::int32_t argument) {
    return argument == 0 ? Finished : Idle;
}

void TPawn::SetSystemEventHub(IEvent* hub) {
    // A separate flag is tested, not the pointer, so a null hub also counts as set. It also keeps
    // "GetSystemEvent" from being bound twice.
    if (_systemEventSet) {
        return;
    }
    _systemEventSet = true;
    _systemEvent = hub;
    Bind(NameHashConstants::GetSystemEvent, [this](void* data) {
        *static_cast<IEvent**>(data) = _systemEvent;
        return false;
    });
}

// The value is taken by copy because the block carries a non-const pointer; a handler that writes
// to it does not alter the caller's vector.
void TPawn::sendVector(const CHashWrap& event, Xellib::Vector4 value) {
    PawnTransformBlock block{&value, &g_unnamedPart};
    Send(event, &block);
}

Xellib::Vector4 TPawn::queryVector(const CHashWrap& event) {
    return askPawnVector(*this, event);
}

Xellib::Vector4 TPawn::queryVector(CEventSendCache& event) {
    return askPawnVector(*this, event);
}

void TPawn::SetTrans(const Xellib::Vector4& position) {
    sendVector(NameHashConstants::SetTrans, position);
}

Xellib::Vector4 TPawn::GetTrans() {
    return queryVector(_getTrans);
}

void TPawn::SetRotate(const Xellib::Vector4& angles) {
    sendVector(NameHashConstants::SetRotate, angles);
}

void TPawn::SetRotateY(float yaw) {
    // Sends a whole rotation, so any x and z angles the part had are replaced by zero.
    sendVector(NameHashConstants::SetRotate, Xellib::Vector4{0.0f, yaw, 0.0f, 0.0f});
}

Xellib::Vector4 TPawn::GetRotate() {
    return queryVector(NameHashConstants::GetRotate);
}

float TPawn::GetRotateY() {
    return GetRotate().y;
}

void TPawn::SetScale(const Xellib::Vector4& scale) {
    sendVector(NameHashConstants::SetScale, scale);
}

void TPawn::SetScaleUniform(float scale) {
    sendVector(NameHashConstants::SetScale, Xellib::Vector4{scale, scale, scale, scale});
}

void TPawn::SetMatrix(const Xellib::Matrix44& matrix) {
    Xellib::Matrix44 value = matrix;
    PawnTransformBlock block{&value, &g_unnamedPart};
    Send(NameHashConstants::SetMatrix, &block);
}

bool TPawn::isActionKind(const char* kind) {
    // The answer starts at 0, so a pawn on which no handler responds counts as not being in the
    // asked kind.
    std::uint8_t answer = 0;
    const char* text = kind;
    // The block takes the address of a text pointer, not the text itself, hence the local
    // variable.
    ActionKindBlock block{&answer, &text};
    Send(NameHashConstants::IsActionKind, &block);
    return answer != 0;
}

bool TPawn::IsAttacking() {
    return isActionKind("Atack");
}

bool TPawn::IsDamaged(std::int32_t* kind) {
    const bool damaged = isActionKind("Damage");
    std::int32_t result = 0;
    if (damaged) {
        // The action name is asked for only once damage is confirmed. A name containing "Blow", in
        // that exact case, gives 2; another name, or none at all, gives 1.
        const char* name = nullptr;
        Send(NameHashConstants::GetActionName, &name);
        result = name != nullptr && std::strstr(name, "Blow") != nullptr ? 2 : 1;
    }
    if (kind != nullptr) {
        *kind = result;
    }
    return damaged;
}

float TPawn::GetHealthRate(const CStringHash& gauge) {
    HealthRateBlock block;
    block.name = gauge;
    Send(NameHashConstants::GetHealthRate, &block);
    // Without an answer this is the block's initial 0, which reads the same as an empty gauge.
    return block.rate;
}

float TPawn::GetHpRate() {
    CStartSettingsReader* settings = CStartSettingsReader::GetGlobal();
    // Missing start settings raise an exception instead of giving a rate, so callers need the
    // settings loaded beforehand.
    if (settings == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    const std::string& gauge = hashTableAt(settings->GetRoot().texts, CHashWrap("HPName"));
    return GetHealthRate(CStringHash(gauge.c_str()));
}

void TPawn::SetBuilt(const char* name, CPawnScript* script) {
    // A null name is stored as an empty one. The hash is computed from the stored string, so name
    // and hash agree.
    _name = name != nullptr ? name : "";
    _nameHash = CHashWrap(Xellib::hashName(_name.c_str()));
    _script = script;
}

void TPawn::RequestBindChild(const CStringHash& partName, const CBindChildSetting& setting) {
    // Works on a copy, since the child name is overwritten with partName whatever the setting
    // held. Names are compared by hash, so a part is not asked to hang on itself.
    CBindChildSetting request = setting;
    request.childName = partName;
    if (!request.childName.IsNone() && !request.parentName.IsNone() &&
        request.childName.GetHash() != request.parentName.GetHash()) {
        Send(NameHashConstants::BindChild, &request);
    }
}

void TPawn::SendSwapModel(const CStringHash& model, std::uint32_t value) {
    CModelSetting setting;
    setting.targetName = model;
    setting.modelId = value;
    Send(NameHashConstants::SwapModel, &setting);
}

void TPawn::SendSwapModelTexture(const CStringHash& model, const void* data, std::uint32_t value) {
    CModelSetting setting;
    setting.targetName = model;
    // Only the pointer is passed on, so the data must really be a Texture and stay valid through
    // the send.
    setting.textures = static_cast<const Xellib::Texture*>(data);
    setting.modelId = value;
    Send(NameHashConstants::SwapModelTexture, &setting);
}

TPawn* CreatePawnTask(Xellib::Task* parent, IEvent* systemEventHub) {
    auto* pawn = new TPawn(systemEventHub);
    parent->appendChild(pawn);
    return pawn;
}

void BindRunSelecterHandler(CEventDeleter& managerEvent, IEvent* managerHub, TPawn* pawn) {
    // The pawn's handler sits on managerEvent, not directly on the manager's hub. It keeps a bare
    // pawn pointer, so managerEvent must not outlive the pawn; the pawn's own ManagerEvent() meets
    // this as a member.
    managerHub->AddChild(&managerEvent);
    managerEvent.Bind(NameHashConstants::RunSelecter, [pawn](void* data) {
        static_cast<CPawnIterator*>(data)->Visit(pawn);
        return false;
    });
}
