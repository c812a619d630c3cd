#pragma once

#include "Game/Pawn/PawnChild.h"

#include <cstdint>

class CGameCom;
class TScoreImpl;

// Counts what the player achieves with a heroine into the game's statistics and records, while the
// heroine is player-controlled: each change of control throws the counting task away and, under
// player control, starts a fresh one. Named "PawnScore". Update thread.
class TScore : public TPawnChild {
public:
    TScore(CEvent* pawnHub, CGameCom* game);

    std::int32_t first() override { return Idle; }
    // Finishes the running counting task (if any) and starts a new one under player control.
    std::int32_t event(std::int32_t argument) override;

    bool IsPlayerControlled() const { return _playerControl != 0; }
    bool IsOverBerserk() const { return _overBerserk != 0; }
    CGameCom* GetGame() const { return _game; }

private:
    CGameCom* _game;
    std::uint8_t _playerControl = 0;
    std::uint8_t _overBerserk = 0;
};

// The counting task of a player-controlled heroine; its handlers and cut-window timers go with it.
class TScoreImpl : public CTask {
public:
    // One width, height or chest cut window: its elapsed time (written by its timer) and its cuts.
    struct CutWindow {
        float elapsed = 0.0f;
        std::int32_t count = 0;
    };
    static constexpr float kCutWindowSeconds = 0.083333336f;

    TScoreImpl(TScore* score, CEvent* pawnHub, CGameCom* game);
    ~TScoreImpl() override;
    // Starts the three cut-window timers, then idles.
    std::int32_t first() override;

    void BindRecordHandlers();
    void CountCoolHit();
    void OnDefeatEnemy();
    void OnCoolFinishAttack();
    void OnHitDamage();

private:
    void bindStatisticHandlers();
    void resetCool();
    void cut(CutWindow& window);

    CEventDeleter _event;
    TScore* _score;
    CGameCom* _game;
    CutWindow _width;
    CutWindow _height;
    CutWindow _chest;
    std::int32_t _coolActions = 0;
    std::uint8_t _stepped = 0;
    std::uint8_t _reloaded = 0;
    std::uint8_t _finalCoolHitPending = 0;
    std::uint8_t _finalCoolDone = 0;
};
