#pragma once

#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/HashWrap.h"

#include <cstdint>
#include <string>
#include <utility>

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

// The HUD's talk window. Least form: the element and animation names, the face cross-fade, and the
// window as its drivers see it: Open and Close, the shown and talking flags, the component's active
// flag, the current animation (which ends at once in Update), the speaker and a copy of the last talk
// record; the model, portraits, text slot and fades come with the HUD, which registers its window
// with Init. Update thread.
class CTalkWinUi {
public:
    static const tsd::string FaceEko;  // shows Eko's face
    static const tsd::string FaceVenn; // shows Venn's face
    static const CHashWrap AnimationIn;
    static const CHashWrap AnimationOut;

    // Opacities of "face_venn" and "face_eko" for a blend value 0-1 (clamped): the blend and one minus it.
    static std::pair<float, float> FaceOpacities(float blend);

    CTalkWinUi() = default;
    CTalkWinUi(const CTalkWinUi&) = delete;
    CTalkWinUi& operator=(const CTalkWinUi&) = delete;
    // Stops being the global window.
    ~CTalkWinUi();

    // Makes this the HUD's talk window.
    void Init();
    // Null while the HUD has no talk window.
    static CTalkWinUi* GetInstance();

    // Opens the window, or keeps it open and swaps text and speaker when it rests on "in" and the
    // record asks for no replay.
    void Open(const TalkWinParam& param);
    // Plays "out" when the window is shown.
    void Close();
    void SetSpeakerIcon(const tsd::string& code) { currentSpeaker = code; }
    // Not shown, speaker "none".
    void ResetTalk();
    // "in" counts the display time down and plays "out" at 0; once "out" has played the window is idle.
    void Update(float step);

    bool IsActive() const { return active; }

    // The opening animation was started.
    bool shown = false;
    // A talk is under way.
    bool talking = false;
    // The window component's active flag.
    bool active = true;
    tsd::string currentSpeaker{"none"};
    // "in", "out" or empty when idle.
    std::string animation;
    // The last talk record.
    std::string text;
    tsd::string speaker;
    float displayTime = -1.0f;
    bool replay = true;
    std::string textKey;
    std::int32_t opens = 0;
};
