#pragma once

#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// One of the two timing zones of the cool-timing gauge (widgets 83, 84): its width along the bar is its
// x scale. Threads: Update thread.
class CCoolTimingBlueUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CCoolTimingBlueUi"; }
    void update(float step) override;

    // A fraction of the bar.
    float width = 0.0f;
};

// The cursor of the cool-timing gauge (widget 86); the gauge places it.
class CCoolTimingCursorUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CCoolTimingCursorUi"; }
};

// The cool-timing gauge (widget 82): while "EnableComboTiming" runs, the cursor follows the character's
// frame in the timing window along an 810-unit bar with the two timing zones on it; a success freezes
// the cursor and lights the zone it fell in; the run ends (and disables itself) when the cursor reaches
// the window's length. Threads: Update thread.
class CCoolTimingUi : public CActUiBase {
public:
    static constexpr float kBarLength = 810.0f;

    void registerClassNames() override;
    const char* getClassName() const override { return "CCoolTimingUi"; }
    void update(float step) override;

    // The controller's wiring: the two zones, the cursor and the plain part; both cursor values cleared.
    void SetParts(CActUiBase* zone0, CActUiBase* zone1, CActUiBase* cursor, CActUiBase* part);
    // The cursor joint at the fraction f of the bar.
    void PlaceCursor(float f);
    // The zones from "ComboFrameSt%d" / "ComboFrameEd%d" over "ComboFrameTotal"; a window of 0 frames or
    // less hides them.
    void PlaceZones();

    CCoolTimingBlueUi* GetZone(std::int32_t z) const { return _zones[z & 1]; }
    CActUiBase* GetCursor() const { return _cursor; }
    float GetSuccessPosition() const { return _successPosition; }

private:
    CCoolTimingBlueUi* _zones[2] = {nullptr, nullptr};
    CActUiBase* _cursor = nullptr;
    CActUiBase* _part = nullptr;
    float _cursorPosition = 0.0f;
    float _successPosition = 0.0f;
    std::uint8_t _previousSuccess = 0;
};

// The cool-finish marker (widget 91) over the enemy a cool finish can start on: placed on the screen
// from "CoolFinishUiPosX/Y/Z" through the current game camera, "in" with the start sound on every new
// target. Hidden without a target, a camera or a player pawn. Threads: Update thread.
class CCoolFinishUi : public CActUiBase {
public:
    static constexpr std::size_t kTextSize = 32;

    void registerClassNames() override;
    const char* getClassName() const override { return "CCoolFinishUi"; }
    void update(float step) override;
    void OnInit() override { state = 0; }

    std::uint8_t state = 0;
    std::uint8_t shown = 0;
    std::int32_t lastTarget = 0;
    char texts[2][kTextSize] = {};
};
