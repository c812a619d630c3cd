#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class IEvent;

// The timed-buff task every character pawn carries. Least form: it keeps the pawn's event object and
// idles; the item and ring buffs come with their containers.
class TBuff : public CTask {
public:
    explicit TBuff(IEvent* pawnEvent) : _pawnEvent(pawnEvent) {}
    std::int32_t first() override { return Idle; }
    IEvent* GetPawnEvent() const { return _pawnEvent; }

private:
    IEvent* _pawnEvent;
};
