/*
 * Turns the events of a player-controlled pawn into statistics, records and cool counters in the
 * game context. TScore follows the control events and, through its posted event, replaces its
 * TScoreImpl child or leaves none under AI control. The child binds handlers for the pawn's events
 * and holds the short-lived state: the cut windows and the progress of the current cool. Cuts are
 * gathered per window and counted when its timer expires, while other events are counted as they
 * arrive.
 */
#include "Game/Pawn/Score.h"

#include "Common/NameHashConstants.h"
#include "Common/WorldFrameStep.h"
#include "Game/Character/AttackInfo.h"
#include "Game/Context/GameCom.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <string>

namespace {

// Statistics, records and cool counters by their index in the game context's tables.
enum Stat : std::int32_t {
    kCutArm = 0,
    kCutHead = 1,
    kCutHoriSmall = 2,
    kCutHoriLarge = 3,
    kCutVertSmall = 4,
    kCutVertLarge = 5,
    kCutAllSmall = 6,
    kCutAllLarge = 7,
    kExcHit = 10,
    kParry = 11,
    kJustAvoid = 12,
    kCoolFinish = 13,
    kRedAuraEnemyKill = 16,
};
enum Record : std::int32_t {
    kRecordKill = 0,
    kRecordCombo = 1,
    kRecordBerserk = 2,
    kRecordOverBerserk = 3,
    kRecordExstasy = 4,
    kRecordCoolCombo = 5,
    kRecordCollFinish = 7,
    kRecordParry = 8,
    kRecordJustAvoid = 10,
    kRecordCFEko = 16,
    kRecordCFVenn = 17,
    kRecordChangeChara = 18,
    kRecordBougaKill = 19,
};
enum Cool : std::int32_t {
    kCoolAttackHit = 0,
    kCoolAttackConect = 1,
    kCoolQuickReload = 2,
    kCoolAvoid = 3,
    kCoolFinishHit = 4,
};
constexpr std::int32_t kPracticeMode = 4;

// One expiry of a cut window's timer.
struct CloseCutWindow {
    // Points into the TScoreImpl that has the timer as its child task, so the timer must not
    // outlive that object.
    TScoreImpl::CutWindow* window;
    void (*close)(TScoreImpl::CutWindow&, CGameCom*);
    CGameCom* game;
    void operator()() const { close(*window, game); }
};

// Books one statistic for the whole window, not one per cut: 2 cuts count once as small, 3 or more
// once as large. An expiry without cuts books nothing, and the zeroed count lets the next cut open
// a new window.
template <std::int32_t Small, std::int32_t Large>
void closeCutWindow(TScoreImpl::CutWindow& window, CGameCom* game) {
    const std::int32_t cuts = window.count;
    window.count = 0;
    if (cuts > 0) {
        game->AddStatCount(cuts >= 3 ? Large : Small);
    }
}

} // namespace

TScore::TScore(CEvent* pawnHub, CGameCom* game) : TPawnChild(pawnHub, CStringHash("PawnScore")), _game(game) {
    // Builds the handler for one control state. The child is not replaced inside the handler but
    // in event(), which the zero-delay post triggers. A repeated start message also replaces the
    // child, so open cut windows and cool progress are lost.
    const auto control = [this](std::uint8_t on) {
        return [this, on](void*) {
            _playerControl = on;
            PostEventAfter(this, 0.0f, 0);
            return false;
        };
    };
    _event.Bind(CHashWrap("StartPlayerControl"), control(1));
    _event.Bind(CHashWrap("StartAIControl"), control(0));
    _event.Bind(CHashWrap("EndControl"), control(0));
    // The comma expression does the assignment and then returns false, as in the handlers further
    // down. The flag lives here and not in the child, so it survives a replacement.
    _event.Bind(NameHashConstants::StartOverBerserk, [this](void*) { return _overBerserk = 1, false; });
    _event.Bind(NameHashConstants::EndOverBerserk, [this](void*) { return _overBerserk = 0, false; });
}

std::int32_t TScore::event(std::int32_t) {
    // Without a child there is nothing to finish.
    if (Xellib::Task* running = firstChild()) {
        running->killTree();
    }
    // The old child is killed on a switch to AI control as well; only player control gets a new
    // one.
    if (_playerControl != 0) {
        appendChild(new TScoreImpl(this, _pawnHub, _game));
    }
    return Idle;
}

