#pragma once

#include "Ui/Action/ActUiBase.h"
#include "Xellib/Source/System/BasicString.h"

#include <cstdint>

// The record handed to the talk window.
struct TalkWinParam {
    // The text to show; may be null.
    const char* text = nullptr;
    // The speaker code ("pl00"), which picks the portrait.
    tsd::string speaker;
    // Frames; negative means the default, the largest float keeps the window until it is closed.
    float displayTime = -1.0f;
    bool replay = false;
    // The cutscene-text key of the text; may be null.
    const char* textKey = nullptr;
};

// The HUD's talk window (widget 31): a speaker portrait and one talk text with a display time.
// Idle -> Open ("in", counting once it has ended) -> "out" (countdown or Close) -> idle.
// Threads: Update thread.
class CTalkWinUi : public CActUiBase {
public:
    static constexpr float kDefaultFadeFrames = 25.0f;

    // The HUD's widget 31; null without a HUD or without that widget.
    static CTalkWinUi* GetInstance();

    void registerClassNames() override;
    const char* getClassName() const override { return "CTalkWinUi"; }
    void update(float step) override { Update(step); }
    void OnInit() override;

    // Opens the window, or keeps it open and fades the new text in when it rests on "in" and the record
    // asks for no replay.
    void Open(const TalkWinParam& param);
    // Plays "out" when the window is shown.
    void Close();
    // The portrait of a speaker code on "face_eko"; a code of no row hides the joint.
    void SetSpeakerIcon(const tsd::string& code);
    // Not shown, text fade 1, text language 0, speaker "none".
    void ResetTalk();
    void Update(float step);

    bool shown = false;
    bool talking = false;
    float textFade = 1.0f;
    std::int32_t textLanguage = 0;
    tsd::string currentSpeaker{"none"};
    // The last talk record.
    const char* text = nullptr;
    tsd::string speaker;
    float displayTime = -1.0f;
    bool replay = true;
    // A copy: the talk that gave the key may end while the window still shows or looks it up again.
    // Empty for none.
    tsd::string textKey;
};
