#pragma once

#include "Ui/UiBase.h"
#include "Ui/UiScripts.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A variable name with its name hash, computed once.
struct UiValueName {
    std::string_view text;
    std::uint32_t hash = 0;
};

// One behaviour rule of an element: the 184-byte record and what its update needs of it, looked up
// once when the element is set up.
struct UiBehaviorRule {
    const std::uint8_t* record = nullptr;
    UiValueName value;            // the variable name at offset 120
    std::uint32_t targetHash = 0; // the target's name hash (animation of action 4)
    std::int32_t joint = -1;      // the target joint of actions 1 and 2
    std::uint32_t trigger = 0;    // position in the element's trigger table

    std::string_view triggerName() const { return FieldName(record, 32); }
    std::string_view elementName() const { return FieldName(record + 32, 32); }
    std::int32_t index() const;
    std::int32_t action() const;
    std::string_view target() const { return FieldName(record + 72, 32); }
    std::int32_t operation() const;
    float a() const;
    float b() const;
    std::int32_t valueKind() const;
};

// The UI's display mode, one for the whole UI (0 at start). In mode 2 an element with a linked twin takes
// its animation queries and current animation from the twin. Any thread (relaxed).
class CUiMode {
public:
    static std::int32_t Get();
    static void Set(std::int32_t mode);
};

// The UI element as a screen's scripts describe it: its animation table and camera from the screen's
// "ui_script", animations that follow others from the scene script, following the scale of its parent
// joint, and its behaviour rules from the "ui_behavior_script".
// Threads: as CUiBase.
class CScriptUi : public CUiBase {
public:
    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CScriptUi"; }

    void RefreshPose() override;
    void SetInWorld(bool inWorld) override;
    void ApplySetup(const UI_SETUP& setup) override;
    void DrawModel(Xellib::Camera* camera, int layer) override;
    // Its camera record, when it has one and its camera is enabled.
    void ApplyElementCamera(Xellib::Camera& camera) override;
    // The rule's test of its operands A and B (Part of the behaviour rules).
    virtual bool TestCondition(const UiBehaviorRule& rule);
    // A + (B - A) x t for the interpolating parameter kinds, 0 for the others.
    virtual float EvalValue(const UiBehaviorRule& rule);
    virtual UiValueName GetValueName(const UiBehaviorRule& rule);

    // The twin in UI mode 2, else the base's own answers.
    bool IsCurrentAnim(const char* name) const;
    bool IsEndAnim() const;
    std::uint32_t GetCurrentAnim() const override;

    // True while the element takes part in an open page; the pages' hooks read it.
    bool input = false;
    // The element follows its parent element (set by the screens that re-parent it).
    bool parentFollow = false;
    // The element whose animation answers for this one in UI mode 2; none by default.
    CScriptUi* twin = nullptr;

    // The animation that ended in this update and whether one did (cleared at the start of every update).
    std::uint32_t GetFinishedAnim() const { return _finishedAnim; }
    bool IsAnimFinished() const { return _animFinished != 0; }
    bool HasPendingFollowUp() const { return _followUp.has_value(); }
    std::string_view GetPendingFollowUp() const { return _followUp.value_or(std::string_view()); }
    std::int32_t GetCameraIndex() const { return _cameraIndex; }
    bool IsJointFollow() const { return _jointFollow != 0; }
    const std::vector<UiBehaviorRule>& GetBehaviorRules() const { return _rules; }
    // A trigger's state; false for a name the element's rules do not use.
    bool GetTrigger(const char* name) const;
    std::size_t GetTriggerCount() const { return _triggers.size(); }
    void EnableBehaviors(bool on) { _behaviorsEnabled = on ? 1 : 0; }
    void EnableCamera(bool on) { _cameraEnabled = on ? 1 : 0; }
    const CUiScript& GetUiScriptView() const { return _uiScript; }

protected:
    const UiAnimation* FindAnimation(std::uint32_t hash) const override;
    void OnAnimationStarted(std::uint32_t hash) override;

private:
    struct Trigger {
        std::uint32_t hash = 0;
        std::uint8_t state = 0;
        // The pad bit that sets it each update, -1 for none; repeat bits instead of trigger bits.
        std::int8_t padBit = -1;
        bool repeat = false;
    };
    struct FollowUp {
        std::uint32_t animation = 0;
        std::string_view next;
    };

    void CollectBehaviors(const char* screen);
    void RunBehaviors();
    void RunJointTransform(const UiBehaviorRule& rule);
    void FollowParentJoint();
    // The operand A or B of a test, as the value kind compares it.
    double TestOperand(const UiBehaviorRule& rule, float given);
    // A float operand of EvalValue.
    float EvalOperand(const UiBehaviorRule& rule, float given);

    CUiScript _uiScript;
    CUiSceneScript _sceneScript;
    std::vector<UiAnimation> _animations;
    std::vector<FollowUp> _followUps;
    std::vector<UiBehaviorRule> _rules;
    std::vector<Trigger> _triggers;
    CUiSceneScript::Record _record;
    std::uint32_t _parentJointHash = 0;
    // Pending: the next animation's name, empty for "hide when the animation ends".
    std::optional<std::string_view> _followUp;
    std::int32_t _cameraIndex = 0;
    std::uint32_t _finishedAnim = 0;
    std::uint8_t _animFinished = 0;
    std::uint8_t _behaviorsEnabled = 1;
    std::uint8_t _cameraEnabled = 1;
    std::uint8_t _jointFollow = 0;
    bool _hasPadTriggers = false;
    std::int32_t _oneShot = -1;
};
