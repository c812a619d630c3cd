/*
 * Turns posted action orders into played actions. Handlers bound in the constructor post orders on
 * the hub or change state; each active update runs an immediate selection, advances the engine's
 * action manager, looks for the action's end and, if one is pending, runs an end selection. A
 * selection sends a visitor through the hub, and ApplyOrder makes the winner _currentOrder, whose
 * priority is the one later orders are measured against. The start of an action also leads to
 * OnUpdateAction, which scales timing windows directly in the action's record and undoes the
 * previous scaling.
 */
#include "Game/Character/ActionManagerComponent.h"

#include "Game/Character/AttackInfo.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/WeaponGroupe.h"
#include "Xellib/Source/Resource/SelecterScript.h"
#include "Xellib/Source/Resource/StringListMap.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using XelEngine::sEvent;
using XelEngine::Component::Action::ActRecord;

// The two keys orders are posted under. Posting, selecting and purging must use the same pair, or
// an order is never found.
const CHashWrap kSelectImmediate("SelectImmediateAction");
const CHashWrap kSelectEnd("SelectEndAction");

const CSelecterScript* g_selecterScript = nullptr;

void resetSelecterScript() {
    g_selecterScript = nullptr;
}
const Xellib::SingletonResetRegistration g_resetActionManagerComponent(&resetSelecterScript);

// Ground and air columns of the priority set: move cancel, step, step run, parry run, attack cancel.
constexpr std::int32_t kGroundPriorities[] = {3, 8, 9, 18, 7};
// Both columns are indexed by the Priority enum, so their order must match it: a step is 8 on the
// ground and 21 in the air.
constexpr std::int32_t kAirPriorities[] = {14, 21, 22, 24, 20};

// A "TrigerEvent" stands for the event its "event" parameter names.
std::string effectiveName(const sEvent& event) {
    return event.name == "TrigerEvent" ? event.getString("event") : event.name;
}

// Widens or narrows [start, end] around its centre; a start below frame 0 is clamped, the end is not.
void scaleWindow(float& start, float& end, float scale) {
    // The old start is kept because the end is computed from it after start has been overwritten.
    // With scale 2, frames 10 to 20 become 5 to 25, while 2 to 10 would start at -2 and so become
    // 0 to 14.
    const float oldStart = start;
    const float half = (end - start) / 2.0f;
    start = std::max(oldStart + half - half * scale, 0.0f);
    end = oldStart + half + half * scale;
}

// Scales windows that are split over two marker events, using the start frame of each marker as
// one edge. Markers are matched in list order and both are forgotten after a match, so several
// windows in one timeline are scaled separately. A repeated start marker replaces the one still
// waiting, and a marker without a partner stays unchanged.
void scalePairs(std::vector<sEvent>& events, const char* startName, const char* endName, float scale) {
    sEvent* pendingStart = nullptr;
    sEvent* pendingEnd = nullptr;
    for (sEvent& event : events) {
        const std::string name = effectiveName(event);
        if (name == startName) {
            pendingStart = &event;
        } else if (name == endName) {
            pendingEnd = &event;
        }
        if (pendingStart != nullptr && pendingEnd != nullptr) {
            scaleWindow(pendingStart->startFrame, pendingEnd->startFrame, scale);
            pendingStart = nullptr;
            pendingEnd = nullptr;
        }
    }
}

} // namespace

const CSelecterScript* GetActionSelecterScript() {
    return g_selecterScript;
}

// A component hands the script to its selecter in its constructor, so the script has to be set
// before the characters are built.
void SetActionSelecterScript(const CSelecterScript* script) {
    g_selecterScript = script;
}

CActionManagerComponent::CActionManagerComponent(IEvent* owner, const CStringHash& name,
                                                 const CActionManagerSetting& setting)
    : CEventComponent(owner, name), _setting(setting) {
    // Fills the priority set to agree with the initial _grounded; until then its entries are 0.
    loadPriorityColumn(true);
    _selecter.Setup(GetActionSelecterScript());
    bindSelecterParameters();
    _pawnSpeedTable.Bind(this);
    bindOrderEvents();
    bindMovementOrders();
    bindStateEvents();
    bindReactionOrders();
    addActionChangeListener(&CActionManagerComponent::onActionStarted, this);
}

CActionManagerComponent::~CActionManagerComponent() {
    removeActionChangeListener(&CActionManagerComponent::onActionStarted, this);
    // The scaling was written into the record itself, so the original frames must go back before
    // the saved copy is lost.
    restoreAdjustedRecord();
}

