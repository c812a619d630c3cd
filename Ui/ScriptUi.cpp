#include "Ui/ScriptUi.h"

#include "Game/Context/GameCom.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Singleton.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

using Xellib::loadF32;
using Xellib::loadI32;
using Xellib::Matrix44;
using Xellib::Vector4;

namespace {

// Value kinds of a behaviour rule.
enum ValueKind : std::int32_t {
    kTruth = 0,
    kFlag = 1,
    kVar16 = 2,
    kVar32 = 3,
    kFloat = 4,
    kIntText = 5,
    kFloatText = 6,
};
enum ScriptAction : std::int32_t { kShow = 0, kJointTransform = 1, kJointParam = 2, kPlay = 4 };

const std::uint32_t kAlways = Xellib::hashName("Always");
const std::uint32_t kOneShot = Xellib::hashName("OneShot");

// The pad triggers the menu scripts name too: (name, bit, repeat).
struct ScriptPadTrigger {
    std::uint32_t hash;
    std::int8_t bit;
    bool repeat;
};
const ScriptPadTrigger kScriptPadTriggers[] = {
    {Xellib::hashName("TrgPadDecide"), 7, false},   {Xellib::hashName("TrgPadCancel"), 4, false},
    {Xellib::hashName("TrgPadTrianlge"), 5, false}, {Xellib::hashName("TrgPadSquare"), 6, false},
    {Xellib::hashName("RepPadUp"), 0, true},        {Xellib::hashName("RepPadRight"), 1, true},
    {Xellib::hashName("RepPadDown"), 2, true},      {Xellib::hashName("RepPadLeft"), 3, true},
};

// The slot of a variable at the width its kind reads; 0 without a store. An undeclared name raises
// "invalid unordered_map<K, T> key".
const void* variableSlot(const CGameCom* store, std::uint32_t hash, std::uint32_t width) {
    if (store == nullptr) {
        return nullptr;
    }
    const void* slot = const_cast<CGameCom*>(store)->GetVariables().At(CHashWrap(hash), width);
    if (slot == nullptr) {
        throw std::out_of_range("script variable read past the end of its region");
    }
    return slot;
}

template <typename T> T readVariable(const CGameCom* store, std::uint32_t hash) {
    T value{};
    if (const void* slot = variableSlot(store, hash, sizeof(T))) {
        std::memcpy(&value, slot, sizeof(T));
    }
    return value;
}

float readFloatVariable(const CGameCom* store, std::uint32_t hash) {
    return readVariable<float>(store, hash);
}

double parseNumber(std::string_view text, bool integral) {
    if (integral) {
        std::int32_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A float given in the rule, as the value kind compares it.
double givenOperand(std::int32_t kind, float given) {
    const auto whole = [given] {
        return given >= -2147483648.0f && given < 2147483648.0f ? static_cast<std::int64_t>(given) : 0;
    };
    switch (kind) {
    case kTruth:
        return given != 0.0f ? 1.0 : 0.0;
    case kFlag:
        return static_cast<std::uint8_t>(whole());
    case kVar16:
        return static_cast<std::uint16_t>(whole());
    case kVar32:
    case kIntText:
        return static_cast<std::int32_t>(whole());
    default:
        return given;
    }
}

bool isEvalKind(std::int32_t kind) {
    return kind == 6 || kind == 7 || (kind >= 9 && kind <= 16);
}

} // namespace

std::int32_t UiBehaviorRule::index() const {
    return loadI32(record + 64);
}
std::int32_t UiBehaviorRule::action() const {
    return loadI32(record + 68);
}
std::int32_t UiBehaviorRule::operation() const {
    return loadI32(record + 104);
}
float UiBehaviorRule::a() const {
    return loadF32(record + 108);
}
float UiBehaviorRule::b() const {
    return loadF32(record + 112);
}
std::int32_t UiBehaviorRule::valueKind() const {
    return loadI32(record + 116);
}

void CScriptUi::registerClassNames() {
    CUiBase::registerClassNames();
    registerClassName("CScriptUi");
}

void CScriptUi::RefreshPose() {
    CUiBase::RefreshPose();
    if (getParent() != nullptr) {
        _jointFollow = 1;
    }
}

void CScriptUi::SetInWorld(bool inWorld) {
    CUiBase::SetInWorld(inWorld);
    for (std::int32_t slot = 0; slot < CUiFontInfoQk7::kSlotCount; ++slot) {
        _fontInfo.GetSlot(slot).world = inWorld ? 1 : 0;
    }
}

void CScriptUi::ApplySetup(const UI_SETUP& setup) {
    CUiBase::ApplySetup(setup);
    if (setup.screenName == nullptr) {
        return;
    }
    const char* screen = setup.screenName;
    _uiScript = CUiScript::Read(GetUiScript(screen), screen);
    const CUiScript::Table table = _uiScript.FindTable(_elementHash);
    _animations.clear();
    for (std::int32_t i = 0; i < table.count; ++i) {
        const CUiScript::Item item = table.item(i);
        _animations.push_back(
            UiAnimation{Xellib::hashName(item.name()), item.start(), item.end(), item.loops()});
    }
    CollectBehaviors(screen);

    _sceneScript = CUiSceneScript::Read(GetUiSceneScript(screen), screen);
    _record = {};
    for (std::int32_t i = 0; i < _sceneScript.RecordCount(); ++i) {
        const CUiSceneScript::Record record = _sceneScript.GetRecord(i);
        if (record.name() == _elementName && record.index() == setup.index) {
            _record = record;
            _parentJointHash = Xellib::hashName(record.parentJoint());
            if (getParent() != nullptr) {
                _jointFollow = 1;
            }
            break;
        }
    }
    _followUps.clear();
    for (std::int32_t i = 0; i < _sceneScript.FollowUpCount(); ++i) {
        const CUiSceneScript::FollowUp followUp = _sceneScript.GetFollowUp(i);
        if (Xellib::hashName(followUp.element) == _elementHash) {
            _followUps.push_back(FollowUp{Xellib::hashName(followUp.animation), followUp.next});
        }
    }
    if (!setup.textDescription.empty()) {
        for (std::int32_t i = 0; i < table.count; ++i) {
            LoadTextVariant(setup.textPackHash, std::string(table.item(i).name()).c_str());
        }
    }
    if (_record.at != nullptr) {
        const std::int32_t camera = _uiScript.FindCamera(_record.cameraName());
        if (camera >= 0) {
            SetInWorld(_uiScript.GetCamera(camera).projection == 0);
            _cameraIndex = camera;
        }
    }
}

namespace {

std::atomic<std::int32_t> g_uiMode{0};

void resetUiMode() {
    g_uiMode = 0;
}

const Xellib::SingletonResetRegistration g_uiModeReset(&resetUiMode);

} // namespace

std::int32_t CUiMode::Get() {
    return g_uiMode.load(std::memory_order_relaxed);
}

void CUiMode::Set(std::int32_t mode) {
    g_uiMode.store(mode, std::memory_order_relaxed);
}

namespace {

const CScriptUi& animationSource(const CScriptUi& element) {
    return element.twin != nullptr && CUiMode::Get() == 2 ? *element.twin : element;
}

} // namespace

bool CScriptUi::IsCurrentAnim(const char* name) const {
    return animationSource(*this).CUiBase::IsCurrentAnim(name);
}

bool CScriptUi::IsEndAnim() const {
    return animationSource(*this).CUiBase::IsEndAnim();
}

std::uint32_t CScriptUi::GetCurrentAnim() const {
    return animationSource(*this).CUiBase::GetCurrentAnim();
}

const UiAnimation* CScriptUi::FindAnimation(std::uint32_t hash) const {
    for (const UiAnimation& animation : _animations) {
        if (animation.nameHash == hash) {
            return &animation;
        }
    }
    return nullptr;
}

void CScriptUi::OnAnimationStarted(std::uint32_t hash) {
    _followUp.reset();
    for (const FollowUp& followUp : _followUps) {
        if (followUp.animation == hash) {
            _followUp = followUp.next;
            return;
        }
    }
}

bool CScriptUi::GetTrigger(const char* name) const {
    const std::uint32_t hash = Xellib::hashName(name);
    for (const Trigger& trigger : _triggers) {
        if (trigger.hash == hash) {
            return trigger.state != 0;
        }
    }
    return false;
}

void CScriptUi::update(float step) {
    _finishedAnim = 0;
    _animFinished = 0;
    const std::uint32_t current = work().sync.currentAnim;
    if (!IsReverse() && _setup.screenName != nullptr && _followUp.has_value() && current != 0 &&
        CUiBase::IsEndAnim()) {
        const std::string_view next = *_followUp;
        if (!next.empty()) {
            PlayAnimHash(Xellib::hashName(next));
        } else {
            setRender(false, false);
            ResetDisplay();
            _followUp.reset();
        }
        _finishedAnim = current;
        _animFinished = 1;
    }
    CUiBase::update(step);
    if (_jointFollow != 0) {
        FollowParentJoint();
    }
    if (_behaviorsEnabled != 0) {
        work().hooks[0](*this);
        RunBehaviors();
        work().hooks[1](*this);
    }
}

void CScriptUi::FollowParentJoint() {
    // Every update of a following element asks: the class list answers it without a cast's search.
    static const std::uint32_t kScriptUiClass = Xellib::hashName("CScriptUi");
    ComponentBase* above = getParent();
    if (above == nullptr || !above->hasClassHash(kScriptUiClass)) {
        return;
    }
    auto* parent = static_cast<CScriptUi*>(above);
    Vector4 scale;
    Xellib::getMatrixScale(scale, parent->getJointLocalMatrix(_parentJointHash));
    const Vector4& kept = getLocalScale();
    if (kept.x != scale.x || kept.y != scale.y || kept.z != scale.z || kept.w != scale.w) {
        setLocalScale(scale);
    }
}

void CScriptUi::DrawModel(Xellib::Camera* camera, int layer) {
    if (camera != nullptr) {
        ApplyElementCamera(*camera);
    }
    CUiBase::DrawModel(camera, layer);
}

void CScriptUi::ApplyElementCamera(Xellib::Camera& camera) {
    if (_cameraEnabled == 0 || _uiScript.CameraCount() <= 0) {
        return; // a script without camera records leaves the layer's camera as it is
    }
    const std::int32_t index = _cameraIndex >= 0 && _cameraIndex < _uiScript.CameraCount() ? _cameraIndex : 0;
    const CUiScript::Camera record = _uiScript.GetCamera(index);
    camera.setPosition(Vector4{record.eye[0], record.eye[1], -record.eye[2], 1.0f});
    camera.setTarget(Vector4{record.target[0], record.target[1], record.target[2], 1.0f});
    camera.setFov(record.fov);
    camera.setProjectionMode(record.projection != 0 ? 1 : 0);
    camera.update(0.0f);
}

void CScriptUi::CollectBehaviors(const char* screen) {
    _rules.clear();
    _triggers.clear();
    _hasPadTriggers = false;
    _oneShot = -1;
    const CUiBehaviorScript script = CUiBehaviorScript::Read(GetUiBehaviorScript(screen), screen);
    for (std::int32_t i = 0; i < script.RuleCount(); ++i) {
        UiBehaviorRule rule;
        rule.record = script.GetRule(i);
        if (rule.elementName() != _elementName || rule.index() != _setup.index) {
            continue;
        }
        const std::uint32_t trigger = Xellib::hashName(rule.triggerName());
        std::size_t at = 0;
        while (at < _triggers.size() && _triggers[at].hash != trigger) {
            ++at;
        }
        if (at == _triggers.size()) {
            Trigger added{trigger,
                          static_cast<std::uint8_t>(trigger == kAlways || trigger == kOneShot ? 1 : 0)};
            for (const ScriptPadTrigger& pad : kScriptPadTriggers) {
                if (pad.hash == trigger) {
                    added.padBit = pad.bit;
                    added.repeat = pad.repeat;
                    _hasPadTriggers = true;
                }
            }
            if (trigger == kOneShot) {
                _oneShot = static_cast<std::int32_t>(at);
            }
            _triggers.push_back(added);
        }
        rule.trigger = static_cast<std::uint32_t>(at);
        const std::string_view value = FieldName(rule.record + 120, 64);
        rule.value = UiValueName{value, Xellib::hashName(value)};
        rule.targetHash = Xellib::hashName(rule.target());
        rule.joint = GetJointIndexHash(rule.targetHash);
        _rules.push_back(rule);
    }
}

UiValueName CScriptUi::GetValueName(const UiBehaviorRule& rule) {
    return rule.value;
}

double CScriptUi::TestOperand(const UiBehaviorRule& rule, float given) {
    const std::int32_t kind = rule.valueKind();
    if (given != -1.0f) {
        return givenOperand(kind, given);
    }
    const UiValueName name = GetValueName(rule);
    const CGameCom* store = _owner.variables;
    switch (kind) {
    case kTruth:
        return readVariable<std::uint8_t>(store, name.hash) != 0 ? 1.0 : 0.0;
    case kFlag:
        return readVariable<std::uint8_t>(store, name.hash);
    case kVar16:
        return readVariable<std::uint16_t>(store, name.hash);
    case kVar32:
        return readVariable<std::int32_t>(store, name.hash);
    case kFloat:
        return readVariable<float>(store, name.hash);
    case kIntText:
        return parseNumber(name.text, true);
    case kFloatText:
        return parseNumber(name.text, false);
    default:
        return 0.0;
    }
}

bool CScriptUi::TestCondition(const UiBehaviorRule& rule) {
    const std::int32_t operation = rule.operation();
    if (operation == 4) {
        return true;
    }
    if (operation < 0 || operation > 3 || rule.valueKind() < kTruth || rule.valueKind() > kFloatText) {
        return false;
    }
    const double a = TestOperand(rule, rule.a());
    const double b = TestOperand(rule, rule.b());
    switch (operation) {
    case 0:
        return a != b;
    case 1:
        return a > b;
    case 2:
        return a >= b;
    default:
        return a == b;
    }
}

float CScriptUi::EvalOperand(const UiBehaviorRule& rule, float given) {
    if (given != -1.0f) {
        return given;
    }
    const UiValueName name = GetValueName(rule);
    if (rule.valueKind() == kFloatText) {
        return static_cast<float>(parseNumber(name.text, false));
    }
    return readFloatVariable(_owner.variables, name.hash);
}

float CScriptUi::EvalValue(const UiBehaviorRule& rule) {
    if (!isEvalKind(rule.operation())) {
        return 0.0f;
    }
    const float a = EvalOperand(rule, rule.a());
    const float b = EvalOperand(rule, rule.b());
    const float t = readFloatVariable(_owner.variables, GetValueName(rule).hash);
    return a + (b - a) * t;
}

void CScriptUi::RunJointTransform(const UiBehaviorRule& rule) {
    if (rule.joint < 0) {
        return;
    }
    const std::int32_t kind = rule.operation();
    if (!isEvalKind(kind) || kind < 9) {
        return;
    }
    const float v = EvalValue(rule);
    Matrix44 pose = GetJointPose(rule.joint);
    switch (kind) {
    case 9:
        pose.m[0][3] = v;
        break;
    case 10:
        pose.m[1][3] = v;
        break;
    case 14:
    case 15:
    case 16: {
        Matrix44 scaled = Matrix44::identity();
        scaled.m[kind - 14][kind - 14] = v;
        for (int row = 0; row < 3; ++row) {
            scaled.m[row][3] = pose.m[row][3];
        }
        pose = scaled;
        break;
    }
    default:
        // Kinds 11 to 13 (the joint's own axis scaled by v) leave the joint as it is.
        return;
    }
    SetJointPose(rule.joint, pose);
}

void CScriptUi::RunBehaviors() {
    if (_rules.empty()) {
        return;
    }
    if (_hasPadTriggers) {
        const Xellib::Pad pad(0);
        for (Trigger& trigger : _triggers) {
            if (trigger.padBit >= 0) {
                const std::uint32_t bits = trigger.repeat ? pad.repeated : pad.pressed;
                trigger.state = static_cast<std::uint8_t>((bits >> trigger.padBit) & 1u);
            }
        }
    }
    for (const UiBehaviorRule& rule : _rules) {
        if (_triggers[rule.trigger].state == 0) {
            continue;
        }
        const std::int32_t operation = rule.operation();
        switch (rule.action()) {
        case kShow:
            if (operation <= 5) {
                setRender(TestCondition(rule), true);
            }
            break;
        case kJointTransform:
            if (isRendered()) {
                RunJointTransform(rule);
            }
            break;
        case kJointParam:
            if (!isRendered() || rule.joint < 0) {
                break;
            }
            if (operation >= 0 && operation <= 5) {
                SetJointVisibleIndex(rule.joint, TestCondition(rule) ? 1 : 0);
            } else if (operation == 6 || operation == 7) {
                const float value = EvalValue(rule);
                Vector4& uv = GetJointParam(rule.joint)->UvOffset;
                uv.x = operation == 6 ? value : 0.0f;
                uv.y = operation == 7 ? value : 0.0f;
                uv.w = 0.0f;
            }
            break;
        case kPlay:
            if (isRendered() && work().sync.currentAnim != rule.targetHash && operation <= 5 &&
                TestCondition(rule)) {
                PlayAnimHash(rule.targetHash);
            }
            break;
        default:
            break;
        }
    }
    if (_oneShot >= 0) {
        _triggers[std::size_t(_oneShot)].state = 0;
    }
}
