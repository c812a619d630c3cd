#pragma once

#include "Runtime/Private/Obj/Component/Audio/AudioPlay.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CFileCatalog;
class CGameCom;

// Plays the stage's voiced talks from "talk_pack": each line's voice on the talk track with its text in
// the HUD's talk window; talks asked for while one runs wait in a queue, highest priority first and in
// request order among equals. Asked for through the boot-loader hub: "StartTalk" (the talk's name
// text), "StopTalk", "PauseTalk", "ResumeTalk", "ShutdownTalk".
// Line states: -1 idle -> 0 next line -> 1 show line -> 2 line playing -> back to 0, after the last line
// 3 closing the window -> 4 next queued talk -> 5 finishing -> -1.
// Update thread.
class TTalk : public CTask {
public:
    enum LineState : std::int32_t {
        kIdle = -1,
        kNextLine = 0,
        kShowLine = 1,
        kLinePlaying = 2,
        kClosing = 3,
        kNextTalk = 4,
        kFinishing = 5,
    };
    static constexpr std::int32_t kTalkTrack = 3;
    // A voice that never reports its end is cut after this many frames.
    static constexpr float kVoiceTimeout = 1800.0f;
    static constexpr const char* kVoiceUniqueName = "TalkAudioComponent";

    // One line, copied out of the pack so a released pack leaves nothing dangling.
    struct TalkLine {
        std::string speaker;
        float seconds = 0.0f;
        std::string name;
    };
    struct TalkHead {
        // Index of the talk's first line in the task's line table.
        std::uint32_t firstLine = 0;
        std::uint32_t lineCount = 0;
        std::int32_t priority = 0;
        bool random = false;
    };
    struct QueuedTalk {
        std::uint32_t id = 0;
        std::int32_t priority = 0;
    };

    // Forgets the voice once its sound has ended.
    class TalkAel : public XelEngine::Component::IAudioEndListener {
    public:
        explicit TalkAel(XelEngine::Component::ComponentBase** voice) : _voice(voice) {}
        bool onAudioEnd(XelEngine::Component::AudioPlay* component) override;

    private:
        XelEngine::Component::ComponentBase** _voice;
    };

    // Reads the talk table from the catalogue's "talk_pack"; a missing or damaged pack leaves the
    // talks it cannot read out, with a log line.
    TTalk(CGameCom* game, const CFileCatalog* resources);
    // Deletes a voice still speaking unless the application is shutting its audio down.
    ~TTalk() override;

    // Binds the five handlers on the boot-loader hub and idles.
    std::int32_t first() override;
    // Always 2.
    std::int32_t update() override;
    // 2 stops the talk track and idles, 3 pauses it and idles, 4 resumes it and runs, 1 runs.
    std::int32_t event(std::int32_t argument) override;

    // Leaving the pause: idle only resumes the track, a running talk goes on.
    void Resume();
    // The stage moves to another area: the talk ends at once, track stopped, window closed.
    void Shutdown();

    std::int32_t GetLineState() const { return _lineState; }
    std::int32_t GetLineIndex() const { return _lineIndex; }
    // Null while idle.
    const TalkHead* GetCurrentTalk() const { return _current; }
    const TalkHead* FindTalk(std::uint32_t id) const;
    const TalkLine& GetLine(const TalkHead& talk, std::uint32_t index) const {
        return _lines[talk.firstLine + index];
    }
    const std::vector<QueuedTalk>& GetQueue() const { return _queue; }
    std::size_t GetTalkCount() const { return _talks.size(); }
    XelEngine::Component::ComponentBase* GetVoice() const { return _voice; }

private:
    void readTalkPack(const CFileCatalog* resources);
    void startTalk(const char* name);
    void stopTalk();
    void showLine();
    void closeWindow();

    std::unordered_map<std::uint32_t, TalkHead> _talks;
    std::vector<TalkLine> _lines;
    std::int32_t _lineState = kIdle;
    std::int32_t _lineIndex = 0;
    const TalkHead* _current = nullptr;
    // Frames of 1/60 s.
    float _lineTimer = 0.0f;
    float _lineTimeout = 0.0f;
    CGameCom* _game;
    CEvent _events;
    std::vector<QueuedTalk> _queue;
    XelEngine::Component::ComponentBase* _voice = nullptr;
    TalkAel _ael{&_voice};
};