void CActionManagerComponent::restoreAdjustedRecord() {
    if (_adjustedRecord == nullptr) {
        return;
    }
    // Frames are matched to events by index, so the record's event list must keep its order while
    // it is adjusted. Clearing the pointer afterwards makes a second call do nothing.
    for (std::size_t i = 0; i < _adjustedRecord->events.size() && i < _savedFrames.size(); ++i) {
        _adjustedRecord->events[i].startFrame = _savedFrames[i].first;
        _adjustedRecord->events[i].endFrame = _savedFrames[i].second;
    }
    _adjustedRecord = nullptr;
}

void CActionManagerComponent::registerClassNames() {
    ActManager::registerClassNames();
    registerClassName("CActionManagerComponent");
}

// Wraps a handler so that it receives this component as its first argument; the handler's result
// is passed on to the hub unchanged.
template <typename F> void CActionManagerComponent::bind(const char* name, F handler) {
    Bind(name, [this, handler](void* data) { return handler(this, data); });
}

void CActionManagerComponent::send(const CHashWrap& name, void* data) {
    // An order's optional events may be none, so callers can pass them here without a test of
    // their own.
    if (!name.IsNone()) {
        Hub()->Send(name, data);
    }
}

void CActionManagerComponent::bindSelecterParameters() {
    const std::pair<const char*, std::pair<const char*, const char*>> rows[] = {
        {"StartGround", {"Location", "Ground"}}, {"StartAir", {"Location", "Air"}},
        {"OnAirJump", {"Location", "AirJump"}},  {"StartHigh", {"Tension", "High"}},
        {"StartBerserk", {"Tension", "High"}},   {"StartOverBerserk", {"Tension", "Berserk"}},
        {"StartMainWeapon", {"Weapon", "Main"}}, {"StartSubWeapon", {"Weapon", "Sub"}}};
    for (const auto& [event, setting] : rows) {
        // The hashes are built once and captured by value, since the table is gone when the event
        // arrives.
        const CHashWrap parameter(setting.first);
        const CHashWrap value(setting.second);
        bind(event, [parameter, value](CActionManagerComponent* self, void*) {
            self->SetSelecterParam(parameter, value);
            return false;
        });
    }
}

void CActionManagerComponent::bindOrderEvents() {
    bind("StartGround", [](CActionManagerComponent* self, void*) {
        self->loadPriorityColumn(true);
        return false;
    });
    bind("StartAir", [](CActionManagerComponent* self, void*) {
        self->loadPriorityColumn(false);
        return false;
    });
    bind("StartAIAction", [](CActionManagerComponent* self, void* data) {
        CActionOrder order;
        order.SetAction(0, CStringHash(static_cast<const char*>(data)));
        // 26 lies above both priority columns, whose highest entry is 24, and selectNow runs the
        // selection within this event instead of at the next update.
        order.priority = 26;
        order.runningPriority = 26;
        order.selectNow = true;
        self->OrderImmediate(order);
        return false;
    });
    // The cancel events only lower the bar: they note a priority and a pending end selection, and
    // update does the selecting later.
    bind("CancelMove", [](CActionManagerComponent* self, void*) {
        self->requestEndSelection(kMoveCancel);
        return false;
    });
    bind("CancelStep", [](CActionManagerComponent* self, void*) {
        self->requestEndSelection(kStep);
        return false;
    });
    bind("CancelAttack", [](CActionManagerComponent* self, void*) {
        self->requestEndSelection(kAttackCancel);
        return false;
    });
    bind("ClearActionPriority", [](CActionManagerComponent* self, void*) {
        // The action plays on, but its order now holds priority 0, so weaker orders can compete
        // with it.
        self->_currentOrder.priority = 0;
        return false;
    });
}

