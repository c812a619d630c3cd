#pragma once

#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// The record handed to the information window: two text keys and the display time.
struct InfoParam {
    // A game text of category 5; may be null.
    const char* mainKey = nullptr;
    // A game text of category 0, a format of one integer ("NowSurvivalWave" + 1); may be null.
    const char* subKey = nullptr;
    // Frames; negative means "DispInfomationFrame".
    float displayTime = -1.0f;
};

// The upper-right anchor of the HUD (widget 36) that holds the information window.
class CRightUpJoint : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CRightUpJoint"; }
};

// The information window (widget 37), also the survival wave banner: a main and a sub text shown
// for a display time. Idle (0) -> Show -> displaying (4) -> Close -> closing (5) -> idle once "out" has
// ended. Threads: Update thread.
class CInfoUi : public CActUiBase {
public:
    static constexpr std::size_t kTextCapacity = 64;
    enum State : std::int32_t { kIdle = 0, kDisplaying = 4, kClosing = 5 };

    void registerClassNames() override;
    const char* getClassName() const override { return "CInfoUi"; }
    void update(float step) override { Update(step); }
    void OnInit() override { Reset(); }

    // Nothing when both keys are null.
    void Show(const InfoParam& param);
    void Close();
    // Idle, keys emptied.
    void Reset();
    void Update(float step);

    std::int32_t GetState() const { return state; }
    const char* GetMainText() const { return mainText; }
    const char* GetSubText() const { return subText; }

    std::int32_t state = kIdle;
    float displayTime = 0.0f;
    char mainText[kTextCapacity] = {};
    char subText[kTextCapacity] = {};
    char mainKey[kTextCapacity] = {};
    char subKey[kTextCapacity] = {};
    std::int32_t textLanguage = 0;

private:
    // Both texts from their keys in the current language.
    void BuildTexts();
    CRightUpJoint* Holder() const;
};