// The game context must not be null: binding the record handlers already reads its mode. Without a
// hub the handlers are bound but not attached to any pawn's events.
TScoreImpl::TScoreImpl(TScore* score, CEvent* pawnHub, CGameCom* game) : _score(score), _game(game) {
    if (pawnHub != nullptr) {
        pawnHub->AddChild(&_event);
    }
    bindStatisticHandlers();
    BindRecordHandlers();
}

TScoreImpl::~TScoreImpl() {
    // The handlers capture this, so none may remain bound once the object is gone.
    _event.RemoveAllHandlers();
}

std::int32_t TScoreImpl::first() {
    struct Window {
        CutWindow* window;
        void (*close)(CutWindow&, CGameCom*);
    };
    const Window windows[] = {{&_width, &closeCutWindow<kCutHoriSmall, kCutHoriLarge>},
                              {&_height, &closeCutWindow<kCutVertSmall, kCutVertLarge>},
                              {&_chest, &closeCutWindow<kCutAllSmall, kCutAllLarge>}};
    for (const Window& w : windows) {
        // The timer is given the address of the window's own elapsed counter, which is how cut()
        // can restart the interval by writing zero. It advances with the game timer's delta.
        auto* timer = TTimerEvent<CloseCutWindow>::Create(
            CloseCutWindow{w.window, w.close, _game}, kCutWindowSeconds, true, &w.window->elapsed, 0, false);
        timer->maxFires = 1;
        timer->timeSource = &GetGameTimerDeltaTime;
        appendChild(timer);
    }
    return Idle;
}

void TScoreImpl::resetCool() {
    // Starts at 1, so four UpdateAction events bring it to the 5 that CountCoolHit asks for.
    _coolActions = 1;
    _stepped = 0;
    _reloaded = 0;
    _finalCoolHitPending = 0;
    _finalCoolDone = 0;
}

void TScoreImpl::cut(CutWindow& window) {
    // The window's first cut starts it.
    if (window.count == 0) {
        window.elapsed = 0.0f;
    }
    ++window.count;
}

void TScoreImpl::bindStatisticHandlers() {
    const auto stat = [this](std::int32_t index) {
        return [this, index](void*) { return _game->AddStatCount(index), false; };
    };
    _event.Bind(CHashWrap("CompleteBreakNeck"), stat(kCutHead));
    _event.Bind(CHashWrap("CompleteBreakLArm"), stat(kCutArm));
    // Both arms share one statistic, so losing both counts twice.
    _event.Bind(CHashWrap("CompleteBreakRArm"), stat(kCutArm));
    _event.Bind(CHashWrap("CompleteBreakWidth"), [this](void*) { return cut(_width), false; });
    _event.Bind(CHashWrap("CompleteBreakHeight"), [this](void*) { return cut(_height), false; });
    _event.Bind(CHashWrap("CompleteBreakChest"), [this](void*) { return cut(_chest), false; });
    _event.Bind(NameHashConstants::HitAttack, [this](void* data) {
        // The sender must pass an AttackInfo, as the pointer is used unchecked. One hit can count
        // as both ecstasy and cool.
        const auto* hit = static_cast<const AttackInfo*>(data);
        if (hit->ecstasy != 0) {
            _game->AddStatCount(kExcHit);
        }
        if (hit->cool != 0) {
            CountCoolHit();
        }
        return false;
    });
    _event.Bind(CHashWrap("SuccessParry"), stat(kParry));
    _event.Bind(CHashWrap("SuccessJustAvoid"), stat(kJustAvoid));
    _event.Bind(NameHashConstants::StartCoolFinishAttack, stat(kCoolFinish));
    _event.Bind(CHashWrap("DefeatRedBlackEnemy"), [this](void* data) {
        _game->AddStatCount(kRedAuraEnemyKill);
        const auto* flag = static_cast<const CStringHash*>(data);
        // The kill is counted even without a flag name. UpdateKillAllRedBlack comes after the flag
        // is written, so it can take this kill into account.
        if (flag != nullptr && !flag->IsNone()) {
            _game->SetFlag(flag->GetString(), 1);
            _game->UpdateKillAllRedBlack();
        }
        return false;
    });
    // Resetting at both ends keeps a step or reload made before the cool from counting in it.
    _event.Bind(CHashWrap("StartCool"), [this](void*) { return resetCool(), false; });
    _event.Bind(CHashWrap("EndCool"), [this](void*) { return resetCool(), false; });
    _event.Bind(CHashWrap("OffReload"), [this](void*) { return _reloaded = 1, false; });
    _event.Bind(CHashWrap("OffStep"), [this](void*) { return _stepped = 1, false; });
    _event.Bind(NameHashConstants::UpdateAction, [this](void*) { return ++_coolActions, false; });
    // Used up by the next cool hit, unlike _finalCoolDone, which the record handler for the same
    // event sets and which stays until the next reset.
    _event.Bind(CHashWrap("StartFinalCool"), [this](void*) { return _finalCoolHitPending = 1, false; });
}