// The component's own state events, bound after the movement family's.
void CActionManagerComponent::bindStateEvents() {
    bind("OrderImmediateAction", [](CActionManagerComponent* self, void* data) {
        self->OrderImmediate(*static_cast<const CActionOrder*>(data));
        return false;
    });
    bind("OrderEndAction", [](CActionManagerComponent* self, void* data) {
        // Only posted: the order waits until an action ends or a cancel asks for an end selection.
        self->PostOrder(kSelectEnd, *static_cast<const CActionOrder*>(data));
        return false;
    });
    const std::pair<const char*, Window CActionManagerComponent::*> windows[] = {
        {"SetParryFrameScale", &CActionManagerComponent::_parryWindow},
        {"SetCoolFrameScale", &CActionManagerComponent::_coolWindow},
        {"SetJustAvoidFrameScale", &CActionManagerComponent::_justAvoidWindow}};
    for (const auto& [event, window] : windows) {
        bind(event, [member = window](CActionManagerComponent* self, void* data) {
            const float scale = *static_cast<const float*>(data);
            // A scale of exactly 1 switches the window off, so OnUpdateAction need not touch the
            // record. The new scale takes effect at the next action start, not on the timeline
            // already running.
            self->*member = {scale, std::fabs(scale - 1.0f) > std::numeric_limits<float>::min()};
            return false;
        });
    }
    // The first flag picks the asleep switch over the enabled one, the second is the value
    // written. Selection needs enabled and not asleep, so "AwakeAutoAction" does not undo
    // "DisableAutoAction".
    const std::pair<const char*, std::pair<bool, bool>> autoSwitches[] = {
        {"EnableAutoAction", {false, true}},
        {"DisableAutoAction", {false, false}},
        {"SleepAutoAction", {true, true}},
        {"AwakeAutoAction", {true, false}}};
    for (const auto& [event, change] : autoSwitches) {
        const bool asleepFlag = change.first;
        const bool value = change.second;
        bind(event, [asleepFlag, value](CActionManagerComponent* self, void*) {
            (asleepFlag ? self->_autoActionAsleep : self->_autoActionEnabled) = value;
            self->updateSelectionActive();
            return false;
        });
    }
    bind("UpdateWeaponSharpness", [](CActionManagerComponent* self, void* data) {
        const auto* weapon = static_cast<const WeaponEntry*>(data);
        self->setVariableFloat(weapon->isMain != 0 ? "main_blood" : "sub_blood", weapon->Degradation());
        return false;
    });
    const std::pair<const char*, const char*> transforms[] = {
        {"StartHigh", "None"}, {"StartBerserk", "Berserk"}, {"StartOverBerserk", "OverBerserk"}};
    for (const auto& [event, value] : transforms) {
        // The captured pointer outlives the table because it points to a string literal.
        const char* text = value;
        bind(event, [text](CActionManagerComponent* self, void*) {
            self->setVariableString("transform", text);
            return false;
        });
    }
    const std::pair<const char*, std::pair<const char*, std::int32_t>> switches[] = {
        {"StartPowerUpSubWeapon", {"strong_weapon", 1}},
        {"EndPowerUpSubWeapon", {"strong_weapon", 0}},
        {"StartCool", {"cool", 1}},
        {"EndCool", {"cool", 0}}};
    for (const auto& [event, setting] : switches) {
        const char* variable = setting.first;
        const std::int32_t value = setting.second;
        bind(event, [variable, value](CActionManagerComponent* self, void*) {
            self->setVariableInt(variable, value);
            return false;
        });
    }
    // Puts the variables written by the other handlers here back to neutral, so that nothing from
    // an earlier state carries over.
    bind("StartPawn", [](CActionManagerComponent* self, void*) {
        self->setVariableFloat("main_blood", 0.0f);
        self->setVariableFloat("sub_blood", 0.0f);
        self->setVariableString("transform", "None");
        self->setVariableBool("strong_weapon", false);
        self->setVariableString("weapon_name", "");
        self->setVariableBool("cool", false);
        return true;
    });
    bind("SetWeaponName", [](CActionManagerComponent* self, void* data) {
        self->setVariableString("weapon_name", static_cast<const char*>(data));
        return false;
    });
    bind("LockAction", [](CActionManagerComponent* self, void*) {
        // Keeps a finished motion from asking for an end selection. The flag belongs to the
        // current order, so it goes when the next one is applied; cancel events still work.
        self->_currentOrder.noEnd = true;
        return false;
    });
    bind("BreakHeart", [](CActionManagerComponent*, void*) {
        // A broken heart is worth one more of item 6, except in practice.
        constexpr std::int32_t kHeartItem = 6;
        constexpr std::int32_t kPracticeMode = 4;
        CGameCom* game = CGameCom::GetGlobal();
        if (game != nullptr && game->gameMode != kPracticeMode) {
            game->SetItemNum(kHeartItem, game->GetItemNum(kHeartItem) + 1);
        }
        return false;
    });
    bind("StartHitStop", [](CActionManagerComponent* self, void* data) {
        const auto* request = static_cast<const HitStopRequest*>(data);
        // A stop of no time is ignored.
        if (request != nullptr && request->time > 0.0f) {
            // Only arms the stop; runHitStop sends the speed change after the engine's next
            // update. A request during a running stop starts its time again from 0.
            self->_hitStop.elapsed = 0.0f;
            self->_hitStop.active = true;
            self->_hitStop.startPending = true;
            self->_hitStop.duration = request->time;
            self->_hitStop.rate = request->speed;
        }
        return false;
    });
    bind("EnableRandomAction", [](CActionManagerComponent* self, void*) {
        self->_selecter.SetRandomPick(true);
        return false;
    });
}

