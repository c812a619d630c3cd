#pragma once

#include "Game/Pawn/PawnChild.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>

class TPawn;
class TCoolState;

// Judges every input and every action change of a character and keeps its cool-combo status (0 no
// chain, 1 cool, 2 broken); while the chain is cool a TCoolState runs as its child.
// Threads: Update thread.
class TCool : public TPawnChild {
public:
    TCool(CEvent* pawnHub, const CStringHash& name, const CCoolSetting& setting);

    std::int32_t first() override { return Running; }
    // Starts or ends the cool state when the status changed since the last update.
    std::int32_t update() override;

    std::int32_t GetStatus() const { return status; }
    TCoolState* GetCoolState() const { return coolState; }

    CCoolSetting setting;
    TCoolState* coolState = nullptr;
    std::int32_t status = 0;
    std::int32_t lastStatus = 0;
    std::int32_t inputCount = 0;
    std::int32_t coolInputCount = 0;
    std::uint8_t coolActive = 0;
    std::uint8_t coolFrame = 0;
    std::uint8_t framePending = 0;
    std::uint8_t carry = 0;
    std::uint8_t inputThisFrame = 0;

private:
    void bindEvents();
    void countInput();
    void judgeActionChange();
    // "StartCoolCondition" when the condition holds, else "EndCoolCondition".
    void sendCondition(bool condition);
    void send(const char* name, void* data = nullptr);
};

// The effects of a cool chain while it lasts: the "Cool" speed factor and a melee scale that ramps with
// every hit. It ends only when its TCool ends it. Threads: Update thread.
class TCoolState : public CTask {
public:
    TCoolState(CEvent* hub, const CCoolSetting& setting);

    std::int32_t first() override { return Running; }
    std::int32_t update() override { return Running; }

    float GetMeleeScale() const { return meleeScale; }

    CEvent* hub;
    CCoolSetting setting;
    std::int32_t hitCount = 0;
    float meleeScale = 1.0f;

private:
    void sendSpeed(float factor);

    CEventDeleter _event;
};

// Made when the pawn receives "Build" with its cool element; the last child of the pawn.
TCool* BuildCool(TPawn* pawn, CStringHash name, CCoolSetting setting);
