#pragma once

#include <cstdint>

class CGameCom;

// Least form: counts the stage's requests to remove every barrier and its updates; the barriers, their
// touch data and the flow's barrier commands come with the barriers. Update thread.
class CBarrierManager {
public:
    void DisappearAll() { ++disappearCount; }
    void Update(CGameCom* game) {
        (void)game;
        ++updateCount;
    }
    // The loaded "barrier_touch" file's address; null when none.
    void SetTouchData(const void* data) { touchData = data; }

    std::int32_t disappearCount = 0;
    std::int32_t updateCount = 0;
    const void* touchData = nullptr;
};