CEventHandle* CActionManagerComponent::PostOrder(const CHashWrap& selectionEvent, const CActionOrder& order) {
    // The leading colons pick the free function; without them this method would call itself.
    return ::PostOrder(this, selectionEvent, order);
}

void CActionManagerComponent::OrderImmediate(const CActionOrder& order) {
    PostOrder(kSelectImmediate, order);
    // SelectOrder does not look at _selectionActive, so an order with selectNow can play even
    // while automatic selection is off.
    if (order.selectNow) {
        SelectOrder(kSelectImmediate);
    }
}

void CActionManagerComponent::OrderComboAction(const CStringHash& action) {
    CActionOrder order;
    order.SetAction(0, action);
    // The same values as the attack cancel entries. "CancelAttack" lowers the current order to
    // this level, which lets the combo's end order compete.
    order.priority = _grounded ? 7 : 20;
    order.runningPriority = order.priority;
    PostOrder(kSelectImmediate, order);
    PostOrder(kSelectEnd, order);
}

namespace {

// The action a slot plays: its name or the selecter's alias for it (the first, or a random one).
std::string slotActionName(const CSelecter& selecter, const CActionOrder& order,
                           const CActionOrder::Slot& entry, bool random) {
    // The slot's own name is the fallback when the order does not ask for aliases, there is no
    // selection, or the alias list is missing or empty.
    const char* name = entry.action.GetString();
    const StringListTable* selection = selecter.GetSelection();
    if (order.resolveThroughSelecter && selection != nullptr) {
        const auto aliases = selection->find(entry.action);
        if (aliases != selection->end() && !aliases->second.empty()) {
            name = random ? StringListMap::GetRandom(*selection, entry.action) : aliases->second.front();
        }
    }
    return name;
}

// The best order whose action the character has; the others are passed over (plain ones dropped as
// usual). The test names what it turned down.
class PlayableOrderVisitor : public CSelectNextOrderVisitor {
public:
    using Test = std::function<bool(const CActionOrder&, std::vector<std::string>& lacking)>;
    PlayableOrderVisitor(const CActionOrder& current, Test playable)
        : CSelectNextOrderVisitor(current), _playable(std::move(playable)) {}
    bool visit(const CActionOrder& order) override {
        // Orders below the best priority cannot win, so they are not tested and do not show up in
        // lacking. A rejected order goes to the plain base visit, which handles it without making
        // it a candidate.
        if (order.priority >= best->priority && !_playable(order, lacking)) {
            return COrderVisitor::visit(order);
        }
        return CSelectNextOrderVisitor::visit(order);
    }
    std::vector<std::string> lacking;

private:
    Test _playable;
};

} // namespace

bool CActionManagerComponent::SelectOrder(const CHashWrap& selectionEvent) {
    // An order for an action this character lacks would become current while her old action plays on,
    // holding its running priority (and its start event's state) with no end to release them.
    PlayableOrderVisitor visitor(_currentOrder,
                                 [this](const CActionOrder& order, std::vector<std::string>& lacking) {
                                     const CActionOrder::Slot& first = order.slots[0];
                                     // A first slot without an action counts as playable: such an
                                     // order changes state and sends events but starts nothing in
                                     // slot 0.
                                     if (first.action.IsNone()) {
                                         return true;
                                     }
                                     std::string name = slotActionName(_selecter, order, first, false);
                                     if (hasAction(name)) {
                                         return true;
                                     }
                                     lacking.push_back(std::move(name));
                                     return false;
                                 });
    Hub()->Send(selectionEvent, &visitor);
    for (const std::string& name : visitor.lacking) {
        playAction(name.c_str()); // reports the unknown name and changes nothing
    }
    if (!visitor.found) {
        return false;
    }
    // Applying sends events, which may let the hub drop the winner's handle.
    const CActionOrder winner = *visitor.best;
    ApplyOrder(winner);
    return true;
}