void TScoreImpl::BindRecordHandlers() {
    // The mode is read once, at construction. In practice mode the statistics above still count,
    // but no record is added and damage does not reset the no-damage count.
    if (_game->gameMode == kPracticeMode) {
        return;
    }
    const auto record = [this](std::int32_t kind) {
        return [this, kind](void*) { return _game->AddRecord(kind), false; };
    };
    _event.Bind(NameHashConstants::StartBerserk, record(kRecordBerserk));
    _event.Bind(NameHashConstants::StartOverBerserk, record(kRecordOverBerserk));
    _event.Bind(CHashWrap("OnEcstasy"), record(kRecordExstasy));
    _event.Bind(CHashWrap("SuccessParry"), record(kRecordParry));
    _event.Bind(CHashWrap("SuccessJustAvoid"), record(kRecordJustAvoid));
    _event.Bind(CHashWrap("DefeatEnemy"), [this](void*) { return OnDefeatEnemy(), false; });
    _event.Bind(NameHashConstants::StartCoolFinishAttack,
                [this](void*) { return OnCoolFinishAttack(), false; });
    _event.Bind(CHashWrap("StartFinalCool"), [this](void*) { return _finalCoolDone = 1, false; });
    _event.Bind(CHashWrap("ExcangeChara"), [this](void*) {
        // A character change is recorded only during a running combo.
        if (_game->GetComboNum() > 0) {
            _game->AddRecord(kRecordChangeChara);
        }
        return false;
    });
    _event.Bind(NameHashConstants::HitAttack, [this](void*) {
        const std::int32_t combo = _game->GetComboNum();
        // Integer division detects each multiple of 300, taking this hit as one more than the
        // reported combo: 299 gives 1 > 0 and records, 300 gives 1 > 1 and does not.
        if ((combo + 1) / 300 > combo / 300) {
            _game->AddRecord(kRecordCombo);
        }
        return false;
    });
    _event.Bind(NameHashConstants::HitDamage, [this](void*) { return OnHitDamage(), false; });
}

void TScoreImpl::CountCoolHit() {
    _game->AddCoolCount(kCoolAttackHit);
    // The action count is not used up, so each further cool hit counts here until the reset. The
    // flags below are cleared on use, so one reload or step counts for a single hit.
    if (_coolActions >= 5) {
        _game->AddCoolCount(kCoolAttackConect);
    }
    if (_reloaded != 0) {
        _reloaded = 0;
        _game->AddCoolCount(kCoolQuickReload);
    }
    if (_stepped != 0) {
        _stepped = 0;
        _game->AddCoolCount(kCoolAvoid);
    }
    if (_finalCoolHitPending != 0) {
        _finalCoolHitPending = 0;
        _game->AddCoolCount(kCoolFinishHit);
    }
}

void TScoreImpl::OnDefeatEnemy() {
    // The three checks are independent, so one defeat can add up to three records.
    if (_game->GetVar("RenzetuNum") > 0) {
        _game->AddRecord(kRecordKill);
    }
    if (_finalCoolDone != 0) {
        _game->AddRecord(kRecordCoolCombo);
    }
    if (_score->IsOverBerserk()) {
        _game->AddRecord(kRecordBougaKill);
    }
}

void TScoreImpl::OnCoolFinishAttack() {
    const CPlayerSlot& active = _game->GetFlag("UsePlayer1") != 0 ? _game->player1 : _game->player2;
    // Characters 0 and 1 have a record of their own; any other index adds only the common one
    // below.
    if (active.characterIndex == 0) {
        _game->AddRecord(kRecordCFEko);
    } else if (active.characterIndex == 1) {
        _game->AddRecord(kRecordCFVenn);
    }
    _game->AddRecord(kRecordCollFinish);
}

void TScoreImpl::OnHitDamage() {
    const char* rate = _game->GetFlag("UsePlayer1") != 0 ? "Player1HpRate" : "Player2HpRate";
    // Only the active player's rate is read, and a damage event at a full rate of 1.0 leaves the
    // count as it is.
    if (_game->GetVarFloat(rate) < 1.0f) {
        _game->SetVar("NoDamageClearCount", 0);
    }
}
