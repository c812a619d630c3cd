#pragma once

#include "Ui/Action/ActUiBase.h"

#include <array>
#include <cstdint>

// The anchor of the combo display (widget 32): its behaviour rules move it; the controller plays "anim0"
// on it at the start of play.
class CComboJointUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CComboJointUi"; }
};

// What the combo and kill counters share: a count the combat code raises, a display window restarted on
// every rise, digit pictures on digit joints, and the end of the chain when the window has run out and
// "out" has played, at which the counter itself sets the count back to 0.
// Hidden (nothing shown) -> "in" -> "countUp" on each rise -> "out" -> count 0, hidden.
// Threads: Update thread; sync in the sync phase, which sets the digits again from the frame's last count.
class CCounterUi : public CActUiBase {
public:
    static constexpr std::int32_t kMaxShown = 999;

    void update(float step) override;
    void sync() override;
    void OnInit() override {
        remaining = 0.0f;
        shown = 0;
    }
    // The digit pictures of the count (0..999) on the counter's digit joints, ones first; joints beyond
    // the count's digits are hidden. The pictures are those the last update looked up.
    void SetDigits(std::int32_t count);

    // Frames the display stays after the last rise.
    float remaining = 0.0f;
    // The count shown in the previous update.
    std::int32_t shown = 0;
    // Digit pictures 0 to 9 of the digit pack, looked up in the update (the sync looks nothing up).
    std::array<const Xellib::Texture*, 10> digitPictures{};

protected:
    struct Rules {
        const char* count;  // the count variable
        const char* window; // its display window in frames
        const char* displaySwitch;
        std::int32_t minimum;    // the least count that shows
        bool countUpAfterWindow; // a rise after the window has run out plays "countUp"
        const char* const* digitJoints;
        std::int32_t digitJointCount;
    };
    virtual const Rules& GetRules() const = 0;
    // The first showing of a chain.
    virtual void OnFirstShow() {}
    // How fast the window runs out.
    virtual float WindowScale() { return 1.0f; }
    // The count back to 0 at the end of a chain.
    virtual void EndChain() = 0;
};

// The combo counter (widget 35): shows from a combo of 2; its window runs out at the current player's
// "Player%dComboTimeScale"; the chain ends through CGameCom::SetComboNum, which keeps the best combo.
class CComboUi : public CCounterUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CComboUi"; }

protected:
    const Rules& GetRules() const override;
    float WindowScale() override;
    void EndChain() override;
};

// The consecutive-kill counter (widget 34): shows from one kill, with the kill text of the text
// language.
class CKillUi : public CCounterUi {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CKillUi"; }
    // The kill text of the context's text language on joint "renetsu_txt"; nothing for another index.
    void ApplyLanguage();

protected:
    const Rules& GetRules() const override;
    void OnFirstShow() override { ApplyLanguage(); }
    void EndChain() override;
};