// The order of steps matters to the handlers. The old order's pre-switch event goes out while it
// is still current, the new start event precedes its action, and the old off event comes after
// both. The old order is copied because the assignment overwrites it. The end flags are cleared
// last, so an end request raised by a handler during the switch does not hit the new order.
void CActionManagerComponent::ApplyOrder(const CActionOrder& order) {
    send(_currentOrder.preSwitchEvent);
    const CActionOrder old = _currentOrder;
    _currentOrder = order;
    send(_currentOrder.startEvent);
    playSlot(0);
    PurgeOrders();
    send(old.offEvent);
    _motionEndHandled = false;
    _endSelectionPending = false;
}

// Sends a plain visitor that picks nothing; being visited is enough to drop an order without the
// keep flag. The current order is not affected.
void CActionManagerComponent::PurgeOrders() {
    COrderVisitor visitor;
    Hub()->Send(kSelectImmediate, &visitor);
    Hub()->Send(kSelectEnd, &visitor);
}

void CActionManagerComponent::playSlot(std::size_t slot) {
    const CActionOrder::Slot& entry = _currentOrder.slots[slot];
    if (entry.action.IsNone()) {
        return;
    }
    // Copied: the alias lives in the selecter document, but the slot goes if a handler replaces the order.
    const std::string action = slotActionName(_selecter, _currentOrder, entry, _selecter.IsRandomPick());
    auto* parameter = static_cast<const XelEngine::Component::MotionParam*>(entry.playParameter);
    playAction(action.c_str(), parameter);
    // An order wins with its priority but is then defended with its running priority. A slot
    // without an action returns above and leaves the priority as it was.
    _currentOrder.priority = _currentOrder.runningPriority;
}

void CActionManagerComponent::update(float step) {
    // With selection off, the engine and the hit stop still advance, but no order is picked, no
    // frame is reported and no action end is noticed.
    if (!_selectionActive) {
        runHitStop(step);
        return;
    }
    SelectOrder(kSelectImmediate);
    // Taken after the selection and before the engine's update, so detectActionEnd does not
    // mistake a change made by this selection for one the engine made.
    _frameStartAction = CHashWrap(Xellib::hashName(getCurrentActionName().c_str()));
    runHitStop(step);
    float frames = state().actionTime;
    send("UpdateActionFrame", &frames);
    detectActionEnd();
    if (_endSelectionPending) {
        // The noted priority replaces the running one, for example 8 after "CancelStep" on the
        // ground, so that orders of that level can compete. If none wins, the request stays
        // pending and is tried again next update, because only ApplyOrder clears it.
        _currentOrder.priority = _endPriority;
        SelectOrder(kSelectEnd);
    }
}

void CActionManagerComponent::runHitStop(float step) {
    ActManager::update(step);
    // The speed entry is sent after the engine's update, so the update that picks up a new stop
    // still runs at the old speed.
    if (_hitStop.active && _hitStop.startPending) {
        _hitStop.startPending = false;
        PawnSpeedEntry entry{_hitStop.key, _hitStop.rate};
        send("AddPawnSpeed", &entry);
    }
    // Display frames: a slowed or paused world does not stretch the stop.
    _hitStop.elapsed += GetTimerDeltaTime();
    // With a duration of 3 and a delta of 1, the stop ends in the third update, as the one that
    // starts it counts too.
    if (_hitStop.active && !_hitStop.startPending && _hitStop.elapsed >= _hitStop.duration) {
        endHitStop();
    }
}

void CActionManagerComponent::endHitStop() {
    _hitStop.active = false;
    // The key must be the one sent with "AddPawnSpeed", or the slowdown would stay. The receiver
    // gets a copy, so it cannot change the stored key.
    CHashWrap key = _hitStop.key;
    send("RemovePawnSpeed", &key);
}

void CActionManagerComponent::detectActionEnd() {
    if (isMotionFinished()) {
        // The finished event is sent once per order. A second slot then plays and delays the end;
        // when that motion finishes too, the flag is already set and control falls through to the
        // end request.
        if (!_motionEndHandled) {
            _motionEndHandled = true;
            send(_currentOrder.motionFinishedEvent);
            if (!_currentOrder.slots[1].action.IsNone()) {
                playSlot(1);
                return;
            }
        }
        if (!_currentOrder.noEnd) {
            // Priority 0 opens the end selection to weak orders, in contrast to a cancel, which
            // uses its column entry.
            _endPriority = 0;
            _endSelectionPending = true;
        }
    } else if (CHashWrap(Xellib::hashName(getCurrentActionName().c_str())) != _frameStartAction) {
        // The action manager moved on by itself: the order is over, once.
        send(_currentOrder.offEvent);
        // Emptied so that ApplyOrder does not send them again when the next order takes over.
        _currentOrder.offEvent = CHashWrap();
        _currentOrder.preSwitchEvent = CHashWrap();
    }
}

