#pragma once

#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// The time-limit display (HUD widget 33): six digit images HH MM SS following "LimitTime" while
// "EnableLimitTime" is set. Threads: Update thread.
class CTimeUi : public CActUiBase {
public:
    static constexpr std::int32_t kMaxSeconds = 359999;

    void registerClassNames() override;
    const char* getClassName() const override { return "CTimeUi"; }
    void update(float step) override { Update(step); }
    void OnSetup() override { setRender(false, true); }
    void OnInit() override { shown = false; }

    void Update(float step);
    // Seconds limited to 0..359999 (NaN as 0), shown as hours, minutes and seconds.
    void SetTime(float seconds);

    std::uint8_t shown = 0;
};
