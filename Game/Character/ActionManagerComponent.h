#pragma once

#include "Game/Character/ActionOrder.h"
#include "Game/Character/EventComponent.h"
#include "Game/Character/PawnSpeedTable.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Xellib/Source/Resource/Selecter.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CEventHandle;
class CParkourActionComponent;
class CGameCom;
class CSelecterScript;

// The action data of a character: its action, combo and adjust packages and whether its weapons reload.
struct CActionManagerSetting {
    const void* actionPackage = nullptr;
    const void* comboPackage = nullptr;
    const void* adjustPackage = nullptr;
    std::uint8_t mainWeaponCanReload = 1;
    std::uint8_t subWeaponCanReload = 1;
    // The packages' sizes in bytes; every read of a package stays inside its size.
    std::uint64_t actionPackageSize = 0;
    std::uint64_t comboPackageSize = 0;
    std::uint64_t adjustPackageSize = 0;
};

// The argument of "UpdateAction": the started action's timeline record and its length in frames.
struct UpdateActionBlock {
    XelEngine::Component::Action::ActRecord* record = nullptr;
    float length = 0.0f;
};

// The global action selecter script every character selects its action aliases from; null until the
// game's action data installs it. Update thread.
const CSelecterScript* GetActionSelecterScript();
void SetActionSelecterScript(const CSelecterScript* script);

// The one place a character's wishes become actions: events on the character's hub post action orders,
// and once a frame the best order plays through the engine's action manager, whose progress is reported
// back to the hub. Threads: Update thread (its update and the synchronous event sends).
class CActionManagerComponent : public CEventComponent<XelEngine::Component::Action::ActManager> {
public:
    using ActManager = XelEngine::Component::Action::ActManager;
    using ActRecord = XelEngine::Component::Action::ActRecord;

    // Joins the owner's event object, takes the global selecter script's defaults and binds its
    // handlers; the action-start callback is registered with the action manager.
    CActionManagerComponent(IEvent* owner, const CStringHash& name, const CActionManagerSetting& setting);
    ~CActionManagerComponent() override;

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override { return "CActionManagerComponent"; }

    // Posts a copy under "SelectImmediateAction" or "SelectEndAction"; the handle removes it early.
    CEventHandle* PostOrder(const CHashWrap& selectionEvent, const CActionOrder& order);
    void OrderImmediate(const CActionOrder& order);
    // The combo's next action: 7 on the ground, 20 in the air, posted immediate and for the end.
    void OrderComboAction(const CStringHash& action);
    // One selection pass; true when an order was applied.
    bool SelectOrder(const CHashWrap& selectionEvent);
    void ApplyOrder(const CActionOrder& order);
    // Drops every posted order without the keep flag.
    void PurgeOrders();

    void SetSelecterParam(const CHashWrap& parameter, const CHashWrap& value);
    // The action-start callback: restores the last adjusted timeline, scales the enabled windows of
    // the new one and reports it with "UpdateAction".
    void OnUpdateAction(ActRecord* record);
    // The combo-timing bar from the first two "Cool" events of a timeline.
    static void ShowComboTiming(CGameCom& game, const ActRecord& record, float totalFrames);

    // Locomotion: the move class of a stick and the orders of moving, stepping, dashing, jumping,
    // landing, reloading and switching weapons.
    void ClassifyMove(std::int32_t direction, float stickLength);
    void RefreshLoopOrder(std::int32_t priority);
    void PostMoveTransition(std::int32_t previousClass);
    void PostNeutral(std::int32_t priority);
    void PostStep();
    void PostDash();
    void PostDashEnd();
    void PostJump();
    void PostLanding();
    void PostReload();
    void SwitchWeapon(bool main);
    // While on, five seconds of standing in "Neutral" start the idle fidget.
    void SetIdling(bool on);
    bool HasIdleTimer() const { return _idleTimer != nullptr; }
    // The parkour probe under this component, replaced by each create; null when none.
    void CreateParkourProbe();
    void DestroyParkourProbe();
    CParkourActionComponent* GetParkourProbe() const { return _parkour; }
    // The idle timer's expiry.
    void OnIdleTimer();
    const CStringHash& GetLandingAction() const { return _landingAction; }
    std::int32_t GetMoveClass() const { return _moveClass; }

    // Fighting and being hit: a broken neck or arm clears its intact flag and, while another of the three
    // is intact and the character stands, posts its cut reaction; a cut reaction of 32 that stays.
    void PostPartBreak(bool& intact, const CStringHash& reaction);
    void PostCut(const CStringHash& reaction);
    // The next "HitResult" reports the part's completed break ("CompleteBreak" + part) to the attacker.
    void ArmBreakReport(const CStringHash& part);
    // A berserk transformation: posted every 0.1 s while grounded until its stop event; nothing while
    // one is pending.
    struct TransformRow {
        const char* action;
        const char* startEvent;
        const char* offEvent;
        const char* stopEvent;
    };
    void StartTransform(const TransformRow& row);
    // The transform timer's tick: the pending transformation is ordered while grounded.
    void OnTransformTimer();
    bool IsTransformPending() const { return _transformTimer != nullptr; }
    bool IsDead() const { return _dead; }

