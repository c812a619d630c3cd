#pragma once

#include "Menu/ChapterInfo.h"
#include "Ui/Action/ActUiBase.h"

#include <cstdint>

// The chapter name (widget 97): shown through "oneshot" when the context's chapter-name request is 1
// (the request becomes 2), its texts fading in over 20 frames, its panel placed by the title's length.
// Idle (0) -> shown (2) -> idle once "oneshot" has ended. Threads: Update thread.
class ChapterNameUI : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "ChapterNameUI"; }
    void update(float step) override;

    void Open();

    std::int32_t state = 0;
    CChapterInfo chapter;
    // Characters of the title, three bytes each.
    float titleLength = 0.0f;
};

// The three texts and the display time handed to the phase message.
struct PhaseParam {
    const char* texts[3] = {nullptr, nullptr, nullptr};
    // Frames; negative means "DispInfomationFrame".
    float displayTime = -1.0f;
};

// The three-line phase message (widget 38). Hidden -> Show -> shown -> Close ("out") -> hidden.
// Threads: Update thread.
class CPhaseUi : public CActUiBase {
public:
    static constexpr std::size_t kTextSize = 64;

    void registerClassNames() override;
    const char* getClassName() const override { return "CPhaseUi"; }
    void update(float step) override;
    void OnInit() override;

    // Each text is copied, at most 63 characters; a null text shows empty.
    void Show(const PhaseParam& param);
    void Close();

    std::uint8_t shown = 0;
    std::uint8_t closing = 0;
    float displayTime = 0.0f;
    char texts[3][kTextSize] = {};
};

// The mail notice (widget 88): follows the edges of "EnableMail". Threads: Update thread.
class CMailUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CMailUi"; }
    void update(float step) override;
    void OnInit() override { previous = 0; }

    std::uint8_t previous = 0;
};

// The equipped item with its icon (widget 89): shown when an item is equipped or used, "out" after
// "DispItemFrame" frames without use. Threads: Update thread.
class CItemUi : public CActUiBase {
public:
    void registerClassNames() override;
    const char* getClassName() const override { return "CItemUi"; }
    void update(float step) override;
    void OnInit() override { lastItem = -1; }

    // Items with an icon of their own; others show the generic one.
    std::int32_t iconCount = 8;
    std::int32_t lastItem = -1;
    float timeShown = 0.0f;
};
