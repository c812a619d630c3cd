#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CEvent;

// The buff task every character pawn carries. Least form: it keeps the pawn's hub and idles; the item
// and ring buffs come with their containers.
class TBuff : public CTask {
public:
    explicit TBuff(CEvent* hub) : _hub(hub) {}
    std::int32_t first() override { return Idle; }

private:
    CEvent* _hub;
};