    const CActionOrder& GetCurrentOrder() const { return _currentOrder; }
    const CActionManagerSetting& GetSetting() const { return _setting; }
    const CSelecter& GetSelecter() const { return _selecter; }
    bool IsSelectionActive() const { return _selectionActive; }
    bool IsGrounded() const { return _grounded; }
    bool IsHitStopActive() const { return _hitStop.active; }

private:
    struct Window {
        float scale = 1.0f;
        bool enabled = false;
    };
    struct HitStop {
        CHashWrap key{"HitStop"};
        float rate = 1.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
        bool active = false;
        bool startPending = false;
    };
    // Priority set entries (ground or air column).
    enum Priority { kMoveCancel, kStep, kStepRun, kParryRun, kAttackCancel, kPriorityCount };

    static void onActionStarted(void* self, const std::string& oldName, const std::string& newName,
                                const ActRecord* record);
    template <typename F> void bind(const char* name, F handler);
    void bindSelecterParameters();
    void bindOrderEvents();
    void bindStateEvents();
    void bindReactionOrders();
    void bindBreakReactions();
    // Posts the order built from the default one under "SelectImmediateAction".
    void postReaction(const char* action, std::int32_t priority, std::int32_t runningPriority,
                      const char* startEvent = nullptr, const char* offEvent = nullptr);
    void postDeathLoop();
    void bindMovementOrders();
    // Posts immediate, then with keep for the end selection; the end handle is returned.
    CEventHandle* postLooping(CActionOrder order);
    void removeEndOrder(CEventHandle*& handle);
    void destroyIdleTimer();
    void send(const CHashWrap& name, void* data = nullptr);
    void playSlot(std::size_t slot);
    void runHitStop(float step);
    void endHitStop();
    void detectActionEnd();
    void loadPriorityColumn(bool grounded);
    void requestEndSelection(Priority entry);
    void updateSelectionActive() { _selectionActive = _autoActionEnabled && !_autoActionAsleep; }
    void adjustWindows(ActRecord& record);
    void restoreAdjustedRecord();

    // Timing windows: the record last adjusted and its frames before the adjustment.
    ActRecord* _adjustedRecord = nullptr;
    std::vector<std::pair<float, float>> _savedFrames;
    Window _parryWindow;
    Window _coolWindow;
    Window _justAvoidWindow;
    CSelecter _selecter;
    CActionOrder _currentOrder;
    CActionManagerSetting _setting;
    CStringHash _landingAction{"Jamp_out"};
    CPawnSpeedTable _pawnSpeedTable;
    CHashWrap _frameStartAction;
    std::int32_t _endPriority = 0;
    std::array<std::int32_t, kPriorityCount> _priorities{};
    bool _grounded = true;
    bool _motionEndHandled = false;
    bool _endSelectionPending = false;
    bool _selectionActive = true;
    bool _autoActionEnabled = true;
    bool _autoActionAsleep = false;
    HitStop _hitStop;
    // Locomotion state.
    CEventHandle* _loopOrder = nullptr;
    CEventHandle* _dashOrder = nullptr;
    std::array<std::int32_t, 5> _moveClassHistory{};
    std::size_t _moveClassIndex = 0;
    std::int32_t _moveClass = 0;
    std::int32_t _moveDirection = 0;
    bool _jumpActive = false;
    bool _stepActive = false;
    bool _airJumpAvailable = false;
    bool _airStepAvailable = false;
    bool _airReloadAvailable = false;
    bool _lockon = false;
    bool _inCombo = false;
    bool _moveAnimEnabled = true;
    bool _autoLanding = true;
    bool _dead = false;
    bool _deathOnLanding = false;
    bool _mainWeaponSelected = true;
    // Reaction state.
    bool _neckIntact = true;
    bool _leftArmIntact = true;
    bool _rightArmIntact = true;
    bool _ecstasyReady = false;
    bool _invincible = false;
    bool _superArmor = false;
    bool _parry = false;
    bool _justAvoid = false;
    CEventHandle* _deathLoopOrder = nullptr;
    CActionOrder _transformOrder;
    XelEngine::Component::ComponentBase* _transformTimer = nullptr;
    CEvent _idleEvent;
    XelEngine::Component::ComponentBase* _idleTimer = nullptr;
    CParkourActionComponent* _parkour = nullptr;
};