void CActionManagerComponent::loadPriorityColumn(bool grounded) {
    _grounded = grounded;
    const std::int32_t* column = grounded ? kGroundPriorities : kAirPriorities;
    // Copies kPriorityCount entries, so a new enum value needs a new entry in both columns.
    std::copy(column, column + kPriorityCount, _priorities.begin());
}

void CActionManagerComponent::requestEndSelection(Priority entry) {
    // The value is read now: a change between ground and air before the selection does not alter
    // it. With several requests in one update, the last one counts.
    _endPriority = _priorities[entry];
    _endSelectionPending = true;
}

void CActionManagerComponent::SetSelecterParam(const CHashWrap& parameter, const CHashWrap& value) {
    _selecter.SetParam(parameter, value);
    // Only the tension purges posted orders; a change of location or weapon leaves them waiting.
    // The current order plays on either way.
    if (parameter == CHashWrap("Tension")) {
        // Orders built for the old tension no longer fit.
        PurgeOrders();
    }
}

void CActionManagerComponent::onActionStarted(void* self, const std::string&, const std::string&,
                                              const ActRecord* record) {
    // The listener takes a plain function, so the component comes back as the pointer given at
    // registration. The const is dropped because scaling writes into the record.
    static_cast<CActionManagerComponent*>(self)->OnUpdateAction(const_cast<ActRecord*>(record));
}

void CActionManagerComponent::OnUpdateAction(ActRecord* record) {
    // Scales never accumulate: the last adjusted timeline gets its own frames back first.
    restoreAdjustedRecord();
    if (record != nullptr && (_parryWindow.enabled || _coolWindow.enabled || _justAvoidWindow.enabled)) {
        _adjustedRecord = record;
        _savedFrames.clear();
        // The frames of every event are saved, not just the scaled ones, so that the indices line
        // up when they are restored.
        for (const sEvent& event : record->events) {
            _savedFrames.emplace_back(event.startFrame, event.endFrame);
        }
        adjustWindows(*record);
    }
    // Sent after the scaling, so receivers see the adjusted frames. The record may be null, and
    // the event is sent all the same.
    UpdateActionBlock block{record, getMotionLength()};
    send("UpdateAction", &block);
    // A new action ends a running hit stop. One that is still pending is kept, so a stop requested
    // just before the action changes still takes place.
    if (_hitStop.active && !_hitStop.startPending) {
        endHitStop();
    }
}

void CActionManagerComponent::adjustWindows(ActRecord& record) {
    if (_parryWindow.enabled) {
        scalePairs(record.events, "StartParry", "EndParry", _parryWindow.scale);
    }
    if (_coolWindow.enabled) {
        for (sEvent& event : record.events) {
            // A "Cool" event holds its whole window in its own start and end frames, so no pairing
            // is needed. The event's own name is compared here, so one wrapped in a "TrigerEvent"
            // is not scaled.
            if (event.name == "Cool") {
                scaleWindow(event.startFrame, event.endFrame, _coolWindow.scale);
            }
        }
    }
    if (_justAvoidWindow.enabled) {
        scalePairs(record.events, "StartJustAvoid", "EndJustAvoid", _justAvoidWindow.scale);
    }
}

void CActionManagerComponent::ShowComboTiming(CGameCom& game, const ActRecord& record, float totalFrames) {
    std::vector<const sEvent*> cool;
    for (const sEvent& event : record.events) {
        if (event.name == "Cool") {
            cool.push_back(&event);
            // Two windows are all the bar takes, so later ones are ignored.
            if (cool.size() == 2) {
                break;
            }
        }
    }
    if (cool.empty()) {
        game.SetFlag("EnableComboTiming", 0);
        return;
    }
    // With a single window the second is passed as 0 to 0.
    const float start1 = cool.size() == 2 ? cool[1]->startFrame : 0.0f;
    const float end1 = cool.size() == 2 ? cool[1]->endFrame : 0.0f;
    game.StartComboTimingUi(totalFrames, cool[0]->startFrame, cool[0]->endFrame, start1, end1);
}
